// Text properties as a device and a user see them: the font a text format asks for on a device,
// and lengths shown and typed in centimetres, inches or points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "print/canvas.h"
#include "sheet/text_properties.h"

namespace scrivan {

// The units of lengths shown and typed (the "Measure" setting gives 0 or 1).
enum TextMeasureUnit : int {
    MeasureCentimetres = 0,
    MeasureInches = 1,
    MeasurePoints = 2,
};

// The font of the format on a device of the given vertical resolution: height resolution × size
// / -1440 (the height of the characters), escapement the rotation, weight 700 when bold.
FontRequest createTextFont(int32_t resolutionY, const TextProperties& format);

// A length as text: "%4.2f" of its value in the unit, trailing zeros and a trailing "." removed,
// then "cm", "in" or "pt" (1440 twips: "1in", "2.54cm"; 30 twips: "1.5pt").
std::string formatMeasure(int unit, int16_t twips);
// A typed length: a number and an optional unit word ("in", "cm", "pt", without case; none: the
// default unit); an empty text is 0. Nothing after "Invalid measurement: %s" (another word),
// "Unrecognizable measurement" (no number) or "Measurement out of range: %s" (a length beyond
// -32768..32767 twips, or a number that is not finite).
std::optional<int16_t> readMeasure(std::string_view text, int defaultUnit);

}  // namespace scrivan
