// Numbers as the user sees them: display and full-precision texts, reading them back (fraction characters
// included), integer scanning, and the number separators and fraction switch kept in the settings.
// Nothing here goes through the C locale: the decimal point is always ".".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/text.h"

namespace scrivan {

// The room callers reserve for formatNumber's text; no result is longer.
constexpr size_t FormatNumberChars = 48;
// The longest number separator kept, in characters.
constexpr size_t MaxSeparatorChars = 255;

// The display text of a number: "0"; with fractions on, a whole part and ¼ ½ ¾ ("2½", "-¼"); a 32-bit whole
// value as its digits; otherwise five decimals with trailing zeros cut, the point kept ("1.5", "0.", "-0.").
std::string formatNumber(float value);
// The full-precision text: "0"; a whole value in the 32-bit range as its digits; eight decimals with
// trailing zeros cut (point kept) from 0.00001 in size; below that sixteen decimals, not cut.
std::string formatDouble(double value);
// The "%.*f" text of a value (decimals 0 to 100): an exact decimal tie rounds half away from zero.
// Infinities and NaN give "inf", "-inf", "nan".
std::string formatFixed(double value, int decimals);
// The "%d" text of an integer.
std::string formatInteger(long long value);

// Reads a number that may end in a fraction character: "2½" 2.5, "-1¾" -1.75, "½" 0.5, "1 ½" 1.5.
// A text without one reads as parseLeadingDouble. Other characters in front of the fraction character show
// "Poorly formatted floating point value: %s" and give 0.
double parseNumber(std::string_view text);
// The leading decimal number of a text (white space, sign, digits, point, exponent, also "inf" and "nan");
// 0 when the text holds none; a number too large gives an infinity.
double parseLeadingDouble(std::string_view text);
// The leading decimal integer of a text (white space, sign, digits), saturated to the 32-bit range;
// 0 when the text holds none.
int32_t parseLeadingInt(std::string_view text);

// A float or double that may come from outside (a file, a formula, the user) as an integer of type Int:
// truncated toward zero (truncatedInt) or rounded to the nearest, halves away from zero (roundedInt),
// saturating at Int's limits; NaN gives 0. In range they give what a cast (of std::round) gives.
template <typename Int = int32_t>
Int truncatedInt(double value) {
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    // Both bounds are exact doubles: the least value is 0 or minus a power of two, the greatest plus one
    // is a power of two.
    constexpr double least = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double beyond = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (std::isnan(value))
        return 0;
    if (value >= beyond)
        return std::numeric_limits<Int>::max();
    if (value <= least)
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}
template <typename Int = int32_t>
Int roundedInt(double value) {
    return truncatedInt<Int>(std::round(value));
}
// A wider integer cut to the 32-bit range.
constexpr int32_t clampedInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A digit, "+", "-", "." or a fraction character.
bool isNumberChar(char32_t code);
// Skips white space, takes one optional sign, then requires a digit and reads the decimal digits.
// Returns the byte position after the number (the result saturated to its type's range), or npos with the
// result untouched when no digit follows the sign.
size_t scanInt(std::string_view text, int32_t& result);
size_t scanInteger(std::string_view text, std::intptr_t& result);

// Re-reads the separators from settings section "intl": "sThousand" (default ",") and "sDecimal"
// (default "."), each cut to 255 characters; an empty stored text stays empty.
void readNumberSeparators();
// Drops them; the next use reads them again.
void freeNumberSeparators();
const std::string& thousandSeparator();
const std::string& decimalSeparator();

// The "UseFractions" preference (section "Preferences", default 1) that formatNumber follows.
// Read from the settings on first use; readUseFractions re-reads it, setUseFractions sets it.
bool useFractions();
void readUseFractions();
void setUseFractions(bool on);

}  // namespace scrivan
