// Settings below the program key, their defaults and write failures; help files, pages and the busy
// cursor, which read the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "files/help_files.h"
#include "files/paths.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {
namespace fs = std::filesystem;

// A fresh settings store and host for each test.
class SettingsTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so store exists before it is
    // installed here. The key is opened in the body, after the switch, and therefore works on the
    // new store.
    SettingsTest() : previous_(setSettingsStore(&store)) { key = openProgramKey(); }
    // The key is closed while the store it was opened on is still installed; only then does the
    // previous store return.
    ~SettingsTest() override {
        closeProgramKey(key);
        setSettingsStore(previous_);
    }
    MemorySettingsStore store;
    test::ScriptedHost host;
    std::unique_ptr<ProgramKey> key;

private:
    SettingsStore* previous_;
};

TEST_F(SettingsTest, MissingSettingsGiveTheirDefaults) {
    EXPECT_EQ(readRegistryInt(key.get(), "scrivan", "MaxUndo", 50), 50);
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "NameFile", "first.nam"), "first.nam");
    // readSetting takes no default argument: the setting constant brings its own section, name and
    // default. The two calls above have to spell all three out.
    EXPECT_EQ(readSetting(key.get(), setting::MaxUndo), 50);
    EXPECT_EQ(readSetting(key.get(), setting::Measure), -1);
    EXPECT_EQ(readSetting(key.get(), setting::NameFile), "first.nam");
    EXPECT_EQ(readSetting(key.get(), setting::ShortcutsWidth), 200);
    EXPECT_TRUE(settingOn(setting::MakeBackups));
    EXPECT_FALSE(settingOn(setting::SnapToGrid));
}

TEST_F(SettingsTest, EmptyNumberGivesTheDefaultWhileAnEmptyTextStaysEmpty) {
    ASSERT_TRUE(writeRegistryString(key.get(), "scrivan", "MaxUndo", ""));
    ASSERT_TRUE(writeRegistryString(key.get(), "scrivan", "NameFile", ""));
    // An empty text counts as missing when a number is wanted, but as a real, empty value when a
    // text is wanted.
    EXPECT_EQ(readRegistryInt(key.get(), "scrivan", "MaxUndo", 50), 50);
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "NameFile", "first.nam"), "");
}

TEST_F(SettingsTest, NumbersAreReadFromTheirLeadingDigits) {
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit. Text without digits gives 0, not the default of 3, and a number too large for a
    // long gives the largest long.
    struct Case { const char* stored; long value; } cases[] = {
        {"12", 12}, {"-5", -5}, {"+7", 7}, {"  42", 42}, {"12abc", 12}, {"abc", 0},
        {"-", 0}, {"99999999999999999999", std::numeric_limits<long>::max()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeRegistryString(key.get(), "scrivan", "n", c.stored));
        EXPECT_EQ(readRegistryInt(key.get(), "scrivan", "n", 3), c.value) << c.stored;
    }
    ASSERT_TRUE(writeRegistryInt(key.get(), "scrivan", "n", -123456));
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "n", ""), "-123456");
    // Length is checked before the value: the 20 digits above end at the largest long, while these
    // 64 give the default.
    ASSERT_TRUE(writeRegistryString(key.get(), "scrivan", "n", std::string(64, '1')));
    EXPECT_EQ(readRegistryInt(key.get(), "scrivan", "n", 3), 3);  // longer than a number's 63 characters
}

