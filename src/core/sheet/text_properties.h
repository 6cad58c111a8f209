// TextProperties: the one description of formatted text (font, paragraph, columns, tabs, rules),
// with its tab stops and vertical rules. Lengths are twips held as int16.
#pragma once

#include <cstdint>
#include <vector>

#include "base/inline_text.h"

namespace scrivan {

// Bits of TextProperties::style.
enum TextStyleBits : int16_t {
    TextBold = 1,
    TextItalic = 2,
    TextUnderline = 4,
    TextStrikeout = 8,
};

// Bit of TextProperties::flags: text before a tab that runs into the tab's position wraps.
constexpr uint32_t TextWrapTabs = 1;

// kind: 0 left, 1 right, 2 centred, 3 decimal; a negative position counts from the column's right edge.
struct TabStop {
    int16_t position = 0;
    int16_t kind = 0;
};

// A negative position counts from the column's right edge.
struct VerticalRule {
    int16_t width = 0;
    int16_t position = 0;
};

struct TextProperties {
    int16_t style = 0;
    InlineText<32> face;
    int16_t size = 0;  // twips (200 = 10 points)
    uint8_t pitchAndFamily = 0;
    uint8_t charset = 0;
    uint32_t textColor = 0;  // RGB, red in the low byte
    int16_t firstIndent = 0;
    int16_t leftIndent = 0;
    int16_t lineSpacing = 0;  // 0 or less: the height of the font
    int16_t alignment = 0;    // 0 left, 1 right, 2 centred, 3 justified
    uint32_t flags = 0;
    int16_t columns = 0;  // 0 and 1 both mean one column
    int16_t columnSpacing = 0;
    int16_t defTab = 0;    // 0 means 720
    int16_t rotation = 0;  // tenths of a degree: 0, 900, 1800 or 2700
    std::vector<TabStop> tabs;
    std::vector<VerticalRule> vlines;
    int16_t hlineWidth = 0;
    int16_t hlineLength = 0;
    int16_t hlineMode = 0;
    uint32_t bgColor = 0;
    int16_t bgColorSet = 0;
    int16_t need = 0;  // a length, or a negative number of lines
};

}  // namespace scrivan
