// The item value engine: a sheet read with every level set, the same sheet built item by item,
// effects that always come back in pairs, checks and the "Unacceptable Value" question, totals,
// and bad formulas that leave the sheet as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "base/message_style.h"
#include "format/block_container.h"
#include "formula/dependencies.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "item_values_test_support.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "rules/requirement_eval.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"
#include "support/tool_run.h"

namespace scrivan {
namespace {

using test::EngineSheet;
using test::findTestItem;

std::string valueOf(FileInfo& sheet, const char* name) {
    Symbol* symbol = findItemSymbol(sheet.symbolTable, name);
    return symbol ? valueToText(symbolValue(symbol)) + " " + valueToText(floatValue(symbolBonus(symbol))) : "none";
}

TEST(ItemValues, ReadingSetsEveryLevelCostTotalAndEffect) {
    test::ScriptedHost host;
    EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    ASSERT_TRUE(sheet) << host.lastText();
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    struct Expected {
        const char* item;
        const char* level;
        float cost;
    };
    // The evaluated level adds the bonus: Fencing and Brawling show the Combat bonus over their 12 and 10.
    for (const Expected& e : {Expected{"Strength", "10", 0}, Expected{"Dexterity", "12", 40},
                              Expected{"Climbing", "13", 26}, Expected{"Fencing", "13", 8},
                              Expected{"Brawling", "11", 10}, Expected{"Sword", "3", 3}, Expected{"Bow", "2", 6},
                              Expected{"Tactics", "10", 10}}) {
        ListItem* item = findTestItem(*sheet, e.item);
        ASSERT_TRUE(item) << e.item;
        EXPECT_EQ(valueToText(item->level), e.level) << e.item;
        EXPECT_EQ(item->totalCost, e.cost) << e.item;
        EXPECT_TRUE(item->flags2 & ItemValueSet) << e.item;
    }
    EXPECT_EQ(findTestItem(*sheet, "Weapons")->cost, 3) << "the excluded bow adds nothing";
    EXPECT_EQ(sheet->lists[0].total, 40);
    EXPECT_EQ(sheet->lists[1].total, 26 + 8 + 10 + 3 + 10);
    // Additive adjustments and category bonuses are bonuses; the pool follows the list total.
    EXPECT_EQ(valueOf(*sheet, "points"), "0 15");  // climbing gives its level, fencing 2
    EXPECT_EQ(valueOf(*sheet, "IQ"), "10 1");
    EXPECT_EQ(valueOf(*sheet, "shares"), "0 13");
    EXPECT_EQ(valueOf(*sheet, "ST"), "10 1");
    EXPECT_EQ(valueOf(*sheet, "pool"), "43 0");
    EXPECT_EQ(test::categoryBonuses(*sheet), "Skills:Combat 1\n");
}

TEST(ItemValues, AReadSheetEqualsTheSameSheetBuiltItemByItem) {
    test::ScriptedHost host;
    std::string text = test::itemFixture("sample.chr.txt");
    EngineSheet read = test::readEngineSheet(text);
    EngineSheet built = test::readEngineSheet(text, false);
    ASSERT_TRUE(read && built);
    EXPECT_NE(dumpSheet(*read), dumpSheet(*built)) << "without the engine nothing is computed";
    ASSERT_TRUE(test::setEveryItem(*built)) << host.lastText();
    // The text has no creation stamp: each read stamped its own clock time, which may differ by a second.
    built->created = read->created;
    EXPECT_EQ(dumpSheet(*built), dumpSheet(*read));
    EXPECT_EQ(test::allVariables(*built), test::allVariables(*read));
    EXPECT_EQ(test::categoryBonuses(*built), test::categoryBonuses(*read));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// Adding, re-levelling, refusing and deleting items in any order: the sheet's own variables come
// back to what they were, and taking back every item's effects leaves them as the define section
// made them.
TEST(ItemValues, AFreeVariableNameIsTheFirstFreeOneWhateverWasFreedMeanwhile) {
    // The search of a free name goes on from where the last one stopped only while no name was
    // freed: a name freed below it, removed or left as a placeholder that a formula reads, is found.
    SymbolTable table;
    for (const char* name : {"FLASK", "FLASK0", "FLASK1", "FLASK2"})
        ASSERT_NE(defineVariable(&table, name, "1"), nullptr);
    ASSERT_NE(defineVariable(&table, "Reader", "FLASK1+1"), nullptr);
    EXPECT_EQ(uniqueVariableName(&table, "flask"), "flask3");
    ASSERT_NE(defineVariable(&table, "FLASK3", "1"), nullptr);
    EXPECT_EQ(uniqueVariableName(&table, "FLASK"), "FLASK4");
    ASSERT_EQ(deleteSymbol(&table, findSymbol(&table, "FLASK0")), 1);
    EXPECT_EQ(uniqueVariableName(&table, "FLASK"), "FLASK0");
    ASSERT_NE(defineVariable(&table, "FLASK0", "1"), nullptr);
    EXPECT_EQ(uniqueVariableName(&table, "FLASK"), "FLASK4");
    ASSERT_EQ(deleteSymbol(&table, findSymbol(&table, "FLASK1")), 1);  // Reader keeps it, as a placeholder
    ASSERT_TRUE(isPlaceholderSymbol(findSymbol(&table, "FLASK1")));
    EXPECT_EQ(uniqueVariableName(&table, "FLASK"), "FLASK1");
}

TEST(ItemValues, EffectsComeBackInPairsWhateverTheOrder) {
    test::ScriptedHost host;
    std::string text = test::itemFixture("sample.chr.txt");
    EngineSheet sheet = test::readEngineSheet(text);
    ASSERT_TRUE(sheet);
    const std::string baseline = test::defineVariables(*sheet);
    const std::string bonuses = test::categoryBonuses(*sheet);
    ListWindow& skills = sheet->lists[1];
    std::mt19937 random(12345);
    std::vector<ListItem*> added;
    const char* levels[] = {"1", "5", "9", "14", "DX - 3", "0", "25"};
    for (int step = 0; step < 400; ++step) {
        int action = static_cast<int>(random() % 4);
        if (action == 0 || added.empty()) {
            std::string name = "Extra" + std::to_string(step);
            ListItem* item = test::appendItem(*sheet, skills, name, "x" + std::to_string(step), "4", "x * 2",
                                              "points+x;Skills:Combat+2;shares-1");
            item->category = step % 2 ? "Combat" : "Lore";
            item->checkExpression = "x < 20";
            ASSERT_TRUE(setItemLevel(sheet.get(), &skills, item, item->levelText, false, false));
            added.push_back(item);
        } else if (action == 3) {
            size_t at = random() % added.size();
            test::deleteItem(*sheet, added[at]);
            added.erase(added.begin() + static_cast<long>(at));
        } else {
            ListItem* item = random() % 3 ? added[random() % added.size()] : findTestItem(*sheet, "Fencing");
            host.queueAnswer(ResultCancel);  // a value that fails its check is refused
            setItemLevel(sheet.get(), &skills, item, levels[random() % std::size(levels)], true, true);
        }
    }
    for (ListItem* item : added)
        test::deleteItem(*sheet, item);
    ASSERT_TRUE(setItemLevel(sheet.get(), &skills, findTestItem(*sheet, "Fencing"), "12", true, true));
    EXPECT_EQ(test::defineVariables(*sheet), baseline);
    EXPECT_EQ(test::categoryBonuses(*sheet), bonuses);

    EngineSheet bare = test::readEngineSheet(text, false);
    for (int i = 0; i < sheet->listCount; ++i)
        walkItemTree(sheet->lists[static_cast<size_t>(i)].items, [&](ListItem* item) {
            applyItemAdjustments(sheet.get(), &sheet->lists[static_cast<size_t>(i)], item, false, item->level,
                                 item->totalCost, false);
            return ItemWalk::Continue;
        });
    auto withoutTotals = [](std::string text) {  // the pool follows the list total, not an effect
        return text.erase(text.find("pool"), text.find('\n', text.find("pool")) - text.find("pool") + 1);
    };
    EXPECT_EQ(withoutTotals(test::defineVariables(*sheet)), withoutTotals(test::defineVariables(*bare)));
}

TEST(ItemValues, EffectsAreTakenBackAtTheValuesTheyWereAppliedAt) {
    test::ScriptedHost host;
    EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    ASSERT_TRUE(sheet);
    std::string before = test::defineVariables(*sheet);
    // Climbing gives points its level (Dex + 1); moving DX moves the level under the applied effect.
    Symbol* dx = findItemSymbol(sheet->symbolTable, "DX");
    setSymbolFormula(sheet->symbolTable, dx, "15");
    ListItem* climbing = findTestItem(*sheet, "Climbing");
    EXPECT_EQ(valueToText(climbing->level), "16") << "the level follows its variable";
    applyItemAdjustments(sheet.get(), &sheet->lists[1], climbing, false, climbing->level, climbing->totalCost, false);
    EXPECT_EQ(valueOf(*sheet, "points"), "0 2") << "13 taken back, as applied";
    applyItemAdjustments(sheet.get(), &sheet->lists[1], climbing, false, climbing->level, climbing->totalCost, false);
    EXPECT_EQ(valueOf(*sheet, "points"), "0 2") << "effects that do not stand are not taken back again";
    applyItemAdjustments(sheet.get(), &sheet->lists[1], climbing, true, climbing->level, climbing->totalCost, false);
    applyItemAdjustments(sheet.get(), &sheet->lists[1], climbing, true, climbing->level, climbing->totalCost, false);
    EXPECT_EQ(valueOf(*sheet, "points"), "0 18") << "applying over standing effects replaces them";
    (void)before;
}

class UnacceptableValue : public ::testing::Test {
protected:
    test::ScriptedHost host;
    test::ScopedSettings settings;
    EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    ListItem* climbing = findTestItem(*sheet, "Climbing");
    void SetUp() override { resetAcceptedValues(); }
};

TEST_F(UnacceptableValue, CancelRefusesAndLeavesTheItemAsItWas) {
    std::string before = dumpSheet(*sheet);
    host.queueAnswer(ResultCancel);
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "0", true, true), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Unacceptable Value");
    EXPECT_EQ(host.messages[0].text, "Climbing needs a level");
    EXPECT_EQ(host.messages[0].style, MsgOkCancel | MsgIconInformation);
    EXPECT_EQ(dumpSheet(*sheet), before);
}

TEST_F(UnacceptableValue, AnAcceptedMessageIsNotAskedAgainForTheSameItem) {
    host.queueAnswer(ResultOk);
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "0", true, true), 1);
    EXPECT_EQ(valueToText(climbing->level), "0") << "accepted";
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "-1", true, true), 1);
    EXPECT_EQ(host.messages.size(), 1u) << "the same message was accepted already";
    ListItem* brawling = findTestItem(*sheet, "Brawling");
    host.queueAnswer(ResultOk);
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], brawling, "30", true, true), 1);
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, "Brawling: The value '30' is not allowed.");
    host.queueAnswer(ResultCancel);
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "-1", true, true), 0)
        << "another item was asked about in between";
}

