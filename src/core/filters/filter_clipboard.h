// What a filter's output puts on the clipboard: the formats its "@clipformat" names (or text, and
// RTF when the output holds formatting lines), each with its bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "filters/filter_record.h"

namespace scrivan {

// The clipboard's own formats by the names a filter gives them.
constexpr std::string_view HtmlClipboardFormat = "HTML Format";
constexpr std::string_view RtfClipboardFormat = "Rich Text Format";

// One format of a placement. Text is UTF-8; the other formats hold their bytes as the filter made
// them (the "HTML Format" block as UTF-8).
struct ClipboardPart {
    enum Kind { Text, Html, Rtf, Custom };
    Kind kind = Text;
    std::string format;  // the registered name; empty for text
    std::string data;
};

// The parts of the output by the filter's clip format: "HTML Format" (with case) the block and the
// output as text; "Rich Text Format" (without case) the output and its plain text; any other name the
// output alone; none, the output read for formatting lines, as plain text and RTF when it had some,
// else as text. A part that cannot be made is left out (its message shown).
std::vector<ClipboardPart> filterClipboardParts(const Filter& filter, std::string_view output);

}  // namespace scrivan
