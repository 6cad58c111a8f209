// The selection-rules dialogs' changes: what applying writes to the settings and the ".rules"
// files and what counts as a change, new rules and their file names, and the edits of a rule with
// their refusals, renaming (found under the new name after a restart) and the restore on refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "rules/rule_changes.h"
#include "rules/rules_file.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they stand, so two reads compare byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test gets its own folder with a copy of the sample rules, settings held in memory and a
// private list of game systems. A restart can therefore be played by calling load() again, as the
// folder and the store outlive it.
class RuleChanges : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and the test name keep tests that run at the same time out of each
        // other's folder.
        folder = fs::temp_directory_path() /
                 ("scrivan_rule_changes_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(fs::path(SCRIVAN_SAMPLE_DIR) / "dravik.rules", folder / "dravik.rules");
        previousFolder = sourceDirectory();
        setSourceDirectory(folder.string());
        // The source directory and the store have to be in place before load(), which reads the
        // rule files from the one and the switches from the other.
        previousStore = setSettingsStore(&store);
        load();
    }
    void TearDown() override {
        // The rules go first, while their store and folder still exist. The previous store must be
        // back before the fixture ends, or the global setting would point at a destroyed member.
        unload();
        setSettingsStore(previousStore);
        setSourceDirectory(previousFolder);
        fs::remove_all(folder);
    }
    // A fresh start: the rules read again from the files and the settings.
    void load() {
        // This frees every rule, so a pointer taken from rule() earlier dangles after a load;
        // tests look their rules up again.
        unload();
        getGameSystem("Dravik", systems);
        loadRuleFiles(systems);
    }
    void unload() {
        // The head is unlinked before it is freed and the list ends null, so calling this on an
        // empty list or twice in a row does nothing.
        while (GameSystem* system = systems) {
            systems = system->next;
            freeRuleMaps(*system);
            freeGameSystemContents(system);
            delete system;
        }
    }
    GameSystem& dravik() { return *getGameSystem("Dravik", systems); }
    // An empty category means the rules of the whole file. The map keeps ownership of the result,
    // which is null when no rule has that name.
    SelectionRule* rule(std::string_view category, std::string_view name) {
        return ruleMapFor(dravik(), category).lookup(name);
    }
    std::optional<std::string> stored(const char* key, const char* name) { return store.read(key, name); }
    // The values fill the struct by position, and the three flags at the end could be swapped
    // without a compile error. Tests start from this copy so that only the fields they set differ
    // from the rule.
    RuleEditFields fieldsOf(const SelectionRule& r) {
        return {r.name, r.value, r.description, r.notFlag, r.duplicatesOnly, r.defaultValue};
    }

    test::ScriptedHost host;
    MemorySettingsStore store;
    SettingsStore* previousStore = nullptr;
    std::string previousFolder;
    fs::path folder;
    GameSystem* systems = nullptr;
};

TEST_F(RuleChanges, ApplyingStoresSwitchesAndCountsChanges) {
    std::string before = readText(folder / "dravik.rules");
    EXPECT_FALSE(applyRuleChanges(dravik()));  // nothing toggled
    EXPECT_FALSE(stored("Rules\\Dravik", "No Fog-Sight"));

    // A modified rule counts only while it is switched on.
    rule("", "No Fog-Sight")->modified = true;
    EXPECT_FALSE(applyRuleChanges(dravik()));
    // This switch differs from the stored state, so applying counts it and writes "1" under the
    // key of the rule's own category. The untouched rule still gets no value.
    rule("Skills", "No Old Lore")->setChecked(true);
    EXPECT_TRUE(applyRuleChanges(dravik()));
    EXPECT_EQ(stored("Rules\\Dravik\\Skills", "No Old Lore"), "1");
    EXPECT_FALSE(stored("Rules\\Dravik", "No Fog-Sight"));
    // The same flag that was ignored on the switched-off rule counts here, because the previous
    // apply left this rule switched on.
    rule("Skills", "No Old Lore")->modified = true;
    EXPECT_TRUE(applyRuleChanges(dravik()));
    // With the flag cleared, false shows that no switch is still waiting from the earlier apply.
    rule("Skills", "No Old Lore")->modified = false;
    EXPECT_FALSE(applyRuleChanges(dravik()));
    EXPECT_EQ(readText(folder / "dravik.rules"), before);  // switches live in the settings only

    load();
    // The file is unchanged, so the enabled state can only have come back through the settings.
    EXPECT_TRUE(rule("Skills", "No Old Lore")->enabled);
    EXPECT_FALSE(rule("", "No Fog-Sight")->enabled);
}

