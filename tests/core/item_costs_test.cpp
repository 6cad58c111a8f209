// Item costs: the fraction notation, rounding modes, modifier sums of every kind together, total
// costs with and without a total-cost formula, and typed modifier values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/numbers.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "owned_item.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Each of these signs takes two bytes in UTF-8, so string positions and lengths in the tests count
// bytes, not visible characters.
const std::string Half = "\xC2\xBD";
const std::string Quarter = "\xC2\xBC";
const std::string ThreeQuarters = "\xC2\xBE";
const std::string Times = "\xC3\x97";

// Appends, so options stand in the order of the calls and item.options stays the first one added,
// which later tests rewrite in place. The name comes from the kind alone, so two options of one
// kind share a name unless the caller renames one through the returned pointer.
ItemOption* addOption(ListItem& item, int kind, const std::string& value, const std::string& formula = "") {
    auto* option = new ItemOption;
    option->kind = kind;
    option->name = "opt" + std::to_string(kind);
    option->value = value;
    option->text = formula;
    // Walking the address of the link, not the node, lets an empty list and a filled one end in
    // the same assignment.
    ItemOption** tail = &item.options;
    while (*tail)
        tail = &(*tail)->next;
    *tail = option;
    return option;
}

using test::OwnedItem;

// The sign is kept apart from the parts, which are never negative: "-1 1/2" gives sign -1, whole 1
// and 1/2, and the value is -(1 + 0.5) = -1.5.
TEST(Fractions, ParseTheNotation) {
    struct Case {
        const char* text;
        double value, whole, numerator, denominator;
        int sign;
    };
    // A zero denominator is accepted and its fraction counts for nothing, so "2 3/0" is 2 and
    // "1/0" is 0. A number without a slash is the whole part, even ".5", while decimals may also
    // be numerators, as in "1.5/3".
    const Case cases[] = {
        {"1/2", 0.5, 0, 1, 2, 1},
        {"-1 1/2", -1.5, 1, 1, 2, -1},
        {"+2\xC2\xBD", 2.5, 2, 1, 2, 1},
        {"\xC2\xBE", 0.75, 0, 3, 4, 1},
        {" -\xC2\xBC ", -0.25, 0, 1, 4, -1},
        {"  3 ", 3, 3, 0, 0, 1},
        {".5", 0.5, 0.5, 0, 0, 1},
        {"1.5/3", 0.5, 0, 1.5, 3, 1},
        {"2 3/0", 2, 2, 3, 0, 1},
        {"1/0", 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        FractionParts parts;
        ASSERT_EQ(parseFraction(c.text, &parts), 1) << c.text;
        EXPECT_DOUBLE_EQ(parts.value, c.value) << c.text;
        EXPECT_EQ(parts.sign, c.sign) << c.text;
        EXPECT_EQ(parts.whole, c.whole) << c.text;
        EXPECT_EQ(parts.numerator, c.numerator) << c.text;
        EXPECT_EQ(parts.denominator, c.denominator) << c.text;
    }
    // The whole text must fit the notation. A second number needs its slash and the slash must
    // touch the numerator, so both "1 2" and "1 /2" are refused.
    for (const char* bad : {"", "abc", "1/", "1 1/", "\xC2\xBD\xC2\xBD", "1x", "--1", "/2", "+", "1 2", "1 /2"})
        EXPECT_EQ(parseFraction(bad), 0) << bad;
}

// The result is the count of characters used, or npos when no number starts the text. There is no
// exponent form: "7e3" ends after one character with the value 7.
TEST(Fractions, UnsignedDecimalsStopWhereTheNumberEnds) {
    double value = -1;
    EXPECT_EQ(parseUnsignedDecimal("12.5x", value), 4u);
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(parseUnsignedDecimal(".25", value), 3u);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(parseUnsignedDecimal("7e3", value), 1u);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(parseUnsignedDecimal("-1", value), std::string_view::npos);
    EXPECT_EQ(parseUnsignedDecimal("", value), std::string_view::npos);
}

// Sign 0 writes no sign and reads back as positive. Halves and quarters with a sign of their own
// join the whole part directly, other fractions follow a space, and a zero numerator is still
// written when there is a denominator, as in "-3 0/4".
TEST(Fractions, FormatAndReadBack) {
    struct Case {
        int sign;
        double whole, numerator, denominator;
        std::string text;
    };
    const Case cases[] = {
        {1, 1, 1, 2, "+1" + Half},      {-1, 0, 1, 4, "-" + Quarter}, {0, 0, 3, 4, ThreeQuarters},
        {1, 2, 1, 3, "+2 1/3"},         {0, 0, 0, 0, "0"},            {1, 0, 0, 0, "+0"},
        {0, 1.5, 0, 0, "1.5"},          {0, 0, 5, 8, "5/8"},          {-1, 3, 0, 4, "-3 0/4"},
    };
    for (const Case& c : cases) {
        std::string text = formatFraction(c.sign, c.whole, c.numerator, c.denominator);
        EXPECT_EQ(text, c.text);
        FractionParts parts;
        ASSERT_EQ(parseFraction(text, &parts), 1) << text;
        double magnitude = c.denominator ? c.whole + c.numerator / c.denominator : c.whole;
        EXPECT_DOUBLE_EQ(parts.value, (c.sign < 0 ? -1 : 1) * magnitude) << text;
    }
}

// The modes work on the magnitude, so negative costs mirror positive ones: RoundDown takes -2.9 to
// -2. RoundUpPastTiny ignores a small excess, so 2.0005 stays 2 but 2.01 becomes 3. The unknown
// mode 17 gives the same 3 for 2.5 as RoundNearest.
TEST(RoundCost, EachMode) {
    struct Case {
        double x;
        int mode;
        float rounded;
    };
    const Case cases[] = {
        {2.5, RoundNearest, 3},       {-2.5, RoundNearest, -3},    {2.49, RoundNearest, 2},
        {2.5, RoundHalfDown, 2},      {2.51, RoundHalfDown, 3},    {-2.51, RoundHalfDown, -3},
        {2.9, RoundDown, 2},          {-2.9, RoundDown, -2},       {2.0005, RoundUpPastTiny, 2},
        {2.01, RoundUpPastTiny, 3},   {-2.01, RoundUpPastTiny, -3}, {2.5, 17, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundCost(c.x, c.mode), c.rounded) << c.x << " mode " << c.mode;
}

// Each test gets a new sheet and a "Blade" of cost 10 with no options. The symbol table is made in
// SetUp and given back in TearDown, so nothing may evaluate formulas on the sheet after that.
class CostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Other tests install the item value engine program-wide; these run without it.
        setItemValueEngine(nullptr, nullptr);
        sheet.symbolTable = newSymbolTable();
        item.sheet = &sheet;
        item.name = "Blade";
        item.cost = 10;
    }
    void TearDown() override { freeSymbolTable(sheet.symbolTable); }

    // The order matters: the first call leaves the multiplier and additions on the item, and the
    // second works out the total from them. Swapped, the total would come from the previous
    // round's modifiers.
    void recompute() {
        computeCostModifiers(&item);
        computeTotalCost(&item);
    }

    test::ScriptedHost host;
    FileInfo sheet;
    OwnedItem item;
};

