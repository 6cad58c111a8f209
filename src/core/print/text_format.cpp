// Fonts of text formats on a device, and the text forms of lengths.
#include "print/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"

namespace scrivan {

FontRequest createTextFont(int32_t resolutionY, const TextProperties& format) {
    FontRequest font;
    font.face = format.face.str();
    // The product is formed in 64 bits so that a high resolution cannot overflow it, and the
    // division cuts toward zero: 96 × 200 / -1440 gives -13.
    font.height = static_cast<int32_t>(static_cast<int64_t>(resolutionY) * format.size / -TwipsPerInch);
    font.weight = (format.style & TextBold) ? 700 : 400;
    font.italic = format.style & TextItalic;
    font.underline = format.style & TextUnderline;
    font.strikeout = format.style & TextStrikeout;
    font.escapement = format.rotation;
    font.charset = format.charset;
    font.pitchAndFamily = format.pitchAndFamily;
    return font;
}

std::string formatMeasure(int unit, int16_t twips) {
    double value = unit == MeasureCentimetres ? twips * 2.54 / TwipsPerInch
                   : unit == MeasureInches    ? static_cast<double>(twips) / TwipsPerInch
                                              : twips / 20.0;
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // Two decimals are always present, so the trimming stops at the point and spares the zeros of
    // a whole number: 28800 twips go from "20.00" to "20." to "20in".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    // A tiny negative length rounds to "-0.00": -1 twip in inches would otherwise show as "-0in".
    if (text == "-0")
        text = "0";
    return text + (unit == MeasureCentimetres ? "cm" : unit == MeasureInches ? "in" : "pt");
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The number at the start of the text (after blanks), as a scanner of "%f" reads it.
std::optional<double> scanNumber(std::string_view& text, bool& outOfRange) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    // The sign is taken here because from_chars does not accept a leading plus.
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return std::nullopt;
    // On overflow from_chars leaves value at 0, so without this flag "1e999" would pass as a
    // length of 0.
    outOfRange = error == std::errc::result_out_of_range;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return negative ? -value : value;
}

}  // namespace

std::optional<int16_t> readMeasure(std::string_view text, int defaultUnit) {
    constexpr size_t MaxFieldChars = 256;
    text = text.substr(0, MaxFieldChars);
    // Copied now because scanNumber advances text past the number, and the range message shows the
    // whole entry.
    std::string shown(text);
    if (trimSpaces(text).empty())
        return int16_t{0};
    bool outOfRange = false;
    std::optional<double> number = scanNumber(text, outOfRange);
    if (!number) {
        showMessage("Unrecognizable measurement");
        return std::nullopt;
    }
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    // The unit ends at the next blank and what follows is ignored: "2 in wide" is read as 2
    // inches.
    std::string_view word = text.substr(0, std::min(text.size(), static_cast<size_t>(
        std::find_if(text.begin(), text.end(), isBlank) - text.begin())));
    int unit = defaultUnit;
    if (!word.empty()) {
        if (equalsNoCase(word, "in"))
            unit = MeasureInches;
        else if (equalsNoCase(word, "cm"))
            unit = MeasureCentimetres;
        else if (equalsNoCase(word, "pt"))
            unit = MeasurePoints;
        else {
            showMessage("Invalid measurement: %s", std::string(word).c_str());
            return std::nullopt;
        }
    }
    // The added half turns the later cut into rounding for positive lengths: "1.76cm" gives 997.8
    // + 0.5 and ends as 998. Points get no half.
    double twips = unit == MeasureInches        ? *number * TwipsPerInch + 0.5
                   : unit == MeasureCentimetres ? *number * TwipsPerInch / 2.54 + 0.5
                                                : *number * 20;
    // "inf" and "nan" are read as numbers, and a NaN would slip through both comparisons, hence
    // isfinite. The test must precede the cast, which is undefined for a double outside the
    // target's range.
    if (outOfRange || !std::isfinite(twips) || std::trunc(twips) < MinTwips || std::trunc(twips) > MaxTwips) {
        showMessage("Measurement out of range: %s", shown.c_str());
        return std::nullopt;
    }
    return static_cast<int16_t>(std::trunc(twips));
}

}  // namespace scrivan