TEST_F(SettingsTest, NestedSectionsAndNamesWithoutCase) {
    ASSERT_TRUE(writeRegistryInt(key.get(), "Rules\\Dravik", "Armour", 1));
    EXPECT_EQ(readRegistryInt(key.get(), "Rules\\Dravik", "Armour", 0), 1);
    EXPECT_EQ(readRegistryInt(key.get(), "rules\\dravik", "ARMOUR", 0), 1);
    // A section does not see the values of the sections nested below it.
    EXPECT_EQ(readRegistryInt(key.get(), "Rules", "Armour", 0), 0);
    EXPECT_EQ(store.read("Rules\\Dravik", "Armour"), "1");
    // Case is ignored beyond ASCII as well. "ä" is stored as C3 A4 and "Ä" as C3 84, so folding
    // only the ASCII letters would miss this entry.
    ASSERT_TRUE(writeRegistryInt(key.get(), "Rules\\Dr\xC3\xA4vik", "R\xC3\xBCstung", 2));  // Drävik, Rüstung
    EXPECT_EQ(readRegistryInt(key.get(), "RULES\\DR\xC3\x84VIK", "R\xC3\x9CSTUNG", 0), 2);

    ASSERT_TRUE(writeRegistryInt(key.get(), "Preferences", "ShowTipWindow", 0));
    EXPECT_EQ(readSetting(key.get(), setting::ShowTipWindow), 0);  // stored as "showTipWindow"
}

TEST_F(SettingsTest, ATextLongerThanTheBufferReadsAsTheDefault) {
    ASSERT_TRUE(writeRegistryString(key.get(), "scrivan", "curDir", "/home/player/games"));
    // The size includes room for a terminator. The stored path has 18 characters, so it needs 19.
    // With 8 it does not fit and is never cut; the default is returned instead, and that one is
    // cut to 7 characters.
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "curDir", "fallback", 8), "fallbac");
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "curDir", "x", 19), "/home/player/games");
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "curDir", "x", 18), "x");
    // The buffer counts characters: a path of 130 Hangul syllables (390 bytes) fits 260, and the
    // default is cut after whole characters.
    std::string korean;
    // By the same count 130 syllables need a size of 131, so 260 is enough and 130 is one too few.
    for (int i = 0; i < 130; ++i)
        korean += "\xED\x95\x9C";
    ASSERT_TRUE(writeRegistryString(key.get(), "scrivan", "curDir", korean));
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "curDir", "x", 260), korean);
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "curDir", "x", 130), "x");
    // A size of 3 leaves two characters, "a" and one "½", which take three bytes. Cutting by bytes
    // would split the second character.
    EXPECT_EQ(readRegistryString(key.get(), "scrivan", "missing", "a\xC2\xBD\xC2\xBD", 3), "a\xC2\xBD");
}

TEST_F(SettingsTest, AFailedWriteShowsTheSystemMessageBox) {
    store.setFailWrites(true);
    // A failed write both returns false and tells the user, naming section and value, so callers
    // need not report it again.
    EXPECT_FALSE(writeRegistryInt(key.get(), "Preferences", "MakeBackups", 0));
    EXPECT_FALSE(writeSetting(key.get(), setting::GameSystem, "Dravik"));
    ASSERT_EQ(host.systemBoxes.size(), 2u);
    EXPECT_EQ(host.systemBoxes[0].text, "Error writing [Preferences]MakeBackups to registry");
    EXPECT_EQ(host.systemBoxes[0].caption, "Error");
    EXPECT_EQ(host.systemBoxes[0].style, MsgIconWarning);
    EXPECT_EQ(host.systemBoxes[1].text, "Error writing [scrivan]gameSystem to registry");
    EXPECT_TRUE(host.messages.empty());  // never the program's own dialog
}

TEST_F(SettingsTest, KeysOverTwoHundredFiftyFiveCharactersAreRefused) {
    // The limit applies to section, separator and name together: 12 + 1 + 250 is 263 and is
    // refused, while "scrivan" with 247 letters below makes 7 + 1 + 247, exactly 255, and is
    // accepted.
    std::string name(250, 'n');
    EXPECT_FALSE(writeRegistryString(key.get(), "Rules\\Dravik", name, "1"));
    EXPECT_EQ(host.systemBoxes.size(), 1u);
    EXPECT_EQ(readRegistryString(key.get(), "Rules\\Dravik", name, "d"), "d");
    EXPECT_TRUE(writeRegistryString(key.get(), "scrivan", std::string(247, 'n'), "1"));
}