// Rounding starts only with a modifier. A bare 1.4 stays 1.4 under RoundDown, while a cost of 1
// with "+0.4" comes to the same 1.4 and is cut to 1.
TEST_F(CostTest, NoModifiersKeepTheCostExactly) {
    sheet.rounding = RoundDown;
    item.cost = 1.4f;
    recompute();
    EXPECT_EQ(item.multiplier, 1.0f);
    EXPECT_EQ(item.totalCost, 1.4f);
    addOption(item, OptionAdd, "+0.4");
    item.cost = 1;
    recompute();
    EXPECT_EQ(item.totalCost, 1.0f);
}

// A negative fraction divides by one plus its size instead of being taken off the multiplier:
// "-1/2" gives 10 / 1.5 = 6.67, rounded to 7, where a factor of 0.5 would give 5.
TEST_F(CostTest, HalfFractionsMultiplyAndDivide) {
    addOption(item, OptionFrac, "+" + Half);
    recompute();
    EXPECT_EQ(item.multiplier, 1.5f);
    EXPECT_EQ(item.totalCost, 15);
    item.options->value = "-1/2";
    recompute();
    EXPECT_FLOAT_EQ(item.multiplier, 1 / 1.5f);
    EXPECT_EQ(item.totalCost, 7);
}

TEST_F(CostTest, EveryModifierKindTogether) {
    OwnedItem parent;
    parent.kind = ItemSublist;
    // With this flag on the sublist its options also count for the item below it, so the parent's
    // 20% joins the item's own 10% to make 30.
    parent.flags = ItemInheritOpts;
    addOption(parent, OptionPercent, "+20%");
    item.parent = &parent;
    addOption(item, OptionFrac, "+1/2");
    addOption(item, OptionFrac, "-" + Quarter);
    addOption(item, OptionMult, Times + "2");
    addOption(item, OptionMult, "*1.5");
    addOption(item, OptionAdd, "+3");
    addOption(item, OptionAdd, "-1");
    addOption(item, OptionPercent, "+10%");
    addOption(item, OptionAuxCost, "4", "x*2");
    addOption(item, OptionFrac, "?+0;+1");     // switched off
    // The number before the first semicolon picks the entry: 2 picks "high,5", so 5 is added. The
    // additions are then 3 - 1 + 5 = 7, with 8 on the positive side and -1 on the negative.
    addOption(item, OptionAdd, "?:2;low,1;high,5");

    ModifierSums sums;
    ASSERT_EQ(sumOptionModifiers(&item, &sums), 1);
    EXPECT_EQ(sums.percentages, 30);
    EXPECT_EQ(sums.multipliersProduct, 3);
    EXPECT_EQ(sums.positiveFractions, 0.5);
    EXPECT_EQ(sums.negativeFractions, 0.25);
    EXPECT_EQ(sums.additions, 7);
    EXPECT_EQ(sums.positiveAdditions, 8);
    EXPECT_EQ(sums.negativeAdditions, -1);
    // Percentages are summed before they multiply, and the fractions of each sign form a factor of
    // their own: 1.3 × 3 × 1.5 / 1.25 = 4.68.
    EXPECT_DOUBLE_EQ(sums.multiplier, 1.3 * 3 * 1.5 / 1.25);
    // The auxiliary cost is left on the item, not in the sums: value 4 through "x*2" gives 8.
    EXPECT_EQ(item.auxiliaryCost, 8);

    // total = R(m × (aux + a)) + cost = R(4.68 × 15) + 10
    recompute();
    EXPECT_EQ(item.multiplier, static_cast<float>(1.3 * 3 * 1.5 / 1.25));
    EXPECT_EQ(item.totalCost, std::floor(item.multiplier * 15.0f + 0.5f) + 10);
    EXPECT_EQ(item.totalCost, 80);
    sheet.rounding = RoundDown;
    recompute();
    EXPECT_EQ(item.totalCost, 80);
    sheet.rounding = RoundUpPastTiny;
    recompute();
    // The product is 70.2. Nearest and down both make it 70, so only this mode shows a different
    // total, 71 + 10 = 81.
    EXPECT_EQ(item.totalCost, 81);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CostTest, AThirdStaysAThird) {
    // 3 × (1 + 1/3) is 4 when the fraction is kept, 3.999 with three decimals.
    sheet.rounding = RoundDown;
    item.cost = 3;
    addOption(item, OptionFrac, "+1/3");
    recompute();
    EXPECT_EQ(item.totalCost, 4);
    // Here 3 × 1.333 = 3.999 must drop to 3, so any allowance for float error within the rounding
    // has to be smaller than 0.001.
    item.options->value = "+0.333";
    recompute();
    EXPECT_EQ(item.totalCost, 3);
}

