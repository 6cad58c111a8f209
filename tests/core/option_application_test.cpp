// Option application: distributed adjustments and their limit, switched-off and evaluated-once
// options, the count text of a distributed option, setting and stepping values, the edit buffer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/message_style.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "item_values_test_support.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/option_application.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Deleter that sends a hand-built item through freeItem rather than a plain delete, also when a
// failed ASSERT leaves the test early.
struct ItemFree {
    void operator()(ListItem* item) const { freeItem(item, true); }
};
using ItemPtr = std::unique_ptr<ListItem, ItemFree>;

// Builds an item that belongs to no sheet, with one option per pair in the order given. Options of
// the same kind get the same name ("o" plus the kind number), so tests tell them apart by position
// or value, not by name.
ItemPtr itemWithOptions(const std::vector<std::pair<int32_t, std::string>>& options) {
    ItemPtr item(new ListItem);
    item->name = "Test";
    // tail points at the link to fill next, first the item's own options pointer and then the next
    // of the option just made. That keeps the given order without a special case for the first
    // option.
    ItemOption** tail = &item->options;
    for (const auto& [kind, value] : options) {
        *tail = new ItemOption;
        (*tail)->kind = kind;
        (*tail)->name = "o" + std::to_string(kind);
        (*tail)->value = value;
        tail = &(*tail)->next;
    }
    return item;
}

// Collects the values of the whole chain, whatever the kinds, so an index in the result is the
// option's position in the chain.
std::vector<std::string> values(const ListItem& item) {
    std::vector<std::string> out;
    for (const ItemOption* option = item.options; option; option = option->next)
        out.push_back(option->value);
    return out;
}

TEST(DistAdj, SharesTheNewTotalInProportion) {
    using V = std::vector<std::string>;
    // skip is the chain position of an option to leave out, or -1 for none. from is the old total
    // of the options taking part and to is the total they must add up to afterwards.
    struct Case {
        V amounts;
        int skip;
        int from;
        int to;
        V expected;
    };
    // Each share is amount * to / from: 2, 3 and 5 of 10 become 4, 6 and 10 of 20. Where that
    // leaves fractions, 1 * 4 / 3 gives 1 each and the 1 left over goes to the first, so 2, 1, 1.
    // With the 9 skipped, from is only 2 + 3 = 5, and a new total of 10 gives 4 and 6. In the
    // first limit case -5 * 1000000000 is far below the int range and must stop at -2147483648.
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    for (const Case& c : {Case{{"2", "3", "5"}, -1, 10, 20, {"4", "6", "10"}},
                          Case{{"1", "1", "1"}, -1, 3, 4, {"2", "1", "1"}},    // equal fractions: the first
                          Case{{"0", "0", "0"}, -1, 0, 7, {"3", "2", "2"}},    // zeros share equally
                          Case{{"9", "2", "3"}, 0, 5, 10, {"9", "4", "6"}},    // the skipped one stays
                          Case{{"2", "3"}, -1, 5, -10, {"-4", "-6"}},          // the new sign
                          Case{{"", "x"}, -1, 0, 3, {"2", "1"}},               // no leading number: 0
                          // shares beyond the integer range stop at its limits
                          Case{{"-5"}, -1, 1, 1000000000, {"-2147483648"}},
                          Case{{"1"}, -1, 1, -2147483647 - 1, {"-2147483648"}},
                          Case{{"0"}, -1, 0, -2147483647 - 1, {"-2147483648"}}}) {
        std::vector<std::pair<int32_t, std::string>> options;
        for (const std::string& amount : c.amounts)
            options.emplace_back(OptionAdjDistLevel, amount);
        ItemPtr item = itemWithOptions(options);
        // A null list box means nobody is told of changed lines. The result is 1 when the new
        // total was shared out and 0 when it was refused.
        EXPECT_EQ(distAdj(nullptr, OptionAdjDistLevel, item.get(), c.skip, c.from, c.to), 1);
        EXPECT_EQ(values(*item), c.expected) << c.from << " to " << c.to;
    }
}