TEST_F(RuleChanges, ADeletedRuleIsBlankedInItsFileAndGoneAfterARestart) {
    rule("", "No Backgrounds")->deleted = true;
    EXPECT_TRUE(applyRuleChanges(dravik()));
    EXPECT_EQ(rule("", "No Backgrounds"), nullptr);
    std::string written = readText(folder / "dravik.rules");
    // The section stays in the file with its type, but with an empty value and description. A
    // section like that yields no rule and no message when it is read again.
    EXPECT_NE(written.find("[No Backgrounds]\nType=Suppress Datasheet ID\nValue=\nDescription=\n"), std::string::npos)
        << written;
    load();
    EXPECT_EQ(rule("", "No Backgrounds"), nullptr);
    EXPECT_NE(rule("", "No Fog-Sight"), nullptr);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(RuleChanges, ARenamedRuleIsFoundUnderItsNewNameAfterARestart) {
    SelectionRule* fog = rule("", "No Fog-Sight");
    // Setting both fields makes the rule one that is already on, with no toggle waiting, so the
    // edit alone accounts for what is stored below.
    fog->enabled = fog->checked = true;
    RuleEditFields fields = fieldsOf(*fog);
    fields.name = "No Mist-Sight";
    fields.value = "Mist-Sight";
    ASSERT_EQ(commitRuleEdit(dravik(), *fog, fields), RuleEditOutcome::Taken) << host.lastText();
    EXPECT_EQ(rule("", "No Fog-Sight"), nullptr);
    // The map holds the same object under the new key, so pointers to the rule survive a rename.
    EXPECT_EQ(rule("", "No Mist-Sight"), fog);
    // The edit itself stores the switch under the new name; applyRuleChanges is not called here.
    // Without it the rule would lose its switched-on state at the next load.
    EXPECT_EQ(stored("Rules\\Dravik", "No Mist-Sight"), "1");
    std::string written = readText(folder / "dravik.rules");
    // The old section is blanked, since a complete one would bring the old name back beside the
    // new one at the next load.
    EXPECT_NE(written.find("[No Fog-Sight]\nType=Suppress Item\nValue=\nDescription=\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[No Mist-Sight]\nType=Suppress Item\nValue=Mist-Sight\n"), std::string::npos);

    load();
    EXPECT_EQ(rule("", "No Fog-Sight"), nullptr);
    ASSERT_NE(rule("", "No Mist-Sight"), nullptr);
    EXPECT_EQ(rule("", "No Mist-Sight")->value, "Mist-Sight");
    EXPECT_TRUE(rule("", "No Mist-Sight")->enabled);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(RuleChanges, RefusedEditsLeaveTheRuleAsItWas) {
    SelectionRule* fog = rule("", "No Fog-Sight");
    std::string before = readText(folder / "dravik.rules");
    struct Case {
        const char* name;
        const char* value;
        RuleEditOutcome outcome;
        const char* caption;
        const char* text;
    };
    // The duplicate is typed in lower case, and the message repeats the name as typed. An empty
    // name and an empty value are refused alike.
    const Case cases[] = {
        {"no arcane gifts", "X", RuleEditOutcome::DuplicateName, "Duplicate Rule Name",
         "A rule by the name of 'no arcane gifts' already exists in the whole-file category."},
        {"Fresh", "", RuleEditOutcome::MissingValue, "Missing Value", "All fields in the rule must have a value."},
        {"", "X", RuleEditOutcome::MissingValue, "Missing Value", "All fields in the rule must have a value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleEditFields fields = fieldsOf(*fog);
        fields.name = c.name;
        fields.value = c.value;
        // Flipping a flag as well shows that a refusal leaves no field half taken, not just the
        // one that caused it.
        fields.notFlag = true;
        EXPECT_EQ(commitRuleEdit(dravik(), *fog, fields), c.outcome);
        EXPECT_EQ(host.messages.back().caption, c.caption);
        EXPECT_EQ(host.lastText(), c.text);
        EXPECT_EQ(fog->name, "No Fog-Sight");
        EXPECT_EQ(fog->value, "Fog-Sight");
        EXPECT_FALSE(fog->notFlag);
        EXPECT_FALSE(fog->modified);
    }
    EXPECT_EQ(readText(folder / "dravik.rules"), before);

    SelectionRule* lore = rule("Skills", "No Old Lore");
    RuleEditFields fields = fieldsOf(*lore);
    fields.name = "Cheap Gear";  // the same name in another category is no duplicate
    EXPECT_EQ(commitRuleEdit(dravik(), *lore, fields), RuleEditOutcome::Taken);
    // This name is in use among the whole-file rules, which form a category apart from Skills, so
    // it is accepted too.
    fields.name = "No Fog-Sight";
    EXPECT_EQ(commitRuleEdit(dravik(), *lore, fields), RuleEditOutcome::Taken);
}

TEST_F(RuleChanges, NewRulesGetABareFileNameEndingInRules) {
    // Folders are cut off at either kind of slash and outer spaces are trimmed. An ending of
    // ".rules" in any case is kept as typed, otherwise it is added, so "mine.txt" becomes
    // "mine.txt.rules". Where no name remains, as with "..", the result is empty.
    const std::pair<const char*, const char*> names[] = {
        {"house", "house.rules"},          {"/tmp/elsewhere/house.RULES", "house.RULES"},
        {"..\\up\\mine.txt", "mine.txt.rules"}, {"  spaced.rules ", "spaced.rules"},
        {"", ""},                          {"some/dir/", ""},
        {"..", ""},
    };
    for (const auto& [typed, kept] : names)
        EXPECT_EQ(ruleFileName(typed), kept) << typed;

    NewRuleResult made = makeNewRule(dravik(), SuppressItemRuleType, "Skills", "../../house");
    ASSERT_EQ(made.outcome, NewRuleResult::Made);
    EXPECT_EQ(made.rule->file, "house.rules");
    EXPECT_EQ(made.rule->category, "Skills");
    EXPECT_EQ(made.rule->registryKey, "Rules\\Dravik\\Skills");
    EXPECT_TRUE(made.rule->isNew);
    // The file exists as soon as the rule is made, holding just its game system; the rule's own
    // section is not in it yet.
    EXPECT_EQ(readText(folder / "house.rules"), "[Configuration]\nGameSystem=Dravik\n");
    EXPECT_FALSE(fs::exists(folder.parent_path() / "house.rules"));

    // The last value is the default, and taking the edit of this new rule sets its switch from it.
    RuleEditFields fields{"No Old Script", "Old Script", "Old Script is lost", false, false, true};
    ASSERT_EQ(commitRuleEdit(dravik(), *made.rule, fields), RuleEditOutcome::Taken);
    EXPECT_TRUE(made.rule->checked);  // active by default
    // Until here the result owns the rule and applying would not see it. After the move it belongs
    // to the map and must not be reached through made.rule.
    ruleMapFor(dravik(), "Skills").set(std::move(made.rule));
    EXPECT_TRUE(applyRuleChanges(dravik()));
    load();
    ASSERT_NE(rule("Skills", "No Old Script"), nullptr);
    EXPECT_TRUE(rule("Skills", "No Old Script")->enabled);

    // The file name is empty here as well, so the question for a category comes before the check
    // of the file name.
    EXPECT_EQ(makeNewRule(dravik(), CategoryRuleType, "(None)", "").outcome, NewRuleResult::AskCategory);
    // A lone space is trimmed away and counts as no name.
    EXPECT_EQ(makeNewRule(dravik(), ExpressionRuleType, "(None)", " ").outcome, NewRuleResult::NoFileName);
    EXPECT_EQ(host.messages.back().caption, "File Name Required");
    EXPECT_EQ(host.lastText(), "You must specify a file name for the new rule.");

    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before makeNewRule looks at the file.
    std::ofstream(folder / "other.rules") << "[Configuration]\nGameSystem=Other\n";
    NewRuleResult refused = makeNewRule(dravik(), ExpressionRuleType, "(None)", "other.rules");
    EXPECT_EQ(refused.outcome, NewRuleResult::Refused);
    EXPECT_EQ(refused.rule, nullptr);
    EXPECT_EQ(host.messages.back().caption, "Incompatible Game System");
}

TEST(NewRuleTypes, InTheOrderShown) {
    // Vectors compare element by element, so moving, adding or renaming a type fails here.
    EXPECT_EQ(newRuleTypes(), (std::vector<std::string_view>{"Suppress Category", "Expression", "Suppress Item",
                                                             "Suppress Item Prefix", "Suppress Datasheet ID",
                                                             "Rules List", "Category"}));
}

}  // namespace
}  // namespace scrivan