TEST_F(SettingsTest, WithoutAKeyReadsGiveDefaultsAndWritesNothing) {
    EXPECT_EQ(readRegistryInt(nullptr, "scrivan", "MaxUndo", 50), 50);
    EXPECT_EQ(readRegistryString(nullptr, "scrivan", "NameFile", "first.nam"), "first.nam");
    // Without a key the write fails silently, unlike a write that the store refuses. The last
    // check shows that nothing reached the store.
    EXPECT_FALSE(writeRegistryInt(nullptr, "scrivan", "MaxUndo", 3));
    EXPECT_TRUE(host.systemBoxes.empty());
    EXPECT_EQ(readRegistryInt(key.get(), "scrivan", "MaxUndo", 50), 50);
}

// A source directory and a program directory of their own, restored afterwards.
class HelpFilesTest : public SettingsTest {
protected:
    // The source and program directories are set for the whole program, so the old values are
    // saved before they are replaced. The random name keeps test runs out of each other's folders.
    HelpFilesTest() {
        std::random_device random;
        root = fs::temp_directory_path() / ("scrivan-settings-" + std::to_string(random()));
        source = root / "source";
        program = root / "program";
        fs::create_directories(source);
        fs::create_directories(program);
        savedSource = sourceDirectory();
        savedProgram = programDirectory();
        setSourceDirectory(source.string());
        setProgramDirectory(program.string());
    }
    // This runs before the destructor of SettingsTest, so the directories are restored while the
    // test's own store is still installed.
    ~HelpFilesTest() override {
        setSourceDirectory(savedSource);
        setProgramDirectory(savedProgram);
        fs::remove_all(root);
    }
    static void touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    fs::path root, source, program;
    std::string savedSource, savedProgram;
};

TEST_F(HelpFilesTest, HelpFilesAreFoundInTheSourceThenTheProgramDirectory) {
    std::string path;
    EXPECT_FALSE(findHelpFile("", path, true));

    touch(program / "kvt.hlp");
    ASSERT_TRUE(findHelpFile("kvt.hlp", path, true));
    EXPECT_EQ(fs::path(path), program / "kvt.hlp");
    // A successful search also remembers the folder, under the file's name in the help folders
    // section.
    EXPECT_EQ(fs::path(readRegistryString(key.get(), setting::HelpFoldersSection, "kvt.hlp", "")), program);

    touch(source / "kvt.hlp");
    // The program directory is remembered by now and still holds a copy, yet the file in the
    // source directory wins.
    ASSERT_TRUE(findHelpFile("kvt.hlp", path, false));
    EXPECT_EQ(fs::path(path), source / "kvt.hlp");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(HelpFilesTest, TheRememberedFolderServesWhenNeitherDirectoryHoldsTheFile) {
    fs::path elsewhere = root / "elsewhere";
    touch(elsewhere / "dravik.hlp");
    // Neither directory contains this file, so only the folder stored here can lead to it.
    writeRegistryString(key.get(), setting::HelpFoldersSection, "dravik.hlp", elsewhere.string());
    std::string path;
    ASSERT_TRUE(findHelpFile("dravik.hlp", path, true));
    EXPECT_EQ(fs::path(path), elsewhere / "dravik.hlp");
}

TEST_F(HelpFilesTest, AMissingHelpFileAsksAndOkHandsOverTheBareName) {
    std::string path;
    // Answers are queued before the call, because the message is answered while findHelpFile runs.
    // OK makes it succeed with the bare file name as path, and Cancel makes it fail.
    host.queueAnswer(ResultOk);
    ASSERT_TRUE(findHelpFile("gone.hlp", path, true));
    EXPECT_EQ(path, "gone.hlp");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Help Not Found");
    EXPECT_EQ(host.messages[0].style, 0x31);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(host.messages[0].text.rfind("The help file gone.hlp cannot be found in the source directory (" +
                                              source.string() + ").\r\n\r\nTo fix this",
                                          0),
              0u);
    EXPECT_NE(host.messages[0].text.find("Click OK"), std::string::npos);

    host.queueAnswer(ResultCancel);
    path.clear();
    EXPECT_FALSE(findHelpFile("gone.hlp", path, false));
    // The hint about clicking OK appears only when the third argument is true.
    EXPECT_EQ(host.messages[1].text.find("Click OK"), std::string::npos);
}

TEST_F(HelpFilesTest, KeywordHelpOpensThePrefixedKeyword) {
    touch(source / "dravik.hlp");
    showKeywordHelp("dravik.hlp", "Dialog", "Combat");
    // With no help file named, nothing is opened and nothing is asked: the single recorded call is
    // the one for Combat.
    showKeywordHelp("", "List", "Skills");
    ASSERT_EQ(host.helpCalls.size(), 1u);
    EXPECT_EQ(fs::path(host.helpCalls[0].file), source / "dravik.hlp");
    EXPECT_EQ(host.helpCalls[0].keyword, "Dialog: Combat");
}

TEST_F(HelpFilesTest, OnlineSupportOpensTheDocumentBelowTheSourceDirectory) {
    showOnlineSupport();  // not installed yet
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, loadString(StrWebPageNotFound));
    EXPECT_EQ(host.messages[0].caption, "Error");
    EXPECT_TRUE(host.opened.empty());

    touch(source / "Dravik" / "HTML" / "OnlineSupport.html");  // found without case
    showOnlineSupport();
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(fs::path(host.opened[0]), source / "Dravik" / "HTML" / "OnlineSupport.html");

    // The document exists but the host fails to open it, so the user gets the second message of
    // this test instead of silence.
    host.openSucceeds = false;
    showOnlineSupport();
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.lastText().rfind("The web page cannot be found.", 0), 0u);
}

