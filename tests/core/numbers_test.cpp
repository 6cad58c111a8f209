// Number texts: display and full-precision forms, fractions on and off, ties, reading back, integer
// scanning, and the separators and fraction switch read from the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/numbers.h"
#include "base/settings.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Expected end position for a scan that finds no number.
constexpr size_t npos = std::string_view::npos;

// Installs an empty settings store and puts the previous store and its values back afterwards.
class NumberSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = setSettingsStore(&store); }
    // The old store has to be back before the fraction switch is read again, as that reads from
    // the current store. The separators are just dropped, and the next use fetches them from the
    // restored store.
    void TearDown() override {
        setSettingsStore(previous_);
        readUseFractions();
        freeNumberSeparators();
    }
    // Lives as long as the fixture, so it must not stay installed once the test is over.
    MemorySettingsStore store;

private:
    SettingsStore* previous_ = nullptr;
};

TEST_F(NumberSettingsTest, FormatNumberWithFractionsOnAndOff) {
    // A dot at the end marks a text that is not a plain 32-bit integer: 0.000001 rounds to nothing
    // at five decimals and shows as "0.", and 2147483648 lies one above the largest int.
    // -2147483648 still fits and has no dot. Minus zero loses its sign.
    struct Case { float value; const char* on; const char* off; } cases[] = {
        {3.0f, "3", "3"},
        {3.5f, "3\xC2\xBD", "3.5"},
        {0.75f, "\xC2\xBE", "0.75"},
        {-2.25f, "-2\xC2\xBC", "-2.25"},
        {-0.25f, "-\xC2\xBC", "-0.25"},
        {12345.5f, "12345\xC2\xBD", "12345.5"},
        {1.1f, "1.1", "1.1"},
        {0.125f, "0.125", "0.125"},
        {0.0f, "0", "0"},
        {-0.0f, "0", "0"},
        {0.000001f, "0.", "0."},
        {-0.000001f, "-0.", "-0."},
        {-2147483648.0f, "-2147483648", "-2147483648"},
        {2147483648.0f, "2147483648.", "2147483648."},
        {1e10f, "10000000000.", "10000000000."},
        {1.0f / 64, "0.01563", "0.01563"},    // 0.015625: an exact tie rounds away from zero
        {-1.0f / 64, "-0.01563", "-0.01563"},
        {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.",
         "340282346638528859811704183484516925440."},
        {std::numeric_limits<float>::infinity(), "inf", "inf"},
    };
    for (const Case& c : cases) {
        setUseFractions(true);
        EXPECT_EQ(formatNumber(c.value), c.on) << c.value;
        // The longest text here is the largest float, with 39 digits and a dot, so 40 characters
        // must stay below the limit.
        EXPECT_LT(formatNumber(c.value).size(), FormatNumberChars);
        setUseFractions(false);
        EXPECT_EQ(formatNumber(c.value), c.off) << c.value;
    }
    EXPECT_EQ(formatNumber(std::nanf("")), "nan");
}

