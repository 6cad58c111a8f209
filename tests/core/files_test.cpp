// File access: handles, folder searches, file dialogs, saving in place of a file with a backup,
// and the delete list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/limits.h"
#include "base/message_style.h"
#include "base/registry_settings.h"
#include "files/delete_list.h"
#include "files/files.h"
#include "files/paths.h"
#include "files/temporary_files.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {
namespace fs = std::filesystem;

// The file is read in binary so that line ends and odd bytes compare exactly. A missing file gives
// "" just as an empty one does; use fs::exists to tell the two apart.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are made first, so a path such as hero.chr/inside.txt also creates the folder
// hero.chr. The unnamed stream closes at the end of its statement, so the text is on disk before
// the caller goes on. An existing file is overwritten.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own, a fresh settings store and a scripted host for each test.
class FilesTest : public ::testing::Test {
protected:
    // The initialiser list installs the test's own store and keeps the pointer it displaced.
    // Members are built in declaration order, and store is declared before previousStore_, so the
    // store exists by the time its address is handed out; keep that order.
    FilesTest() : previousStore_(setSettingsStore(&store)) {
        // A random number in the name keeps test programs running at the same time out of each
        // other's folders.
        std::random_device random;
        root = fs::temp_directory_path() / ("scrivan-files-" + std::to_string(random()));
        fs::create_directories(root);
    }
    ~FilesTest() override {
        // Filesystem errors go into the error code, because an exception leaving a destructor
        // would end the whole test program.
        std::error_code error;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root, error);
        // The destructor body runs before the members are destroyed, so the global setting stops
        // pointing at store while store is still alive.
        setSettingsStore(previousStore_);
    }
    std::string at(const std::string& name) const { return (root / name).string(); }
    // Counts the files and folders directly in root, without going into subfolders. A total
    // catches a leftover whatever its name, where a check for one expected name would miss it.
    size_t entryCount() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(root), fs::directory_iterator()));
    }

    MemorySettingsStore store;
    test::ScriptedHost host;
    fs::path root;

private:
    SettingsStore* previousStore_;
};

TEST_F(FilesTest, SavingReplacesTheTargetAndKeepsTheOldOneAsBackup) {
    ASSERT_TRUE(saveFileWithBackup(at("hero.chr"), "first"));
    EXPECT_EQ(contentOf(root / "hero.chr"), "first");
    EXPECT_FALSE(fs::exists(root / "hero.bak"));  // nothing to back up yet

    // No preference was written to the fresh store, so the backup made here also pins the default
    // as "on". It takes two saves to show that one generation is kept: the first puts "first" into
    // hero.bak, the second replaces that with "second".
    ASSERT_TRUE(saveFileWithBackup(at("hero.chr"), "second"));
    ASSERT_TRUE(saveFileWithBackup(at("hero.chr"), "third"));
    EXPECT_EQ(contentOf(root / "hero.chr"), "third");
    EXPECT_EQ(contentOf(root / "hero.bak"), "second");
    EXPECT_EQ(entryCount(), 2u);  // no temporary file left behind
    EXPECT_TRUE(host.messages.empty());
}

