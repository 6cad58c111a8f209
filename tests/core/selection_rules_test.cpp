// Selection rules: each kind's verdict with Not and DuplicatesOnly, the setters, the switches in
// the settings, rule maps, Rules List rules in a check tree, and the active rule set of a list.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "requirements_test_support.h"
#include "rules/selection_rules.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

using test::makeItem;

// Checks selection rules from the single rule up to the set a list uses: a table of verdicts, the
// setters and stored switches, the rule maps, Rules List rules that switch others, and
// buildActiveRules. A verdict of true means that the item stays in the list. Rules come from
// createRule as unique pointers; RuleMap::set takes them over and returns a plain pointer, which
// is good only as long as the map keeps the rule. Items are freed by the tests themselves.
struct VerdictCase {
    const char* type;
    const char* value;
    bool notFlag;
    const char* item;  // name, or name@id
    const char* category;
    bool allowed;
};

// GoogleTest finds this overload through the argument's namespace and prints the row in words when
// a case fails, instead of its raw bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << c.type << " '" << c.value << "'" << (c.notFlag ? " not" : "") << " on " << c.item;
}

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, ShowsOrHidesTheItem) {
    const VerdictCase& c = GetParam();
    test::ScriptedHost host;
    test::TestSheet sheet;
    std::string name = c.item;
    // Without an '@' find returns npos and substr keeps the whole name. "x@ABCD" becomes the name
    // "x" here and the id "ABCD" below.
    ListItem* item = makeItem(name.substr(0, name.find('@')), 0, c.category);
    if (size_t at = name.find('@'); at != std::string::npos)
        item->dataSheetId = name.substr(at + 1);
    // Only Longsword has an original name, so the row that suppresses "Sword" and hides Longsword
    // can match through that name alone.
    item->original = item->name == "Longsword" ? "Sword" : "";
    std::unique_ptr<SelectionRule> rule = createRule(nullptr, c.type, "Rules\\Test", "", "r", c.value, "d");
    rule->notFlag = c.notFlag;
    EXPECT_EQ(rule->test(sheet.get(), item, nullptr), c.allowed)
        << c.type << " " << c.value << (c.notFlag ? " not " : " ") << c.item;
    // The broken "(1+" rows must stay silent too: a rule that cannot be evaluated lets the item
    // through without telling the user.
    EXPECT_TRUE(host.messages.empty());
    freeItemChain(item);
}

// In "A;!B" the plain entry hides category A and the "!" entry hides whatever is outside B, so C
// is hidden and B alone is shown. Not turns a verdict round, with exceptions the rows pin down: a
// broken expression and a Rules List allow the item either way, and a negated datasheet id with
// Not allows both the named id and others. An unknown type is evaluated as an expression, so "0"
// hides.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VerdictTest,
    ::testing::Values(
        VerdictCase{"Suppress Category", "A;!B", false, "x", "A;B", false},
        VerdictCase{"Suppress Category", "A;!B", false, "x", "C", false},  // outside B
        VerdictCase{"Suppress Category", "A;!B", false, "x", "B", true},
        VerdictCase{"Suppress Category", "A;!B", true, "x", "B", false},
        VerdictCase{"Suppress Category", "a;", false, "x", "B", true},  // a trailing ";" names nothing
        VerdictCase{"Suppress Item", "Sword;Axe", false, "axe", "", false},
        VerdictCase{"Suppress Item", "Sword", false, "Longsword", "", false},  // its original name
        VerdictCase{"Suppress Item", "Sword", false, "Dagger", "", true},
        VerdictCase{"Suppress Item", "!Dagger", false, "Sword", "", false},
        VerdictCase{"Suppress Item", "!Dagger", false, "Dagger", "", true},
        VerdictCase{"Suppress Item Prefix", "Long", false, "Longbow", "", false},
        VerdictCase{"Suppress Item Prefix", "Long", false, "Bow", "", true},
        VerdictCase{"Suppress Item Prefix", "Long", true, "longbow", "", true},
        VerdictCase{"Suppress Item Prefix", "Long", true, "Bow", "", false},
        VerdictCase{"Suppress Datasheet ID", "ABCD", false, "x@ABCD", "", false},
        VerdictCase{"Suppress Datasheet ID", "ABCD", false, "x@WXYZ", "", true},
        VerdictCase{"Suppress Datasheet ID", "!ABCDEF", false, "x@ABCD", "", true},
        VerdictCase{"Suppress Datasheet ID", "!ABCD", false, "x@WXYZ", "", false},
        VerdictCase{"Suppress Datasheet ID", "!ABCD", true, "x@ABCD", "", true},  // allowed at once
        VerdictCase{"Suppress Datasheet ID", "!ABCD", true, "x@WXYZ", "", true},
        VerdictCase{"Expression", "1", false, "x", "", true},
        VerdictCase{"Expression", "0", false, "x", "", false},
        VerdictCase{"Expression", "0", true, "x", "", true},
        VerdictCase{"Expression", "\"\"", false, "x", "", false},
        VerdictCase{"Expression", "\"no\"", false, "x", "", true},
        VerdictCase{"Expression", "(1+", false, "x", "", true},  // hides nothing, unreported
        VerdictCase{"Expression", "(1+", true, "x", "", true},
        VerdictCase{"Something Else", "0", false, "x", "", false},
        VerdictCase{"Rules List", "A;B", false, "x", "", true},
        VerdictCase{"Rules List", "A;B", true, "x", "", true}));

