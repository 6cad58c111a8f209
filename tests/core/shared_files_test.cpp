// What a file from elsewhere can make the program touch: names from data files stay inside their
// folders, only documents go to other programs, saves keep a file's permissions, output files are
// never written through links, and the temporary folder is the user's alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/message_style.h"
#include "files/delete_list.h"
#include "files/files.h"
#include "files/paths.h"
#include "filters/output_files.h"
#include "macros/macro_char_feed.h"
#include "macros/macro_processor.h"
#include "print/auxiliary_files.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {
namespace fs = std::filesystem;

// Each test gets its own tree: root holds secret.txt, which lies outside the data folder, and data
// holds two plain files and two links, one leading out to the secret and one staying inside. The
// data folder serves as the source directory while the test runs, so names are looked up there.
class SharedFiles : public ::testing::Test {
protected:
    SharedFiles() {
        std::random_device random;
        // The random number keeps test programs that run at the same time out of each other's
        // trees.
        root = fs::temp_directory_path() / ("scrivan-shared-" + std::to_string(random()));
        data = root / "data";
        fs::create_directories(data / "sub");
        write(data / "inside.txt", "inside");
        write(data / "sub" / "deep.txt", "deep");
        write(root / "secret.txt", "secret");
        fs::create_symlink(root / "secret.txt", data / "link.txt");
        fs::create_symlink(data / "sub", data / "sublink");
        // The old source directory has to be taken before the next line replaces it; the
        // destructor puts it back for later tests in the same process.
        savedSource = sourceDirectory();
        setSourceDirectory(data.string());
    }
    ~SharedFiles() override {
        setSourceDirectory(savedSource);
        // remove_all deletes the links themselves and does not follow them, so the order in which
        // links and their targets go does not matter.
        fs::remove_all(root);
    }
    // The unnamed stream closes at the end of the statement, so the text is on disk when write
    // returns and the next call can read it.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The mask 07777 drops the file type bits. The value for a failed stat, 0xFFFF, has bits above
    // that mask, so it can never equal a real mode and a lookup that fails also fails the
    // comparison.
    static unsigned modeOf(const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
    }
    test::ScriptedHost host;
    fs::path root, data;
    std::string savedSource;
};

TEST_F(SharedFiles, NamesFromDataFilesStayInsideTheirFolders) {
    struct Case {
        std::string name;
        std::string reads;  // empty: refused with a message
    } cases[] = {
        {"inside.txt", "inside"},
        {"sub/deep.txt", "deep"},
        {"sub\\..\\inside.txt", "inside"},    // ".." that stays inside
        {"sublink/deep.txt", "deep"},         // a link that stays inside
        {(root / "secret.txt").string(), ""}, // absolute
        {"\\secret.txt", ""},
        {"C:secret.txt", ""},
        {"../secret.txt", ""},
        {"sub/../../secret.txt", ""},
        {"link.txt", ""},                     // a link that leads out
    };
    for (const Case& c : cases) {
        // The count of one message below is per name, so what the case before left must go first.
        host.messages.clear();
        std::optional<std::string> path = dataFilePath(c.name);
        if (c.reads.empty()) {
            // A refusal gives no path at all; value_or keeps the failure text printable in either
            // outcome.
            EXPECT_FALSE(path.has_value()) << c.name << " gave " << path.value_or("");
            ASSERT_EQ(host.messages.size(), 1u) << c.name;
            EXPECT_EQ(host.messages[0].caption, "File Not Read");
            EXPECT_NE(host.messages[0].text.find(c.name), std::string::npos) << host.messages[0].text;
        } else {
            ASSERT_TRUE(path.has_value()) << c.name;
            EXPECT_EQ(read(*path), c.reads) << c.name;
            EXPECT_TRUE(host.messages.empty()) << c.name;
        }
    }
    // A name found nowhere inside is handed back in the first folder, for the caller to say so.
    EXPECT_EQ(fs::path(dataFilePath("missing.txt").value()), data / "missing.txt");
    // Quiet refusals (names met while drawing) show nothing.
    host.messages.clear();
    // The second argument gives the folders to search, here the same data folder, and the third
    // asks for silence. The answer stays a refusal; only the message is left out.
    EXPECT_FALSE(dataFilePath("../secret.txt", {data.string()}, true).has_value());
    EXPECT_TRUE(host.messages.empty());
    // The program's data files follow the same rule.
    EXPECT_FALSE(findDataFile("link.txt").has_value());
    EXPECT_TRUE(findDataFile("inside.txt").has_value());
}

