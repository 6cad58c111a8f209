// Formula results: arithmetic, coercion between texts, integers and floats, literals, truth, and the
// error codes that formula text can reach.
#include <gtest/gtest.h>

#include <limits>

#include "expression_test_support.h"
#include "items/builtins_items.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Feeds formula texts to evaluate and compares the Outcome with the one listed beside the text. A
// row is a parameter of FormulaTable, so gtest builds a new fixture for it, with its own host and
// empty symbol table, and names created by one formula cannot reach another row. The tests after
// the tables skip the formula language for the most part and call the conversion and comparison
// functions directly on TypedValue objects; there the test itself frees a text that a value still
// holds before reusing it.
struct Case {
    const char* formula;
    Outcome expected;
};

// gtest finds this overload by the argument's namespace and prints the formula as the parameter,
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.formula; }

// The letter fixes the expected type along with the value, so a row states both: 2 + 3 * 4 is
// listed as I(14), but 6 / 3 as F(2.0f).
Outcome I(int32_t v) { return Outcome::integer(v); }
Outcome F(float v) { return Outcome::number(v); }
Outcome T(const char* v) { return Outcome::text(v); }
Outcome E(int code) { return Outcome::failure(code); }

class FormulaTable : public ::testing::TestWithParam<Case> {
protected:
    // Runs again for every row, so installing the built-ins repeatedly in one process must do no
    // harm.
    FormulaTable() { installItemBuiltins(); }

    // Declared before the table, so the host is built first and is still alive while the table is
    // destroyed.
    ScriptedHost host;
    SymbolTable table;
};

TEST_P(FormulaTable, Evaluates) {
    EXPECT_EQ(evaluate(&table, GetParam().formula), GetParam().expected) << GetParam().formula;
}

// Operators of equal rank group from the left, even ^ and the conditional: 2 ^ 3 ^ 2 is 8 ^ 2 =
// 64, and 1 ? 2 : 0 ? 4 : 5 first yields 2, which is true, so the result is 4. Unary minus binds
// before ^, so -2 ^ 2 is 4. Division gives a float even for 6 / 3, and a zero divisor gives zero.
// Integer sums and products wrap at 32 bits, so 65536 * 65536 leaves 0, while a power too large
// for an integer becomes a float, held within 1e38 either way.
INSTANTIATE_TEST_SUITE_P(Arithmetic, FormulaTable, ::testing::Values(
    Case{"2 + 3 * 4", I(14)}, Case{"(2 + 3) * 4", I(20)}, Case{"10 - 4 - 3", I(3)},
    Case{"7 / 2", F(3.5f)}, Case{"6 / 3", F(2.0f)}, Case{"7 / 0", F(0.0f)}, Case{"7.5 / 0.0", F(0.0f)},
    Case{"1 / 3", F(1.0f / 3.0f)}, Case{"0.1 + 0.2", F(0.1f + 0.2f)},
    Case{"7 mod 2", I(1)}, Case{"-7 mod 2", I(-1)}, Case{"7 mod -2", I(1)}, Case{"7 mod 0", I(0)},
    Case{"7.5 mod 2", F(1.5f)}, Case{"7.5 mod 0", F(0.0f)},
    Case{"2 ^ 10", I(1024)}, Case{"2 ^ -1", F(0.5f)}, Case{"(-2) ^ 31", F(-2147483648.0f)},
    Case{"2 ^ 31", F(2147483648.0f)}, Case{"(-2) ^ 3", I(-8)}, Case{"10 ^ 40", F(1e38f)},
    Case{"(-10) ^ 41", F(-1e38f)}, Case{"0 ^ -1", F(1e38f)}, Case{"2 ^ 0", I(1)}, Case{"0 ^ 0", I(1)},
    Case{"2.0 ^ 0", F(1.0f)}, Case{"2 ^ 0.5", F(static_cast<float>(std::sqrt(2.0)))},
    Case{"1 ^ 2000000000", I(1)}, Case{"(-1) ^ 2000000001", I(-1)},
    Case{"2 ^ 3 ^ 2", I(64)}, Case{"-2 ^ 2", I(4)}, Case{"- 3 * - 2", I(6)}, Case{"+5", I(5)},
    Case{"2147483647 + 1", I(std::numeric_limits<int32_t>::min())},
    Case{"-2147483648 - 1", I(2147483647)}, Case{"65536 * 65536", I(0)}, Case{"-(-2147483648)", I(-2147483647 - 1)},
    Case{"-2147483648 mod -1", I(0)}, Case{"5 mod -1", I(0)}, Case{"-2147483648 / -1", F(2147483648.0f)},
    Case{"3 = 3.0", I(1)}, Case{"3 < 3.5", I(1)}, Case{"2 <= 2", I(1)}, Case{"2 >= 3", I(0)},
    Case{"1 != 2", I(1)}, Case{"1 <> 1", I(0)}, Case{"4 > 3 = 1", I(1)},
    Case{"1 and 0", I(0)}, Case{"2 and 3", I(1)}, Case{"0 or 0", I(0)}, Case{"0 or 7", I(1)},
    Case{"0.5 and 1", I(1)}, Case{"not 0", I(1)}, Case{"!5", I(0)}, Case{"not 0.0", I(1)}, Case{"NOT 1", I(0)},
    Case{"1 ? 2 : 3", I(2)}, Case{"0 ? 2 : 3", I(3)}, Case{"0.0 ? 1 : 2", I(2)}, Case{"0.5 ? 1 : 2", I(1)},
    Case{"1 ? 2 : 0 ? 4 : 5", I(4)}, Case{"1 < 2 ? 10 : 20", I(10)}));