TEST(DistAdj, TheLimitRefusesOnlyTheTwentyFirstOptionOfTheKind) {
    test::ScriptedHost host;
    // Twenty options of 1 make a total of 20, so going to 40 must turn each into 2. The text
    // option and the cost share added after them are of other kinds and must not count towards the
    // limit.
    std::vector<std::pair<int32_t, std::string>> options(20, {OptionAdjDistLevel, "1"});
    options.emplace_back(OptionText, "note");
    options.emplace_back(OptionAdjDistCost, "5");
    ItemPtr twenty = itemWithOptions(options);
    EXPECT_EQ(distAdj(nullptr, OptionAdjDistLevel, twenty.get(), -1, 20, 40), 1);
    EXPECT_EQ(values(*twenty)[0], "2");
    EXPECT_TRUE(host.messages.empty()) << "twenty and other options are allowed";

    // The twenty-first level share comes last in the chain, behind the two options of other kinds.
    // The refusal must still come before the first value is written, which is why the test looks
    // at position 0.
    options.emplace_back(OptionAdjDistLevel, "1");
    ItemPtr more = itemWithOptions(options);
    EXPECT_EQ(distAdj(nullptr, OptionAdjDistLevel, more.get(), -1, 21, 42), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "distAdj: error -- too many distributed adjustments");
    EXPECT_EQ(values(*more)[0], "1") << "nothing changes";
    // Skipping position 0 leaves twenty options taking part, so the same item that was just
    // refused is now accepted.
    EXPECT_EQ(distAdj(nullptr, OptionAdjDistLevel, more.get(), 0, 21, 42), 1) << "the skipped one does not count";
}

TEST(DistAdj, TheListBoxHearsOfEachChangedLine) {
    // Records the positions it is told of, in the order of the calls, and ignores the option
    // passed along.
    struct Box : OptionListBox {
        std::vector<int> lines;
        void setOptionListLine(int position, const ItemOption&) override { lines.push_back(position); }
    } box;
    // Both shares go from 5 to 6 when the total goes from 10 to 12. The text option between them
    // makes the second share's position 2, which shows that positions count the whole chain and
    // not just the options of the kind.
    ItemPtr item = itemWithOptions({{OptionAdjDistLevel, "5"}, {OptionText, "x"}, {OptionAdjDistLevel, "5"}});
    distAdj(&box, OptionAdjDistLevel, item.get(), -1, 10, 12);
    EXPECT_EQ(box.lines, (std::vector<int>{0, 2}));
}

