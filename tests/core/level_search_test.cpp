// Level searches and the commit of typed levels and costs.
#include <gtest/gtest.h>

#include "base/message_style.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "item_values_test_support.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "rules/item_edit_session.h"
#include "sheet/sheet_lookup.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Checks the search from a cost back to a level, the search for levels that pass an item's check,
// and the commit of levels and costs typed by a user. Sheets are read with the engine installed,
// so items already have levels, costs and effects when a test begins. Tests often write a wanted
// cost straight into the item and then ask for the level that gives it. The commit functions go
// further: they set the item, or put back its former state when it is refused. Host and settings
// are declared before the sheet so that they are in place while it is read.
class LevelSearch : public ::testing::Test {
protected:
    test::ScriptedHost host;
    test::ScopedSettings settings;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
define
  var points "0"
end
list Skills
  var total 0
  item Tens
    varname tens
    level "1"
    formula "10 * x"
    adj "points+x"
  item Flat
    varname flat
    level "3"
    formula "7"
  item Even
    varname even
    level "4"
    formula "x"
    checkexp "x mod 2 = 0"
end)"));
    // These pointers lead into the sheet, so they are declared after it and hold only while it
    // lives.
    ListItem* tens = test::findTestItem(*sheet, "Tens");
    ListItem* flat = test::findTestItem(*sheet, "Flat");
    ListItem* even = test::findTestItem(*sheet, "Even");
};

// With constant costs every item whose cost a changed variable moves looks for the level that keeps its
// cost, however the searches before it changed the variable's dependants.
TEST(ConstantCosts, EveryItemOnAChangedVariableKeepsItsCost) {
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
info
  constcost
end
define
  var ST "10"
end
list Skills
  item First
    varname first
    level "ST"
    formula "x"
  item Second
    varname second
    level "ST + 1"
    formula "x"
  item Third
    varname third
    level "ST + 2"
    formula "x"
end)"));
    ASSERT_TRUE(sheet) << host.lastText();
    Symbol* st = findItemSymbol(sheet->symbolTable, "ST");
    // Raising ST from 10 to 14 would carry the levels to 14, 15 and 16 and, with the formula x,
    // the costs as well. Instead the level texts that named ST become the plain numbers 10, 11 and
    // 12.
    ASSERT_EQ(setSymbolValue(sheet->symbolTable, st, integerValue(14)), 0);
    // Each keeps its cost: the search puts in the level that gives it, as the item's own level text.
    for (auto [name, kept] : {std::pair{"First", "10"}, std::pair{"Second", "11"}, std::pair{"Third", "12"}}) {
        ListItem* item = test::findTestItem(*sheet, name);
        EXPECT_EQ(item->levelText, kept) << name;
        EXPECT_EQ(valueToText(item->level), kept) << name;
        EXPECT_EQ(valueToText(floatValue(item->cost)), kept) << name;
    }
}