// A text's number depends on its neighbour: beside an integer '2.5' keeps its fraction, so '2.5' *
// 2 is 5.0, but beside a float it is cut to 2, so '2.5' * 2.0 is 4.0. A text without a leading
// number counts as 1 and an empty one as 0, yet adding two such texts gives 0. Comparison ignores
// case for accented letters too, but ß does not match SS. A written \n becomes carriage return
// plus line feed, and a semicolon ends the formula.
INSTANTIATE_TEST_SUITE_P(Texts, FormulaTable, ::testing::Values(
    Case{"'12' + '3'", F(15.0f)}, Case{"'abc' + 'def'", I(0)}, Case{"'abc' = 'ABC'", I(1)},
    Case{"'abc' < 'abd'", I(1)}, Case{"'abc' != 'abc'", I(0)}, Case{"'10' < 9", I(0)},
    Case{"'b' = 5", I(0)}, Case{"'5' = 5", I(1)}, Case{"'b' > 5", I(1)},
    Case{"'2.5' * 2.0", F(4.0f)}, Case{"'2.5' * 2", F(5.0f)}, Case{"'7' / '2'", F(3.5f)},
    Case{"'12 apples' / 2", F(6.0f)}, Case{"'12 apples' / 2.0", F(6.0f)}, Case{"7 / 'x'", F(7.0f)},
    Case{"'7' / 2", F(3.5f)}, Case{"'2½' + 1", F(3.5f)}, Case{"'abc' * 2", I(2)}, Case{"'' + 1", I(1)}, Case{"'12abc' + 1", I(13)},
    Case{"- 'abc'", I(-1)}, Case{"-'3.7'", I(-3)},
    Case{"'x' ? 1 : 2", I(1)}, Case{"'0' ? 1 : 2", I(2)}, Case{"'' ? 1 : 2", I(2)}, Case{"not ''", I(1)},
    Case{"'Straße' = 'STRASSE'", I(0)}, Case{"'Ärger' = 'äRGER'", I(1)},
    Case{"\"double quoted\"", T("double quoted")}, Case{"'it''s'", E(ErrIncomplete)}, Case{"'a\\nb'", T("a\r\nb")},
    Case{"'x' ; ignored", T("x")}));

// A percent sign scales the whole literal, including a fraction written after it: 12%½ is 12.5 /
// 100 = 0.125. What follows a second point has no effect, so 1.2.3 reads as 1.2, and leading zeros
// do not make a number octal. An unknown name reads as 0.0 instead of failing, or as integer 0
// behind ~.
INSTANTIATE_TEST_SUITE_P(Literals, FormulaTable, ::testing::Values(
    Case{"50%", F(0.5f)}, Case{"2½", F(2.5f)}, Case{"12%½", F(0.125f)}, Case{"2.5%", F(0.025f)},
    Case{"¾", F(0.75f)}, Case{"1¼ + ¼", F(1.5f)}, Case{"1.2.3", F(1.2f)}, Case{".5", F(0.5f)}, Case{".", F(0.0f)},
    Case{"3 × 4", I(12)}, Case{"0012", I(12)},
    Case{"never_defined", F(0.0f)}, Case{"&never_defined", F(0.0f)}, Case{"~never_defined", I(0)}));