TEST_F(HelpFilesTest, AMissingLinkStringSaysOnlineSupportIsNotInstalled) {
    // No string has this number, so there is no link to open and a message takes its place.
    openLinkFromString(9999);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Online Support Not Available");
    EXPECT_EQ(host.messages[0].text, "Online support was not installed in this version of the application.");
    EXPECT_EQ(host.messages[0].style, MsgIconWarning);
}

TEST_F(SettingsTest, TheBusyCursorFollowsTheHourGlassPreference) {
    // Raises are counted, so nested busy sections each need their own lower before the cursor goes
    // away.
    showBusyCursor(true);
    showBusyCursor(true);
    EXPECT_EQ(host.waitCount, 2);
    showBusyCursor(false);
    showBusyCursor(false);
    showBusyCursor(false);  // one lower too many changes nothing
    EXPECT_EQ(host.waitCount, 0);

    // With the preference off, a raise from zero is not counted, and its matching lower must not
    // push the count below zero.
    writeSetting(key.get(), setting::ShowHourGlass, 0);
    showBusyCursor(true);
    EXPECT_EQ(host.waitCount, 0);
    showBusyCursor(false);
    EXPECT_EQ(host.waitCount, 0);

    writeSetting(key.get(), setting::ShowHourGlass, 1);
    showBusyCursor(true);
    writeSetting(key.get(), setting::ShowHourGlass, 0);  // switched off while the cursor is up
    // While the count is above zero a raise counts whatever the preference says. Otherwise the
    // first of the two lowers below would already take the cursor away, inside the outer section.
    showBusyCursor(true);                                 // a raise inside it goes with it
    EXPECT_EQ(host.waitCount, 2);
    showBusyCursor(false);
    showBusyCursor(false);
    EXPECT_EQ(host.waitCount, 0);
    // Back at zero the preference decides again, and it is still off.
    showBusyCursor(true);
    EXPECT_EQ(host.waitCount, 0);
}

}  // namespace
}  // namespace scrivan
