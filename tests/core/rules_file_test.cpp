// Rule files: the profile layer (reading, in-place updates that keep other lines, saving), reading
// rules with duplicates, categories and switches, writing a rule, and loading a source directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/settings.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "rules/rules_file.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Reading in binary matters here, because some tests check that "\r\n" endings survive a write.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing file is replaced, and the line endings in the text reach the disk unchanged.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(ProfileFile, ReadsSectionsAndKeysWithoutCase) {
    ProfileFile file = ProfileFile::parse(
        "; comment\r\nstray=1\r\n[ One ]\r\n Key = \"quoted value\" \r\nother=x\r\n[two]\r\nkey=2\r\n[ONE]\r\nkey=late\r\n");
    // Names lose the spaces inside the brackets but keep their case, their order and their
    // repeats. The key before the first section adds no section.
    EXPECT_EQ(file.sectionNames(), (std::vector<std::string>{"One", "two", "ONE"}));
    // Two sections match "one" and the first wins, so the result is not "late". The quotes and the
    // spaces around the value are gone.
    EXPECT_EQ(file.value("one", "KEY"), "quoted value");
    EXPECT_EQ(file.value("Two", "key"), "2");
    // The key exists in the first section only; a lookup does not go on into other sections.
    EXPECT_FALSE(file.value("two", "other"));
    EXPECT_FALSE(file.value("three", "key"));
    // The length limit applies to the fallback too: four characters of "fallback" are "fall".
    EXPECT_EQ(file.text("one", "missing", "fallback", 4), "fall");
}

TEST(ProfileFile, UpdatesInPlaceKeepingEveryOtherLine) {
    std::string original = "; keep me\n[A]\nx=1\n; inside\ny=2\n\n[B]\nz=3\n";
    ProfileFile file = ProfileFile::parse(original);
    // The key is matched without case and its line is rewritten where it stands, keeping the
    // file's own spelling "x".
    file.setValue("a", "X", "10");
    // A new key goes after the section's last entry, before the blank line that sets off the next
    // section. The line break turns into a space, as it would otherwise split the value over two
    // lines.
    file.setValue("A", "w", "new\nline");
    // A missing section is added at the end, after a blank line.
    file.setValue("C", "v", "5");
    EXPECT_EQ(file.serialize(), "; keep me\n[A]\nx=10\n; inside\ny=2\nw=new line\n\n[B]\nz=3\n\n[C]\nv=5\n");
    EXPECT_EQ(ProfileFile::parse("[S]\r\nk=1\r\n").serialize(), "[S]\r\nk=1\r\n");
}

// Unlike a normal start, nothing is loaded in SetUp: each test first puts its files and switches
// in place and then reads them.
class RulesDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("scrivan_rules_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A rule file left by an earlier run would be loaded along with the test's own and upset
        // the counts.
        fs::remove_all(folder);
        fs::create_directories(folder);
        previousFolder = sourceDirectory();
        setSourceDirectory(folder.string());
        previousStore = setSettingsStore(&store);
    }
    void TearDown() override {
        // Rules and systems are freed before the store and the source directory are handed back.
        // Moving the head on first means the list never points at a freed system.
        while (GameSystem* system = systems) {
            systems = system->next;
            freeRuleMaps(*system);
            freeGameSystemContents(system);
            delete system;
        }
        setSettingsStore(previousStore);
        setSourceDirectory(previousFolder);
        fs::remove_all(folder);
    }
    void copyFixture(const char* name) {
        fs::copy_file(fs::path(SCRIVAN_FIXTURES) / "rules" / name, folder / name);
    }
    // The system is made when the list lacks it: several tests call this while the list is still
    // empty and use the result at once.
    GameSystem& system(const char* name) { return *getGameSystem(name, systems); }

    test::ScriptedHost host;
    MemorySettingsStore store;
    SettingsStore* previousStore = nullptr;
    std::string previousFolder;
    fs::path folder;
    GameSystem* systems = nullptr;
};