TEST_F(UnacceptableValue, DisallowShowsOnlyOkAndRefuses) {
    settings.set("DisallowIfNotSatisfied", "1");
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "0", true, true), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].style, MsgOk | MsgIconInformation);
    EXPECT_EQ(valueToText(climbing->level), "13");
}

TEST_F(UnacceptableValue, NoBadValueDlgBeepsWithoutABox) {
    settings.set("NoBadValueDlg", "1");
    static int beeps = 0;
    beeps = 0;
    ItemDisplayHooks hooks;
    hooks.warningBeep = [] { ++beeps; };
    ItemDisplayHooks previous = setItemDisplayHooks(hooks);
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "0", true, true), 0);
    setItemDisplayHooks(previous);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(beeps, 1);
}

TEST_F(UnacceptableValue, AFormulaMessageIsEvaluatedWithTheValue) {
    climbing->checkMessage = "$concat(\"Climbing cannot be \", x)";
    host.queueAnswer(ResultCancel);
    setItemLevel(sheet.get(), &sheet->lists[1], climbing, "-2", true, true);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Climbing cannot be -2");
}

// A formula message is evaluated whole, with or without an item: one longer than the text it was once
// copied into, and one that outgrows it as the value goes in.
TEST_F(UnacceptableValue, LongFormulaMessagesAreEvaluatedWhole) {
    auto padded = [](std::string formula, const char* term, size_t size) {
        while (formula.size() < size)
            formula += term;
        return formula;
    };
    struct Case {
        std::string message;
        const char* value;
        const char* shown;
    };
    for (const Case& c : {Case{"$" + padded("x*2", " + 0", 1100) + " + 1", "5", "11"},
                          Case{"$" + padded("x*2", " + 0*x", 900), "5.0000000000", "10"}}) {
        for (ListItem* item : {climbing, static_cast<ListItem*>(nullptr)})
            EXPECT_EQ(evalMessageText(sheet.get(), item, c.message, c.value), c.shown) << c.message.size();
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// A value that passes before its effects but fails once they moved the check is refused after the
// effects were applied; the old effects and distributed amounts come back.
TEST_F(UnacceptableValue, ASecondCheckAfterTheEffectsRollsEverythingBack) {
    // At 24 the distributed shares 5 and 8 of climbing become 9 and 15: the check passes before
    // the effects and fails after them.
    climbing->checkExpression = "shares < 20";
    std::string variables = test::allVariables(*sheet);
    std::string dump = dumpSheet(*sheet);
    host.queueAnswer(ResultCancel);
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "24", true, true), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Climbing needs a level");
    EXPECT_TRUE(test::allVariables(*sheet) == variables) << test::allVariables(*sheet);
    EXPECT_TRUE(dumpSheet(*sheet) == dump);
    host.queueAnswer(ResultOk);
    EXPECT_EQ(setItemLevel(sheet.get(), &sheet->lists[1], climbing, "24", true, true), 1);
    EXPECT_EQ(climbing->options->value, "9");
    EXPECT_EQ(climbing->options->next->value, "15");
    EXPECT_EQ(valueOf(*sheet, "shares"), "0 24");
}

// Shares that do not add up to the level are the file's: reading gives them as stored; a value
// that moves rescales them.
TEST(ItemValues, ReadingLeavesDistributedAmountsAsStored) {
    test::ScriptedHost host;
    EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
define var pool "0" end
list Skills
  item Tracking
    varname track
    level "10"
    formula "x"
    opt
      adjdistlevel "Eyes" "pool+x" "1"
      adjdistlevel "Ears" "pool+x" "2"
    end
end)"));
    ASSERT_TRUE(sheet) << host.lastText();
    ListItem* tracking = findTestItem(*sheet, "Tracking");
    EXPECT_EQ(tracking->options->value, "1");
    EXPECT_EQ(tracking->options->next->value, "2");
    EXPECT_EQ(valueOf(*sheet, "pool"), "0 3");
    ASSERT_EQ(setItemLevel(sheet.get(), &sheet->lists[0], tracking, "20", true, false), 1);
    EXPECT_EQ(tracking->options->value, "3");
    EXPECT_EQ(tracking->options->next->value, "5");
    EXPECT_EQ(valueOf(*sheet, "pool"), "0 8");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// Items that want one variable name: the first in the sheet's order holds it, and with it the bonus
// another item gives the name, however they came and went; the sheet shows what reading it back gives.
TEST(ItemValues, TheFirstOfItemsWantingOneNameHoldsItAsReadingGivesIt) {
    const std::string text = test::sheetText(R"(
list Attributes
  sublist Group
    memlist
      item Knack
        varname KNK
        level "10"
    end
  item Knack
    varname KNK
    level "10"
  item Knack
    varname KNK
    level "12"
end
list Gifts
  item Reflexes
    adj "KNK+1"
end)");
    auto shown = [](FileInfo& sheet) {
        std::string out;
        walkItemTree(sheet.lists[0].items, [&](ListItem* item) {
            if (!item->isSublist())
                out += (out.empty() ? "" : " ") + valueToText(item->level);
            return ItemWalk::Continue;
        });
        return out;
    };
    auto readBack = [&](FileInfo& sheet) {
        auto bytes = writeSheetBytes(sheet, TokenForm::Text);
        SheetReadHooks saved = sheetReadHooks();
        installItemValueEngine();
        EngineSheet back(bytes ? loadSheetBytes(*bytes, "items.chr").release() : nullptr);
        sheetReadHooks() = saved;
        return back ? shown(*back) : std::string("unread");
    };
    auto knack = [](FileInfo& sheet, int n) {  // the n-th Knack of the top level
        ListItem* item = sheet.lists[0].items;
        for (; item; item = item->next)
            if (item->name == "Knack" && n-- == 0)
                break;
        return item;
    };
    EngineSheet models = test::readEngineSheet(text);
    ASSERT_TRUE(models);
    auto copyFirst = [&](FileInfo& sheet, bool top) {
        ListItem* copy = copyItem(knack(*models, 0), "Knack", "14");
        ListCursor cursor;
        ListItem* last = top ? nullptr : sheet.lists[0].items;
        while (last && last->next)
            last = last->next;
        cursor.row = top ? nullptr : last;
        cursor.afterRow = true;
        return addItemToList(&sheet, &sheet.lists[0], &cursor, copy, nullptr, nullptr, false) == 1;
    };
    using Step = std::function<bool(FileInfo&)>;
    Step delGroup = [](FileInfo& s) { return deleteListItem(&s, &s.lists[0], s.lists[0].items, nullptr, false, false) == 1; };
    Step delFirst = [&](FileInfo& s) { return deleteListItem(&s, &s.lists[0], knack(s, 0), nullptr, false, false) == 1; };
    Step delSecond = [&](FileInfo& s) { return deleteListItem(&s, &s.lists[0], knack(s, 1), nullptr, false, false) == 1; };
    Step addTop = [&](FileInfo& s) { return copyFirst(s, true); };
    Step addEnd = [&](FileInfo& s) { return copyFirst(s, false); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* levels;
    };
    for (const Case& c : {Case{"as read", {}, "11 10 12"},
                          Case{"the holder's sublist goes", {delGroup}, "11 12"},
                          Case{"then the next holder goes", {delGroup, delFirst}, "13"},
                          Case{"one put above the holder", {delGroup, addTop}, "15 10 12"},
                          Case{"one put last", {delGroup, addEnd}, "11 12 14"},
                          Case{"all go, then come back last first", {delGroup, delFirst, delFirst, addEnd, addTop},
                           "15 14"},
                          Case{"one that is not the holder goes", {delGroup, delSecond}, "11"}}) {
        SCOPED_TRACE(c.name);
        test::ScriptedHost host;
        EngineSheet sheet = test::readEngineSheet(text);
        ASSERT_TRUE(sheet) << host.lastText();
        for (const Step& step : c.steps)
            ASSERT_TRUE(step(*sheet)) << host.lastText();
        EXPECT_EQ(shown(*sheet), c.levels);
        EXPECT_EQ(readBack(*sheet), shown(*sheet));
        EXPECT_EQ(symbolBonus(findItemSymbol(sheet->symbolTable, "KNK")), 1.0f);
    }
}

TEST(ItemValues, FormulasThatDoNotCompileAreReportedAndChangeNothing) {
    struct Case {
        const char* field;  // which text is broken
        const char* broken;
        const char* message;
    };
    for (const Case& c : {Case{"level", "3 +* 4", "Expression error:"},
                          Case{"adj", "points+(3", "Error in adjustment expression ((3)"},
                          Case{"checkexp", "x >", "Expression error:"}}) {
        test::ScriptedHost host;
        EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
        ListItem* sword = findTestItem(*sheet, "Sword");
        std::string variables = test::allVariables(*sheet);
        std::string level = "4";
        if (std::string(c.field) == "level")
            level = c.broken;
        else if (std::string(c.field) == "adj")
            sword->adjustments = std::string("ST+1;") + c.broken;
        else
            sword->checkExpression = c.broken;
        host.queueAnswer(ResultOk);      // the expression error
        host.queueAnswer(ResultCancel);  // the question that follows a check that cannot run
        int result = setItemLevel(sheet.get(), &sheet->lists[1], sword, level, true, true);
        ASSERT_FALSE(host.messages.empty()) << c.field;
        EXPECT_EQ(host.messages[0].text.rfind(c.message, 0), 0u) << c.field << ": " << host.messages[0].text;
        if (std::string(c.field) != "adj") {
            EXPECT_EQ(result, 0) << c.field;
            EXPECT_EQ(test::allVariables(*sheet), variables) << c.field;
            EXPECT_EQ(valueToText(sword->level), "3") << c.field;
        } else {
            // The entries before the broken one stand, and taking the text back takes back just those.
            test::deleteItem(*sheet, sword);
            EXPECT_EQ(valueOf(*sheet, "ST"), "10 0");
        }
    }
}

// Checks and total-cost formulas are substituted whole however long they grow: a long check (an item's
// or an option's) refuses what it should, a longer one still passes, and a long total-cost formula
// counts every term.
TEST(ItemValues, LongChecksAndTotalCostFormulasAreSubstitutedWhole) {
    test::ScriptedHost host;
    std::string check = "x<9";
    while (check.size() < 230)
        check += " and x<9";
    std::string longer = check;
    while (longer.size() < 400)
        longer += " and x<9";
    std::string optionCheck = "x<o";
    while (optionCheck.size() < 230)
        optionCheck += " and x<o";
    std::string total = "c";
    while (total.size() < 300)
        total += " + 0*c";
    total += " + 1";
    EngineSheet sheet = test::readEngineSheet(test::sheetText(
        "list Skills\n  item Short\n    varname shorter\n    level \"5\"\n    formula \"x\"\n    checkexp \"" + check +
        "\"\n  item Long\n    varname longer\n    level \"5\"\n    formula \"x\"\n    checkexp \"" + longer +
        "\"\n    totalcostformula \"" + total + "\"\n  item Opted\n    varname opted\n    level \"5\"\n    checkexp \"1\"\n"
        "    opt\n      begin text \"Limit\" \"9\"\n        checkexp \"" + optionCheck + "\"\n      end\n    end\nend"));
    ASSERT_TRUE(sheet) << host.lastText();
    ListItem* shorter = findTestItem(*sheet, "Short");
    ListItem* longItem = findTestItem(*sheet, "Long");
    for (ListItem* item : {shorter, longItem, findTestItem(*sheet, "Opted")}) {
        std::string twelve = "12", five = "5";
        EXPECT_EQ(runCheckExpressions(sheet.get(), item, &twelve, nullptr), 0) << item->name;
        EXPECT_EQ(runCheckExpressions(sheet.get(), item, &five, nullptr), 1) << item->name;
    }
    EXPECT_EQ(longItem->totalCost, 6);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// A text level belongs to the item: it outlives the variable that computed it, whether the item is
// detached and added again or its variables go with a default form that does not compile.
TEST(ItemValues, ATextLevelOutlivesItsVariable) {
    test::ScriptedHost host;
    EngineSheet sheet = test::readEngineSheet(test::sheetText(
        "list Titles\n  item Knight\n    varname title\n    level \"'Sir'\"\n"
        "  item Squire\n    varname page\n    level \"'Page'\"\nend"));
    ASSERT_TRUE(sheet) << host.lastText();
    ListWindow* titles = &sheet->lists[0];
    ListItem* knight = findTestItem(*sheet, "Knight");
    ASSERT_EQ(valueToText(knight->level), "Sir");
    ListItem* detached = nullptr;
    ASSERT_EQ(deleteListItem(sheet.get(), titles, knight, &detached, false, false), 1);
    ASSERT_EQ(detached, knight);
    EXPECT_EQ(valueToText(knight->level), "Sir");
    ASSERT_EQ(addItemToList(sheet.get(), titles, nullptr, knight, nullptr, nullptr, false), 1);
    EXPECT_EQ(valueToText(knight->level), "Sir");

    ListItem* squire = findTestItem(*sheet, "Squire");
    ASSERT_EQ(valueToText(squire->level), "Page");
    squire->flags |= ItemUseDefault;
    squire->flags2 |= ItemUseDefVarName;
    squire->defaultText = "'Page' +";
    EXPECT_EQ(setItemLevel(sheet.get(), titles, squire, squire->levelText, true, false), 0);
    EXPECT_EQ(valueToText(squire->level), "Page");
    squire->flags &= ~ItemUseDefault;
    EXPECT_EQ(setItemLevel(sheet.get(), titles, squire, squire->levelText, true, false), 1);
    EXPECT_EQ(valueToText(squire->level), "Page");
}

// The engine's side records of items go with the items: opening and closing a sheet again and again
// leaves none behind.
TEST(ItemValues, FreedItemsLeaveNoRecordBehind) {
    test::ScriptedHost host;
    std::string text = test::itemFixture("sample.chr.txt");
    test::readEngineSheet(text).reset();  // installs the engine
    size_t before = itemValueRecordCount();
    for (int i = 0; i < 3; ++i) {
        EngineSheet sheet = test::readEngineSheet(text);
        ASSERT_TRUE(sheet);
        EXPECT_GT(itemValueRecordCount(), before);
    }
    EXPECT_EQ(itemValueRecordCount(), before);
}

// A "?!" option check reads the item its itemref names, in the list that holds the item: for a
// child of a sublist, the list of the sublist.
TEST(ItemValues, AnItemCheckOfASublistsChildFindsTheReferencedItem) {
    test::ScriptedHost host;
    EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
list Skills
  item Fencing
    varname fencing
    level "12"
  sublist Styles
    memlist
      item Riposte
        varname riposte
        level "3"
        checkexp "x > 0"
        opt
          begin text "Style" "close"
            itemref fencing
            checkexp "?!x <= @!level@;Not above fencing"
          end
        end
    end
end)"));
    ASSERT_TRUE(sheet) << host.lastText();
    ListItem* riposte = findTestItem(*sheet, "Riposte");
    riposte->list = nullptr;  // as a child added into a sublist has it: only top-level items hold their list
    std::string message;
    for (auto [level, passes] : {std::pair{"12", 1}, {"13", 0}}) {
        std::string text = level;
        EXPECT_EQ(runCheckExpressions(sheet.get(), riposte, &text, &message), passes) << level;
    }
    EXPECT_EQ(message, "Not above fencing");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// With the engine installed, an item's requirements include its own check expressions.
TEST(ItemValues, RequirementsRunTheItemsOwnChecks) {
    test::ScriptedHost host;
    EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    ListItem* sword = findTestItem(*sheet, "Sword");
    ASSERT_EQ(sword->levelText, "3");
    sword->checkExpression = "x<=3";
    EXPECT_TRUE(requirementsMet(sheet.get(), &sheet->lists[1], sword, false, false));
    sword->checkExpression = "x<=2";
    EXPECT_FALSE(requirementsMet(sheet.get(), &sheet->lists[1], sword, false, false));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(ItemValues, TotalsSkipExcludedItemsAndKeepSublistRules) {
    test::ScriptedHost host;
    EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
list Gear
  var gearTotal 0
  item Rope
    cost 2
  item Lamp
    cost 5
    intotal 0
  sublist Pack
    childcostsseparate
    cost 1
    setlistcost
    memlist
      item Food
        cost 3
      item Water
        cost 4
    end
  sublist Box
    formula "10"
    memlist
      item Nail
        cost 1
    end
end
define
  var load "gearTotal * 2"
end)"));
    ASSERT_TRUE(sheet) << host.lastText();
    ListItem* pack = findTestItem(*sheet, "Pack");
    EXPECT_EQ(pack->childrenTotal, 7);
    EXPECT_EQ(pack->cost, 1) << "setlistcost keeps its own cost";
    EXPECT_EQ(findTestItem(*sheet, "Box")->cost, 10) << "a cost formula wins over the children";
    EXPECT_EQ(sheet->lists[0].total, 2 + 1 + 7 + 10);
    EXPECT_EQ(valueOf(*sheet, "load"), "40 0");
    ListItem* water = findTestItem(*sheet, "Water");
    water->cost = 9;
    computeTotalCost(water);
    updateItemTotals(water);
    EXPECT_EQ(pack->childrenTotal, 12);
    EXPECT_EQ(sheet->lists[0].total, 2 + 1 + 12 + 10);
    EXPECT_EQ(valueOf(*sheet, "load"), "50 0");
}

// One item changed on a larger sheet recomputes what depends on it, not the sheet.
TEST(ItemValues, ChangingOneItemRecomputesOnlyItsDependants) {
    auto evaluationsFor = [](int items) {
        test::ScriptedHost host;
        std::string body = "define\n  var base \"10\"\n  var points \"0\"\nend\nlist Skills\n  var total 0\n";
        for (int i = 0; i < items; ++i)
            body += "  item S" + std::to_string(i) + "\n    varname s" + std::to_string(i) + "\n    level \"" +
                    std::to_string(i % 7) + "\"\n    formula \"x * 2\"\n    adj \"points+1\"\n";
        body += "end\ndefine\n  var spent \"total / 2\"\nend";
        EngineSheet sheet = test::readEngineSheet(test::sheetText(body));
        ListItem* item = findTestItem(*sheet, "S3");
        long long before = recomputeCounters().evaluations;
        EXPECT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], item, "9", true, true));
        return recomputeCounters().evaluations - before;
    };
    long long small = evaluationsFor(50);
    EXPECT_GT(small, 0);
    EXPECT_EQ(evaluationsFor(800), small);
}

