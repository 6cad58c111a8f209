// The sheet file list over the memory list box: each path once, the common game system,
// associated files first, character lists with missing files, files chosen together; and reading
// a sheet without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/message_style.h"
#include "format/block_container.h"
#include "sheet/sheet_file_list.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// The list under test draws into a memory list box, so the tests can read its rows without a
// window. Sheets are written as real files into a folder of the test's own, because the list opens
// them to learn their game system and associated files.
class SheetFileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("sheet_file_list_" + std::to_string(::getpid()));
        // Process numbers come round again, so a folder left by a run that broke off is cleared
        // before use.
        fs::remove_all(folder);
        fs::create_directories(folder);
        auto box = std::make_unique<MemoryListBox>();
        // The plain pointer is taken before the box is moved into the list; after the move, box is
        // empty.
        rows = box.get();
        list.attach(std::move(box));
    }
    void TearDown() override { fs::remove_all(folder); }

    // A packed sheet of the game system with one dialog (none when asked) and its associated files.
    std::string writeSheet(const std::string& name, const std::string& system, const std::string& associated = {},
                           bool withDialog = true) {
        // The system name goes in without quotes and so has to be one word, while associated names
        // come already quoted. With "\"leaf.chr\"" the sheet gets the line: assocfiles "leaf.chr"
        // end.
        std::string text = "\"Character Sheet file v. 1\"\ngamesystem " + system + "\n";
        if (!associated.empty())
            text += "assocfiles " + associated + " end\n";
        if (withDialog)
            text += "dialog \"Main\" 100 50\n\ttext \"Hi\" 4 4 40 10 left\nend\n";
        text += "end\n";
        // The list reads stored sheets, which are packed in blocks, so the plain text is packed
        // before it is written.
        std::vector<uint8_t> bytes = packBlocks(text);
        fs::path path = folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> texts;
        for (int row = 0; row < rows->count(); ++row) {
            std::string text;
            rows->getText(row, text);
            texts.push_back(text);
        }
        return texts;
    }

    ScriptedHost host;
    fs::path folder;
    SheetFileList list;
    // Not owned: the list holds the box, and this pointer is good as long as the list keeps it.
    MemoryListBox* rows = nullptr;
};

TEST_F(SheetFileListTest, EachPathOnceAndTheCommonGameSystem) {
    std::string a = writeSheet("a.chr", "Dravik");
    // The spelling differs only in case from the first sheet's, so the two still count as one
    // common system, and the first spelling is the one shown.
    std::string b = writeSheet("b.chr", "dravik");
    EXPECT_EQ(list.addFile(a, false), 0);
    EXPECT_EQ(list.addFile(a, false), SheetFileList::AlreadyListed);
    // Where the file system tells case apart no such file exists, so the answer AlreadyListed also
    // shows that the path is compared before the file is opened.
    std::string upper = (folder / "A.CHR").string();
    EXPECT_EQ(list.addFile(upper, false), SheetFileList::AlreadyListed) << "paths compare without case";
    EXPECT_EQ(list.addFile(b, false), 1);
    EXPECT_EQ(list.gameSystem(), "Dravik");
    // One sheet of another system is enough to leave no common system, which gives the empty name.
    EXPECT_EQ(list.addFile(writeSheet("c.chr", "Other"), false), 2);
    EXPECT_EQ(list.gameSystem(), "");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"a.chr", "b.chr", "c.chr"}));
    EXPECT_EQ(*list.pathAt(1), b);
    list.removeAt(0);
    // After the removal, b.chr and c.chr hold rows 0 and 1, so a.chr comes back as row 2 and not
    // in its old place.
    EXPECT_EQ(list.addFile(a, false), 2) << "a removed path may come back";
}

TEST_F(SheetFileListTest, AssociatedFilesComeFirstAndOnceEach) {
    writeSheet("leaf.chr", "Dravik");
    writeSheet("middle.chr", "Dravik", "\"leaf.chr\"");
    // leaf.chr is reached twice, first through middle.chr and then directly. The second time it is
    // listed already and is passed over without a message.
    std::string top = writeSheet("top.chr", "Dravik", "\"middle.chr\" \"leaf.chr\"");
    EXPECT_GE(list.addFile(top, true), 0);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"leaf.chr", "middle.chr", "top.chr"}));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// A sheet whose associated file fails is not listed and may be added again, with or without its