// In an option formula o stands for the option's own value, so 0.25 through "o*2" adds 0.5. A
// formula that cannot be evaluated is reported once, with its text, and the option then adds
// nothing.
TEST_F(CostTest, OptionFormulasAndTheirFailures) {
    addOption(item, OptionFrac, "0.25", "o*2");
    recompute();
    EXPECT_EQ(item.multiplier, 1.5f);
    item.options->text = "o*";
    recompute();
    EXPECT_EQ(item.multiplier, 1.0f);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.lastText().find("o*"), std::string::npos);

    host.messages.clear();
    item.options->text.clear();
    addOption(item, OptionAuxCost, "2", "'two'");
    addOption(item, OptionAdd, "+5");
    ModifierSums sums;
    EXPECT_EQ(sumOptionModifiers(&item, &sums), 0);
    EXPECT_EQ(host.lastText(), "Bad value type");
    recompute();
    // One value of the wrong type makes the whole sum fail, and the item falls back to neutral
    // modifiers: the valid 0.25 and "+5" are dropped as well.
    EXPECT_EQ(item.multiplier, 1.0f);
    EXPECT_EQ(item.additions, 0);
}

// Adds whole terms until the size is reached, so the result can run past it by part of a term. The
// terms used here are worth zero, which leaves the formula's value alone.
std::string padded(std::string formula, const char* term, size_t size) {
    while (formula.size() < size)
        formula += term;
    return formula;
}