TEST(SelectionRule, TypeNamesAndKinds) {
    for (std::string_view type : {ExpressionRuleType, SuppressCategoryRuleType, SuppressItemRuleType,
                                  SuppressItemPrefixRuleType, SuppressDatasheetIdRuleType, RulesListRuleType})
        EXPECT_EQ(createRule(nullptr, type, "", "", "n", "v", "d")->typeName(), type);
    // A type that is not recognised falls back to Expression instead of giving no rule.
    EXPECT_EQ(createRule(nullptr, "Other", "", "", "n", "v", "d")->typeName(), ExpressionRuleType);
    // The type is matched without case, and typeName gives back the standard spelling, not the one
    // passed in.
    auto rule = createRule(nullptr, "suppress item", "", "", "n", "v", "d");
    EXPECT_EQ(rule->typeName(), SuppressItemRuleType);
    EXPECT_FALSE(rule->enabled || rule->checked || rule->modified);
}

TEST(SelectionRule, SublistsAndOnlyDuplicatesAreTested) {
    test::TestSheet sheet;
    auto rule = createRule(nullptr, SuppressItemRuleType, "", "", "n", "Sword", "d");
    // The sublist bears the very name the rule suppresses and still passes: the rule does not
    // apply to sublists.
    ListItem* sublist = test::makeSublist("Sword", {});
    EXPECT_TRUE(rule->test(sheet.get(), sublist, nullptr));
    // From here a name match hides an item only if a direct neighbour has the same name, compared
    // without case. The next neighbour comes from the chain, the previous one from the third
    // argument of test.
    rule->duplicatesOnly = true;
    ListItem* chain = nullptr;
    ListItem* first = makeItem("Sword");
    ListItem* second = makeItem("sword");
    ListItem* other = makeItem("Axe");
    ListItem* lone = makeItem("Sword");
    // The order is Sword, sword, Axe, Sword. The last one passes although two others share its
    // name, because the item before it is the Axe and none follows.
    test::appendItems(chain, {first, second, other, lone});
    EXPECT_FALSE(rule->test(sheet.get(), first, nullptr));  // its next neighbour
    EXPECT_FALSE(rule->test(sheet.get(), second, first));   // its previous neighbour
    EXPECT_TRUE(rule->test(sheet.get(), lone, other));      // no neighbour of the same name
    freeItemChain(chain);
    freeItemChain(sublist);
}

TEST(SelectionRule, SettersMarkModifiedOnlyOnChange) {
    auto rule = createRule(nullptr, ExpressionRuleType, "", "", "n", "v", "d");
    // Each setter gets the value the rule already has, so none of them may mark it as changed.
    rule->setName("n");
    rule->setValue("v");
    rule->setDescription("d");
    rule->setNot(false);
    rule->setDuplicatesOnly(false);
    rule->setDefaultValue(false);
    EXPECT_FALSE(rule->modified);
    // "D" differs from "d" in case only. Descriptions are compared exactly, unlike rule names in a
    // map, so this counts as a change.
    rule->setDescription("D");
    EXPECT_TRUE(rule->modified);
    // Cleared so that the next check depends on setDefaultValue alone.
    rule->modified = false;
    rule->setDefaultValue(true);
    EXPECT_TRUE(rule->modified);
}