TEST(OptionApplication, SwitchedOffOptionsAreSkippedAndEvaluatedOnceOptionsStay) {
    test::ScriptedHost host;
    // "Off" and "On" differ only in the digit after "?+", and both carry the value 4. "Once" holds
    // a formula behind "?@" that reads the variable base, 3 when the sheet is loaded.
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
define
  var ST "10"
  var IQ "10"
  var base "3"
end
list Skills
  item Lore
    varname lore
    level "2"
    opt
      adj "Off" "ST+x" "?+0;4"
      adj "On" "ST+x" "?+1;4"
      adj "Once" "IQ+x" "?@base * 2"
    end
end)"));
    ASSERT_TRUE(sheet) << host.lastText();
    ListItem* lore = test::findTestItem(*sheet, "Lore");
    auto bonus = [&](const char* name) { return symbolBonus(findItemSymbol(sheet->symbolTable, name)); };
    // Only "On" reaches ST: 4, where both together would give 8. "Once" gives IQ 3 * 2 = 6.
    EXPECT_EQ(bonus("ST"), 4);
    EXPECT_EQ(bonus("IQ"), 6);
    // The result has replaced the "?@" formula in the option itself. From here on the option is a
    // plain 6 with no tie to base.
    EXPECT_EQ(lore->options->next->next->value, "6");
    // With base at 10 the formula would give 20, so a bonus that stays 6 after the level change
    // shows that it was not worked out again.
    setSymbolFormula(sheet->symbolTable, findItemSymbol(sheet->symbolTable, "base"), "10");
    ASSERT_TRUE(setItemLevel(sheet.get(), &sheet->lists[0], lore, "3", true, true));
    EXPECT_EQ(bonus("IQ"), 6) << "evaluated once, when first applied";
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// An option's adjustment is applied whole however long it grows: a formula longer than the text it was
// once copied into, and formulas that outgrow it as the value, the cost, the level or the variable's
// name goes in; removing the item takes back exactly what was given.
TEST(OptionApplication, LongOptionAdjustmentsAreAppliedWhole) {
    // Lengthens a formula with whole terms until it has at least size characters. The terms used
    // here are worth 0, so the long formula has the same result as the short one.
    auto padded = [](std::string formula, const char* term, size_t size) {
        while (formula.size() < size)
            formula += term;
        return formula;
    };
    struct Case {
        std::string formula;
        const char* target;
        float bonus;
    };
    // The option's value is 12, the item's cost 15 and its level 11.25, and these go in for x, c
    // and @v@. The first case ends in + 1 behind some 600 characters, so a cut text would give 12
    // and not 13. In the last one v becomes the variable's name: 81 times "knowledge" for one
    // letter takes 483 characters to 1131, and the + 1 is all that is left as bonus. 11.25 has an
    // exact binary form, so comparing floats for equality holds here.
    for (const Case& c : {Case{padded("ST+x", " + 0", 600) + " + 1", "ST", 13},
                          Case{padded("ST+x", " + 0*x", 480), "ST", 12},
                          Case{padded("ST+c", " + 0*c", 480), "ST", 15},
                          Case{padded("ST+@v@", " + 0*@v@", 480), "ST", 11.25},
                          Case{padded("v+1", " + 0*v", 480), "knowledge", 1}}) {
        test::ScriptedHost host;
        test::EngineSheet sheet = test::readEngineSheet(test::sheetText(
            "define\n  var ST \"10\"\nend\nlist Skills\n  item Lore\n    varname knowledge\n    level \"11.25\"\n"
            "    formula \"15\"\n    opt\n      adj \"Boost\" \"" + c.formula + "\" \"12\"\n    end\nend"));
        ASSERT_TRUE(sheet) << host.lastText();
        Symbol* target = findItemSymbol(sheet->symbolTable, c.target);
        // Stops before the bonus is read, since symbolBonus is given the pointer as it is.
        ASSERT_TRUE(target) << c.target;
        EXPECT_EQ(symbolBonus(target), c.bonus) << c.formula;
        test::deleteItem(*sheet, test::findTestItem(*sheet, "Lore"));
        // The last case aims at the item's own variable, so its symbol is not read again once the
        // item is deleted.
        if (std::string_view(c.target) == "ST")
            EXPECT_EQ(symbolBonus(target), 0) << c.formula;
        EXPECT_TRUE(host.messages.empty()) << host.lastText();
    }
}