TEST_F(RulesDirTest, LoadsEveryFileIntoItsGameSystem) {
    for (const char* name : {"house.rules", "more.rules", "legacy.rules", "nosystem.rules"})
        copyFixture(name);
    // The switch has to be stored before the load, which reads it while making the rule. "Only
    // Core" is on because of it, whereas "No Firearms" has no switch and follows its default.
    store.write("Rules\\Dravik\\Skills", "Only Core", "1");
    loadRuleFiles(systems);

    GameSystem& dravik = system("Dravik");
    ASSERT_TRUE(dravik.rules);
    SelectionRule* firearms = dravik.rules->lookup("no firearms");
    ASSERT_TRUE(firearms);
    EXPECT_EQ(firearms->typeName(), SuppressCategoryRuleType);  // the first section read stays
    EXPECT_TRUE(firearms->defaultValue);
    EXPECT_TRUE(firearms->enabled);  // no switch stored: its default
    EXPECT_EQ(firearms->file, "house.rules");
    EXPECT_EQ(firearms->registryKey, "Rules\\Dravik");
    EXPECT_EQ(dravik.rules->lookup("Unfinished"), nullptr);
    // The second "No Firearms" and the section without a value add nothing, which leaves one
    // whole-file rule.
    EXPECT_EQ(dravik.rules->size(), 1u);

    MasterList* skills = findMasterList(&dravik, "Skills");
    ASSERT_TRUE(skills && skills->rules);
    SelectionRule* core = skills->rules->lookup("Only Core");
    ASSERT_TRUE(core);
    EXPECT_EQ(core->category, "Skills");
    EXPECT_EQ(core->registryKey, "Rules\\Dravik\\Skills");
    EXPECT_EQ(core->typeName(), SuppressDatasheetIdRuleType);
    EXPECT_TRUE(core->enabled);
    MasterList* gear = findMasterList(&dravik, "Gear");
    ASSERT_TRUE(gear && gear->rules);  // made empty for its rule
    EXPECT_EQ(gear->items, nullptr);
    EXPECT_TRUE(gear->rules->lookup("Dup Check")->duplicatesOnly);
    EXPECT_FALSE(gear->rules->lookup("Dup Check")->enabled);

    GameSystem& other = system("Other");
    ASSERT_TRUE(other.rules);
    // The rules hold UTF-8, so the single Windows-1252 byte of the accented letter has become the
    // two bytes C3 A9.
    EXPECT_EQ(other.rules->lookup("caf\xC3\xA9")->value, "Caf\xC3\xA9");  // Windows-1252 read as such

    // The two repeated rules are the only things reported; neither the unfinished section nor the
    // file without a game system causes a message.
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text,
              "The rule No Firearms is duplicated in the file " + (folder / "house.rules").string());
    EXPECT_EQ(host.messages[0].caption, "Duplicate Rule");
    EXPECT_EQ(host.messages[1].text, "The rule Only Core is duplicated in the file " + (folder / "more.rules").string());
    for (GameSystem* s = systems; s; s = s->next)
        EXPECT_NE(s->name.view(), "") << "a file without a game system is skipped";
}

TEST_F(RulesDirTest, EveryRuleOfALongFileIsRead) {
    std::string text = "[Configuration]\nGameSystem=Dravik\n";
    const int count = 300;  // section names far beyond 2000 characters in all
    // The names run from 30 to 32 characters: 10 of 30, 90 of 31 and 200 of 32 make 9490 in all.
    for (int i = 0; i < count; ++i)
        text += "[Rule number " + std::to_string(i) + " with a long name]\nType=Expression\nValue=1\nDescription=d\n";
    writeText(folder / "long.rules", text);
    GameSystem& dravik = system("Dravik");
    readRuleFile(dravik, (folder / "long.rules").string());
    ASSERT_TRUE(dravik.rules);
    // The size shows that no rule was dropped or merged on the way, and the lookup of number 299
    // that the last name was not cut short.
    EXPECT_EQ(dravik.rules->size(), static_cast<size_t>(count));
    EXPECT_TRUE(dravik.rules->lookup("Rule number 299 with a long name"));
}

