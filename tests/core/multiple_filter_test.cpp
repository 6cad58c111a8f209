// Multiple-file filtering: the sheet-file list, the sort order, the output modes, the questions
// asked for incompatible or failing sheets, "currentFile", and the settings of the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "files/paths.h"
#include "filters/multiple_filter.h"
#include "format/block_container.h"
#include "formula/builtins.h"
#include "gamesystem/data_sheet_loading.h"
#include "sheet/records.h"
#include "sheet/sheet_file_list.h"
#include "sheet/sheet_read_support.h"
#include "support/scripted_host.h"
#include "filter_test_support.h"

namespace scrivan::test {
namespace {

// The extra text lands between the game system line and the define block, which is where an
// assocfiles list can go. Who is stored as a formula holding a string literal: for ada the line
// reads var Who "'ada'", so a name with an apostrophe would end the literal early.
std::string sheetText(const std::string& who, const std::string& system, const std::string& extra = "") {
    return "\"Character Sheet file v. 1\"\nversion 244\ngamesystem \"" + system + "\"\n" + extra +
           "define\n  var Who \"'" + who + "'\"\nend\ndialog \"Main\" 100 50\n  text \"Hi\" 4 4 40 10 left\nend\nend\n";
}

// Records the status lines and stops on request; the clipboard and printer take what they get.
class RecordingHost final : public MultipleFilterHost {
public:
    void showStatus(std::string_view text) override { statuses.emplace_back(text); }
    // A negative stopAfter means no stop at all. With stopAfter 1 the answer is still false after
    // one status line (1 > 1) and turns true after the second (2 > 1), so the stop point is set by
    // counting status lines.
    bool stopRequested() override { return stopAfter >= 0 && static_cast<int>(statuses.size()) > stopAfter; }
    // Returning true reports success to the job. The text and the format are copied out so that a
    // test can look at them after the run.
    bool putOnClipboard(const Filter& filter, std::string text) override {
        clipboard = text;
        clipFormat = filter.clipFormat;
        return true;
    }

    std::vector<std::string> statuses;
    int stopAfter = -1;
    std::string clipboard;
    std::string clipFormat;
};

class MultipleFilterTest : public ::testing::Test {
protected:
    // Source directory, read hooks and formula services are global to the process, so their old
    // values are taken before anything is replaced; the destructor puts them back for the tests
    // that follow.
    MultipleFilterTest() {
        savedSource_ = sourceDirectory();
        savedHooks_ = sheetReadHooks();
        savedServices_ = builtinServices();
        setSourceDirectory(folder.root().string());
        installGameSystemHooks();
        // Starting from a copy of the saved services keeps the other entries as they were; just
        // the game system lookup is replaced.
        BuiltinServices services = savedServices_;
        // A sheet without a game system, or no sheet at all, yields a null table instead of a
        // dereference of a null pointer.
        services.gameSystemTable = [](FileInfo* sheet) -> SymbolTable* {
            return sheet && sheet->gameSystem ? sheet->gameSystem->sheet.symbolTable : nullptr;
        };
        setBuiltinServices(services);
        // Sort order 1 is the descending one here. The output line puts currentFile before the
        // name, so the expected texts show both the order and the count; @bold is a formatting
        // line that one output mode drops and another keeps.
        folder.write("roster.flt",
                     "@gamesystem Party\n@sortexp Who\n@sortorder 1\n@clipformat HTML Format\n"
                     "%getglobal('currentFile')%:%Who%\n@bold\n");
        folder.write("plain.flt", "@description any system\n%Who%\n");
        // For Bo the condition holds and the name is printed. For another name the other branch is
        // taken, whose expression 1+ lacks its right operand and fails, so one filter serves for
        // both a good and a failing sheet.
        folder.write("broken.flt", "@gamesystem Party\n?Who='Bo'?%Who%?%1+%?\n");
        // The index in files follows this table: 0 ada, 1 Bo, 2 Cy, 3 dee. Cy belongs to another
        // game system, and dee spells Party in lower case, which must still match the filter's
        // @gamesystem line.
        for (const auto& [name, who, system] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"a.chr", "ada", "Party"}, {"b.chr", "Bo", "Party"}, {"c.chr", "Cy", "Other"}, {"d.chr", "dee", "party"}}) {
            std::vector<uint8_t> packed = packBlocks(sheetText(who, system));
            folder.write("Examples/" + name, std::string(packed.begin(), packed.end()));
            files.push_back(folder.at("Examples/" + name));
        }
    }
    // The game systems are freed while the test's hooks, services and source directory are still
    // in place; the old ones come back after that.
    ~MultipleFilterTest() override {
        freeAllGameSystems();
        setBuiltinServices(savedServices_);
        sheetReadHooks() = savedHooks_;
        setSourceDirectory(savedSource_);
    }

