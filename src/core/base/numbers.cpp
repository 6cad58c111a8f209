// Number texts without the C locale: std::to_chars / std::from_chars with the project's own rounding of
// exact ties, fraction characters, integer scanning, and the separators and fraction switch from settings.
#include "base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/messages.h"
#include "base/settings.h"

namespace scrivan {
namespace {

constexpr int MaxFixedDecimals = 100;
// Room for "%.100f" of the largest double: 309 digits, sign, point and decimals.
constexpr size_t FixedBufferSize = 420;
constexpr int DisplayDecimals = 5;
constexpr int FullDecimals = 8;
constexpr int TinyDecimals = 16;
constexpr double TinyLimit = 0.00001;

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipWhiteSpace(std::string_view text, size_t i) {
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    return i;
}

// True when value lies exactly halfway between two texts of the given decimals. The binary value
// M * 2^e (M odd) has exactly -e decimals, so it ends in a 5 at decimal d + 1 exactly when
// value * 2^(d+1) is an odd integer.
bool isDecimalTie(double value, int decimals) {
    double scaled = std::ldexp(std::fabs(value), decimals + 1);
    if (!(scaled < 9007199254740992.0) || scaled != std::floor(scaled))
        return false;
    return std::fmod(scaled, 2.0) == 1.0;
}

// Cuts trailing zeros and blanks of a fixed text, never the point and never the first character.
std::string cutTrailingZeros(std::string text) {
    if (text.find('.') == std::string::npos)
        return text;
    while (text.size() > 1 && (text.back() == '0' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<std::string> fractionText(double value) {
    double whole = 0;
    double fraction = std::modf(std::fabs(value), &whole);
    std::string_view character;
    if (fraction == 0.5)
        character = HalfText;
    else if (fraction == 0.25)
        character = QuarterText;
    else if (fraction == 0.75)
        character = ThreeQuartersText;
    else
        return std::nullopt;
    std::string text = value < 0 ? "-" : "";
    if (whole != 0)
        text += formatFixed(whole, 0);
    text += character;
    return text;
}

template <typename Int>
size_t scanSigned(std::string_view text, Int& result) {
    size_t i = skipWhiteSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || !isDigit(text[i]))
        return std::string_view::npos;
    // Accumulate toward the sign so that the most negative value is reachable, saturating at the ends.
    constexpr Int Max = std::numeric_limits<Int>::max();
    constexpr Int Min = std::numeric_limits<Int>::min();
    Int value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        Int digit = static_cast<Int>(text[i] - '0');
        if (negative)
            value = value < (Min + digit) / 10 ? Min : static_cast<Int>(value * 10 - digit);
        else
            value = value > (Max - digit) / 10 ? Max : static_cast<Int>(value * 10 + digit);
    }
    result = value;
    return i;
}

// Whether a decimal text that std::from_chars found out of range is too large (else too small):
// its count of digits before the point, less the zeros right after the point, plus its exponent.
bool overflows(std::string_view number) {
    long long magnitude = 0;
    size_t i = 0;
    while (i < number.size() && number[i] == '0')
        ++i;
    bool leadingDigits = false;
    for (; i < number.size() && isDigit(number[i]); ++i, leadingDigits = true)
        ++magnitude;
    if (!leadingDigits && i < number.size() && number[i] == '.')
        for (++i; i < number.size() && number[i] == '0'; ++i)
            --magnitude;
    size_t e = number.find_first_of("eE");
    if (e == std::string_view::npos)
        return magnitude > 0;
    std::string_view exponentText = number.substr(e + 1);
    if (exponentText.starts_with('+'))
        exponentText.remove_prefix(1);
    long long exponent = 0;
    if (std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent).ec != std::errc())
        return !exponentText.starts_with('-');  // an exponent beyond any count of digits decides alone
    return exponent > -magnitude;
}

int readIntSetting(const char* section, const char* name, int fallback) {
    std::optional<std::string> text = settingsStore().read(section, name);
    int32_t value = fallback;
    if (!text || scanInt(*text, value) == std::string_view::npos)
        return fallback;
    return value;
}

std::string readSeparator(const char* name, const char* fallback) {
    std::optional<std::string> text = settingsStore().read("intl", name);
    return text ? utf8Cut(*text, MaxSeparatorChars) : std::string(fallback);
}

struct NumberSettings {
    bool separatorsRead = false;
    std::string thousand;
    std::string decimal;
    bool fractionsRead = false;
    bool fractions = true;
};

NumberSettings& numberSettings() {
    static NumberSettings settings;
    return settings;
}

const NumberSettings& separators() {
    if (!numberSettings().separatorsRead)
        readNumberSeparators();
    return numberSettings();
}

}  // namespace

std::string formatFixed(double value, int decimals) {
    char buffer[FixedBufferSize];
    decimals = std::clamp(decimals, 0, MaxFixedDecimals);
    if (!std::isfinite(value)) {
        std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, r.ptr);
    }
    // The value one step further from zero rounds the same way as the tie ought to, away from zero.
    if (isDecimalTie(value, decimals))
        value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

std::string formatInteger(long long value) {
    char buffer[24];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string formatNumber(float value) {
    double v = value;
    if (v == 0)
        return "0";
    if (useFractions())
        if (std::optional<std::string> text = fractionText(v))
            return *text;
    if (v >= -2147483648.0 && v < 2147483648.0 && v == std::trunc(v))
        return formatInteger(static_cast<long long>(v));
    return cutTrailingZeros(formatFixed(v, DisplayDecimals));
}

std::string formatDouble(double value) {
    if (value == 0)
        return "0";
    if (value >= -2147483647.0 && value <= 2147483647.0 && value == std::trunc(value))
        return formatInteger(static_cast<long long>(value));
    if (std::fabs(value) >= TinyLimit)
        return cutTrailingZeros(formatFixed(value, FullDecimals));
    return formatFixed(value, TinyDecimals);
}

double parseLeadingDouble(std::string_view text) {
    size_t i = skipWhiteSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // std::from_chars would take a second minus sign itself.
    if (i >= text.size() || text[i] == '-' || text[i] == '+')
        return 0.0;
    double value = 0.0;
    const char* first = text.data() + i;
    std::from_chars_result r = std::from_chars(first, text.data() + text.size(), value);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    if (r.ec == std::errc::result_out_of_range)
        value = overflows(std::string_view(first, static_cast<size_t>(r.ptr - first))) ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

int32_t parseLeadingInt(std::string_view text) {
    int32_t value = 0;
    scanInt(text, value);
    return value;
}

double parseNumber(std::string_view text) {
    size_t fraction = findFractionChar(text);
    if (fraction == std::string_view::npos)
        return parseLeadingDouble(text);
    size_t i = 0;
    double sign = 1.0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        sign = text[0] == '-' ? -1.0 : 1.0;
        i = 1;
    }
    double whole = 0.0;
    for (size_t k = i; k < fraction; ++k) {
        if (isDigit(text[k])) {
            whole = whole * 10.0 + (text[k] - '0');
        } else if (text[k] != ' ' && text[k] != '\t') {
            showMessage("Poorly formatted floating point value: %s", std::string(text.substr(i)).c_str());
            return 0.0;
        }
    }
    return sign * (whole + fractionValue(decodeUtf8(text, fraction).code));
}

bool isNumberChar(char32_t code) {
    return (code >= '0' && code <= '9') || code == '+' || code == '-' || code == '.' || isFractionChar(code);
}

size_t scanInt(std::string_view text, int32_t& result) { return scanSigned(text, result); }

size_t scanInteger(std::string_view text, std::intptr_t& result) { return scanSigned(text, result); }

void readNumberSeparators() {
    NumberSettings& settings = numberSettings();
    settings.thousand = readSeparator("sThousand", ",");
    settings.decimal = readSeparator("sDecimal", ".");
    settings.separatorsRead = true;
}

void freeNumberSeparators() {
    NumberSettings& settings = numberSettings();
    settings.thousand = std::string();
    settings.decimal = std::string();
    settings.separatorsRead = false;
}

const std::string& thousandSeparator() { return separators().thousand; }
const std::string& decimalSeparator() { return separators().decimal; }

bool useFractions() {
    if (!numberSettings().fractionsRead)
        readUseFractions();
    return numberSettings().fractions;
}

void readUseFractions() { setUseFractions(readIntSetting("Preferences", "UseFractions", 1) != 0); }

void setUseFractions(bool on) {
    numberSettings().fractions = on;
    numberSettings().fractionsRead = true;
}

}  // namespace scrivan