TEST_F(LevelSearch, TheLevelForACost) {
    std::string level;
    // No level can make the constant formula 7 cost 99, yet this counts as success with the level
    // unchanged.
    flat->cost = 99;
    EXPECT_EQ(findLevelForCost(flat, level), 1);
    EXPECT_EQ(level, "3") << "a formula without x keeps the level";
    EXPECT_EQ(findLevelForCost(tens, level), 1);
    EXPECT_EQ(level, "1") << "the start already gives the cost";
    // The formula is 10 * x, so a cost of 50 needs level 5.
    tens->cost = 50;
    EXPECT_EQ(findLevelForCost(tens, level), 1);
    EXPECT_EQ(level, "5");
    // A cost of 35 lies between level 3 (30) and level 4 (40). The search fails, and its message
    // offers both neighbours.
    tens->cost = 35;
    EXPECT_EQ(findLevelForCost(tens, level), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Can't Adjust Level");
    EXPECT_EQ(host.messages[0].text, "Can't find level for Tens at cost 35. Try 30 or 40.");
    even->cost = 6;
    EXPECT_EQ(findLevelForCost(even, level), 1);
    EXPECT_EQ(level, "6");
    float cost = 0;
    EXPECT_EQ(costForLevel(sheet.get(), tens, 4, &cost), 1);
    EXPECT_EQ(cost, 40);
}

// The cost at an evaluated level is the cost of the level text that gives it: the bonus that the
// item's variable holds comes off first. The edit dialog, opening an item without a level text at its
// nearest valid level, stores the cost of that level.
TEST(CostForLevel, AnEvaluatedLevelLessTheBonusIsTheLevelTextItCosts) {
    test::ScriptedHost host;
    test::EngineSheet bonused = test::readEngineSheet(test::sheetText(R"(
list Skills
  item Long
    varname long
    level "5"
    formula "x*3"
  item Open
    varname open
    formula "x*3"
    checkexp "x>=4"
  item Booster
    varname booster
    level "1"
    adj "long+2;open+2"
end)"));
    ASSERT_TRUE(bonused) << host.lastText();
    ListItem* item = test::findTestItem(*bonused, "Long");
    // Level text 5 plus the Booster's 2 gives 7, while the cost comes from the text alone: 5 * 3
    // is 15.
    ASSERT_EQ(valueToInt(item->level), 7);
    ASSERT_EQ(item->cost, 15);
    float cost = 0;
    // The bonus of 2 is taken off before the formula runs: 7 costs 5 * 3, 9 costs 7 * 3 and 5
    // costs 3 * 3.
    for (auto [level, expected] : std::initializer_list<std::pair<int, float>>{{7, 15}, {9, 21}, {5, 9}}) {
        EXPECT_EQ(costForLevel(bonused.get(), item, level, &cost), 1) << level;
        EXPECT_EQ(cost, expected) << level;
    }
    ListItem* open = test::findTestItem(*bonused, "Open");
    // Open has no level text and must pass x>=4. The session starts it at text 4, which the bonus
    // lifts to 6, and stores the cost 4 * 3.
    ItemEditSession session(bonused.get(), findList(bonused.get(), "Skills"), open);
    EXPECT_EQ(session.openingLevelText(), "4");
    EXPECT_EQ(valueToInt(open->level), 6);
    EXPECT_EQ(open->cost, 12);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(LevelSearch, NextAndNearestValidLevels) {
    EXPECT_EQ(nextValidLevel(sheet.get(), tens, 5, 1), 6) << "no check: one step";
    // The start itself is not a candidate. From 4 upward, 5 fails the check for even numbers and 6
    // passes; from 5 downward, 4 passes at once.
    EXPECT_EQ(nextValidLevel(sheet.get(), even, 4, 1), 6);
    EXPECT_EQ(nextValidLevel(sheet.get(), even, 5, -1), 4);
    even->checkExpression = "x = 2";
    EXPECT_EQ(nextValidLevel(sheet.get(), even, 5, -1), 2);
    // No level below 5 can pass this check. When the ten attempts are used up, the result is the
    // plain single step to 4, not an error.
    even->checkExpression = "x > 100";
    sheet->maxAttempts = 10;
    EXPECT_EQ(nextValidLevel(sheet.get(), even, 5, -1), 4) << "none within the attempts";
    // Zero does not mean no attempts: the searches below still find their level.
    sheet->maxAttempts = 0;
    even->checkExpression = "x = 6 or x = 4";
    // From 5 both valid levels are one step away, and the higher one is taken. The flag records
    // that the item was moved to a valid level.
    even->levelValue = 5;
    int found = 0;
    EXPECT_EQ(findNearestValidLevel(sheet.get(), even, &found), 1);
    EXPECT_EQ(found, 6) << "above before below";
    EXPECT_TRUE(even->flags & ItemSnapped);
    // Unlike the search alone, snapping changes the item: both its evaluated level and its level
    // text become 6.
    even->levelText = "5";
    EXPECT_EQ(snapToValidLevel(even->levelVariable, even), 1);
    EXPECT_EQ(valueToText(even->level), "6");
    EXPECT_EQ(even->levelText, "6");
}

// Long cost formulas are searched whole: one longer than the search text was once cut, one that grows
// past it as the level goes in was once left with its placeholders.
TEST(LevelSearchFormulas, LongCostFormulasAreSearchedWhole) {
    // This formula is long from the start and equals 10 * x + 5, so a cost of 125 needs level 12,
    // and level 7 costs 75.
    std::string longer = "10 * x";
    while (longer.size() < 600)
        longer += " + 0";
    longer += " + 5";
    // Each added term holds an x, so the text grows with every digit put in for it, while the
    // value stays 10 * x.
    std::string growing = "10 * x";
    while (growing.size() < 480)
        growing += " + 0*x";
    // With a bonus of 3, level 108 makes ~x 105 and &x 3, and 10 * 105 + 3 is the wanted 1053.
    std::string bonused = "10 * ~x + &x";
    while (bonused.size() < 500)
        bonused += " + 0*~x";
    struct Case {
        std::string formula;
        const char* start;
        bool bonus;  // another item adds 3 to the variable
        float wanted;
        const char* level;
        int costLevel;  // 0: not asked
        float cost;
    };
    for (const Case& c : {Case{longer, "10", false, 125, "12", 7, 75}, Case{growing, "10", false, 120, "12", 12, 120},
                          Case{bonused, "100", true, 1053, "108", 0, 0}}) {
        test::ScriptedHost host;
        std::string booster = c.bonus ? "  item Booster\n    varname booster\n    level \"1\"\n    adj \"long+3\"\n" : "";
        test::EngineSheet sheet = test::readEngineSheet(
            test::sheetText("list Skills\n  item Long\n    varname long\n    level \"" + std::string(c.start) +
                            "\"\n    formula \"" + c.formula + "\"\n" + booster + "end"));
        ASSERT_TRUE(sheet) << host.lastText();
        ListItem* item = test::findTestItem(*sheet, "Long");
        // Writing the cost directly leaves level and cost out of step, which is the state the
        // search has to resolve.
        item->cost = c.wanted;
        std::string level;
        EXPECT_EQ(findLevelForCost(item, level), 1) << c.formula.size();
        EXPECT_EQ(level, c.level) << c.formula.size();
        float cost = 0;
        if (c.costLevel) {
            EXPECT_EQ(costForLevel(sheet.get(), item, c.costLevel, &cost), 1) << c.formula.size();
            EXPECT_EQ(cost, c.cost) << c.formula.size();
        }
        EXPECT_TRUE(host.messages.empty()) << host.lastText();
    }
}

// A list check that refuses whatever it is given; 0 means refused, and the message is what the
// user gets to see.
int refuseList(FileInfo*, ListWindow*, std::string* message) {
    *message = "The list is over budget";
    return 0;
}

TEST_F(LevelSearch, ATypedCostRefusedByTheListCheckPutsBackCostAndLevel) {
    ListCheckFunction previous = setListCheckFunction(refuseList);
    // Tens adds its level to points, so this bonus shows whether a refused change also took its
    // effects back.
    std::string points = valueToText(floatValue(symbolBonus(findItemSymbol(sheet->symbolTable, "points"))));
    LevelCostEdit edit;
    // The edited control decides which field counts as typed. Here it is the cost, 50, for which
    // the search finds level 5 before the list check refuses it.
    edit.editedControl = CostField;
    edit.levelField = "1";
    edit.costField = "50";
    std::string newLevel;
    // Answers are queued ahead, because the message appears inside the call below.
    host.queueAnswer(ResultCancel);
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], tens, edit, "1", newLevel), 0);
    // Put back before the assertions, since a failing ASSERT leaves the test at once and the
    // refusing check would stay installed.
    setListCheckFunction(previous);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "The list is over budget");
    EXPECT_EQ(valueToText(tens->level), "1") << "the level found for the new cost is not kept";
    EXPECT_EQ(tens->levelText, "1");
    EXPECT_EQ(tens->cost, 10);
    EXPECT_EQ(edit.levelField, "1");
    EXPECT_EQ(edit.costField, "10");
    // Tens is back at 10, beside Flat at 7 and Even at 4.
    EXPECT_EQ(sheet->lists[0].total, 10 + 7 + 4);
    EXPECT_EQ(valueToText(floatValue(symbolBonus(findItemSymbol(sheet->symbolTable, "points")))), points);
}

