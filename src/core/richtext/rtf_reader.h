// The RTF reader: control words, groups and destinations read into the rich-text model.
#pragma once

#include <cstddef>
#include <string_view>

#include "richtext/rich_text_model.h"

namespace scrivan {

// The results of readRtf. Callers treat every code but RtfOk as "no result" and show nothing, except
// where they say that they show a text cut short (RtfGroupsOpen).
enum RtfReadResult : int {
    RtfOk = 0,
    RtfUnmatchedClose = 1,   // a "}" without its "{"
    RtfGroupTooDeep = 2,     // a group could not be saved (nested past MaxRtfGroupDepth)
    RtfGroupsOpen = 3,       // the input ended inside a group
    RtfBadHexDigit = 4,      // a character after "\'" that is no hex digit
    RtfBadTableEntry = 5,    // a table entry with an unknown action (6, an unknown input state, cannot arise)
    RtfEndInControlWord = 7, // the input ended right after "\" or "-"
    RtfTextFull = 8,         // the text cannot grow
    RtfControlTooLong = 9,   // a control word over 31 letters or a parameter over 19 digits
};

constexpr size_t MaxRtfKeywordLetters = 31;
constexpr size_t MaxRtfParameterDigits = 19;
// Real documents nest a few dozen groups; the bound keeps a text of braces from taking memory
// a thousand times its size.
constexpr size_t MaxRtfGroupDepth = 2000;

// Reads RTF (up to the text's end or its first NUL) into the model and sets its "formatted" flag.
// Stops at the first error; the model then holds what was read so far. A text that ends with groups
// still open (RtfGroupsOpen) has been read whole: its last paragraph is ended as in a complete one.
int readRtf(std::string_view rtf, RichTextModel& model);

// A short English text for a result, for tools and logs.
const char* rtfReadResultText(int result);

}  // namespace scrivan