    MultipleFilterResult run(MultipleFilterOptions options, std::vector<std::string> list) {
        return runMultipleFilterJob(options, list, recorder);
    }
    // Joins the shown messages in order, with the caption in brackets when there is one. Comparing
    // this one text checks wording, order and number of messages together.
    std::string messages() const {
        std::string all;
        for (const MessageRequest& m : host.messages)
            all += (m.caption.empty() ? "" : "[" + m.caption + "] ") + m.text + "\n";
        return all;
    }

    // These members exist before the constructor body runs and are destroyed after the destructor
    // body, in reverse order. The scripted host can therefore still take a message while the game
    // systems are freed.
    ScopedSettings settings;
    ScriptedHost host;
    TempFolder folder;
    RecordingHost recorder;
    std::vector<std::string> files;

private:
    std::string savedSource_;
    SheetReadHooks savedHooks_;
    BuiltinServices savedServices_;
};

TEST_F(MultipleFilterTest, OneFileInSortOrderWithCurrentFileCountingTheFilesDone) {
    MultipleFilterOptions options;
    options.filterName = "roster.flt";
    options.outputPath = folder.at("out/party.txt");
    // The job does not create missing folders: an output path in a folder that does not exist is
    // refused with an error, as a later test shows.
    std::filesystem::create_directories(folder.root() / "out");
    // Answers are queued before the run because the job asks while it is running. One is enough,
    // since c.chr is the one sheet that does not suit the filter.
    host.queueAnswer(ResultYes);  // go on past the sheet of another game system
    MultipleFilterResult result = run(options, files);
    ASSERT_TRUE(result.ran) << messages();
    // Descending by Who without case: dee, Cy, Bo, ada; Cy names another game system.
    EXPECT_EQ(result.order, (std::vector<std::string>{files[3], files[2], files[1], files[0]}));
    // These flags follow the list as passed in, not the sorted order: the third entry is c.chr,
    // although it came second in the sort.
    EXPECT_EQ(result.processed, (std::vector<bool>{true, true, false, true}));
    EXPECT_FALSE(result.stopped);
    // currentFile counts finished sheets, not visited ones. Cy is skipped after dee, so Bo still
    // gets 1 and ada gets 2.
    EXPECT_EQ(fileBytes(folder.at("out/party.txt")), "0:dee\r\n1:Bo\r\n2:ada\r\n");  // formatting lines dropped
    EXPECT_EQ(messages(),
              "[Incompatible File] The file c.chr is incompatible with the selected filter.\r\nDo you wish to "
              "continue processing other files?\n[Note] Some character sheets were not processed.\n");
    EXPECT_EQ(host.messages[0].style, MsgYesNoCancel | MsgIconWarning);
    // The skipped c.chr has a status line too, because the status is shown before the sheet is
    // found unsuitable. The empty text at the end clears the status.
    EXPECT_EQ(recorder.statuses, (std::vector<std::string>{"Sorting...", "Processing d.chr...", "Processing c.chr...",
                                                           "Processing b.chr...", "Processing a.chr...", ""}));

    // A second run appends to the same file.
    options.append = true;
    host.messages.clear();
    std::vector<std::string> some = {files[0]};
    run(options, some);
    // currentFile starts again at 0 in a new run, so the appended line reads 0:ada and not 3:ada.
    EXPECT_EQ(fileBytes(folder.at("out/party.txt")), "0:dee\r\n1:Bo\r\n2:ada\r\n0:ada\r\n");
    EXPECT_TRUE(host.messages.empty()) << messages();
}

TEST_F(MultipleFilterTest, AnswersAndStopsEndTheLoopAndLeaveTheRestUnprocessed) {
    MultipleFilterOptions options;
    options.mode = MultiClipboard;
    options.filterName = "roster.flt";
    host.queueAnswer(ResultNo);  // stop at the sheet of another game system
    MultipleFilterResult result = run(options, files);
    EXPECT_TRUE(result.stopped);
    // dee sorts first and is done before the question about c.chr comes up; Bo and ada would have
    // followed and are not reached.
    EXPECT_EQ(result.processed, (std::vector<bool>{false, false, false, true}));
    // The text gathered before the stop is still delivered to the clipboard.
    EXPECT_EQ(recorder.clipboard, "0:dee\r\n@bold\r\n");  // formatting lines kept for the clipboard
    EXPECT_EQ(recorder.clipFormat, "HTML Format");
    // A step that stops the loop leaves the rest unprocessed, and the note says so.
    ASSERT_EQ(host.messages.size(), 2u) << messages();
    EXPECT_EQ(host.messages[1].caption, "Note");
    EXPECT_EQ(host.messages[1].text, "Some character sheets were not processed.");
    EXPECT_EQ(host.messages[1].style, MsgIconInformation);

    host.messages.clear();
    // The recorder counts the status lines it holds, so those of the first run would trigger the
    // stop request at once.
    recorder.statuses.clear();
    recorder.stopAfter = 1;  // "Sorting...", the first file, then the stop request
    result = run(options, files);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.order.size(), 1u);
    // A stop asked for by the user needs no explanation, unlike the stop through an answer above,
    // which did bring the note.
    EXPECT_TRUE(host.messages.empty()) << "no note after the user's own stop: " << messages();
}