// Option formulas are substituted whole however long they grow: a formula longer than the text it was
// once copied into, one that outgrows it as the value goes in, and one whose references outgrow it.
TEST_F(CostTest, LongOptionFormulasAreSubstitutedWhole) {
    struct Case {
        int kind;
        const char* value;
        std::string formula;
        double expected;  // the auxiliary cost, or the positive fractions
    };
    // The padded cases that end in "+ 1" and "+ 0.5" would lose that last term if the text were
    // cut short: 3 × 2 + 1 = 7, and 0.25 × 2 + 0.5 = 1.
    for (const Case& c : {Case{OptionAuxCost, "3.0000000000", padded("x*2", " + 0*x", 480), 6},
                          Case{OptionAuxCost, "3", padded("x*2", " + 0", 600) + " + 1", 7},
                          Case{OptionFrac, "0.2500000000", padded("o*2", " + 0*o", 480), 0.5},
                          Case{OptionFrac, "0.25", padded("o*2", " + 0", 600) + " + 0.5", 1},
                          Case{OptionFrac, "0.25", "o*2 + 0*`Pad` + 0*`Pad`", 0.5}}) {
        host.messages.clear();
        OwnedItem owner;
        owner.sheet = &sheet;
        owner.name = "Blade";
        addOption(owner, c.kind, c.value, c.formula);
        // The last case names this option in backquotes, twice, so a short formula grows by more
        // than 600 characters during substitution. The other cases carry it unused.
        addOption(owner, OptionText, padded("1", " + 0", 300))->name = "Pad";
        ModifierSums sums;
        EXPECT_EQ(sumOptionModifiers(&owner, &sums), 1) << c.formula;
        EXPECT_EQ(c.kind == OptionAuxCost ? owner.auxiliaryCost : sums.positiveFractions, c.expected) << c.formula;
        EXPECT_TRUE(host.messages.empty()) << host.lastText();
    }
}

// Reading @m@ here would need the very sum being worked out, so the option is reported and left
// out. Unlike a value of the wrong type, this leaves the other option in force, and the multiplier
// is still 1.5.
TEST_F(CostTest, AModifierFormulaReadingTheItemsOwnModifiersFails) {
    addOption(item, OptionFrac, "1/2");
    addOption(item, OptionAdd, "1", "o + @m@");
    recompute();
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.front().text, "The options of Blade refer to their own modifiers");
    EXPECT_EQ(item.multiplier, 1.5f);
    EXPECT_EQ(item.additions, 0);
}

// The options are meant for the children, so the sublist's own total stays at its cost of 10. With
// ItemSetListCost they apply to it too: (10 + 2) × 1.5 = 18.
TEST_F(CostTest, InheritingSublistsKeepNeutralModifiersForThemselves) {
    item.kind = ItemSublist;
    item.flags = ItemInheritOpts;
    addOption(item, OptionFrac, "+1/2");
    addOption(item, OptionAdd, "+2");
    recompute();
    EXPECT_EQ(item.multiplier, 1.0f);
    EXPECT_EQ(item.additions, 0);
    EXPECT_EQ(item.totalCost, 10);
    item.flags |= ItemSetListCost;
    recompute();
    EXPECT_EQ(item.multiplier, 1.5f);
    EXPECT_EQ(item.totalCost, 18);
}

// The item's own formula is used before the sheet's: 10 × 10 + 2 + 1 + 1 = 104. Variable names
// ignore case. A formula that fails leaves the plain cost of 10, and a text result counts by its
// leading number, 12.5.
TEST_F(CostTest, TotalCostFormulas) {
    addOption(item, OptionAdd, "+2");
    addOption(item, OptionAuxCost, "1", "x");
    item.totalCostFormula = "c*10 + a + m + aux";
    recompute();
    EXPECT_EQ(item.totalCost, 104);
    item.totalCostFormula.clear();
    sheet.totalCostFormula = "C+A";
    recompute();
    EXPECT_EQ(item.totalCost, 12);
    sheet.totalCostFormula = "c+";
    recompute();
    EXPECT_EQ(item.totalCost, 10);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_NE(host.lastText().find("10.000000+"), std::string::npos);
    sheet.totalCostFormula = "'12.5 gold'";
    recompute();
    EXPECT_EQ(item.totalCost, 12.5f);
}

