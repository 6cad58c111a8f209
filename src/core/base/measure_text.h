// Length fields: a number with a unit suffix (centimetres, inches, points, millimetres) that the
// user may type in any of the four units; conversions go through inches.
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

enum MeasureUnit : int {
    UnitCentimetres = 0,  // "cm"
    UnitInches = 1,       // the inch mark, a double quote
    UnitPoints = 2,       // "pt"
    UnitMillimetres = 3,  // "mm"
};

// The longest text a length field reads.
constexpr size_t MaxMeasureChars = 63;

// The unit's suffix.
std::string_view measureSuffix(int unit);
// The value in one unit converted to another.
double convertMeasure(double value, int fromUnit, int toUnit);
// "%4.2f" of the value without one trailing "0", a second trailing "0" and a trailing "." (each
// only when present), followed by the unit's suffix: 1.50 cm shows as "1.5cm", 2.00 as "2cm".
std::string formatMeasureText(double value, int unit);
// The value of a typed text in the wanted unit: its number, converted when the first character
// after it that is not a digit, ".", "+", "-" or blank names another unit (a double quote, "i":
// inches; "c": centimetres; "m": millimetres; "p": points, in either case). A text that does not
// begin with a number character is taken as its number in the wanted unit.
double parseMeasureText(std::string_view text, int wantedUnit);
// The field's value after `steps` steps of `stepSize`, clamped to the minimum (also when the sum
// is not a number) and then to the maximum, as the text the field shows.
std::string stepMeasureText(std::string_view text, int steps, double stepSize, int unit, double minimum,
                            double maximum);

}  // namespace scrivan