// An item's adjustment text has a fixed room to grow in: one that outgrows it is refused with its
// message and changes nothing, instead of being applied half substituted.
TEST(OptionApplication, AnAdjustmentTextThatOutgrowsItsRoomIsRefused) {
    // Each repeat adds the cost and takes it away again, so any number of repeats comes to 0 and
    // only the closing points+c+1 shows: 123456 + 1 = 123457. The cost has six digits, so each c
    // grows the text by five characters. 150 repeats go from 2710 to 4215 characters in all, 250
    // repeats from 4510 to 7015.
    std::string fits, outgrows;
    for (int i = 0; i < 150; ++i)
        fits += "points+c;points-c;";
    for (int i = 0; i < 250; ++i)
        outgrows += "points+c;points-c;";
    // The expected bonus also tells the two cases apart: anything but 0 means the text was
    // accepted.
    for (const auto& [adjustments, bonus] : {std::pair{fits, 123457.0f}, std::pair{outgrows, 0.0f}}) {
        test::ScriptedHost host;
        test::EngineSheet sheet = test::readEngineSheet(test::sheetText(
            "define\n  var points \"0\"\nend\nlist Skills\n  item Rich\n    varname rich\n    level \"1\"\n"
            "    formula \"123456\"\n    adj \"" + adjustments + "points+c+1\"\nend"));
        ASSERT_TRUE(sheet) << host.lastText();
        Symbol* points = findItemSymbol(sheet->symbolTable, "points");
        EXPECT_EQ(symbolBonus(points), bonus) << adjustments.size();
        // An accepted text must pass without a message. The checks below the continue are for the
        // refused one only.
        if (bonus != 0) {
            EXPECT_TRUE(host.messages.empty()) << host.lastText();
            continue;
        }
        // One message for the whole text, not one per adjustment. It names the item by its name,
        // Rich, and not by its variable, rich.
        ASSERT_EQ(host.messages.size(), 1u) << host.lastText();
        EXPECT_EQ(host.messages[0].caption, "Error");
        EXPECT_EQ(host.messages[0].text, "There was an error replacing the options in the adjustments for Rich");
    }
}

TEST(OptionApplication, TheCountTextStaysWithinItsTotal) {
    struct Case {
        int total;
        const char* typed;
        int optionsOfKind;
        const char* expected;
    };
    // The count is held between 0 and the total on whichever side of 0 the total lies: 14 of 10
    // becomes 10, and with a total of -5 a typed 3 becomes 0 and -8 becomes -5. A single option of
    // the kind has no other to share with, so it takes the whole total, 10, whatever was typed.
    for (const Case& c : {Case{10, "4", 2, "4"}, Case{10, "14", 2, "10"}, Case{10, "4", 1, "10"},
                          Case{-5, "3", 2, "0"}, Case{-5, "-8", 2, "-5"}}) {
        // The item only supplies how many options of the kind there are. The typed text lives in
        // the buffer, and the result is written back there.
        ItemPtr item = itemWithOptions(std::vector<std::pair<int32_t, std::string>>(
            static_cast<size_t>(c.optionsOfKind), {OptionAdjDistLevel, "1"}));
        OptionEditBuffer buffer;
        buffer.value = c.typed;
        updateOptionCountText(OptionAdjDistLevel, c.total, item.get(), buffer);
        EXPECT_EQ(buffer.value.str(), c.expected) << c.total << " " << c.typed;
    }
}

