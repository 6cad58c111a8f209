// Adjustment texts applied and removed, and category bonuses reaching present and later items.
#include <gtest/gtest.h>

#include "formula/value_conversion.h"
#include "formula/values.h"
#include "item_values_test_support.h"
#include "items/adjustments.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Applies adjustment texts to small sheets and takes them back, either directly through
// applyAdjustments or by setting the level of an item that carries the text. The tests then read
// variables through this helper, which prints the value followed by the bonus: "10 2" is a value
// of 10 with a bonus of 2, and "none" means that no such symbol exists. Messages land in a
// scripted host, where a test expects none, an exact text or an exact number. Direct calls must
// pass the same text and level when taking an effect back.
std::string state(FileInfo& sheet, const char* name) {
    Symbol* symbol = findItemSymbol(sheet.symbolTable, name);
    return symbol ? valueToText(symbolValue(symbol)) + " " + valueToText(floatValue(symbolBonus(symbol))) : "none";
}

class Adjustments : public ::testing::Test {
protected:
    // Declared before the sheet, so that it already exists while the sheet text is read and is
    // destroyed after the sheet.
    test::ScriptedHost host;
    // Axe is in Combat by its own category, Sling only through the category of its option, and
    // Song not at all. The category bonus test relies on these three cases.
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
define
  var ST "10"
  var five "5"
end
list Skills
  item Axe
    cat Combat;Melee
    varname axe
    level "4"
  sublist Ranged
    memlist
      item Sling
        varname sling
        cat Ranged
        level "2"
        opt
          begin text "Kind" "thrown"
            cat Combat
          end
        end
    end
  item Song
    varname song
    level "1"
end)"));
};