// Temporary files that saves cut off left are removed by the next save, however many there are;
// one that a running save holds is left to it.
TEST_F(FilesTest, LeftTemporaryFilesNeverStopALaterSave) {
    // Takes the names hero.chr.0.tmp up to one below the limit, so a save that merely looked for a
    // free name could run out of tries. The single entry counted after the save shows that the
    // leftovers were removed and that no backup was made for a target that did not exist.
    for (int i = 0; i < MaxTemporaryNameTries; ++i)
        writeFile(root / ("hero.chr." + std::to_string(i) + ".tmp"), "left by a killed save");
    ASSERT_TRUE(saveFileWithBackup(at("hero.chr"), "new")) << host.lastText();
    EXPECT_EQ(contentOf(root / "hero.chr"), "new");
    EXPECT_EQ(entryCount(), 1u);

    // This stands in for a save still running: as long as the object lives, its file must survive
    // the clean-up that a second save to the same target does.
    std::unique_ptr<TemporaryFile> held = TemporaryFile::createBeside(root / "hero.chr");
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->write("another save's bytes"));
    ASSERT_TRUE(saveFileReplacing(at("hero.chr"), "newer"));
    EXPECT_EQ(contentOf(root / "hero.chr"), "newer");
    EXPECT_EQ(contentOf(held->path()), "another save's bytes");
    // The path is copied because held can no longer be asked for it after the reset, and the check
    // needs it to see that the file went with its owner.
    fs::path heldPath = held->path();
    held.reset();  // never put in place: it goes
    EXPECT_FALSE(fs::exists(heldPath));
    EXPECT_EQ(entryCount(), 1u);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(FilesTest, SavingFollowsTheBackupPreferenceAndTheTargetsCase) {
    writeFile(root / "Hero.CHR", "old");
    auto key = openProgramKey();
    // Switches backups off explicitly, since an unset preference means they are made.
    writeSetting(key.get(), setting::MakeBackups, 0);
    ASSERT_TRUE(saveFileWithBackup(root.string() + "\\hero.chr", "new"));  // the existing file, whatever the case
    EXPECT_EQ(contentOf(root / "Hero.CHR"), "new");
    // One entry rules out two mistakes at once: a .bak made against the preference, and a second
    // hero.chr written beside Hero.CHR on a file system that tells case apart.
    EXPECT_EQ(entryCount(), 1u);

    writeSetting(key.get(), setting::MakeBackups, 1);
    writeFile(root / "notes.bak", "old notes");
    // Backing up as usual would mean removing or overwriting the very file being saved. The save
    // has to go through without a backup, which leaves Hero.CHR and notes.bak as the two entries.
    ASSERT_TRUE(saveFileWithBackup(at("notes.bak"), "new notes"));  // a target that is its own backup name
    EXPECT_EQ(contentOf(root / "notes.bak"), "new notes");
    EXPECT_EQ(entryCount(), 2u);
}

TEST_F(FilesTest, AFailedFinalRenameIsAFailureAndLeavesTheOldFileWhole) {
    // The backup starts as "older", so finding "old" in it after the first case proves that it was
    // rewritten before the rename failed.
    writeFile(root / "hero.chr", "old");
    writeFile(root / "hero.bak", "older");
    fs::create_directory(root / "not-a-file");
    struct Case { std::string newFile; } cases[] = {
        {at("missing.tmp")},  // the new file has gone
        {at("not-a-file")},   // a folder cannot take a file's place
    };
    for (const Case& c : cases) {
        // Messages pile up in the host, and the count below is meant for one case alone.
        host.messages.clear();
        EXPECT_FALSE(replaceFileKeepBackup(c.newFile, at("hero.chr"))) << c.newFile;
        // The target is still there under its own name although its backup has been made, so a
        // failed rename leaves the user with both copies.
        EXPECT_EQ(contentOf(root / "hero.chr"), "old");
        EXPECT_EQ(contentOf(root / "hero.bak"), "old");  // the backup was made before the rename
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Unable to rename temporary file " + c.newFile + " to " + at("hero.chr") + ".");
        EXPECT_EQ(host.messages[0].style & MsgIconMask, MsgIconError);
    }
}

TEST_F(FilesTest, SavingOverAFolderFailsAndLeavesNoTemporaryFile) {
    // The target name is taken by a folder with something in it, which a rename cannot replace.
    writeFile(root / "hero.chr" / "inside.txt", "kept");
    EXPECT_FALSE(saveFileWithBackup(at("hero.chr"), "new"));
    EXPECT_EQ(contentOf(root / "hero.chr" / "inside.txt"), "kept");
    // The folder itself is the one entry: neither the temporary file nor a hero.bak may remain.
    EXPECT_EQ(entryCount(), 1u);
    ASSERT_EQ(host.messages.size(), 1u);
    // rfind with start position 0 tests for a prefix. The rest of the message holds the temporary
    // file's name, which the test does not know.
    EXPECT_EQ(host.messages[0].text.rfind("Unable to rename temporary file ", 0), 0u);
}

