// The number built-ins through formulas: conversions, the three roundings, magnitudes and logarithms,
// rand with a fixed seed, min and max, qindex, and what wrong argument counts do.
#include <gtest/gtest.h>

#include <charconv>

#include "base/random.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// The outcome of a formula as "i:3", "f:2.5", "s:text" or "e:-39".
std::string outcome(SymbolTable* table, std::string_view formula) {
    TypedValue value;
    // The error branch has to come first, as the value is only meaningful after a successful
    // parse.
    if (parseExp(table, formula, &value) != 0) return "e:" + std::to_string(ExprError);
    if (value.type == TypeString) return "s:" + std::string(textOf(value));
    if (value.type == TypeInteger) return "i:" + std::to_string(value.i);
    char buffer[32];
    // The shortest form may use an exponent, which is why 30000000000.0 is expected as 3e+10.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.f).ptr;
    return "f:" + std::string(buffer, end);
}

struct Case {
    const char* formula;
    std::string expected;
};

// Holds an empty table: these formulas need no variables of their own, only the built-ins.
class NumberBuiltins : public ::testing::Test {
protected:
    NumberBuiltins() : table(newSymbolTable()) {}
    ~NumberBuiltins() override { freeSymbolTable(table); }
    std::string evaluate(std::string_view formula) { return outcome(table, formula); }
    void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(evaluate(c.formula), c.expected) << c.formula;
    }

    test::ScriptedHost host;
    SymbolTable* table;
};

// integer cuts toward zero, so -3.9 gives -3, and a value outside the 32-bit range stays a float
// instead of wrapping. Both conversions read the leading number of a text and ignore what follows.
// With no number at all they differ: integer gives 1 and float gives 0.
TEST_F(NumberBuiltins, IntegerAndFloat) {
    expectAll({
        {"integer(-3.9)", "i:-3"},
        {"integer(3.9)", "i:3"},
        {"integer(30000000000.0)", "f:3e+10"},
        {"integer(-30000000000.0)", "f:-3e+10"},
        {"integer(\"12abc\")", "i:12"},
        {"integer(\"abc\")", "i:1"},
        {"integer(7)", "i:7"},
        {"float(2)", "f:2"},
        {"float(\" -1.5e1x\")", "f:-15"},
        {"float(\"abc\")", "f:0"},
        {"float(2.5)", "f:2.5"},
    });
}

// round moves halves away from zero and dround moves them toward zero, so 2.5 gives 3 and 2. ceil
// goes away from zero on both sides, -2.1 to -3, but disregards a tiny excess such as 2.0005.
// Results too large for a 32-bit integer stay floats.
TEST_F(NumberBuiltins, RoundingsFollowTheirOwnRules) {
    expectAll({
        {"round(2.5)", "i:3"},
        {"round(-2.5)", "i:-3"},
        {"round(2.4999)", "i:2"},
        {"round(7)", "i:7"},
        {"round(\"2.5\")", "i:3"},
        {"round(\"1\u00BD\")", "i:2"},  // a text is read as a number with its fraction character
        {"round(3000000000.0)", "f:3e+09"},
        {"dround(2.5)", "i:2"},
        {"dround(2.6)", "i:3"},
        {"dround(-2.6)", "i:-3"},
        {"dround(-2.5)", "i:-2"},
        {"ceil(2.0005)", "i:2"},
        {"ceil(2.1)", "i:3"},
        {"ceil(-2.1)", "i:-3"},
        {"ceil(2)", "i:2"},
        {"ceil(\"2.5\")", "i:3"},
        {"ceil(5000000000.0)", "f:5e+09"},
    });
}

// sqrt and log10 work on the magnitude, so sqrt(-16) is 4 and log10(-1000) is 3. A logarithm of
// zero gives 0 instead of minus infinity. The lowest integer is written as a subtraction because
// 2147483648 does not fit in a 32-bit integer.
TEST_F(NumberBuiltins, MagnitudesAndLogarithms) {
    expectAll({
        {"abs(-3)", "i:3"},
        {"abs(-2.5)", "f:2.5"},
        {"abs(\"-4\")", "i:4"},
        {"abs(-2147483647 - 1)", "i:-2147483648"},  // wraps like integer negation
        {"sqrt(16)", "f:4"},
        {"sqrt(-16)", "f:4"},
        {"log(0)", "f:0"},
        {"log10(0)", "f:0"},
        {"log(1)", "f:0"},
        {"log10(-1000)", "f:3"},
    });
}

TEST_F(NumberBuiltins, RandWithAFixedSeed) {
    seedRandom(1);  // the sequence 41, 18467, 6334, ...
    // The result is the draw modulo the limit, plus one: 41 gives 1 + 1 = 2, and 18467 gives 7 + 1
    // = 8 next. Each call advances the sequence, so these lines cannot be reordered.
    EXPECT_EQ(evaluate("rand(10)"), "i:2");
    EXPECT_EQ(evaluate("rand(10)"), "i:8");
    // A negative limit counts by its magnitude: 6334 modulo 10, plus one, is 5.
    EXPECT_EQ(evaluate("rand(-10)"), "i:5");
    EXPECT_EQ(evaluate("rand(0)"), "i:1");
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(evaluate("rand(1)"), "i:1");
        TypedValue value;
        // Parsed directly because the range check needs the number and not its text; the assertion
        // stops the test before an unset value is compared.
        ASSERT_EQ(parseExp(table, "rand(-6)", &value), 0);
        EXPECT_GE(value.i, 1);
        EXPECT_LE(value.i, 6);
    }
}

// A later argument that equals the best so far replaces it and brings its own type: max(1, 1.0) is
// a float and max(1.0, 1) an integer.
TEST_F(NumberBuiltins, MinMaxKeepTheWinnersTypeAndTheLastOfEquals) {
    expectAll({
        {"max(1, 3, 2)", "i:3"},
        {"min(3, 1, 2)", "i:1"},
        {"max(1, 1.0)", "f:1"},
        {"max(1.0, 1)", "i:1"},
        {"min(2, 1.5)", "f:1.5"},
        {"max(\"b\", \"A\")", "s:b"},
        {"min(\"b\", \"A\")", "s:A"},
        {"max(7)", "i:7"},
        {"max()", "e:-5"},
    });
}

// Positions start at 1; 0 is raised to the first choice and 9 lowered to the last. A position
// without any choice is an argument error.
TEST_F(NumberBuiltins, QindexClampsThePosition) {
    expectAll({
        {"qindex(2, \"a\", \"b\", \"c\")", "s:b"},
        {"qindex(9, \"a\", \"b\", \"c\")", "s:c"},
        {"qindex(0, \"a\", \"b\", \"c\")", "s:a"},
        {"qindex(\"2\", 10, 20)", "i:20"},
        {"qindex(1)", "e:-5"},
    });
}

// In the last case round leaves 3 and abs consumes it, so the plus finds only one operand and the
// failure surfaces there.
TEST_F(NumberBuiltins, ArgumentCountsAreTheInterpretersToCheck) {
    expectAll({
        {"rand()", "e:-5"},     // nothing was pushed for the one argument
        {"abs(1, 2)", "e:-8"},  // the extra value is left on the stack
        {"round(2.5) + abs()", "e:-5"},  // abs takes the 3 that round left
    });
}

}  // namespace
}  // namespace scrivan
