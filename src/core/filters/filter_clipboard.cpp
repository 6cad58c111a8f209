// Choosing the clipboard formats of a filter's output.
#include "filters/filter_clipboard.h"

#include <optional>

#include "base/text.h"
#include "filters/html_clipboard.h"
#include "filters/rtf_output.h"
#include "richtext/rtf_converter.h"
#include "richtext/sheet_details.h"

namespace scrivan {
namespace {

ClipboardPart textPart(std::string text) { return {ClipboardPart::Text, std::string(), std::move(text)}; }

std::vector<ClipboardPart> unformattedParts(const Filter& filter, std::string_view output) {
    RtfConverter converter;
    converter.readFilterText(output, &filter.pageSetup);
    if (!converter.formatted())
        return {textPart(decodeTextFile(output))};
    std::string rtf = converter.writeRtf();
    return {textPart(converter.takePlainText()), {ClipboardPart::Rtf, std::string(RtfClipboardFormat), std::move(rtf)}};
}

}  // namespace

std::vector<ClipboardPart> filterClipboardParts(const Filter& filter, std::string_view output) {
    // RTF goes on 7-bit, and its plain text is read from that form.
    std::string escaped;
    if (isRtfOutput(filter, {}, output)) {
        escaped = filterOutputAsWritten(filter, {}, std::string(output));
        output = escaped;
    }
    const std::string& format = filter.clipFormat;
    if (format.empty())
        return unformattedParts(filter, output);
    std::vector<ClipboardPart> parts;
    if (format == HtmlClipboardFormat) {
        if (std::optional<std::string> block = makeHtmlClipboardData(output))
            parts.push_back({ClipboardPart::Html, format, std::move(*block)});
        parts.push_back(textPart(decodeTextFile(output)));
    } else if (equalsNoCase(format, RtfClipboardFormat)) {
        if (std::optional<std::string> plain = rtfToPlainText(output))
            parts.push_back(textPart(std::move(*plain)));
        parts.push_back({ClipboardPart::Rtf, std::string(RtfClipboardFormat), std::string(output)});
    } else {
        parts.push_back({ClipboardPart::Custom, format, std::string(output)});
    }
    return parts;
}

}  // namespace scrivan