TEST(SelectionRule, SwitchesLiveInTheSettings) {
    test::ScriptedHost host;
    MemorySettingsStore store;
    // The store is shared by the whole program, so the previous one is kept and put back before
    // the local store goes out of scope.
    SettingsStore* previous = setSettingsStore(&store);
    auto rule = createRule(nullptr, ExpressionRuleType, ruleRegistryKey("Dravik", "Skills"), "Skills", "No magic",
                           "1", "d");
    EXPECT_EQ(rule->registryKey, "Rules\\Dravik\\Skills");
    // An empty category adds no further part and no trailing separator to the key.
    EXPECT_EQ(ruleRegistryKey("Dravik", ""), "Rules\\Dravik");
    {
        // The key lives only in this block, so it is released before the previous store returns.
        auto key = openProgramKey();
        // Nothing is stored yet, so the answer follows defaultValue: false at first, true once the
        // next line changes it.
        EXPECT_FALSE(rule->readEnabled(key.get()));
        rule->defaultValue = true;
        EXPECT_TRUE(rule->readEnabled(key.get()));
        // writeEnabled stores the enabled field, here as "0". From then on the stored value wins
        // over the default, which is still true.
        rule->enabled = false;
        EXPECT_TRUE(rule->writeEnabled(key.get()));
        EXPECT_FALSE(rule->readEnabled(key.get()));
    }
    EXPECT_EQ(store.read("Rules\\Dravik\\Skills", "No magic"), "0");
    setSettingsStore(previous);
}

TEST(RuleMap, NamesWithoutCaseInTheOrderSet) {
    RuleMap map;
    // The names are set out of alphabetical order on purpose: after Beta is removed, Alpha has to
    // come before Gamma because it was set earlier.
    map.set(createRule(nullptr, ExpressionRuleType, "", "", "Beta", "1", "d"));
    map.set(createRule(nullptr, ExpressionRuleType, "", "", "Alpha", "1", "d"));
    map.set(createRule(nullptr, ExpressionRuleType, "", "", "Gamma", "1", "d"));
    EXPECT_EQ(map.lookup("ALPHA")->name, "Alpha");
    // A name that differs only in case replaces the rule, so the size stays at three and lookup
    // returns the new pointer. Pointers to the old rule must not be used after this.
    SelectionRule* replaced = map.set(createRule(nullptr, ExpressionRuleType, "", "", "beta", "2", "d"));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.lookup("Beta"), replaced);
    // remove hands the rule over to the caller and closes the gap, so Alpha moves to index 0 and
    // Gamma to index 1. A second remove finds nothing and returns null.
    std::unique_ptr<SelectionRule> taken = map.remove("beta");
    ASSERT_TRUE(taken);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(0)->name, "Alpha");
    EXPECT_EQ(map.lookup("gamma"), map.at(1));
    EXPECT_FALSE(map.remove("beta"));
    map.removeAll();
    EXPECT_EQ(map.lookup("Alpha"), nullptr);
}

TEST(RuleMap, ACategoryWithoutMasterListGetsAnEmptyOne) {
    test::TestGameSystem game("Dravik");
    // Tells the test game system how to free the rule maps that ruleMapFor hangs on it.
    game.freeRules = freeRuleMaps;
    MasterList& skills = game.addMasterList("Skills");
    MasterList* holder = nullptr;
    // An empty category means the game system's own map, and no master list is reported as its
    // holder.
    RuleMap& own = ruleMapFor(game.system, "", &holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(&own, game.system.rules);
    RuleMap& forSkills = ruleMapFor(game.system, "skills", &holder);
    EXPECT_EQ(holder, &skills);
    EXPECT_EQ(&forSkills, skills.rules);
    // Asking for an unknown category creates its master list at the end of the chain. The name is
    // cut to 31 characters, so the 40 given here are shortened.
    ruleMapFor(game.system, std::string(40, 'Q'), &holder);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->name.view(), std::string(31, 'Q'));
    EXPECT_EQ(skills.next, holder);
    // Looking up the shortened name in the other case finds the list just made instead of adding
    // another.
    EXPECT_EQ(&ruleMapFor(game.system, std::string(31, 'q')), holder->rules);
}