// A literal beyond its type's range is refused; it never wraps into another number. A percentage or a
// whole number with a fraction is a float of all its digits.
INSTANTIATE_TEST_SUITE_P(LiteralRanges, FormulaTable, ::testing::Values(
    Case{"2147483647", I(2147483647)}, Case{"-2147483648", I(-2147483647 - 1)}, Case{"0000000000002147483647", I(2147483647)},
    Case{"2147483648", E(ErrNumberTooLarge)}, Case{"4294967396", E(ErrNumberTooLarge)},
    Case{"99999999999", E(ErrNumberTooLarge)}, Case{"99999999999999999999999", E(ErrNumberTooLarge)},
    Case{"1 + 4294967296", E(ErrNumberTooLarge)}, Case{"-4294967296", E(ErrNumberTooLarge)},
    Case{"2 - 2147483648", E(ErrNumberTooLarge)}, Case{"{ return 4294967396; }", E(ErrNumberTooLarge)},
    Case{"4294967396%", F(42949673.96f)}, Case{"4294967296½", F(4294967296.5f)},
    Case{"99999999999999999999999.0", F(1e23f)},
    Case{"10000000000000000000000000000000000000000.0", E(ErrNumberTooLarge)},
    Case{"100000000000000000000000000000000000000000000000000000000000000000000000000000000%", E(ErrNumberTooLarge)}));

// Every error code that a formula text can reach without built-ins or definitions.
INSTANTIATE_TEST_SUITE_P(Errors, FormulaTable, ::testing::Values(
    Case{"~max", E(ErrSymbolUndefined)}, Case{"1 + ~if", E(ErrSymbolUndefined)},
    Case{"rand()", E(ErrStackUnderflow)}, Case{"-", E(ErrStackUnderflow)}, Case{"1 + if", E(ErrStackUnderflow)},
    Case{"x[1]", E(ErrWrongTypeForIndexing)},
    Case{"((((((((((((((((((((1))))))))))))))))))))", E(ErrStackOverflow)},
    Case{"(1", E(ErrIncomplete)}, Case{"1 2", E(ErrIncomplete)}, Case{"+", E(ErrIncomplete)},
    Case{"1 + 'abc", E(ErrIllFormedString)}, Case{"1 + a`bc", E(ErrIllFormedString)},
    Case{"#", E(ErrBadOperator)}, Case{"1 $ 2", E(ErrBadOperator)},
    Case{"{ local 5; return 1; }", E(ErrIllegalLocalName)},
    Case{"{ local r; r := 1; }", E(ErrNoReturn)}, Case{"{ }", E(ErrNoReturn)},
    Case{"{ if 1 return 1; endif return 0; }", E(ErrParenAroundIf)},
    Case{"{ if (1 return 1; endif return 0; }", E(ErrStackUnderflow)},
    Case{"{ + ; return 1; }", E(ErrUnrecognizedStatement)},
    Case{"{ local a b; return 1; }", E(ErrSemicolonMissing)}, Case{"{ return 1", E(ErrIncomplete)}, Case{"{ local a; return a;", E(ErrIncomplete)},
    Case{"", E(ErrInternal)}, Case{"   ", E(ErrInternal)}, Case{"'abc", E(ErrInternal)}, Case{"1 := 2", E(ErrInternal)},
    Case{"{ local a, A; return 1; }", E(ErrLocalRedefined)},
    Case{"{ a := 1; return a; }", E(ErrLocalUndefined)},
    Case{"{ local a; a 1; return a; }", E(ErrAssignmentMissing)},
    Case{";", E(ErrEmptyExpression)}, Case{"()", E(ErrEmptyExpression)},
    Case{"{ while 1 endwhile return 0; }", E(ErrParenAroundWhile)},
    Case{"{ local max; return 1; }", E(ErrReservedWord)}, Case{"{ local if; return 1; }", E(ErrReservedWord)},
    Case{"iteminfo(1)", I(0)}));

