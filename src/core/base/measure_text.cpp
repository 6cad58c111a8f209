// Length fields: formatting, reading in any unit, stepping.
#include "base/measure_text.h"

#include <cmath>

#include "base/numbers.h"

namespace scrivan {
namespace {

// Units to the inch, by unit.
double perInch(int unit) {
    // An unknown unit counts as inches, matching the suffix that measureSuffix gives it.
    switch (unit) {
    case UnitCentimetres: return 2.54;
    case UnitPoints: return 72.0;
    case UnitMillimetres: return 25.4;
    default: return 1.0;
    }
}

bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == ' ' || c == '\t'; }

// The unit a letter names, or -1.
int unitOfLetter(char c) {
    switch (c) {
    case '"': case 'i': case 'I': return UnitInches;
    case 'c': case 'C': return UnitCentimetres;
    case 'm': case 'M': return UnitMillimetres;
    case 'p': case 'P': return UnitPoints;
    default: return -1;
    }
}

}  // namespace

std::string_view measureSuffix(int unit) {
    switch (unit) {
    case UnitCentimetres: return "cm";
    case UnitPoints: return "pt";
    case UnitMillimetres: return "mm";
    default: return "\"";
    }
}

double convertMeasure(double value, int fromUnit, int toUnit) {
    // Returning early keeps the value exact, as dividing and multiplying could round it.
    if (fromUnit == toUnit)
        return value;
    // Goes through inches: 2.54 cm is 1 inch, which gives 72 points.
    return value / perInch(fromUnit) * perInch(toUnit);
}

std::string formatMeasureText(double value, int unit) {
    std::string text = formatFixed(value, 2);
    // At most two zeros are dropped, so only decimals are lost: 10.00 becomes "10." here and then
    // "10", keeping its own zero.
    for (int zeros = 0; zeros < 2 && !text.empty() && text.back() == '0'; ++zeros)
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    text += measureSuffix(unit);
    return text;
}

double parseMeasureText(std::string_view text, int wantedUnit) {
    if (text.size() > MaxMeasureChars)
        text = text.substr(0, MaxMeasureChars);
    double value = parseNumber(text);
    // The empty test must come first, because front() needs at least one character.
    if (text.empty() || !isNumberStart(text.front()))
        return value;
    size_t at = 0;
    while (at < text.size() && isNumberStart(text[at]))
        ++at;
    // Only the first character after the number decides: "1.5 in" read in centimetres stops at the
    // "i" and gives 3.81. With no known letter the number already counts as the wanted unit.
    int unit = at < text.size() ? unitOfLetter(text[at]) : -1;
    return unit < 0 ? value : convertMeasure(value, unit, wantedUnit);
}

std::string stepMeasureText(std::string_view text, int steps, double stepSize, int unit, double minimum,
                            double maximum) {
    double value = parseMeasureText(text, unit) + steps * stepSize;
    // Comparisons with NaN are false, so it needs its own test or it would pass both limits.
    if (std::isnan(value) || value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    return formatMeasureText(value, unit);
}

}  // namespace scrivan