TEST_F(MultipleFilterTest, AFailingSheetLeavesNothingOfItsOwnAndTheUserChooses) {
    MultipleFilterOptions options;
    options.filterName = "broken.flt";
    options.outputPath = folder.at("broken.txt");
    host.queueAnswer(ResultYes);  // go on after the failing sheet a.chr
    // broken.flt has no sort expression, so the sheets are taken as listed. Bo comes first, which
    // puts good output in the file before ada fails.
    MultipleFilterResult result = run(options, {files[1], files[0]});
    EXPECT_EQ(result.processed, (std::vector<bool>{true, false}));
    EXPECT_EQ(fileBytes(folder.at("broken.txt")), "Bo\r\n");
    // The messages are searched for parts and not compared whole, so whatever the failing formula
    // itself reports does not matter here.
    std::string shown = messages();
    EXPECT_NE(shown.find("[Errors Occurred] Errors occurred while processing a.chr.\r\nDo you wish to continue"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("[Note] Some character sheets were not processed."), std::string::npos);
}

TEST_F(MultipleFilterTest, OneFilePerSheetBesideEachSheet) {
    MultipleFilterOptions options;
    options.mode = MultiPerFile;
    options.filterName = "plain.flt";
    options.extension = "txt";
    MultipleFilterResult result = run(options, {files[0], files[2]});
    EXPECT_EQ(result.processed, (std::vector<bool>{true, true}));  // a filter without a game system suits all
    EXPECT_EQ(fileBytes(folder.at("Examples/a.txt")), "ada\r\n");
    EXPECT_EQ(fileBytes(folder.at("Examples/c.txt")), "Cy\r\n");
    EXPECT_TRUE(host.messages.empty()) << messages();

    // An extension may come with or without its dot. a.CHR differs from a.chr only in case, yet it
    // counts as the original, and the refusal ends the run before b.chr is tried.
    options.extension = ".CHR";
    std::string before = fileBytes(files[0]);
    result = run(options, {files[0], files[1]});
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(messages(), "Filtered file (" + folder.at("Examples/a.CHR") +
                              ") would overwrite original. Use a different extension.\n"
                              "[Note] Some character sheets were not processed.\n");
    EXPECT_EQ(fileBytes(files[0]), before);
    // The dot in the folder name x.y must not be taken for the start of an extension; the new one
    // is appended to sheet.
    EXPECT_EQ(perFileOutputPath("C:\\x.y\\sheet", "htm"), "C:\\x.y\\sheet.htm");
}

TEST_F(MultipleFilterTest, TheSpecifiedMessagesBeforeARun) {
    struct Case {
        MultipleFilterOptions options;
        std::string message;
    };
    // The other option sets are copies of this one with one field changed, so each message can be
    // traced to that field.
    MultipleFilterOptions noOutput;
    noOutput.filterName = "roster.flt";
    MultipleFilterOptions badOutput = noOutput;
    badOutput.outputPath = folder.at("missing/folder/out.txt");
    MultipleFilterOptions noExtension = noOutput;
    noExtension.mode = MultiPerFile;
    MultipleFilterOptions printing = noOutput;
    printing.mode = MultiPrintFilter;
    const Case cases[] = {
        {noOutput, "You must specify the name of the output file.\n"},
        {badOutput, "Error creating filter output file " + folder.at("missing/folder/out.txt") + "\n"},
        {noExtension, "You must specify an extension.\n"},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        // ran stays false because the run is refused before the first sheet, and so the note about
        // unprocessed sheets does not appear either.
        EXPECT_FALSE(run(c.options, files).ran);
        EXPECT_EQ(messages(), c.message);
    }
    host.messages.clear();
    MultipleFilterResult result = run(printing, {files[0]});
    // Printing is not refused beforehand. The run starts, fails at its first sheet and ends as
    // stopped, which brings the note.
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(messages(), "Command not implemented\n[Note] Some character sheets were not processed.\n");
    EXPECT_FALSE(multipleFilterRunnable(noOutput, 3, true));
    // The check wants an output path to be given but does not try to create the file, so a path
    // that fails later still counts as runnable. No files, or a false last argument when printing,
    // make it false.
    EXPECT_TRUE(multipleFilterRunnable(badOutput, 1, true));
    EXPECT_FALSE(multipleFilterRunnable(badOutput, 0, true));
    EXPECT_TRUE(multipleFilterRunnable(printing, 1, true));
    EXPECT_FALSE(multipleFilterRunnable(printing, 1, false));
}

TEST_F(MultipleFilterTest, TheSheetListReadsCharacterListsAndAssociatedFiles) {
    std::vector<uint8_t> leader = packBlocks(sheetText("Lead", "Party", "assocfiles \"a.chr\" end\n"));
    folder.write("Examples/lead.chr", std::string(leader.begin(), leader.end()));
    // The blanks around lead.chr must be trimmed, and nobody.chr does not exist. Two sheets
    // remain, and the associated a.chr makes three.
    folder.write("Examples/party.clist", "  lead.chr  \nb.chr\nnobody.chr\n");
    SheetFileList list;
    list.attach(std::make_unique<MemoryListBox>());
    list.readCharacterList(folder.at("Examples/party.clist"), true);
    ASSERT_EQ(list.count(), 3) << messages();
    EXPECT_EQ(*list.pathAt(0), folder.at("Examples/a.chr"));  // a sheet's associated files come first
    EXPECT_EQ(*list.pathAt(1), folder.at("Examples/lead.chr"));
    EXPECT_EQ(*list.pathAt(2), folder.at("Examples/b.chr"));
    EXPECT_NE(messages().find("[Files Not Found] One or more of the files referenced in " +
                              folder.at("Examples/party.clist") + " cannot be found.\n"),
              std::string::npos);
    EXPECT_EQ(list.gameSystem(), "Party");
    // a.chr entered the list as an associated file of lead.chr, and that is enough for it to count
    // as a duplicate.
    EXPECT_EQ(list.addFile(files[0], false), SheetFileList::AlreadyListed);
    list.addFile(files[2], false);
    // The list names a game system while its sheets agree on one. Cy's sheet brings a second
    // system, and the common name becomes empty.
    EXPECT_EQ(list.gameSystem(), "");
    // Four sheets are listed now, so index 4 is the first one past the end.
    EXPECT_EQ(list.pathAt(4), nullptr);

    host.messages.clear();
    list.readCharacterList(folder.at("Examples/none.clist"), false);
    EXPECT_EQ(host.messages.back().caption, "Cannot Open File");

    FileChoice choice;
    choice.paths = {files[3]};
    host.queueFileChoice(choice);
    list.selectFiles("Select Files for Filtering", 186, false);
    // Chosen files are added to the four already listed and do not replace them.
    EXPECT_EQ(list.count(), 5);
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    EXPECT_EQ(host.fileDialogs[0].title, "Select Files for Filtering");
    EXPECT_TRUE(host.fileDialogs[0].multipleSelection);
    EXPECT_EQ(host.fileDialogs[0].folder, sourceFilePath("Examples"));
}

TEST_F(MultipleFilterTest, TheDialogSettingsAndTheirDefaults) {
    MultipleFilterSettings defaults = readMultipleFilterSettings();
    EXPECT_EQ(defaults.type, MultiSingleFile);
    EXPECT_TRUE(defaults.includeAssociatedFiles);
    auto key = openProgramKey();
    writeSetting(key.get(), setting::PrintAssociatedFiles, 0);
    EXPECT_FALSE(readMultipleFilterSettings().includeAssociatedFiles);  // follows "PrintAssociatedFiles"

    MultipleFilterSettings chosen;
    chosen.type = MultiPerFile;
    chosen.samePage = true;
    // PrintAssociatedFiles is still stored as 0 at this point. Reading true back below shows that
    // the filter's own stored value goes before the one it otherwise follows.
    chosen.includeAssociatedFiles = true;
    chosen.extension = "htm";
    chosen.filterName = "roster.flt";
    chosen.gameSystem = "Party";
    chosen.preview = true;
    writeMultipleFilterSettings(chosen);
    MultipleFilterSettings read = readMultipleFilterSettings();
    EXPECT_EQ(read.type, MultiPerFile);
    EXPECT_TRUE(read.samePage && read.includeAssociatedFiles && read.preview);
    EXPECT_EQ(read.extension, "htm");
    EXPECT_EQ(read.filterName, "roster.flt");
    EXPECT_EQ(read.gameSystem, "Party");
}

}  // namespace
}  // namespace scrivan::test