TEST_F(FilesTest, APreviousBackupThatCannotBeRemovedStopsTheSave) {
    writeFile(root / "hero.chr", "old");
    // The folder is not empty, so a plain delete of the old backup fails. Going on regardless
    // would replace hero.chr with no backup of its last state.
    writeFile(root / "hero.bak" / "something", "x");  // a folder in the backup's place
    EXPECT_FALSE(saveFileWithBackup(at("hero.chr"), "new"));
    EXPECT_EQ(contentOf(root / "hero.chr"), "old");
    EXPECT_EQ(host.lastText(), "Unable to destroy previous backup of hero");
    // The two entries are hero.chr and the hero.bak folder, so the temporary file was cleaned up
    // on this path as well.
    EXPECT_EQ(entryCount(), 2u);
}

TEST_F(FilesTest, AMissingFolderFailsBeforeTouchingAnything) {
    EXPECT_FALSE(saveFileWithBackup(at("no-such-folder/hero.chr"), "new"));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText().rfind("Unable to create a temporary file beside ", 0), 0u);
    // Saving must not create the folder on its own: a mistyped path should give an error and not a
    // new folder tree.
    EXPECT_FALSE(fs::exists(root / "no-such-folder"));
}

TEST_F(FilesTest, AReadOnlyFolderFailsBeforeTouchingTheTarget) {
    writeFile(root / "locked" / "hero.chr", "old");
    // Read and execute still allow listing and entering the folder, but no entry can be added,
    // which stops the temporary file from being created.
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not hold root back, so the test tries a real write first. If the probe
    // opens, the failure it wants cannot be produced and the test is skipped.
    if (std::ofstream(root / "locked" / "probe"))
        GTEST_SKIP() << "the folder stays writable for this user (running as root)";
    EXPECT_FALSE(saveFileWithBackup((root / "locked" / "hero.chr").string(), "new"));
    EXPECT_EQ(contentOf(root / "locked" / "hero.chr"), "old");
    EXPECT_EQ(host.messages.size(), 1u);
}