TEST_F(SharedFiles, AMacroIncludeThatLeavesTheDataFolderIsNotRead) {
    std::string text = "a $$include ../secret.txt\nb";
    MacroStream stream;
    MacroTextSource source{text, 0, &stream};
    // leak.mds is never created: the text comes from the source above, and the name only tells the
    // stream which folder it belongs to.
    startMacroStream(stream, readMacroTextSource, &source, (data / "leak.mds").string());
    std::string out;
    // The bound of 1000 characters ends the loop even if the stream never reports its end, which
    // it does with a negative value.
    for (int c; out.size() < 1000 && (c = macroReadChar(stream)) >= 0;)
        out.push_back(static_cast<char>(c));
    freeMacroStream(stream);
    // The word also stands in the include line itself, so this checks two things: the file's
    // content did not come in, and the line was not copied out as plain text.
    EXPECT_EQ(out.find("secret"), std::string::npos) << out;
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].caption, "File Not Read");
}

TEST(DocumentKinds, OnlyDocumentsGoToOtherPrograms) {
    // An empty answer means accepted. Letter case does not matter (Quick.TXT), and the last dot
    // decides, so "notes..txt" counts as .txt.
    for (const char* document : {"manual.pdf", "Quick.TXT", "guide.html", "portrait.jpeg", "sheet.rtf", "notes..txt"})
        EXPECT_EQ(documentKindRefusal(document), "") << document;
    // Dots and spaces at the end are passed over before the extension is taken, since Windows
    // drops them when it opens a file: "run.bat." is judged as .bat. A dot in a folder's name is
    // no extension, as "folder.v2/noext" shows.
    struct Case {
        const char* name;
        const char* why;
    } refused[] = {
        {"run.exe", "\".exe\" is not a kind of document that is handed to other programs"},
        {"run.bat.", "\".bat\" is not a kind of document that is handed to other programs"},
        {"run.exe ", "\".exe\" is not a kind of document that is handed to other programs"},
        {"run.exe::$DATA", "a \":\" has no place in the name of a document"},
        {"help.chm", "\".chm\" is not a kind of document that is handed to other programs"},
        {"x.msc", "\".msc\" is not a kind of document that is handed to other programs"},
        {"x.terminal", "\".terminal\" is not a kind of document that is handed to other programs"},
        {"setup.deb", "\".deb\" is not a kind of document that is handed to other programs"},
        {"x.flatpakref", "\".flatpakref\" is not a kind of document that is handed to other programs"},
        {"noext", "the name has no document extension"},
        {"folder.v2/noext", "the name has no document extension"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(documentKindRefusal(c.name), c.why) << c.name;
    EXPECT_FALSE(isSafeDocumentName("setup.exe."));
    EXPECT_TRUE(isSafeDocumentName("Manuals/dravik_manual.html"));
}

TEST_F(SharedFiles, ASaveKeepsTheFilesPermissions) {
    // 0600 and 0640 differ from what a new file gets under the common mask 022, so a save that
    // made a new file without carrying the mode over would show here.
    for (unsigned mode : {0600u, 0640u, 0644u}) {
        // to_string writes the mode in decimal, so 0600 gives sheet384.chr; the name only has to
        // differ from one mode to the next.
        fs::path sheet = root / ("sheet" + std::to_string(mode) + ".chr");
        write(sheet, "old");
        // Setting the mode after the write makes it exact, whatever the umask took away when the
        // file was created.
        fs::permissions(sheet, static_cast<fs::perms>(mode));
        ASSERT_TRUE(saveFileWithBackup(sheet.string(), "new"));
        EXPECT_EQ(read(sheet), "new");
        EXPECT_EQ(modeOf(sheet), mode) << std::oct << mode;
    }
    // A new file gets the mode any new file gets (the umask's).
    mode_t mask = ::umask(022);
    ::umask(mask);
    fs::path fresh = root / "fresh.chr";
    ASSERT_TRUE(saveFileWithBackup(fresh.string(), "new"));
    // With a mask of 022 this is 0644. umask can only be read by setting it, so the mask was set
    // for a moment and put straight back above, before the file was made.
    EXPECT_EQ(modeOf(fresh), 0666u & ~mask);
}

TEST_F(SharedFiles, OutputFilesAreNeverWrittenThroughALink) {
    fs::path target = root / "out.txt";
    fs::create_symlink(root / "secret.txt", target);
    // The last argument asks to append. Appending needs the present content and so would go
    // through the link to secret.txt; it is refused instead.
    EXPECT_NE(writeOutputFile(target.string(), "appended", true), OutputWrite::Written);
    EXPECT_FALSE(outputFileWritable(target.string()));
    EXPECT_EQ(read(root / "secret.txt"), "secret");
    // Replacing puts a new file in the link's place; what it pointed at stays.
    EXPECT_EQ(writeOutputFile(target.string(), "whole", false), OutputWrite::Written);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read(target), "whole");
    EXPECT_EQ(read(root / "secret.txt"), "secret");
    // The path is an ordinary file by now, so the same append that was refused above goes through.
    EXPECT_EQ(writeOutputFile(target.string(), " more", true), OutputWrite::Written);
    EXPECT_EQ(read(target), "whole more");
    // Replacing a file goes by way of a temporary one beside it, which must be gone after both the
    // refused and the finished writes.
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file was left: " << entry.path();
}

TEST_F(SharedFiles, TheTemporaryFolderIsTheUsersAlone) {
    fs::path temp = data / "temp";
    fs::create_directory(temp);
    // 0755 lets other users list the folder, so the call below has something to tighten.
    fs::permissions(temp, static_cast<fs::perms>(0755));
    EXPECT_EQ(fs::path(getTempFolder()), temp);
    EXPECT_EQ(modeOf(temp), 0700u);  // tightened

    // A temporary folder that is a link to elsewhere is not taken: the user's own folder serves.
    fs::remove(temp);
    // The target is an empty folder, so a single file made through the link would show in the last
    // check.
    fs::create_directory(root / "elsewhere");
    fs::create_symlink(root / "elsewhere", temp);
    fs::path own = getTempFolder();
    EXPECT_NE(own, temp);
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(SharedFiles, FilesARunWritesGoWhenItEnds) {
    fs::path temp = getTempFolder();
    // Written before the run object exists, so it counts as not the run's and has to survive it.
    write(temp / "before.txt", "stays");
    fs::path handed = temp / "handed.txt";
    {
        // The clearing happens when this object goes out of scope, so the closing brace is the end
        // of the run and the checks have to stand after it.
        TemporaryFilesOfRun run;
        write(temp / "picture.png", "written by the run");
        write(handed, "another program reads it");
        // Being on the delete list is what exempts this file: it was written during the run just
        // as picture.png was, yet only the picture goes.
        addToDeleteList(handed.string());
    }
    EXPECT_FALSE(fs::exists(temp / "picture.png"));
    EXPECT_TRUE(fs::exists(temp / "before.txt"));
    EXPECT_TRUE(fs::exists(handed));  // on the delete list, for the end of the program
}

}  // namespace
}  // namespace scrivan
