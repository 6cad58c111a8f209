// TypedValue conversions: integer (saturating), double and text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numbers.h"
#include "formula/value_conversion.h"

namespace scrivan {
namespace {

// Checks how typed values turn into whole numbers, doubles and text. The builders set the type tag
// together with the matching member, so the tables can write their inputs inline. The tests hand
// these values to valueToInt, valueToDouble and valueToText and compare exactly, above all at the
// edges: clamping, unreadable text, null text and length limits.
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

TypedValue integerValue(int32_t i) {
    TypedValue v;
    v.type = TypeInteger;
    v.i = i;
    return v;
}

TypedValue floatValue(float f) {
    TypedValue v;
    v.type = TypeFloat;
    v.f = f;
    return v;
}

// The value shares the text; nothing is freed.
TypedValue stringValue(const char* s) {
    TypedValue v;
    v.type = TypeString;
    v.s = const_cast<char*>(s);
    return v;
}

TEST(ValueConversion, ToIntTruncatesAndSaturates) {
    const float inf = std::numeric_limits<float>::infinity();
    // The float 2147483648 is 2^31, one above IntMax, so it clamps, while -2147483648 is IntMin
    // itself. In text the first character decides: "abc" and " 5" both give 1, but empty or null
    // text gives 0.
    struct Case { TypedValue value; int32_t result; } cases[] = {
        {integerValue(-7), -7},
        {floatValue(2.9f), 2}, {floatValue(-2.9f), -2},
        {floatValue(2147483648.0f), IntMax}, {floatValue(3e9f), IntMax}, {floatValue(inf), IntMax},
        {floatValue(-2147483648.0f), IntMin}, {floatValue(-3e9f), IntMin}, {floatValue(-inf), IntMin},
        {floatValue(2147483520.0f), 2147483520},  // the largest float below 2^31
        {floatValue(std::nanf("")), 0},
        {stringValue("12abc"), 12}, {stringValue("abc"), 1}, {stringValue(""), 0}, {stringValue(" 5"), 1},
        {stringValue("-7"), -7}, {stringValue("+"), 0}, {stringValue("99999999999"), IntMax},
        {stringValue("-99999999999"), IntMin}, {stringValue(nullptr), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueToInt(c.value), c.result) << valueToText(c.value);
    // A reference to a local gives 0, not the 5 it holds.
    TypedValue local;
    local.type = TypeLocalRef;
    local.local = 5;
    EXPECT_EQ(valueToInt(local), 0);
}

TEST(ValueConversion, ToDouble) {
    EXPECT_EQ(valueToDouble(integerValue(-3)), -3.0);
    EXPECT_EQ(valueToDouble(floatValue(2.5f)), 2.5);
    EXPECT_EQ(valueToDouble(stringValue("2.5e1x")), 25.0);
    // The leading space is skipped here, though valueToInt turns " 5" into 1.
    EXPECT_EQ(valueToDouble(stringValue(" -0.5")), -0.5);
    EXPECT_EQ(valueToDouble(stringValue("abc")), 0.0);
    EXPECT_EQ(valueToDouble(stringValue("2\xC2\xBD")), 2.0);  // the run-time reading knows no fractions
    EXPECT_EQ(valueToDouble(stringValue(nullptr)), 0.0);
}

TEST(ValueConversion, ToTextIsBoundedByCharacters) {
    // The half sign expected for 2.5 needs fractions switched on; 1.1 stays decimal even so.
    setUseFractions(true);
    EXPECT_EQ(valueToText(integerValue(-12)), "-12");
    EXPECT_EQ(valueToText(integerValue(IntMin)), "-2147483648");
    EXPECT_EQ(valueToText(floatValue(2.5f)), "2\xC2\xBD");
    EXPECT_EQ(valueToText(floatValue(1.1f)), "1.1");
    // The limit is one more than the characters let through, so 4 keeps three. It counts
    // characters, not bytes: limit 3 keeps two half signs, which take four bytes.
    EXPECT_EQ(valueToText(stringValue("hello"), 4), "hel");
    EXPECT_EQ(valueToText(stringValue("\xC2\xBD\xC2\xBD\xC2\xBD"), 3), "\xC2\xBD\xC2\xBD");
    EXPECT_EQ(valueToText(integerValue(12345), 3), "12");
    EXPECT_EQ(valueToText(stringValue("abc"), 0), "");
    EXPECT_EQ(valueToText(stringValue(nullptr)), "");
}

}  // namespace
}  // namespace scrivan
