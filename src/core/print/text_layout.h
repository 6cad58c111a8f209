// The formatted text layout: text broken into lines by words in a rectangle of a canvas, with
// paragraph indents, tab stops, alignment and justification, columns, a fixed line height, a
// rotation in quarter turns, rules, a line background and the filter formatting lines ("@bold",
// "@tabs", "@need"...) written in the text itself. It draws or only measures, and returns where
// the text that did not fit begins.
#pragma once

#include "print/canvas.h"
#include "sheet/text_properties.h"

namespace scrivan {

struct LayoutRequest {
    const char* text = nullptr;  // ends in NUL; lines end with CR, optionally followed by LF
    const TextProperties* base = nullptr;
    // Where the formatting lines of the text leave their changes, kept between calls: set from the
    // base unless resuming with one already set (a non-zero size). Null: a copy for the call.
    TextProperties* working = nullptr;
    bool resume = false;
    bool midParagraph = false;  // the first line starts at the left indent, not the first indent
    bool draw = false;          // false: measure only
    DeviceRect rect;
    // When given, layout starts at its y instead of the rectangle's top; it receives the x and y
    // reached.
    DevicePoint* position = nullptr;
};

// The first character not laid out: the text's NUL when everything fitted. A rectangle with no
// width, a rotation other than 0, 900, 1800 and 2700 (by quarter) or columns with no width
// ("Zero column width") lay nothing out: the result is the text itself.
const char* layoutText(Canvas& canvas, const LayoutRequest& request);

}  // namespace scrivan