// Locals start as integer 0, and both := and = assign. The loop raises i before adding it, so s
// collects 1 to 10 and ends at 55. The first true branch wins, a return inside a branch ends the
// procedure at once, and a semicolon after endif is optional.
INSTANTIATE_TEST_SUITE_P(Procedures, FormulaTable, ::testing::Values(
    Case{"{ local a; a := 2; return a * 3; }", I(6)},
    Case{"{ local a, b; a := 5; b = a + 1; return a * b; }", I(30)},
    Case{"{ local i, s; i := 0; s := 0; while (i < 10) i := i + 1; s := s + i; endwhile return s; }", I(55)},
    Case{"{ local r; if (0) r := 1; elseif (1) r := 2; else r := 3; endif return r; }", I(2)},
    Case{"{ local r; if (0) r := 1; elseif (0) r := 2; else r := 3; endif; return r; }", I(3)},
    Case{"{ local r; if (1) return 7; endif return 8; }", I(7)},
    Case{"{ local a; return a; }", I(0)}, Case{"{ local a; a := 'x'; return a; }", T("x")}));

// A plain C++ cast of NaN or of a value outside the integer range is undefined, so these inputs
// need results of their own: the nearest limit, or 0 for NaN.
TEST(FloatConversion, SaturatesAtTheIntegerLimitsAndTakesNanAsZero) {
    EXPECT_EQ(floatToInt(2147483648.0), 2147483647);
    EXPECT_EQ(floatToInt(1e30), 2147483647);
    // The lowest integer is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(floatToInt(-2147483648.0), -2147483647 - 1);
    EXPECT_EQ(floatToInt(-1e30), -2147483647 - 1);
    EXPECT_EQ(floatToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(floatToInt(std::numeric_limits<double>::infinity()), 2147483647);
    // The fraction is dropped towards zero; rounding down would give -4.
    EXPECT_EQ(floatToInt(-3.9), -3);

    // 2147483648.0f is exactly 2^31, one above the largest integer, so forceInteger must saturate
    // just as floatToInt does.
    TypedValue v = floatValue(2147483648.0f);
    forceInteger(v);
    EXPECT_EQ(v.i, 2147483647);
    v = floatValue(std::numeric_limits<float>::quiet_NaN());
    forceInteger(v);
    EXPECT_EQ(v.i, 0);
}

TEST(FloatConversion, FormulasThatMakeHugeFloatsIntoIntegersSaturate) {
    ScriptedHost host;
    SymbolTable table;
    // 10 ^ 20 exceeds the integer range, so the variable holds a float.
    defineVariable(&table, "big", "10 ^ 20");
    // The remainder is taken from 1e20f because the nearest float differs from 1e20 itself. The
    // row also shows that mod works on the float, not on a value first cut to the integer limit.
    EXPECT_EQ(evaluate(&table, "big mod 7"), F(static_cast<float>(std::fmod(1e20f, 7.0))));
    EXPECT_EQ(evaluate(&table, "~big"), F(1e20f));
    EXPECT_EQ(evaluate(&table, "'x' ? 1 : 2"), I(1));
}

struct ForceCase {
    TypedValue (*make)();
    Outcome asInteger;
    Outcome asFloat;
};

TEST(ValueConversion, ForceIntegerAndForceFloatOfTexts) {
    ScriptedHost host;
    // The two conversions read a text differently. The integer reading needs a sign or digit in
    // front, so .5 and ½ count as plain texts and give 1, while the float reading gives 0.5. A
    // leading space makes " 5" a plain text for both, hence 1 and not 5. Eleven nines saturate as
    // an integer but fit a float.
    const struct {
        const char* text;
        int32_t integer;
        float number;
    } cases[] = {
        {"12abc", 12, 12.0f}, {"abc", 1, 1.0f}, {"", 0, 0.0f}, {"-3.9", -3, -3.9f}, {"+7", 7, 7.0f},
        {".5", 1, 0.5f}, {"½", 1, 0.5f}, {"2½", 2, 2.5f}, {" 5", 1, 1.0f}, {"99999999999", 2147483647, 1e11f},
    };
    for (const auto& c : cases) {
        TypedValue v;
        ASSERT_TRUE(setTextValue(v, c.text));
        forceInteger(v);
        EXPECT_EQ(v.type, TypeInteger) << c.text;
        EXPECT_EQ(v.i, c.integer) << c.text;
        // forceInteger has replaced the text with a number, so the text must be set again before
        // the float conversion.
        ASSERT_TRUE(setTextValue(v, c.text));
        forceFloat(v);
        EXPECT_EQ(v.type, TypeFloat) << c.text;
        // Allows a few units in the last place, since a decimal such as -3.9 has no exact float.
        EXPECT_FLOAT_EQ(v.f, c.number) << c.text;
    }
    TypedValue f = floatValue(3.9f);
    forceInteger(f);
    EXPECT_EQ(f.i, 3);
    f = floatValue(-3.9f);
    forceInteger(f);
    EXPECT_EQ(f.i, -3);
}

TEST(ValueConversion, ForceStringWritesIntegersAndSixDecimals) {
    TypedValue v = integerValue(-42);
    // On success v holds a text, which must be freed before v takes its next value.
    ASSERT_EQ(forceString(v), 1);
    EXPECT_STREQ(v.s, "-42");
    freeValue(v);
    v = floatValue(2.5f);
    ASSERT_EQ(forceString(v), 1);
    EXPECT_STREQ(v.s, "2.500000");
    freeValue(v);
    // Freeing turns the value back into an integer, so it no longer refers to the released text.
    EXPECT_EQ(v.type, TypeInteger);
}

TEST(ValueConversion, CompareValuesAcrossTypes) {
    TypedValue a, b;
    setTextValue(a, "abc");
    setTextValue(b, "ABD");
    EXPECT_EQ(compareValues(a, b), -1);
    freeValue(b);
    setTextValue(b, "ABC");
    EXPECT_EQ(compareValues(a, b), 0);
    freeValue(a);
    freeValue(b);
    // Beside an integer the comparison skips the leading space and reads the exponent, so this
    // text equals 100. That is more lenient than forceInteger, which takes " 5" as 1.
    setTextValue(a, " 1e2x");
    EXPECT_EQ(compareValues(a, integerValue(100)), 0);
    EXPECT_EQ(compareValues(integerValue(3), floatValue(2.5f)), 1);
    EXPECT_EQ(compareValues(integerValue(2), integerValue(2)), 0);
    freeValue(a);
}

// The third argument is an upper limit on what is compared: with 2, abc and abd match on ab. A
// limit beyond the end stops where the texts end, and a text that is a prefix of the other sorts
// first.
TEST(ValueConversion, CompareNoCaseAndFindNoCase) {
    EXPECT_EQ(compareNoCase("HeLLo", "hello", 5), 0);
    EXPECT_LT(compareNoCase("abc", "abd", 3), 0);
    EXPECT_EQ(compareNoCase("abc", "abd", 2), 0);
    EXPECT_EQ(compareNoCase("ab", "ab", 5), 0);
    EXPECT_LT(compareNoCase("ab", "abc", 5), 0);
    EXPECT_EQ(findNoCase("Hello World", "WORLD"), 6u);
    EXPECT_EQ(findNoCase("Hello", "xyz"), std::string_view::npos);
    // Case folding does not expand ß to ss, so this search finds nothing.
    EXPECT_EQ(findNoCase("Grüße", "ÜSS"), std::string_view::npos);
    EXPECT_EQ(findNoCase("GRÜN", "ün"), 2u);
}

// A true result does not promise a digit: a lone sign or point passes. A lone ½ fails although
// forceFloat reads it as 0.5, and exponents and trailing spaces fail as well.
TEST(ValueConversion, IsNumberReadsSignsPointsAndFractions) {
    EXPECT_TRUE(isNumber("12"));
    EXPECT_TRUE(isNumber("-1.5"));
    EXPECT_TRUE(isNumber("2½"));
    EXPECT_TRUE(isNumber("-"));
    EXPECT_TRUE(isNumber("."));
    EXPECT_FALSE(isNumber(""));
    EXPECT_FALSE(isNumber("½"));
    EXPECT_FALSE(isNumber("1e5"));
    EXPECT_FALSE(isNumber("12 "));
}

// A string value with a null text is reported through the host and left as it was, type included,
// unlike a normal free, which resets the type to integer.
TEST(ValueConversion, FreeingAStringValueWithoutTextComplains) {
    ScriptedHost host;
    TypedValue v;
    v.type = TypeString;
    v.s = nullptr;
    freeValue(v);
    EXPECT_EQ(v.type, TypeString);
    EXPECT_EQ(host.lastText(), "Tried to free NULL value");
}

}  // namespace
}  // namespace scrivan::test