TEST(OptionEditing, SettingAndSteppingValues) {
    test::ScriptedHost host;
    // One option for each stored form: a choice list whose first number is the chosen entry
    // counted from 1, an on/off value with a text, plain text, a fill-in, and an on/off value with
    // neither digit nor text.
    ItemPtr item = itemWithOptions({{OptionText, "?:1;Low,1;Mid,2;High,3"}, {OptionText, "?+1;on"},
                                    {OptionText, "plain"}, {OptionAdd, "??4;4;;;"}, {OptionText, "?+"}});
    ItemOption* choice = item->options;
    // The last argument is matched against the labels first, without regard to case. "mid"
    // therefore picks the second entry although the value "3" belongs to the third.
    EXPECT_EQ(setOptionValue(nullptr, item.get(), choice, "3", "mid"), 1);
    EXPECT_EQ(choice->value, "?:2;Low,1;Mid,2;High,3") << "found by its label";
    // No label is "none", so the value decides and "3" finds High.
    setOptionValue(nullptr, item.get(), choice, "3", "none");
    EXPECT_EQ(choice->value, "?:3;Low,1;Mid,2;High,3") << "found by its value";
    setOptionValue(nullptr, item.get(), choice, "9", "none");
    EXPECT_EQ(choice->value, "?:3;Low,1;Mid,2;High,3") << "neither: unchanged";
    // Only the digit after "?+" changes; the text behind it stays.
    setOptionValue(nullptr, item.get(), choice->next, "0", "");
    EXPECT_EQ(choice->next->value, "?+0;on");
    // A plain value has no parts to look up, so the last argument replaces it whole.
    setOptionValue(nullptr, item.get(), choice->next->next, "", "other");
    EXPECT_EQ(choice->next->next->value, "other");
    // The fifth option, past the fill-in, which the calls here leave alone.
    ItemOption* bare = choice->next->next->next->next;
    // The missing digit is put in without a semicolon, as there is no text to divide it from.
    setOptionValue(nullptr, item.get(), bare, "1", "");
    EXPECT_EQ(bare->value, "?+1");
    setOptionValue(nullptr, item.get(), bare, "0", "");
    EXPECT_EQ(bare->value, "?+0");

    std::string out;
    // Stepping works on the text passed in and leaves the result in out, so the choice option
    // itself stays at its third entry.
    stepOptionValue(nullptr, item.get(), nullptr, OptionText, "", 1, choice->value, out, 512);
    EXPECT_EQ(out, "?:1;Low,1;Mid,2;High,3") << "the last choice wraps to the first";
    // The fill-in has no expression, so its second field follows the first: both go from 4 to 6.
    stepOptionValue(nullptr, item.get(), nullptr, OptionAdd, "", 2, "??4;4;;;", out, 512);
    EXPECT_EQ(out, "??6;6;;;");
    // A text without a form to step is handed through unchanged, with a message. The count of one
    // message below also shows that the two steps before it were silent.
    stepOptionValue(nullptr, item.get(), nullptr, OptionText, "", 1, "none here", out, 512);
    EXPECT_EQ(out, "none here");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Cannot Increment Value");
}

TEST(OptionEditing, AFillInCheckRefusesABadValue) {
    test::ScriptedHost host;
    test::ScopedSettings settings;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText("list L\n item I\n  level \"1\"\nend"));
    ListItem* item = sheet->lists[0].items;
    std::string text, value;
    // The fields are the typed amount, the cost, the cost expression, the check and the message.
    // Typing 3 gives a cost of 3 * 2 = 6, which passes c < 10. Both results are written: the whole
    // stored text and the cost alone.
    EXPECT_EQ(setFillInValue(sheet.get(), item, nullptr, "??2;4;x * 2;c < 10;Too big", "3", text, 512, value, 64), 1);
    EXPECT_EQ(text, "??3;6;x * 2;c < 10;Too big");
    EXPECT_EQ(value, "6");
    // The refusal asks a question, so its answer has to be queued before the call.
    host.queueAnswer(ResultCancel);
    // 7 * 2 = 14 fails c < 10. text is both the input and the place for the result here, so a
    // refusal must not have written to it.
    EXPECT_EQ(setFillInValue(sheet.get(), item, nullptr, text, "7", text, 512, value, 64), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Bad Value: I");
    EXPECT_EQ(host.messages[0].text, "Too big");
    EXPECT_EQ(text, "??3;6;x * 2;c < 10;Too big") << "refused: unchanged";
    // A typed ";" would move the fields after it: refused with a message, the text kept.
    host.messages.clear();
    text = "??a;a;;;";
    EXPECT_EQ(setFillInValue(sheet.get(), item, nullptr, text, "b;c", text, 512, value, 64), 0);
    EXPECT_EQ(text, "??a;a;;;");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("cannot hold"), std::string::npos) << host.messages[0].text;
}