TEST_F(Adjustments, EachOperatorAppliesAndComesBack) {
    // The level is what "x" stands for in the text: "ST-x" at level 3 gives a bonus of -3.
    struct Case {
        const char* text;
        int level;
        const char* applied;
        const char* removed;
        const char* variable;
    };
    // "+" and "-" change the bonus and leave the value alone, while "*" and "/" change the value:
    // five*2 shows 10 and goes back to 5. In "ST+2!ST-1" the part after "!" runs on removal in
    // place of the reversal, so the bonus goes from 2 to 1. A variable that did not exist, such as
    // new or made, is created by the adjustment and stays behind with value 0 and bonus 0.
    for (const Case& c : {Case{"ST+2", 0, "10 2", "10 0", "ST"}, Case{"ST-x", 3, "10 -3", "10 0", "ST"},
                          Case{" \"ST\" + 1 + 1 ", 0, "10 2", "10 0", "ST"},
                          Case{"ST+2!ST-1", 0, "10 2", "10 1", "ST"},  // a removal part as written
                          Case{"five*2", 0, "10 0", "5 0", "five"}, Case{"five/x", 5, "1 0", "5 0", "five"},
                          Case{"new+4", 0, "0 4", "0 0", "new"}, Case{"made=ST*3", 0, "30 0", "0 0", "made"}}) {
        // Each case gets its own sheet, because some leave a bonus or a new variable behind that
        // would shift the next result.
        test::EngineSheet fresh = test::readEngineSheet(test::sheetText("define\n var ST \"10\"\n var five \"5\"\nend"));
        applyAdjustments(fresh.get(), nullptr, true, c.text, c.level);
        EXPECT_EQ(state(*fresh, c.variable), c.applied) << c.text;
        applyAdjustments(fresh.get(), nullptr, false, c.text, c.level);
        EXPECT_EQ(state(*fresh, c.variable), c.removed) << c.text;
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// While "*" and "/" entries stand the variable holds a value times the operands; once the last is
// taken back it has its own formula again and follows its inputs, in whatever order they went.
TEST_F(Adjustments, TakingBackTheLastScalingRestoresTheFormula) {
    test::EngineSheet fresh = test::readEngineSheet(test::sheetText(R"(
define
  var HFT "10"
  var Hale "HFT+2"
end
list Gifts
end)"));
    // Hale starts at 10+2 = 12. Both entries give 12*2/4 = 6, without "*2" it is 12/4 = 3, and
    // without either it is 12 again.
    SymbolTable* table = fresh->symbolTable;
    applyAdjustments(fresh.get(), nullptr, true, "Hale*2", 0);
    applyAdjustments(fresh.get(), nullptr, true, "Hale/4", 0);
    EXPECT_EQ(state(*fresh, "Hale"), "6 0");
    applyAdjustments(fresh.get(), nullptr, false, "Hale*2", 0);
    EXPECT_EQ(state(*fresh, "Hale"), "3 0");
    applyAdjustments(fresh.get(), nullptr, false, "Hale/4", 0);
    EXPECT_EQ(state(*fresh, "Hale"), "12 0");
    // Were 12 left behind as a plain number, this change of HFT would not reach Hale; 20+2 = 22
    // shows that the formula is back.
    setSymbolFormula(table, findItemSymbol(table, "HFT"), "20");
    EXPECT_EQ(state(*fresh, "Hale"), "22 0") << "Hale follows HFT again";

    // The same through an item that is added and deleted.
    ListItem* tough = test::appendItem(*fresh, fresh->lists[0], "Tough", "tough", "1", "", "Hale*2");
    // Setting the level is what applies the item's adjustment text: 22*2 = 44.
    ASSERT_TRUE(setItemLevel(fresh.get(), &fresh->lists[0], tough, tough->levelText, false, false));
    EXPECT_EQ(state(*fresh, "Hale"), "44 0");
    test::deleteItem(*fresh, tough);
    // HFT changes only after the item is gone, so 10+2 = 12 proves both that the doubling was
    // taken back and that the formula survived it.
    setSymbolFormula(table, findItemSymbol(table, "HFT"), "10");
    EXPECT_EQ(state(*fresh, "Hale"), "12 0");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(Adjustments, ACategoryBonusReachesPresentItemsSublistsAndLaterItems) {
    // The text names a list, then a category after the colon, then the bonus for every item of
    // that category.
    applyAdjustments(sheet.get(), nullptr, true, "Skills:Combat+2", 0);
    EXPECT_EQ(state(*sheet, "axe"), "4 2");
    EXPECT_EQ(state(*sheet, "sling"), "2 2") << "in a sublist, by its option's category";
    EXPECT_EQ(state(*sheet, "song"), "1 0");
    ListItem* later = test::appendItem(*sheet, sheet->lists[0], "Club", "club", "3", "");
    // The category has to be set before the level, since setting the level is when the new item
    // picks up the standing bonus.
    later->category = "Combat";
    ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], later, "3", false, false));
    EXPECT_EQ(state(*sheet, "club"), "3 2");
    // The variable keeps 3 and 2 apart, while the item's own level is their sum.
    EXPECT_EQ(valueToText(later->level), "5") << "the evaluated level holds the bonus";
    test::deleteItem(*sheet, later);
    ListItem* unlevelled = test::appendItem(*sheet, sheet->lists[0], "Brawl", "brawl", "", "");
    unlevelled->category = "Combat";
    ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], unlevelled, "", false, false));
    // The empty level text counts as 0, and 0+2 = 2.
    EXPECT_EQ(valueToText(unlevelled->level), "2") << "a level of 0 is its bonus";
    test::deleteItem(*sheet, unlevelled);
    applyAdjustments(sheet.get(), nullptr, false, "Skills:Combat+2", 0);
    EXPECT_EQ(state(*sheet, "axe"), "4 0");
    // The entry is not removed when its bonus is used up, so code that walks the category bonuses
    // has to expect entries of 0.
    EXPECT_EQ(test::categoryBonuses(*sheet), "Skills:Combat 0\n") << "a spent bonus stays at 0";
}

TEST_F(Adjustments, BadTextsAreReportedAndKeepTheEntriesBefore) {
    struct Case {
        const char* text;
        const char* message;
        const char* st;
    };
    // Entries are applied from left to right and the first bad one stops the rest. "ST+1"
    // therefore stands in the first four cases, and the last has no entry before the fault, so ST
    // keeps a bonus of 0.
    for (const Case& c : {Case{"ST+1;ST", "Error in adjustment list (item: Axe).", "10 1"},
                          Case{"ST+1;ST%3", "Error in adjustment list (item: Axe).", "10 1"},
                          Case{"ST+1;\"ST+2", "Missing \" in adjustment", "10 1"},
                          Case{"ST+1;ST+(2", "Error in adjustment expression ((2)", "10 1"},
                          Case{"Nowhere:Combat+1",
                               "Non-existent list window name: Nowhere\r\n\r\nItem: Axe\r\nAdjustment: Nowhere:Combat+1",
                               "10 0"}}) {
        // A host for this case alone receives its messages, so the count of one below cannot
        // include those of another case.
        test::ScriptedHost local;
        test::EngineSheet fresh = test::readEngineSheet(test::sheetText("define\n var ST \"10\"\nend\nlist Skills\n item Axe\nend"));
        // The item is passed so that the message can name it, as in "(item: Axe)".
        applyAdjustments(fresh.get(), fresh->lists[0].items, true, c.text, 0);
        ASSERT_EQ(local.messages.size(), 1u) << c.text;
        EXPECT_EQ(local.messages[0].text, c.message) << c.text;
        EXPECT_EQ(state(*fresh, "ST"), c.st) << c.text;
    }
}

