// Length fields: shown texts, typed texts in any unit, stepping within limits.
#include <gtest/gtest.h>

#include <cmath>

#include "base/measure_text.h"

namespace scrivan::test {
namespace {

// Trailing zeros go, and the decimal point with them when nothing follows it, so 2 gives "2cm" and
// 0.10 gives 0.1. Inches take the quote mark as their suffix.
TEST(MeasureText, FormatsWithoutTrailingZeros) {
    EXPECT_EQ(formatMeasureText(12.25, UnitMillimetres), "12.25mm");
    EXPECT_EQ(formatMeasureText(0.10, UnitInches), "0.1\"");
    EXPECT_EQ(formatMeasureText(3, UnitPoints), "3pt");
    EXPECT_EQ(formatMeasureText(1.5, UnitCentimetres), "1.5cm");
    EXPECT_EQ(formatMeasureText(2, UnitCentimetres), "2cm");
}

// The wanted unit is also the default for a bare number, so "5" read in millimetres stays 5. A
// suffix may follow a space or be in capitals, and text that does not start with a number gives 0.
TEST(MeasureText, ReadsAnyUnitIntoTheWantedOne) {
    struct Case {
        const char* text;
        int wanted;
        double value;
    };
    for (const Case& c : {Case{"1in", UnitCentimetres, 2.54}, Case{"72pt", UnitInches, 1}, Case{"5", UnitMillimetres, 5},
                          Case{"2.54 cm", UnitInches, 1}, Case{"1\"", UnitPoints, 72}, Case{"10MM", UnitCentimetres, 1},
                          Case{"x3in", UnitCentimetres, 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(parseMeasureText(c.text, c.wanted), c.value, 1e-9);
    }
}

// The number of steps times the step size is added, then limited: 10 + 3 * 0.5 = 11.5 falls back
// to 10, and 0.1 - 0.5 to 0.
TEST(MeasureText, StepsAndClamps) {
    EXPECT_EQ(stepMeasureText("2cm", 1, 0.5, UnitCentimetres, 0, 10), "2.5cm");
    EXPECT_EQ(stepMeasureText("10cm", 3, 0.5, UnitCentimetres, 0, 10), "10cm") << "at the maximum it stays";
    EXPECT_EQ(stepMeasureText("0.1cm", -1, 0.5, UnitCentimetres, 0, 10), "0cm");
    EXPECT_EQ(stepMeasureText("nan", 1, 1, UnitPoints, 4, 72), "4pt") << "a sum that is no number takes the minimum";
}

}  // namespace
}  // namespace scrivan::test