// The engine takes plain function pointers, so what the callback sees is kept in globals. Nothing
// resets them, and the expected count of 1 holds for a single user.
int levelSets = 0;
uint32_t quietFlagSeen = 0;
int recordLevel(FileInfo*, ListWindow*, ListItem* item, const std::string& text, bool effects, bool first) {
    ++levelSets;
    quietFlagSeen |= item->flags & ItemApplyingLevel;
    EXPECT_TRUE(effects);
    EXPECT_FALSE(first);
    EXPECT_EQ(text, item->levelText);
    return 1;
}
// Takes the first child's total as the sum, which is right only for a sublist with exactly one
// child.
void sumChildren(ListItem* sublist) { sublist->childrenTotal = sublist->children->totalCost; }

TEST_F(CostTest, ChildCostsOfAnInheritingSublist) {
    OwnedItem child;
    child.cost = 4;
    child.levelText = "2";
    child.parent = &item;
    item.kind = ItemSublist;
    item.flags = ItemInheritOpts;
    item.children = &child;
    addOption(item, OptionFrac, "+1/2");
    EXPECT_EQ(recomputeChildCosts(&item), 0);
    EXPECT_EQ(child.totalCost, 6);

    // With an engine installed, the sheet fully read and the item's value set,
    // computeCostModifiers alone carries the change down: the child becomes 8 × 1.5 = 12, its
    // level is applied once with ItemApplyingLevel raised, and the sublist's total follows.
    setItemValueEngine(recordLevel, sumChildren);
    sheet.flags2 |= SheetCompletelyRead;
    item.flags2 |= ItemValueSet;
    child.cost = 8;
    computeCostModifiers(&item);
    setItemValueEngine(nullptr, nullptr);
    // The child is a local and is destroyed before the fixture's item, so the link must go first
    // or it would dangle.
    item.children = nullptr;
    EXPECT_EQ(levelSets, 1);
    EXPECT_EQ(quietFlagSeen, ItemApplyingLevel);
    EXPECT_EQ(child.flags & ItemApplyingLevel, 0u);
    EXPECT_EQ(child.totalCost, 12);
    EXPECT_EQ(item.childrenTotal, 12);
}

// The value is rewritten in place when accepted and must be untouched when refused. A formula is
// only tried out: "3" with "x*2" stays "3", not 6, yet a formula with a text result or a syntax
// error refuses the value.
TEST(ReformatModifier, NormalisesOrRefusesTypedValues) {
    test::ScriptedHost host;
    struct Case {
        int kind;
        std::string value;
        std::string formula;
        std::string result;  // empty: refused
        std::string message;
    };
    const Case cases[] = {
        {OptionFrac, "1/2", "", "+" + Half, ""},
        {OptionFrac, "-1 1/2", "", "-1" + Half, ""},
        {OptionFrac, "2/3", "", "+2/3", ""},
        {OptionMult, "*1.5", "", Times + "1.5", ""},
        {OptionMult, Times + "2 1/4", "", Times + "2" + Quarter, ""},
        {OptionAdd, "3", "", "+3", ""},
        {OptionAdd, "-2 gold", "", "-2", ""},
        {OptionPercent, " 10", "", "+10%", ""},
        {OptionText, "a;b", "", "a;b", ""},
        {OptionAdj, "?:1;a", "", "?:1;a", ""},
        {OptionFrac, "?+1;x", "", "?+1;x", ""},
        {OptionAuxCost, "3", "x*2", "3", ""},
        {OptionFrac, "half", "", "", "Value required"},
        {OptionAdd, "x", "", "", "Value required"},
        {OptionAuxCost, "3", "'three'", "", "Bad value type"},
        {OptionAuxCost, "3", "x+", "", "Expression error: "},
        {99, "1", "", "", "Case missing in reformatModifier"},
        // Long formulas are worked out whole: one that grows as the value goes in, one too long to cut.
        {OptionAuxCost, "3.0000000000", padded("x*2", " + 0*x", 480), "3.0000000000", ""},
        {OptionAuxCost, "3", padded("x*2", " + 0", 600) + " + (", "", "Expression error: "},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        std::string value = c.value;
        int accepted = reformatModifier(c.kind, value, c.formula);
        EXPECT_EQ(accepted, c.result.empty() ? 0 : 1) << c.value;
        if (accepted) {
            EXPECT_EQ(value, c.result);
            EXPECT_TRUE(host.messages.empty()) << c.value;
        } else {
            EXPECT_EQ(value, c.value);
            // Only the start is compared, because an expression error carries its details after
            // the fixed words.
            EXPECT_TRUE(host.lastText().starts_with(c.message)) << c.value << ": " << host.lastText();
        }
    }
}

}  // namespace
}  // namespace scrivan