// A fill-in's expression and check are substituted whole however long they grow: a long check refuses
// what it should and passes what it should, and a long expression computes its value.
TEST(OptionEditing, LongFillInExpressionsAndChecksAreSubstitutedWhole) {
    auto padded = [](std::string formula, const char* term, size_t size) {
        while (formula.size() < size)
            formula += term;
        return formula;
    };
    // Repeating the same condition with and leaves the truth of the check as it was. checkX has
    // 307 characters with 39 x in it, and a typed text of 13 characters for each makes 775.
    std::string checkX = padded("x<9", " and x<9", 300);
    std::string checkC = padded("c<9", " and c<9", 300);
    // 9 followed by + 0 terms, 301 characters long. It becomes the value of the item's option
    // "Limit", so the check that names it twice in back quotes grows by about 600 characters.
    std::string limit = padded("9", " + 0", 300);
    std::string expression = padded("x*2", " + 0*x", 300);
    struct Case {
        std::string fillIn;
        const char* typed;
        bool accepted;
        const char* value;
    };
    // Without a cost expression the typed text is the value as it stands, zeros included, and c in
    // a check is that same amount. With one, the value is its result: 3.5 * 2 = 7. A refused entry
    // leaves value empty.
    for (const Case& c : {Case{"??1;1;;" + checkX + ";Too big", "12.0000000000", false, ""},
                          Case{"??1;1;;" + checkX + ";Too big", "5.0000000000", true, "5.0000000000"},
                          Case{"??1;1;;" + checkC + ";Too big", "12.0000000000", false, ""},
                          Case{"??1;1;;x < `Limit` and x < `Limit`;Too big", "12", false, ""},
                          Case{"??1;1;;x < `Limit` and x < `Limit`;Too big", "5", true, "5"},
                          Case{"??1;1;" + expression + ";;", "3.5000000000", true, "7"}}) {
        test::ScriptedHost host;
        test::ScopedSettings settings;
        test::EngineSheet sheet = test::readEngineSheet(test::sheetText(
            "list L\n item I\n  level \"1\"\n  opt\n   text \"Limit\" \"" + limit + "\"\n  end\nend"));
        ASSERT_TRUE(sheet) << host.lastText();
        ListItem* item = sheet->lists[0].items;
        // An answer is queued only where a refusal, and so a question, is expected.
        if (!c.accepted)
            host.queueAnswer(ResultCancel);
        std::string text, value;
        EXPECT_EQ(setFillInValue(sheet.get(), item, nullptr, c.fillIn, c.typed, text, 512, value, 64), c.accepted)
            << c.fillIn << " " << c.typed;
        EXPECT_EQ(value, c.value) << c.fillIn;
        if (c.accepted) {
            EXPECT_TRUE(host.messages.empty()) << host.lastText();
        } else {
            EXPECT_EQ(host.messages.size(), 1u) << host.lastText();
            EXPECT_EQ(host.lastText(), "Too big");
        }
    }
}

TEST(OptionEditing, TheEditBufferTranslatesFlagsAndKeepsTextsThatAreLeftEmpty) {
    ItemOption option;
    option.kind = OptionAdj;
    // The 5 is a number stored in the bits from OptionEditDialogShift up, not a flag, and has to
    // come through the translation whole.
    option.flags = OptionNoPrint | OptionNoEdit | OptionUseMsg | (5 << OptionEditDialogShift);
    option.name = "Name";
    option.value = "3";
    option.text = "ST+x";
    option.alias = "Alias";
    OptionEditBuffer buffer;
    optionToEditBuffer(option, buffer);
    // The buffer has its own bit layout, written out as numbers here: three single flags and the 5
    // moved to the bits from 4 up, 1 + 2 + 8 + 80 = 91.
    EXPECT_EQ(buffer.flags, 1u | 2u | 8u | (5u << 4));
    EXPECT_EQ(buffer.text.str(), "ST+x");
    // An empty buffer text means leave the option's text alone, so the alias that back already has
    // must survive, while value and text, which are filled, are taken over.
    buffer.alias.clear();
    buffer.value = "4";
    ItemOption back;
    back.alias = "kept";
    editBufferToOption(buffer, back);
    EXPECT_EQ(back.flags, option.flags);
    EXPECT_EQ(back.value, "4");
    EXPECT_EQ(back.text, "ST+x");
    EXPECT_EQ(back.alias, "kept");
    std::string field = "old";
    // replaceHeapString, unlike the buffer's way back, does let an empty text replace the old one.
    replaceHeapString("", field);
    EXPECT_EQ(field, "");
}

}  // namespace
}  // namespace scrivan