// associated files; the associated files added before the failure stay.
TEST_F(SheetFileListTest, ASheetWhoseAssociatedFileFailedMayBeAddedAgain) {
    writeSheet("leaf.chr", "Dravik");
    std::string top = writeSheet("top.chr", "Dravik", "\"leaf.chr\" \"missing.chr\"");
    EXPECT_EQ(list.addFile(top, true), SheetFileList::Failed);
    EXPECT_EQ(host.lastText(), "Cannot open file " + (folder / "missing.chr").string());
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"leaf.chr"}));
    // leaf.chr stayed in row 0 from the failed try, so the sheet takes row 1.
    EXPECT_EQ(list.addFile(top, false), 1);
    list.removeAt(1);
    writeSheet("missing.chr", "Dravik");
    // leaf.chr is in row 0 already, missing.chr exists now and takes row 1, so the sheet itself
    // lands in row 2.
    EXPECT_EQ(list.addFile(top, true), 2);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"leaf.chr", "missing.chr", "top.chr"}));
}

TEST_F(SheetFileListTest, ACharacterListAddsWhatExistsAndNamesItsMissingFiles) {
    writeSheet("a.chr", "Dravik");
    writeSheet("b.chr", "Dravik");
    std::string korean;  // a path far longer in bytes than in characters
    // Each step adds one character of three bytes: 80 characters make 240 bytes, 244 with the
    // extension, which still fits the usual limit of 255 bytes for a file name.
    for (int i = 0; i < 80; ++i)
        korean += "\xED\x95\x9C";
    korean += ".chr";
    writeSheet(korean, "Dravik");
    fs::path clist = folder / "party.clist";
    // The lines cover blanks around a name, an empty line, both line endings, and names given in
    // full as well as relative to the list's own folder.
    std::ofstream(clist) << "a.chr\n  gone.chr  \n\n" << (folder / "b.chr").string() << "\r\n"
                         << (folder / korean).string() << "\n";
    list.readCharacterList(clist.string(), false);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"a.chr", "b.chr", korean}));
    // The empty line is no file name: only gone.chr is missing, and the one message names the list
    // and not the file.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Files Not Found");
    EXPECT_EQ(host.lastText(), "One or more of the files referenced in " + clist.string() + " cannot be found.");

    list.readCharacterList((folder / "none.clist").string(), false);
    EXPECT_EQ(host.messages.back().caption, "Cannot Open File");
}

// Files chosen together, a character list among them, go in as one by one; the last row added is
// the selected one, and a choice of files all listed already leaves the selection alone.
TEST_F(SheetFileListTest, FilesChosenTogetherLeaveTheLastAddedSelected) {
    std::string a = writeSheet("a.chr", "Dravik");
    writeSheet("b.chr", "Dravik");
    std::string c = writeSheet("c.chr", "Dravik", "\"d.chr\"");
    writeSheet("d.chr", "Dravik");
    fs::path clist = folder / "party.clist";
    std::ofstream(clist) << "b.chr\na.chr\n";
    // Traced: a.chr takes row 0; the list adds b.chr as row 1 and finds a.chr there already; c.chr
    // first brings d.chr as row 2 and then takes row 3; the last a.chr adds nothing. Row 3 is
    // therefore selected.
    list.addChosenFiles({a, clist.string(), c, a}, true);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"a.chr", "b.chr", "d.chr", "c.chr"}));
    EXPECT_EQ(list.curSel(), 3);
    EXPECT_EQ(rows->flags(), 0) << "rows added one by one select themselves again";
    // The selection is moved off the last row, so that a choice that adds nothing can be seen to
    // leave it where it is.
    rows->setCurSel(1);
    list.addChosenFiles({c, a}, false);
    EXPECT_EQ(list.curSel(), 1);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(SheetFileListTest, ASheetWithoutDialogsIsRefused) {
    std::string bare = writeSheet("bare.chr", "Dravik", {}, false);
    EXPECT_FALSE(openSheetFile(bare));
    EXPECT_EQ(host.lastText(), "There are no dialogs in this file; it cannot be opened as a character sheet");
    // The style holds several settings in one number; the mask keeps the icon bits alone.
    EXPECT_EQ(host.messages.back().style & MsgIconMask, MsgIconWarning);
    EXPECT_EQ(list.addFile(bare, true), SheetFileList::Failed);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(openSheetFile((folder / "missing.chr").string()));
    EXPECT_EQ(host.lastText(), "Cannot open file " + (folder / "missing.chr").string());
    // A good sheet after the refusals shows that the record does come back, with its one dialog,
    // when nothing is wrong.
    SheetRecord good = openSheetFile(writeSheet("good.chr", "Dravik"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->dialogCount, 1);
}

}  // namespace
}  // namespace scrivan::test