// One command takes an item's effects back and applies them again, often several times: a faulty
// text is shown once per item inside a report scope, at every call outside one.
TEST_F(Adjustments, AFaultyTextIsShownOncePerItemInAScope) {
    // The faulty entry stands between two good ones. Its operand is a lone "(", which the message
    // quotes inside its own parentheses, hence "(()".
    const char* faulty = "ST+1;ST+(;ST+1";
    ListItem* axe = test::appendItem(*sheet, sheet->lists[0], "Pick", "pick", "1", "", faulty);
    ListItem* other = test::appendItem(*sheet, sheet->lists[0], "Maul", "maul", "1", "", faulty);
    // Checks the wording of each message and then clears the list, so every count covers just the
    // steps since the one before.
    auto count = [&] {
        size_t n = host.messages.size();
        for (const auto& m : host.messages)
            EXPECT_EQ(m.text, "Error in adjustment expression (()");
        host.messages.clear();
        return n;
    };
    // Setting a level takes the effects back and applies them: one box, at each setting.
    ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], axe, "1", false, false));
    EXPECT_EQ(count(), 1u);
    ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], axe, "2", false, false));
    EXPECT_EQ(count(), 1u);
    {
        // Inside this scope the axe's text is evaluated at levels 3 and 4 and once more under the
        // nested scope, and all of that together gives one message.
        AdjustmentReportScope command;
        for (const char* level : {"3", "4"})
            ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], axe, level, false, false));
        {
            AdjustmentReportScope inner;
            applyAdjustments(sheet.get(), axe, false, faulty, 4);
        }
        EXPECT_EQ(count(), 1u) << "the inner scope's end forgets nothing";
        ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], other, "1", false, false));
        EXPECT_EQ(count(), 1u) << "another item's text is its own";
        {
            // Unlike a nested scope, a command starts with an empty record, so the axe's fault is
            // shown again although the outer scope has already shown it.
            AdjustmentReportCommand button;
            for (const char* level : {"5", "6"})
                ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], axe, level, false, false));
            EXPECT_EQ(count(), 1u) << "a command inside another reports on its own, once";
        }
        // No message here means that the outer scope's record was kept while the command had its
        // own.
        ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], axe, "4", false, false));
        EXPECT_EQ(count(), 0u) << "after the modal loop the command's scope holds what it showed";
    }
    // Taking back and applying are two separate calls, and with no scope around them neither knows
    // what the other has shown.
    applyAdjustments(sheet.get(), axe, false, faulty, 4);
    applyAdjustments(sheet.get(), axe, true, faulty, 4);
    EXPECT_EQ(count(), 2u) << "outside a scope each call shows it";
}

// Every kind of fault in an item's text is shown once for one setting of its level: a variable that
// cannot be given its formula ("=" or "*" with an operand that does not read) and an unterminated
// quote (which the option references already refuse) as well.
TEST_F(Adjustments, EveryFaultOfATextIsShownOncePerSetting) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"ST+1;ST%3", "Error in adjustment list (item: Pick)."},
                          Case{"ST+1;\"ST+2", "There was an error replacing the options in the adjustments for Pick"},
                          Case{"ST+1;ST+(;ST+1", "Error in adjustment expression (()"},
                          Case{"ST+1;five=(;ST+1", "Can't define variable five"},
                          Case{"ST+1;five*(;ST+1", "Can't define variable five"},
                          Case{"ST+1;five/(;ST+1", "Can't define variable five"}}) {
        // The item is new for each case, and messages from adding it are cleared so that only the
        // level settings below are counted.
        ListItem* pick = test::appendItem(*sheet, sheet->lists[0], "Pick", "pick", "1", "", c.text);
        host.messages.clear();
        // Two settings show that what was reported is remembered for one setting only: the second
        // level brings the message again.
        for (const char* level : {"2", "3"}) {
            ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], pick, level, false, false)) << c.text;
            // This has to stop the test on a wrong count, because the next line reads the first
            // message.
            ASSERT_EQ(host.messages.size(), 1u) << c.text << " at level " << level;
            EXPECT_EQ(host.messages[0].text, c.message) << c.text;
            host.messages.clear();
        }
        // All cases share the fixture's sheet, so the item and its effects must be gone before the
        // next one is added.
        test::deleteItem(*sheet, pick);
    }
}

}  // namespace
}  // namespace scrivan
