// Satisfying requirements over the Autoland fixtures: items added from the master lists, levels
// raised with their effects taken back at the values they stood at, dialog fields, the category
// dialog answered by the scripted host, the stage rule, and requirements that come back to themselves.
#include <gtest/gtest.h>

#include <string>

#include "auto_items_test_support.h"
#include "items/item_symbols.h"
#include "rules/list_item_edit.h"
#include "rules/requirement_eval.h"
#include "rules/requirements.h"
#include "rules/satisfy_requirements.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan::test {
namespace {

class Satisfy : public AutoItemsWorld {
protected:
    // An item "Tester" with the requirement text in Traits; its unsatisfied elements are satisfied.
    bool satisfyText(const std::string& text) {
        tester = addOwner("", "Traits");
        tester->name = "Tester";
        tester->requirements = text;
        PrereqElement* elements = nullptr;
        unsatisfiedPrereqs(sheet.get(), list("Traits"), tester, elements);
        SatisfyChain chain{nullptr, tester->name};
        bool all = satisfyAll(sheet.get(), list("Traits"), tester, elements, &chain);
        freePrereqChain(elements);
        return all;
    }
    bool met() { return requirementsMet(sheet.get(), list("Traits"), tester, false, false); }
    ListItem* skill(std::string_view name) { return findItem(list("Skills")->items, name); }

