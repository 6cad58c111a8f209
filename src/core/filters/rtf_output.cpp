// Telling RTF output of a filter and escaping it.
#include "filters/rtf_output.h"

#include "base/text.h"
#include "filters/filter_clipboard.h"
#include "richtext/rtf_escapes.h"

namespace scrivan {
namespace {

bool namedRtf(std::string_view name) {
    constexpr std::string_view Extension = ".rtf";
    return name.size() >= Extension.size() && equalsNoCase(name.substr(name.size() - Extension.size()), Extension);
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Text that begins (after a byte-order mark and blanks) with the RTF header.
bool beginsAsRtf(std::string_view text) {
    if (text.starts_with(Utf8Bom))
        text.remove_prefix(Utf8Bom.size());
    size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text.substr(first).starts_with("{\\rtf");
}

}  // namespace

bool isRtfOutput(const Filter& filter, std::string_view outputPath, std::string_view output) {
    bool declared = namedRtf(outputPath) || equalsNoCase(filter.extension, ".rtf") ||
                    equalsNoCase(filter.clipFormat, RtfClipboardFormat);
    return declared && beginsAsRtf(output);
}

std::string filterOutputAsWritten(const Filter& filter, std::string_view outputPath, std::string output) {
    if (!isRtfOutput(filter, outputPath, output))
        return output;
    // RTF is 7-bit text: a byte-order mark before it has no place there.
    std::string_view text = output;
    if (text.starts_with(Utf8Bom))
        text.remove_prefix(Utf8Bom.size());
    return escapeRtfCharacters(text);
}

}  // namespace scrivan