// Freeing a game system frees the rule maps with it (the leak checker of the sanitizer build sees
// any that stay).
TEST(RuleMap, FreeingTheGameSystemFreesItsRuleMaps) {
    GameSystem system;
    // The game system starts empty; asking for a map is enough to create it, and for "Skills" the
    // master list as well.
    ruleMapFor(system, "").set(createRule(nullptr, SuppressItemRuleType, "", "", "a", "Sword", "d"));
    ruleMapFor(system, "Skills").set(createRule(nullptr, SuppressItemRuleType, "", "", "b", "Axe", "d"));
    ASSERT_NE(system.rules, nullptr);
    ASSERT_NE(system.masterLists, nullptr);
    // The contents are freed but not the struct, which lives on the stack, and its pointers are
    // reset to null.
    freeGameSystemContents(&system);
    EXPECT_EQ(system.rules, nullptr);
    EXPECT_EQ(system.masterLists, nullptr);
}

class RecordingTree final : public CheckTree {
public:
    // Logs each display update as the node's text with "+" or "-", so a test can tell a changed
    // flag from a change shown in the tree.
    void showChecked(CheckTreeNode* node, bool state) override { shown.push_back(node->getText() + (state ? "+" : "-")); }
    std::vector<std::string> shown;
};

TEST(RulesList, SwitchesTheRulesItNames) {
    test::TestGameSystem game("Dravik");
    game.freeRules = freeRuleMaps;
    game.addMasterList("Skills");
    RuleMap& own = ruleMapFor(game.system, "");
    SelectionRule* plain = own.set(createRule(&game.system, ExpressionRuleType, "", "", "Plain", "1", "plain"));
    SelectionRule* hidden = ruleMapFor(game.system, "Skills")
                                .set(createRule(&game.system, ExpressionRuleType, "", "Skills", "Hidden", "1", "hidden"));
    SelectionRule* other = own.set(createRule(&game.system, RulesListRuleType, "", "", "Other", "Plain", "other"));
    // An entry may give a category before the name, as in "Skills:Hidden", and a leading "!" gives
    // that rule the opposite state. "Other" is itself a Rules List and "Missing" names no rule, so
    // both are passed over.
    SelectionRule* list =
        own.set(createRule(&game.system, RulesListRuleType, "", "", "All", "plain;!Skills:Hidden;Other;Missing", "all"));
    plain->treeItem = plain;  // shown in the tree; Hidden is not
    RecordingTree tree;
    EXPECT_TRUE(list->setChecked(true));  // not attached: only itself
    EXPECT_FALSE(plain->checked);
    list->attach(&tree);
    // The list is already checked from the call above, yet setting it again must still reach the
    // rules it names, now that a tree is attached.
    EXPECT_TRUE(list->setChecked(true));
    EXPECT_TRUE(plain->checked);
    // Hidden was unchecked from the start, so this alone proves little. Unchecking the list below
    // is what shows the "!" at work, when Hidden becomes checked.
    EXPECT_FALSE(hidden->checked);
    EXPECT_FALSE(other->checked);  // a Rules List is not switched by another
    // Hidden has no tree item, so its flag can change without an update being shown.
    EXPECT_EQ(tree.shown, (std::vector<std::string>{"plain+"}));
    list->setChecked(false);
    EXPECT_FALSE(plain->checked);
    EXPECT_TRUE(hidden->checked);
    // The tree is destroyed before the game system that owns the rules, so the list has to let go
    // of it first.
    list->detach();
}