    ListItem* tester = nullptr;
};

TEST_F(Satisfy, MissingItemsAreAddedAndPresentOnesRaised) {
    struct Case {
        const char* requirement;
        const char* before;  // skills added first
        const char* skills;
        const char* level;  // of Swords
        const char* melee;
    };
    const Case cases[] = {
        {"Skills:Swords", "", "Swords", "1", "11"},
        {"Skills:Swords", "Swords", "Swords", "1", "11"},
        {"Skills:Swords>=3", "Swords", "Swords", "3", "13"},
        {"Skills:Swords>3", "Swords", "Swords", "4", "14"},
        {"Skills:Swords<3", "", "Swords", "2", "12"},
        {"Skills:Swords=5;Skills:Riding", "", "Swords, Riding", "5", "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requirement);
        ListItem* before = *c.before ? addMaster("Skills", "Skills", c.before) : nullptr;
        EXPECT_TRUE(satisfyText(c.requirement)) << messages();
        EXPECT_TRUE(met());
        EXPECT_EQ(names("Skills"), c.skills);
        EXPECT_EQ(value("SWD"), c.level);
        EXPECT_EQ(value("Melee"), c.melee);
        EXPECT_TRUE(host.messages.empty()) << messages();
        deleteItemWithAutoItems(sheet.get(), list("Traits"), tester);
        while (ListItem* item = list("Skills")->items)
            deleteItemWithAutoItems(sheet.get(), list("Skills"), item);
        EXPECT_EQ(value("Melee"), "10");
        (void)before;
    }
}

TEST_F(Satisfy, ItemsBroughtInHaveTheirOwnRequirementsSatisfied) {
    EXPECT_TRUE(satisfyText("Skills:Runes")) << messages();
    EXPECT_EQ(names("Skills"), "Reading, Hexes, Runes");
    EXPECT_EQ(value("READ"), "2");
    EXPECT_TRUE(host.messages.empty()) << messages();
}

TEST_F(Satisfy, RequirementsThatComeBackEndWithOneMessage) {
    // Sorcery requires itself; Ward and Ring Two require each other.
    EXPECT_TRUE(satisfyText("Sorcery")) << messages();
    EXPECT_EQ(names("Traits"), "Tester, Sorcery");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Recursive Requirement");
    EXPECT_EQ(host.messages[0].text, "Recursive item requirement for 'Sorcery'");

    host.messages.clear();
    EXPECT_TRUE(satisfyText("Skills:Ward")) << messages();
    EXPECT_EQ(names("Skills"), "Ring Two, Ward");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Recursive item requirement for 'Ward'");
}

TEST_F(Satisfy, OnlyOneChoiceOfAStageIsTried) {
    EXPECT_TRUE(satisfyText("Skills:Riding|Skills:Reading~Skills:Swords")) << messages();
    EXPECT_EQ(names("Skills"), "Riding, Swords");
    // A NOT element, an expression and a count cannot be satisfied: the stage stays failed.
    host.messages.clear();
    EXPECT_FALSE(satisfyText("$Fortune>3;Skills:Reading"));
    EXPECT_EQ(names("Skills"), "Riding, Swords, Reading");
    EXPECT_FALSE(satisfyText("#9,Skills"));
}

TEST_F(Satisfy, FailuresSayWhyAndChangeNothing) {
    std::string before = variables();
    struct Case {
        const char* requirement;
        const char* message;
        const char* caption;
    };
    const Case cases[] = {
        {"Skills:Nope", "Item 'Nope' not found in category 'Skills'.", "Tester"},
        {"Nowhere:Swords", "List 'Nowhere' doesn't exist -- can't add item.", ""},
        {"Notes:Swords", "Category 'Jottings' doesn't exist (specified for list 'Notes').", ""},
        {"Skills:Swords>'Elf'", "Only equals allowed in requirements using string values: 'Elf'", "Incorrect Requirement"},
        {"#1,Nowhere:Craft", "List 'Nowhere' doesn't exist -- can't add item.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requirement);
        host.messages.clear();
        EXPECT_FALSE(satisfyText(c.requirement));
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].caption, c.caption);
        EXPECT_EQ(names("Skills"), "");
        deleteItemWithAutoItems(sheet.get(), list("Traits"), tester);
        EXPECT_EQ(variables(), before);
    }
    // A full list is reported and left as it was.
    list("Skills")->maxItems = 1;
    addMaster("Skills", "Skills", "Reading");
    host.messages.clear();
    EXPECT_FALSE(satisfyText("Skills:Riding"));
    EXPECT_EQ(host.lastText(), "List 'Skills' is full; cannot add 'Riding'");
    EXPECT_EQ(names("Skills"), "Reading");
    EXPECT_FALSE(satisfyText("#2,Skills:Lore"));
    EXPECT_EQ(host.lastText(), "List 'Skills' is full; cannot add any more");
}

// The field setter of these tests: the field's variable takes the text as its formula, except "13".
int setTestField(FileInfo* sheet, DialogField* field, const std::string& text) {
    if (text == "13" || !field->variable)
        return 0;
    return setSymbolFormula(sheet->symbolTable, field->variable, text) == 0;
}

TEST_F(Satisfy, AFieldCountsAsSatisfiedOnlyWhenItTookTheValue) {
    DialogWindow& dialog = sheet->dialogs[sheet->dialogCount++];
    dialog.name = "Sheet";
    dialog.sheet = sheet.get();
    auto* field = new DialogField;
    field->kind = FieldEditVar;
    field->name = "Mood";
    field->dialog = &dialog;
    field->sheet = sheet.get();
    field->variable = findItemSymbol(sheet->symbolTable, "Mood");
    dialog.fields = field;

    FieldValueSetter previous = setFieldValueSetter(nullptr);
    EXPECT_FALSE(satisfyText("Sheet:Mood>=4"));  // no dialog layer to set it
    setFieldValueSetter(setTestField);
    EXPECT_TRUE(satisfyText("Sheet:Mood>=4"));
    EXPECT_EQ(value("Mood"), "4");
    EXPECT_FALSE(satisfyText("Sheet:Mood>12"));  // the field refuses 13
    EXPECT_EQ(value("Mood"), "4");
    setFieldValueSetter(previous);
}

TEST_F(Satisfy, TheCategoryDialogAddsUntilTheCountHolds) {
    host.queueSatisfyAdd(0);
    host.queueSatisfyAdd(1);
    EXPECT_TRUE(satisfyText("#2,Skills:Craft")) << messages();
    ASSERT_EQ(host.satisfyViews.size(), 2u);
    EXPECT_EQ(host.satisfyViews[0].title, "Items in Craft for Tester");
    EXPECT_EQ(host.satisfyViews[0].countLine, "&Required: 2; Present: 0");
    // (A reference item is offered too: the dialog shows what the category holds.)
    EXPECT_EQ(host.satisfyViews[0].rows, (std::vector<std::string>{"Brewing", "Old Craft", "Smithing", "Weaving"}));
    EXPECT_EQ(host.satisfyViews[1].rows, (std::vector<std::string>{"Old Craft", "Smithing", "Weaving"}));
    EXPECT_EQ(host.satisfyViews[1].countLine, "&Required: 2; Present: 1");
    EXPECT_EQ(names("Skills"), "Brewing, Smithing");

    // Closed before the count holds: not satisfied. Without a dialog: not satisfied.
    host.queueSatisfyClose();
    EXPECT_FALSE(satisfyText("#3,Skills:Craft"));
    host.satisfyDialogAvailable = false;
    EXPECT_FALSE(satisfyText("#3,Skills:Craft"));
}

TEST_F(Satisfy, TheCategoryDialogListsItsCandidatesByName) {
    // A candidate after the sublist in the master list's order comes first by name.
    MasterList* skills = masterList("Skills");
    ASSERT_TRUE(skills);
    auto* artistry = new ListItem;
    artistry->name = "Artistry";
    artistry->category = "Craft";
    ListItem** tail = &skills->items;
    while (*tail)
        tail = &(*tail)->next;
    *tail = artistry;
    host.queueSatisfyClose();
    EXPECT_FALSE(satisfyText("#1,Skills:Craft"));
    ASSERT_EQ(host.satisfyViews.size(), 1u);
    EXPECT_EQ(host.satisfyViews[0].rows,
              (std::vector<std::string>{"Artistry", "Brewing", "Old Craft", "Smithing", "Weaving"}));
}

// Each row shows its candidate as the list would (name, value and cost; an item without a cost
// formula name and cost): an item the list holds with the values it has there, any other as it
// would be added, at the level the element asks for or at its own.
TEST_F(Satisfy, TheCategoryDialogShowsEachCandidateAsTheListWould) {
    addMaster("Skills", "Skills", "Swords");
    host.queueSatisfyClose();
    EXPECT_FALSE(satisfyText("#2,Skills:Combat>=3"));
    host.queueSatisfyClose();
    EXPECT_FALSE(satisfyText("#2,Skills:Craft"));
    ASSERT_EQ(host.satisfyViews.size(), 2u);
    EXPECT_EQ(host.satisfyViews[0].lines, (std::vector<std::string>{"Riding|3|6", "Swords|1|2"}));
    EXPECT_EQ(host.satisfyViews[1].lines,
              (std::vector<std::string>{"Brewing|1|2", "Old Craft|0", "Smithing|1|2", "Weaving|1|2"}));
    EXPECT_EQ(names("Skills"), "Swords");
}

TEST_F(Satisfy, TheCategoryDialogAppliesEffectsOnce) {
    // A new item: added with its effects, not given them a second time by the dialog.
    host.queueSatisfyAdd(1);
    EXPECT_TRUE(satisfyText("#1,Skills:Combat")) << messages();
    EXPECT_EQ(names("Skills"), "Swords");
    EXPECT_EQ(value("Melee"), "11");
    deleteItemWithAutoItems(sheet.get(), list("Skills"), list("Skills")->items);
    EXPECT_EQ(value("Melee"), "10");
    host.satisfyViews.clear();

    addMaster("Skills", "Skills", "Swords");
    addMaster("Skills", "Skills", "Riding");
    EXPECT_EQ(value("Melee"), "12");
    host.queueSatisfyAdd(0);
    host.queueSatisfyAdd(0);
    EXPECT_TRUE(satisfyText("#2,Skills:Combat>=3")) << messages();
    EXPECT_EQ(host.satisfyViews[0].rows, (std::vector<std::string>{"Riding", "Swords"}));
    EXPECT_EQ(host.satisfyViews[1].rows, (std::vector<std::string>{"Swords"}));
    // Riding gives a fixed +1 and Swords its level: each counts once, at its new level.
    EXPECT_EQ(value("RIDE"), "3");
    EXPECT_EQ(value("SWD"), "3");
    EXPECT_EQ(value("Melee"), "14");
}

// An item a requirement brings in costs what its level text gives while the list's category bonus
// raises its level: a comparison, a plain name, and the category dialog's Add with and without one.
TEST_F(Satisfy, ItemsBroughtInCostTheirLevelTextUnderACategoryBonus) {
    auto* booster = new ListItem;
    booster->name = "Booster";
    booster->adjustments = "Skills:Combat+2";
    ASSERT_EQ(addItemToList(sheet.get(), list("Traits"), nullptr, booster, nullptr, nullptr, true), 1);
    struct Case {
        const char* requirement;
        bool dialog;
        const char* levelText;
        const char* level;
        float cost;
    };
    const Case cases[] = {
        {"Skills:Swords>=5", false, "5", "7", 10},
        {"Skills:Swords", false, "1", "3", 2},
        {"#1,Skills:Combat>=6", true, "6", "8", 12},
        {"#1,Skills:Combat", true, "1", "3", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requirement);
        if (c.dialog)
            host.queueSatisfyAdd(1);  // Swords, after Riding
        EXPECT_TRUE(satisfyText(c.requirement)) << messages();
        ListItem* swords = skill("Swords");
        ASSERT_NE(swords, nullptr);
        EXPECT_EQ(swords->levelText, c.levelText);
        EXPECT_EQ(value("SWD"), c.level);
        EXPECT_EQ(swords->cost, c.cost);
        deleteItemWithAutoItems(sheet.get(), list("Traits"), tester);
        deleteItemWithAutoItems(sheet.get(), list("Skills"), swords);
    }
    EXPECT_TRUE(host.messages.empty()) << messages();
}

// A present item that refuses the level a requirement asks for keeps its value and its level text,
// whether the requirement raises it or the category dialog adds it again.
TEST_F(Satisfy, ARefusedLevelLeavesThePresentItemAsItWas) {
    ListItem* swords = addMaster("Skills", "Skills", "Swords");
    ASSERT_NE(swords, nullptr);
    swords->checkExpression = "x <= 4";
    swords->flags2 |= ItemNoViolation;
    for (const char* requirement : {"Skills:Swords>=5", "#1,Skills:Combat>=5"}) {
        SCOPED_TRACE(requirement);
        host.messages.clear();
        host.queueSatisfyAdd(1);  // Swords, after Riding
        EXPECT_FALSE(satisfyText(requirement));
        EXPECT_FALSE(host.messages.empty()) << "the refusal is shown";
        EXPECT_EQ(value("SWD"), "1");
        EXPECT_EQ(swords->levelText, "1");
        EXPECT_EQ(swords->levelValue, 1);
        EXPECT_EQ(value("Melee"), "11");
        deleteItemWithAutoItems(sheet.get(), list("Traits"), tester);
    }
}

TEST_F(Satisfy, SelectionRulesHideCandidatesWhileTheyApply) {
    GameSystem* system = sheet->gameSystem;
    std::unique_ptr<SelectionRule> rule =
        createRule(system, SuppressItemRuleType, ruleRegistryKey("Autoland", ""), "", "No Weaving", "Weaving", "");
    rule->enabled = true;
    ruleMapFor(*system, "").set(std::move(rule));
    for (const char* on : {"0", "1"}) {
        settings.store.write("scrivan", "ApplyRules", on);
        host.queueSatisfyClose();
        satisfyText("#1,Skills:Craft");
    }
    freeRuleMaps(*system);
    ASSERT_EQ(host.satisfyViews.size(), 2u);
    EXPECT_EQ(host.satisfyViews[0].rows, (std::vector<std::string>{"Brewing", "Old Craft", "Smithing", "Weaving"}));
    EXPECT_EQ(host.satisfyViews[1].rows, (std::vector<std::string>{"Brewing", "Old Craft", "Smithing"}));
}

}  // namespace
}  // namespace scrivan::test