// A file the user made read-only is refused with a pointer to Save As by every save, even where the
// user could write it anyway (as root): nothing is touched, no backup or temporary file is made.
// Read-only to others only, it is saved as usual.
TEST_F(FilesTest, AReadOnlyFileIsNeverReplaced) {
    writeFile(root / "hero.chr", "old");
    writeFile(root / "hero.bak", "older");
    // No write bit is left for anyone, not even the owner.
    fs::permissions(root / "hero.chr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(saveFileWithBackup(at("hero.chr"), "new"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages.back().caption, "Read-Only File");
    EXPECT_EQ(host.lastText(), "The file " + at("hero.chr") +
                                   " is read-only and was not replaced. Use Save As to save under another name.");
    // A new file that is ready to move into place must stay where it is when the target is
    // refused, since it may hold the sole copy of the new text.
    writeFile(root / "other.chr", "written elsewhere");
    EXPECT_FALSE(replaceFileKeepBackup(at("other.chr"), at("hero.chr")));
    EXPECT_FALSE(saveFileReplacing(at("hero.chr"), "new"));
    // Three calls have been refused by now but two messages are expected: the pair above adds one
    // between them.
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(contentOf(root / "hero.chr"), "old");
    EXPECT_EQ(contentOf(root / "hero.bak"), "older");
    EXPECT_EQ(contentOf(root / "other.chr"), "written elsewhere");
    // The three entries are hero.chr, hero.bak and other.chr, so no refused save left a temporary
    // file.
    EXPECT_EQ(entryCount(), 3u);

    // The owner's write bit is enough to allow the save; the group may still only read.
    fs::permissions(root / "hero.chr", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(saveFileWithBackup(at("hero.chr"), "new")) << host.lastText();
    EXPECT_EQ(contentOf(root / "hero.chr"), "new");
    // The save puts another file in the target's place, so the old permissions have to be carried
    // over to it. Without that the new file would get whatever rights new files get by default.
    EXPECT_EQ(fs::status(root / "hero.chr").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FilesTest, HandlesOpenExistingFilesAndKeepTheirPosition) {
    writeFile(root / "Data" / "List.txt", "0123456789");
    EXPECT_EQ(openFile(at("Data/missing.txt"), FileAccess::Read), nullptr);
    // The path differs from Data/List.txt in both separator and case, in the folder part as well
    // as in the file name.
    FileHandle file = openFile(root.string() + "\\data\\list.TXT", FileAccess::Read);
    ASSERT_NE(file, nullptr);
    // The position is moved off the start before the size is asked. Reading '4' next, the
    // character at offset 4, shows that measuring the size put the position back.
    std::fseek(file.get(), 4, SEEK_SET);
    EXPECT_EQ(getFileSize(file.get()), 10);
    EXPECT_EQ(std::fgetc(file.get()), '4');
    // closeFile empties the caller's handle as well as closing it, so the handle cannot be used or
    // closed a second time.
    EXPECT_EQ(closeFile(file), 0);
    EXPECT_EQ(file, nullptr);

    FileHandle created = createFile(at("Data/new.txt"));
    ASSERT_NE(created, nullptr);
    std::fputs("abc", created.get());
    // The text may sit in the stream's buffer until the close, so the file is read back after it.
    EXPECT_EQ(closeFile(created), 0);
    EXPECT_EQ(contentOf(root / "Data" / "new.txt"), "abc");
}

TEST_F(FilesTest, SearchesMatchPatternsWithoutCase) {
    writeFile(root / "Dravik.SCP", "");
    writeFile(root / "other.scp", "");
    writeFile(root / "notes.txt", "");
    fs::create_directory(root / "Examples");
    // A folder whose name matches the pattern: a search with false as its second argument returns
    // it along with the files.
    fs::create_directory(root / "Pictures.scp");

    std::vector<std::string> names;
    for (const FoundFile& found : findFiles(at("*.scp"), false))
        names.push_back(found.name);
    // The order ignores case too. Sorted by bytes, "Pictures.scp" would come before "other.scp",
    // because capital letters have lower codes.
    EXPECT_EQ(names, (std::vector<std::string>{"Dravik.SCP", "other.scp", "Pictures.scp"}));

    // With true the search gives folders alone: two of the five entries, although "*" matches them
    // all.
    std::vector<FoundFile> folders = findFiles(at("*"), true);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].name, "Examples");
    EXPECT_TRUE(folders[0].isFolder);

    EXPECT_TRUE(fileExists(at("n?tes.*")));
    EXPECT_TRUE(fileExists(at("NOTES.TXT")));
    EXPECT_FALSE(fileExists(at("*.chr")));
    EXPECT_FALSE(fileExists(at("none.txt")));
    // A folder that does not exist gives an empty result and not an error.
    EXPECT_EQ(findFiles(at("absent/*"), false).size(), 0u);

    writeFile(root / "\xC3\x96lf.chr", "");  // Ölf.chr: "?" is one character, whatever its bytes
    EXPECT_EQ(findFiles(at("?LF.CHR"), false).size(), 1u);
    // Ö is stored as C3 96 and ö as C3 B6, so this match needs case folding beyond ASCII.
    EXPECT_EQ(findFiles(at("\xC3\xB6*"), false).size(), 1u);  // ö*
}

TEST_F(FilesTest, MovingAndDeletingReportFailureAsMinusOne) {
    writeFile(root / "a.txt", "a");
    // The source is found whatever its case, so A.TXT moves a.txt. That leaves nothing under the
    // name for the second move, which has to fail.
    EXPECT_EQ(moveFile(at("A.TXT"), at("b.txt")), 0);
    EXPECT_EQ(contentOf(root / "b.txt"), "a");
    EXPECT_EQ(moveFile(at("a.txt"), at("c.txt")), -1);
    EXPECT_EQ(deleteFile(at("b.txt")), 0);
    EXPECT_EQ(deleteFile(at("b.txt")), -1);
}

TEST_F(FilesTest, FileDialogsMakeTheChosenFolderCurrent) {
    // The current folder belongs to the whole process. It is put back at the end, before the
    // fixture deletes the folder it was moved to.
    fs::path saved = fs::current_path();
    fs::create_directory(root / "Examples");
    // A queued choice holds the paths, the filter index and an error code. The first is a normal
    // pick of two files, the second a dialog that failed with 0x3003.
    host.queueFileChoice({{(root / "Examples" / "hero.chr").string(), (root / "Examples" / "elf.chr").string()}, 1, 0});
    host.queueFileChoice({{}, 0, 0x3003});

    FileDialogRequest request;
    request.title = "Open Character Sheet";
    request.filters = {{"Character Sheets", "*.chr"}, {"Templates", "*.cst"}};
    request.helpContext = 138;
    FileChoice choice;
    // Starts at a value no expectation below uses, so the 0 must have been written by the call.
    int error = -1;
    EXPECT_TRUE(runOpenDialog(request, choice, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(choice.paths.size(), 2u);
    EXPECT_EQ(choice.filterIndex, 1);
    // equivalent compares the folders themselves, so the check still holds where the temporary
    // path goes through a link.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), root / "Examples"));
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    EXPECT_EQ(host.fileDialogs[0].kind, FileDialogKind::Open);
    EXPECT_EQ(host.fileDialogs[0].helpContext, 138);

    EXPECT_FALSE(runSaveDialog(request, choice, error));
    EXPECT_EQ(error, 0x3003);
    EXPECT_EQ(host.fileDialogs[1].kind, FileDialogKind::Save);
    // The queue is empty by now, which the host answers as a cancel. Both outcomes return false; a
    // caller tells a failure from a cancel by the error code alone.
    EXPECT_FALSE(runSaveDialog(request, choice, error));  // a plain cancel
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(host.messages.empty());

    // A name that is still a pattern is never saved under.
    for (const char* name : {"dravik_roster.*", "hero?.chr"}) {
        host.queueFileChoice({{(root / "Examples" / name).string()}, 0, 0});
        EXPECT_FALSE(runSaveDialog(request, choice, error)) << name;
        // The refused name must not stay in choice, where a caller could still pick it up.
        EXPECT_TRUE(choice.paths.empty());
        EXPECT_EQ(host.lastText(), std::string(name) + " is not a valid file name: a file name cannot hold * or ?.");
    }
    host.queueFileChoice({{(root / "Examples" / "dravik_roster.*").string()}, 0, 0});
    EXPECT_TRUE(runOpenDialog(request, choice, error)) << "an open dialog may give a pattern";
    fs::current_path(saved);
}

// A name given without its extension is saved with the chosen type's (the default one where that
// type's pattern is a wildcard), and the file of that name is asked about before it is replaced:
// the dialog asked, if at all, about the name without it.
TEST_F(FilesTest, ASavedNameTakesItsExtensionAndAsksBeforeReplacingThatFile) {
    fs::path saved = fs::current_path();
    writeFile(root / "hero.chr", "other sheet");
    FileDialogRequest request;
    request.title = "Save Character Sheet";
    request.filters = {{"Character Sheets", "*.chr"}, {"Templates", "*.cst"}, {"All Files", "*.*"}};
    request.defaultExtension = "chr";
    // type counts the filters from 0, so "hero" with type 1 takes *.cst and becomes hero.cst,
    // which does not exist and needs no question. With type 2 the pattern *.* offers no extension,
    // the default "chr" steps in, and the existing hero.chr is asked about. A name that already
    // has an extension, such as hero.old, is left alone. In rows where asked is false the answer
    // is not used.
    struct Case { const char* typed; int type; int answer; bool saved; const char* result; bool asked; } cases[] = {
        {"hero", 0, ResultNo, false, "", true},               // the other sheet is kept
        {"hero", 0, ResultYes, true, "hero.chr", true},
        {"hero", 1, ResultNo, true, "hero.cst", false},       // the chosen type's extension
        {"hero", 2, ResultNo, false, "", true},               // a wildcard type: the default one
        {"villain", 0, ResultNo, true, "villain.chr", false},
        {"hero.chr", 0, ResultNo, true, "hero.chr", false},   // the dialog asked about that name itself
        {"hero.old", 0, ResultNo, true, "hero.old", false},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        host.queueFileChoice({{(root / c.typed).string()}, c.type, 0});
        // An answer is queued just where a question is expected; one left unused would be there
        // for a later case to take.
        if (c.asked)
            host.queueAnswer(c.answer);
        FileChoice choice;
        int error = 0;
        EXPECT_EQ(runSaveDialog(request, choice, error), c.saved) << c.typed << " " << c.type;
        EXPECT_EQ(host.messages.size(), c.asked ? 1u : 0u) << c.typed << " " << c.type;
        if (c.asked)
            EXPECT_EQ(host.lastText(), "hero.chr already exists.\r\nDo you want to replace it?");
        if (c.saved)
            EXPECT_EQ(fs::path(choice.paths.at(0)), root / c.result) << c.typed;
        else
            EXPECT_TRUE(choice.paths.empty());
    }
    // The chosen type is still *.chr, but without a default extension no extension is added, so
    // hero.chr is not involved and no question is asked.
    request.defaultExtension.clear();  // a text file's name is saved as typed
    host.queueFileChoice({{(root / "hero").string()}, 0, 0});
    FileChoice choice;
    int error = 0;
    EXPECT_TRUE(runSaveDialog(request, choice, error));
    EXPECT_EQ(fs::path(choice.paths.at(0)), root / "hero");
    // Even the case answered with Yes left this file alone: the dialog settles a name and writes
    // nothing.
    EXPECT_EQ(contentOf(root / "hero.chr"), "other sheet");
    fs::current_path(saved);
}

// A chosen folder is taken whole or, longer than the program opens, refused with a message: a
// path cut short names another folder.
TEST_F(FilesTest, AChosenFolderIsTakenWholeOrRefused) {
    // The longest path is one slash and MaxPathChars - 1 letters, exactly at the limit. The other
    // has a slash, MaxPathChars - 2 letters, ž and b, one character over it. Its literal is split
    // before "b" because b is a hex digit and would otherwise be read as part of the \xBE escape.
    std::string longest = "/" + std::string(MaxPathChars - 1, 'a');
    std::string tooLong = "/" + std::string(MaxPathChars - 2, 'a') + "\xC5\xBE" "b";  // 260 characters
    host.queueFolderChoice(longest);
    std::string path = "/start";
    EXPECT_TRUE(browseForFolder("Select the Source Directory.", path));
    EXPECT_EQ(path, longest);
    EXPECT_TRUE(host.messages.empty());
    host.queueFolderChoice(tooLong);
    // Set again so that a path changed by the refused choice would show.
    path = "/start";
    EXPECT_FALSE(browseForFolder("Select the Source Directory.", path));
    EXPECT_EQ(path, "/start");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "Names too long");
}

TEST(Files, PickingAFileTypeGivesTheNameItsExtension) {
    // The first pattern of a list counts, and just the last extension is replaced: hero.old.chr
    // becomes hero.old.cst. A dot in a folder name is no extension, so my.sheets/notes gains .htm.
    // An empty name stays empty, and wildcard patterns leave the name as it was.
    struct Case { const char* name; const char* patterns; const char* result; } cases[] = {
        {"notes.txt", "*.chr", "notes.chr"},
        {"notes", "*.chr;*.cst", "notes.chr"},
        {"my.sheets/notes", "*.htm;*.html", "my.sheets/notes.htm"},
        {"hero.old.chr", "*.cst", "hero.old.cst"},
        {"", "*.chr", ""},
        {"notes.txt", "*.*", "notes.txt"},
        {"notes.txt", "*", "notes.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyFilterExtension(c.name, c.patterns), c.result) << c.name << " " << c.patterns;
}

TEST(Files, TheBackupNameKeepsTheFolderAndBaseName) {
    // Both sides are compared as paths, so the kind of separator in the result does not matter
    // where the platform accepts either.
    EXPECT_EQ(fs::path(backupNameOf("games/hero.chr")), fs::path("games") / "hero.bak");
    EXPECT_EQ(fs::path(backupNameOf("games\\hero")), fs::path("games") / "hero.bak");
}

// Adds a delete list for a folder two levels below root, so that ".." twice from temp reaches
// root, where outside.txt serves as the file that must survive. The base class has set root before
// temp is built, and temp is declared before list because list is made from it.
class DeleteListTest : public FilesTest {
protected:
    DeleteListTest() : temp(root / "source" / "temp"), list(temp.string()) {
        fs::create_directories(temp);
        writeFile(root / "outside.txt", "keep");
    }
    // Writes the list file directly, without going through add, so a test can put any line in it,
    // as if the file had been edited by hand. A list already there is replaced.
    void listLines(const std::vector<std::string>& lines) {
        std::ofstream out(list.listPath(), std::ios::binary);
        for (const std::string& line : lines)
            out << line << "\r\n";
    }
    fs::path temp;
    DeleteList list;
};

TEST_F(DeleteListTest, ListedFilesAreDeletedThenTheList) {
    writeFile(temp / "qr1.txt", "a");
    writeFile(temp / "qr2.htm", "b");
    list.add((temp / "qr1.txt").string());
    list.add((temp / "qr2.htm").string());
    // A file that has already gone must not keep the list itself from being removed.
    list.add((temp / "already-gone.txt").string());
    EXPECT_EQ(fs::path(list.listPath()), temp / "QRDeleteFileList.txt");
    list.deleteListedFiles();
    EXPECT_FALSE(fs::exists(temp / "qr1.txt"));
    EXPECT_FALSE(fs::exists(temp / "qr2.htm"));
    EXPECT_FALSE(fs::exists(list.listPath()));
    list.deleteListedFiles();  // no list: nothing happens
}

TEST_F(DeleteListTest, NothingOutsideTheTempFolderIsEverDeleted) {
    // Through this link, temp/link-out/outside.txt looks like a path inside temp but is really
    // root/outside.txt. Comparing the text of the paths would not notice.
    fs::create_directory_symlink(root, temp / "link-out");
    writeFile(root / "target.txt", "keep");
    fs::create_symlink(root / "target.txt", temp / "file-link");
    fs::create_directory(temp / "folder");
    listLines({
        (root / "outside.txt").string(),                                // absolute, elsewhere
        (temp / ".." / ".." / "outside.txt").string(),                  // climbs out
        temp.string() + "\\..\\..\\outside.txt",                        // climbs out with backslashes
        (temp / "link-out" / "outside.txt").string(),                   // through a link out of the folder
        "outside.txt",                                                  // relative
        (temp / "folder").string(),                                     // a folder, not a file
        temp.string() + "/" + std::string(300, 'x'),                    // longer than a path
        (temp / "file-link").string(),                                  // a link inside: the link goes
    });
    list.deleteListedFiles();
    EXPECT_EQ(contentOf(root / "outside.txt"), "keep");
    // Deleting a link must remove the link and never what it points to.
    EXPECT_EQ(contentOf(root / "target.txt"), "keep");
    EXPECT_TRUE(fs::is_directory(temp / "folder"));
    // symlink_status looks at the link itself. A plain exists follows it, and would also say false
    // for a link left behind after its target was deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "file-link")));
    EXPECT_FALSE(fs::exists(list.listPath()));  // what it named that is not ours is dropped
}

TEST_F(DeleteListTest, TheProgramListLivesInTheSourceDirectorysTempFolder) {
    std::string saved = sourceDirectory();
    // The free functions take no folder, so they are steered to this test's temp through the
    // source directory. That setting is global, hence the restore at the end.
    setSourceDirectory((root / "source").string());
    writeFile(temp / "qr7.txt", "a");
    addToDeleteList((temp / "qr7.txt").string());
    EXPECT_TRUE(fs::exists(temp / "QRDeleteFileList.txt"));
    deleteListedFiles();
    EXPECT_FALSE(fs::exists(temp / "qr7.txt"));
    EXPECT_FALSE(fs::exists(temp / "QRDeleteFileList.txt"));
    setSourceDirectory(saved);
}

}  // namespace
}  // namespace scrivan