TEST_F(NumberSettingsTest, DisplayTextsReadBackToTheSameNumber) {
    test::ScriptedHost host;
    // Each value has few enough decimals to be displayed exactly. A number such as 1/64 would not
    // read back, because it is shown as 0.01563.
    const float values[] = {2.5f, -2.5f, 0.25f, -0.75f, 7.0f, -13.0f, 1.125f, 100.75f, -0.5f, 99999.25f, 0.0f};
    for (bool fractions : {true, false}) {
        setUseFractions(fractions);
        for (float v : values)
            EXPECT_EQ(parseNumber(formatNumber(v)), v) << formatNumber(v);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST(Numbers, FormatDouble) {
    // Eight decimals are kept and zeros at the end removed, but 0.000001 is shown with sixteen
    // decimals and keeps its zeros. 2.000000001 loses its fraction in the rounding and keeps the
    // dot as a sign of it.
    struct Case { double value; const char* text; } cases[] = {
        {0.0, "0"},
        {2.0, "2"},
        {-2147483647.0, "-2147483647"},
        {2147483648.0, "2147483648."},
        {0.5, "0.5"},
        {-1.0 / 3, "-0.33333333"},
        {2.000000001, "2."},
        {0.00001, "0.00001"},
        {0.000001, "0.0000010000000000"},
        {-0.000001, "-0.0000010000000000"},
        {1.0 / 512, "0.00195313"},  // 0.001953125: tie at eight decimals, away from zero
        {-1.0 / 512, "-0.00195313"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDouble(c.value), c.text) << c.value;
}

TEST(Numbers, FormatFixedRoundsExactTiesAwayFromZero) {
    // A tie exists only where the binary value lies exactly halfway, as with 2.5 or 0.125.
    // Rounding ties to even, as printf commonly does, would give 2 and 0.12 here instead of 3 and
    // 0.13.
    struct Case { double value; int decimals; const char* text; } cases[] = {
        {0.5, 0, "1"}, {1.5, 0, "2"}, {2.5, 0, "3"}, {-2.5, 0, "-3"}, {0.125, 2, "0.13"}, {-0.375, 2, "-0.38"},
        {1.005, 2, "1.00"},  // 1.005 is stored a little below, so no tie
        {2.675, 2, "2.67"},  // likewise
        {0.1, 3, "0.100"}, {123.456, 1, "123.5"}, {1e20, 0, "100000000000000000000"},
        {1.0, -3, "1"},  // decimals below 0 count as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
    // The largest double has 309 digits before the point; the dot and 100 decimals follow, 410
    // characters in all, and nothing may be cut off.
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::max(), 100).size(), 309u + 1 + 100);
    EXPECT_EQ(formatInteger(-2147483648LL), "-2147483648");
}

TEST(Numbers, ParseNumberReadsFractionCharacters) {
    test::ScriptedHost host;
    // The sign covers the whole number and the fraction: -1¾ is -(1 + 0.75) = -1.75. Blanks
    // between the parts are skipped, so "1 2¼" joins its digits to 12.25. What follows the
    // fraction character is ignored.
    struct Case { const char* text; double value; } cases[] = {
        {"2\xC2\xBD", 2.5}, {"-1\xC2\xBE", -1.75}, {"\xC2\xBD", 0.5}, {"1 \xC2\xBD", 1.5}, {"+3\xC2\xBC", 3.25},
        {"2\xC2\xBDxyz", 2.5}, {"1 2\xC2\xBC", 12.25},
        {"12abc", 12.0}, {"abc", 0.0}, {"", 0.0}, {" -4.5e1", -45.0}, {"+.5", 0.5}, {"2.5", 2.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << c.text;
    // Text without a number gives 0 quietly; a message comes up just for a malformed number in
    // front of a fraction character.
    EXPECT_TRUE(host.messages.empty());

    // A decimal point and a fraction character exclude each other, so the result is 0 and not 3.
    EXPECT_EQ(parseNumber("2.5\xC2\xBD"), 0.0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "Poorly formatted floating point value: 2.5\xC2\xBD");
    EXPECT_EQ(parseNumber("-x\xC2\xBC"), 0.0);
    // The sign is taken off before the rest is checked, so the message shows the text without its
    // minus.
    EXPECT_EQ(host.lastText(), "Poorly formatted floating point value: x\xC2\xBC");
}

TEST(Numbers, ParseLeadingDoubleAndInt) {
    const double inf = std::numeric_limits<double>::infinity();
    // One sign is accepted, so "--5" stops at once and gives 0, and "0x10" stops at the x.
    // Exponents too long for an integer must still end in infinity or zero and not wrap around.
    struct Case { const char* text; double value; } cases[] = {
        {"1e999", inf}, {"-1e999", -inf}, {"1e-999", 0.0}, {"0.000001e-400", 0.0}, {"--5", 0.0}, {"+-5", 0.0},
        {"   7.", 7.0}, {"inf", inf}, {"0x10", 0.0}, {"\t-0.25kg", -0.25}, {"1e+2", 100.0},
        {"1e99999999999999999999999", inf}, {"1e-99999999999999999999999", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseLeadingDouble(c.text), c.value) << c.text;
    // NaN compares unequal to itself, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(parseLeadingDouble("nan")));
    EXPECT_EQ(parseLeadingInt("  -17 apples"), -17);
    EXPECT_EQ(parseLeadingInt("99999999999"), 2147483647);
    EXPECT_EQ(parseLeadingInt("x1"), 0);
}

TEST(Numbers, ScanIntTakesSignAndDigitsAndSaturates) {
    // The end is a position in the text, leading blanks and sign included: in "  -42x" the scan
    // stops at 5, before the x. The smallest int is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit an int.
    struct Case { const char* text; size_t end; int32_t value; } cases[] = {
        {"  -42x", 5, -42}, {"- 4", npos, 99}, {"+", npos, 99}, {"", npos, 99}, {"\t+7", 3, 7},
        {"2147483647", 10, 2147483647}, {"99999999999", 11, 2147483647},
        {"-2147483648", 11, -2147483647 - 1}, {"-99999999999x", 12, -2147483647 - 1}, {"007", 3, 7},
    };
    for (const Case& c : cases) {
        // The odd start value shows that a failed scan leaves the caller's variable untouched.
        int32_t value = 99;
        EXPECT_EQ(scanInt(c.text, value), c.end) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    std::intptr_t wide = 0;
    EXPECT_EQ(scanInteger(" 123456", wide), 7u);
    EXPECT_EQ(wide, 123456);
    // Digits past the overflow are still consumed, so the caller goes on after the whole number
    // and not in the middle of it.
    EXPECT_EQ(scanInteger("99999999999999999999999", wide), 23u);
    EXPECT_EQ(wide, std::numeric_limits<std::intptr_t>::max());
}

TEST(Numbers, FloatsToIntegersSaturateAtTheTypesLimits) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();
    // Converting a double that does not fit the integer type is undefined in C++, so the limits
    // are applied first. NaN becomes 0. Truncation goes toward zero, while rounding takes halves
    // away from it: -2.5 gives -2 and -3.
    struct Case { double value; int32_t truncated; int32_t rounded; } cases[] = {
        {2.5, 2, 3}, {-2.5, -2, -3}, {-0.4, 0, 0}, {1e-300, 0, 0}, {nan, 0, 0},
        {2147483647.0, 2147483647, 2147483647}, {2147483647.5, 2147483647, 2147483647},
        {2147483648.0, 2147483647, 2147483647}, {2e21, 2147483647, 2147483647}, {inf, 2147483647, 2147483647},
        {-2147483648.0, -2147483647 - 1, -2147483647 - 1}, {-2147483648.9, -2147483647 - 1, -2147483647 - 1},
        {-1e300, -2147483647 - 1, -2147483647 - 1}, {-inf, -2147483647 - 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncatedInt(c.value), c.truncated) << c.value;
        EXPECT_EQ(roundedInt(c.value), c.rounded) << c.value;
    }
    EXPECT_EQ(truncatedInt<int16_t>(40000.0), 32767);
    // Rounding gives -32768, exactly the lower limit of the type.
    EXPECT_EQ(roundedInt<int16_t>(-32768.4), -32768);
    // The lower limit of an unsigned type is 0, so negative input ends there and does not wrap to
    // a large value.
    EXPECT_EQ(truncatedInt<uint8_t>(-3.0), 0);
    EXPECT_EQ(roundedInt<uint8_t>(254.5), 255);
    // This is 2 to the power 63, one above the largest int64_t. That maximum has no exact double
    // and rounds up to this same number, so a test for "greater than the maximum" alone would let
    // it through.
    EXPECT_EQ(truncatedInt<int64_t>(9223372036854775808.0), int64Max);
    EXPECT_EQ(truncatedInt<int64_t>(-9223372036854775808.0), int64Min);
    // 2 to the power 53 plus 1 has no double of its own; the literal is already 9007199254740992
    // before the call.
    EXPECT_EQ(truncatedInt<int64_t>(9007199254740993.0), 9007199254740992);
    EXPECT_EQ(roundedInt<int64_t>(-inf), int64Min);
    EXPECT_EQ(roundedInt<long>(nan), 0);
    EXPECT_EQ(clampedInt(int64Max), 2147483647);
    EXPECT_EQ(clampedInt(-2147483649), -2147483647 - 1);
    EXPECT_EQ(clampedInt(-7), -7);
}

TEST(Numbers, NumberCharacters) {
    for (char32_t c : {U'0', U'9', U'+', U'-', U'.', U'\u00BC', U'\u00BD', U'\u00BE'})
        EXPECT_TRUE(isNumberChar(c));
    // The letter e is no number character, although the parser reads exponents. U+00BB lies
    // directly below the quarter sign U+00BC and checks the edge of that range.
    for (char32_t c : {U'a', U',', U' ', U'e', U'\u00D7', U'\u00BB'})
        EXPECT_FALSE(isNumberChar(c));
}

TEST_F(NumberSettingsTest, SeparatorsComeFromSettingsWithDefaults) {
    // The store is still empty, so the defaults apply.
    readNumberSeparators();
    EXPECT_EQ(thousandSeparator(), ",");
    EXPECT_EQ(decimalSeparator(), ".");

    store.write("intl", "sThousand", "");  // an empty text stays empty
    store.write("intl", "sDecimal", ",");
    EXPECT_EQ(thousandSeparator(), ",");  // kept until read again
    readNumberSeparators();
    EXPECT_EQ(thousandSeparator(), "");
    EXPECT_EQ(decimalSeparator(), ",");

    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "\xC2\xA0";  // no-break space, two bytes each
    store.write("intl", "sThousand", longText);
    freeNumberSeparators();  // the next use reads again
    // The limit counts characters and not bytes. Two bytes for each kept no-break space show that
    // none was cut in half.
    EXPECT_EQ(thousandSeparator().size(), MaxSeparatorChars * 2);
}

TEST_F(NumberSettingsTest, UseFractionsPreference) {
    // A stored zero turns fractions off, even with a blank before it. A missing, empty or
    // unreadable value leaves them on, so "abc" must not be treated as 0.
    struct Case { const char* stored; bool on; } cases[] = {
        {nullptr, true}, {"0", false}, {"1", true}, {"2", true}, {"", true}, {"abc", true}, {" 0", false},
    };
    for (const Case& c : cases) {
        // Removing the value first makes the null case meet a missing entry and not the text left
        // by the case before it.
        store.remove("Preferences", "UseFractions");
        if (c.stored)
            store.write("Preferences", "UseFractions", c.stored);
        readUseFractions();
        EXPECT_EQ(useFractions(), c.on) << (c.stored ? c.stored : "(none)");
        // Formatting takes the switch from shared state, so this also checks that the value read
        // has reached it.
        EXPECT_EQ(formatNumber(2.5f), c.on ? "2\xC2\xBD" : "2.5");
    }
}

}  // namespace
}  // namespace scrivan