TEST(ActiveRuleSet, EnabledRulesOfTheGameSystemThenTheMasterList) {
    test::TestGameSystem game("Dravik");
    game.freeRules = freeRuleMaps;
    game.addMasterList("Skills");
    test::TestSheet sheet;
    sheet.get()->gameSystem = &game.system;
    RuleMap& own = ruleMapFor(game.system, "");
    RuleMap& skills = ruleMapFor(game.system, "Skills");
    SelectionRule* noAxe = own.set(createRule(nullptr, SuppressItemRuleType, "", "", "NoAxe", "Axe", "d"));
    SelectionRule* noBow = skills.set(createRule(nullptr, SuppressItemRuleType, "", "Skills", "NoBow", "Bow", "d"));
    skills.set(createRule(nullptr, SuppressItemRuleType, "", "Skills", "Off", "Sword", "d"));
    // With no enabled rule the result is null rather than an empty set, so callers have to test
    // the pointer.
    EXPECT_EQ(buildActiveRules(sheet.get(), "Skills"), nullptr);  // nothing enabled
    noAxe->enabled = true;
    noBow->enabled = true;
    // The category is matched without case. The game system's rules come before those of the
    // master list, and the rule "Off" is left out because it was never enabled.
    auto set = buildActiveRules(sheet.get(), "skills");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->rules(), (std::vector<SelectionRule*>{noAxe, noBow}));
    ListItem* axe = makeItem("Axe");
    ListItem* bow = makeItem("Bow");
    ListItem* sword = makeItem("Sword");
    EXPECT_FALSE(set->allows(axe, nullptr));
    EXPECT_FALSE(set->allows(bow, nullptr));
    EXPECT_TRUE(set->allows(sword, nullptr));
    // Gear has no rules of its own, but noAxe belongs to the whole game system and still gives a
    // set. noBow belongs to Skills, so the bow passes here.
    auto other = buildActiveRules(sheet.get(), "Gear");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->allows(bow, nullptr));
    sheet.get()->gameSystem = nullptr;
    EXPECT_EQ(buildActiveRules(sheet.get(), "Skills"), nullptr);
    // These items were never linked together, so each is freed as a chain of one.
    for (ListItem* item : {axe, bow, sword})
        freeItemChain(item);
}

TEST(ActiveRuleSet, ExpressionRulesSeeTheItemsVariablesAndOptions) {
    test::ScriptedHost host;
    test::TestGameSystem game("Dravik");
    game.freeRules = freeRuleMaps;
    test::TestSheet sheet;
    sheet.get()->gameSystem = &game.system;
    RuleMap& own = ruleMapFor(game.system, "");
    // "@cost" reads the item's cost, the second argument of makeItem, and the backquotes in the
    // next rule read an option by its name. set returns the rule in the map, which allows it to be
    // enabled on the spot.
    own.set(createRule(nullptr, ExpressionRuleType, "", "", "Cheap", "@cost<3", "d"))->enabled = true;
    own.set(createRule(nullptr, ExpressionRuleType, "", "", "Light", "`Weight`<10", "d"))->enabled = true;
    auto set = buildActiveRules(sheet.get(), "Gear");
    ASSERT_TRUE(set);
    ListItem* cheap = makeItem("Rope", 1);
    ListItem* dear = makeItem("Tent", 5);
    auto* weight = new ItemOption;
    weight->kind = OptionText;
    weight->name = "Weight";
    weight->value = "12";
    ListItem* heavy = makeItem("Anvil", 1);
    heavy->options = weight;
    heavy->sheet = sheet.get();
    cheap->sheet = sheet.get();
    // The rope costs 1 and has no Weight option, and the Light rule does not hide it for that. The
    // tent fails on 5<3, and the anvil passes 1<3 but fails on 12<10.
    EXPECT_TRUE(set->allows(cheap, nullptr));
    EXPECT_FALSE(set->allows(dear, nullptr));
    EXPECT_FALSE(set->allows(heavy, nullptr));
    // The same set gives a new verdict, so the option is read at each test and not when the set is
    // built. The comparison is numeric: as text, "2" would come after "10".
    weight->value = "2";
    EXPECT_TRUE(set->allows(heavy, nullptr));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    for (ListItem* item : {cheap, dear, heavy})
        freeItemChain(item);
}

TEST(ListTokenizer, EntriesAndTheirMarks) {
    // The tokenizer keeps the space in " a", strips the "!" and reports it through negated, and
    // returns the gap between two semicolons as an empty entry.
    ListTokenizer entries(" a;!b;;c");
    std::string_view entry;
    bool negated = false;
    std::vector<std::string> seen;
    while (entries.next(entry, negated))
        seen.push_back((negated ? "!" : "") + std::string("[") + std::string(entry) + "]");
    EXPECT_EQ(seen, (std::vector<std::string>{"[ a]", "![b]", "[]", "[c]"}));
}

}  // namespace
}  // namespace scrivan