TEST_F(LevelSearch, TypedLevelsAndCosts) {
    LevelCostEdit edit;
    edit.editedControl = CostField;
    edit.levelField = "1";
    edit.costField = "30";
    std::string newLevel;
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], tens, edit, "1", newLevel), 1);
    EXPECT_EQ(newLevel, "3");
    EXPECT_EQ(valueToText(tens->level), "3");
    EXPECT_EQ(tens->levelText, "3") << "a committed cost writes the level it found";
    EXPECT_EQ(edit.totalField, "30");
    EXPECT_TRUE(edit.changed);
    // An unreadable cost is refused before any search, and the field returns to the last committed
    // cost, 30.
    edit.costField = "(3";
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], tens, edit, "3", newLevel), 0);
    EXPECT_EQ(host.lastText(), "Illegal cost value: '(3'");
    EXPECT_EQ(edit.costField, "30");

    LevelCostEdit level;
    level.editedControl = LevelField;
    level.levelField = "8";
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], even, level, "4", newLevel), 1);
    EXPECT_EQ(level.costField, "8");
    EXPECT_EQ(even->levelText, "8") << "a committed level is the item's level text";
    // Level 7 fails the check for even numbers. Cancelling the message brings both the field and
    // the item back to 8.
    host.queueAnswer(ResultCancel);
    level.levelField = "7";
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], even, level, "8", newLevel), 0);
    EXPECT_EQ(level.levelField, "8");
    EXPECT_EQ(valueToText(even->level), "8");
    EXPECT_EQ(even->levelText, "8");
}

// A found level that the item refuses once its effects moved leaves the item as it was, its level
// text included; one that stands becomes the level text.
TEST_F(LevelSearch, ARefusedFoundLevelLeavesTheLevelText) {
    // Tens adds its level to points, which starts at 0, so the check can fail only once the
    // effects have moved: level 5 makes points 5 and is refused, level 3 makes it 3 and stands.
    tens->checkExpression = "points < 4";
    tens->flags2 |= ItemNoViolation;
    // The return value is 1 for the refused level as well as for the accepted one, so the outcome
    // has to be read from the message and the item.
    EXPECT_EQ(setFoundLevel(tens->levelVariable, tens, "5"), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(valueToText(tens->level), "1");
    EXPECT_EQ(tens->levelText, "1");
    EXPECT_EQ(setFoundLevel(tens->levelVariable, tens, "3"), 1);
    EXPECT_EQ(valueToText(tens->level), "3");
    EXPECT_EQ(tens->levelText, "3");
}

}  // namespace
}  // namespace scrivan