TEST_F(RulesDirTest, MalformedFilesReadWhatTheyCan) {
    GameSystem& dravik = system("Dravik");
    writeText(folder / "bad.rules", std::string("[Configuration\nGameSystem=Dravik\n[:x]\nType=Expression\nValue=1\n"
                                                "Description=d\n[]\n=\n\x01\xff\n[y:]\nType=A\nValue=B\nDescription=C\n"));
    // The game system is passed in, so the broken Configuration header does not stop the rules
    // below it from being read.
    readRuleFile(dravik, (folder / "bad.rules").string());
    ASSERT_TRUE(dravik.rules);
    EXPECT_TRUE(dravik.rules->lookup(":x"));  // a ":" first is part of the name
    // The name is split at the ":", so "[y:]" gives the category "y" and a rule whose name is
    // empty.
    MasterList* y = findMasterList(&dravik, "y");
    ASSERT_TRUE(y && y->rules);
    EXPECT_TRUE(y->rules->lookup(""));
    // A file that does not exist is passed over without a message.
    readRuleFile(dravik, (folder / "missing.rules").string());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RulesDirTest, WritingARuleKeepsTheRestOfItsFile) {
    copyFixture("house.rules");
    GameSystem& dravik = system("Dravik");
    readRuleFile(dravik, (folder / "house.rules").string());
    // Reading this file reports its duplicate rule. Clearing that lets the check at the end see
    // only what writing reports.
    host.messages.clear();
    SelectionRule* rule = dravik.rules->lookup("No Firearms");
    rule->setValue("Firearms;Explosives");
    rule->setNot(true);
    ASSERT_TRUE(rule->writeToFile(dravik));
    std::string written = readText(folder / "house.rules");
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // still begins with its comment and its "\r\n" endings.
    EXPECT_EQ(written.rfind("; House rules of the sample game system\r\n[Configuration]\r\n", 0), 0u);
    // Keys already in the section keep their place and missing ones follow, which is why
    // DefaultValue comes before DuplicatesOnly here but after it in the new file below.
    EXPECT_NE(written.find("[No Firearms]\r\nType=Suppress Category\r\nValue=Firearms;Explosives\r\n"
                           "Description=Firearms are not available\r\nDefaultValue=true\r\nDuplicatesOnly=false\r\n"
                           "Not=true\r\n"),
              std::string::npos);
    // This section was never loaded as a rule, yet writing another rule must not drop it.
    EXPECT_NE(written.find("[Unfinished]\r\nType=Expression\r\nValue=\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "house.rules.new~"));

    auto fresh = createRule(&dravik, SuppressItemRuleType, "Rules\\Dravik\\Gear", "Gear", "New", "Club", "No clubs");
    fresh->file = "sub/../fresh.rules";  // folders in the name are not followed
    ASSERT_TRUE(fresh->writeToFile(dravik));
    // A new file begins with its game system, so that a later load can place the rule. The section
    // name joins category and rule name with ":", and the lines end in "\n" alone.
    EXPECT_EQ(readText(folder / "fresh.rules"),
              "[Configuration]\nGameSystem=Dravik\n\n[Gear:New]\nType=Suppress Item\nValue=Club\n"
              "Description=No clubs\nDuplicatesOnly=false\nDefaultValue=false\nNot=false\n");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RulesDirTest, AFileOfAnotherGameSystemRefusesTheRule) {
    copyFixture("legacy.rules");
    std::string before = readText(folder / "legacy.rules");
    GameSystem& dravik = system("Dravik");
    auto rule = createRule(&dravik, ExpressionRuleType, "Rules\\Dravik", "", "X", "1", "d");
    rule->file = "legacy.rules";
    // The refusal comes before anything is written, as the unchanged text below confirms.
    EXPECT_FALSE(rule->writeToFile(dravik));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(),
              "The file legacy.rules uses the Other game system. This rule uses Dravik and cannot be written into this file.");
    EXPECT_EQ(host.messages.back().caption, "Incompatible Game System");
    EXPECT_EQ(readText(folder / "legacy.rules"), before);

    // A file that names no game system is not refused; it takes on the one of the rule.
    writeText(folder / "empty.rules", "; nothing yet\n");
    rule->file = "empty.rules";
    std::string path;
    // Preparing adds the Configuration section and hands back the full path, but leaves the rule
    // itself unwritten.
    EXPECT_TRUE(prepareRuleFile(*rule, dravik, &path));
    EXPECT_EQ(path, (folder / "empty.rules").string());
    EXPECT_EQ(readText(folder / "empty.rules"), "; nothing yet\n\n[Configuration]\nGameSystem=Dravik\n");
}

}  // namespace
}  // namespace scrivan