// The sample game system's example characters open without a message, and each equals the same
// sheet built item by item.
TEST(ItemValues, TheSampleCharactersOpenAndMatchTheirItemByItemForm) {
    std::filesystem::path folder = std::filesystem::path(SCRIVAN_SAMPLE_DIR) / "Examples" / "Dravik";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no sample examples in " << folder;
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".chr")
            continue;
        test::ScriptedHost host;
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SheetReadHooks saved = sheetReadHooks();
        installItemValueEngine();
        auto withEngine = loadSheetBytes(bytes, entry.path().filename().string());
        sheetReadHooks() = SheetReadHooks{};
        auto bare = loadSheetBytes(bytes, entry.path().filename().string());
        sheetReadHooks() = saved;
        ASSERT_TRUE(withEngine && bare) << entry.path() << ": " << host.lastText();
        EXPECT_TRUE(host.messages.empty()) << entry.path() << ": " << host.lastText();
        ASSERT_TRUE(test::setEveryItem(*bare)) << entry.path();
        bare->created = withEngine->created;  // a file without a stamp gets the clock's at each read
        EXPECT_TRUE(dumpSheet(*bare) == dumpSheet(*withEngine)) << entry.path();
        EXPECT_EQ(test::allVariables(*bare), test::allVariables(*withEngine)) << entry.path();
        // Taking back every item's effects leaves each sheet variable with the bonus it was defined with.
        auto bonuses = [](FileInfo& sheet) {
            std::string out;
            for (const Definition* d = sheet.definitions; d; d = d->next)
                if (d->kind == DefineVar)
                    out += d->name + " " + std::to_string(symbolBonus(findItemSymbol(sheet.symbolTable, d->name))) + "\n";
            return out;
        };
        auto sheetLists = [](FileInfo& sheet) {
            std::vector<ListWindow*> lists;
            for (int i = 0; i < sheet.listCount; ++i)
                lists.push_back(&sheet.lists[static_cast<size_t>(i)]);
            for (int i = 0; i < sheet.dialogCount; ++i)
                for (DialogField* field = sheet.dialogs[static_cast<size_t>(i)].fields; field; field = field->next)
                    if (field->kind == FieldList && field->list)
                        lists.push_back(field->list);
            return lists;
        };
        for (ListWindow* list : sheetLists(*withEngine))
            walkItemTree(list->items, [&](ListItem* item) {
                applyItemAdjustments(withEngine.get(), list, item, false, item->level, item->totalCost, false);
                return ItemWalk::Continue;
            });
        sheetReadHooks() = SheetReadHooks{};
        auto unread = loadSheetBytes(bytes, entry.path().filename().string());
        sheetReadHooks() = saved;
        ASSERT_TRUE(unread);
        EXPECT_EQ(bonuses(*withEngine), bonuses(*unread)) << entry.path();
        ++read;
    }
    EXPECT_GT(read, 0);
}

TEST(ItemValues, TheDumpVerbShowsComputedValues) {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("item_values_dump_test_" + std::to_string(std::random_device()()) + ".chr");
    std::vector<uint8_t> bytes = packBlocks(test::itemFixture("sample.chr.txt"));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::filesystem::path out = file;
    out += ".txt";
    std::string command = scrivan::test::toolPrefix() + " dump " + file.string() + " > " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream dump(out);
    std::string text((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("list[1].item[0].value: \"13\"\nlist[1].item[0].cost: 26\nlist[1].item[0].totalcost: 26"),
              std::string::npos);
    EXPECT_NE(text.find("list[1].var.value: 57"), std::string::npos);
    std::filesystem::remove(file);
    std::filesystem::remove(out);
}

}  // namespace
}  // namespace scrivan
