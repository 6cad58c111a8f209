// Building the "HTML Format" clipboard text.
#include "filters/html_clipboard.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"

namespace scrivan {
namespace {

constexpr std::string_view StartComment = "<!--StartFragment-->\r\n";
constexpr std::string_view EndComment = "<!--EndFragment-->\r\n";

// Zero padding to a fixed width keeps the header's length the same whatever the offsets are, so it
// can be measured with zeros before the real offsets are known.
std::string header(size_t startHtml, size_t endHtml, size_t startFragment, size_t endFragment) {
    const int d = HtmlClipboardOffsetDigits;
    return formatText("Version:0.9\r\nStartHTML:%0*zu\r\nEndHTML:%0*zu\r\nStartFragment:%0*zu\r\nEndFragment:%0*zu\r\n",
                      d, startHtml, d, endHtml, d, startFragment, d, endFragment);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::string> makeHtmlClipboardData(std::string_view output) {
    std::string text = decodeTextFile(output);
    size_t body = findNoCaseText(text, "<body");
    size_t close = body == std::string::npos ? body : text.find('>', body);
    size_t start = close == std::string::npos ? close : close + 1;
    while (start != std::string::npos && start < text.size() && isBlank(text[start]))
        ++start;
    size_t bodyEnd = start == std::string::npos ? start : findNoCaseText(text, "</body>", start);
    // A missing "<body", a missing ">" behind it and a missing "</body>" after the content start
    // all arrive here as npos.
    if (bodyEnd == std::string::npos) {
        showMessage("HTML is not properly formatted. <body> or </body> missing.");
        return std::nullopt;
    }
    // The fragment takes the whole content, its last character too: a body ending in a tag stays whole.
    size_t end = std::max(start, bodyEnd);
    size_t headerLength = header(0, 0, 0, 0).size();
    // Both fragment offsets move by the start comment alone, since the end comment comes behind
    // the fragment; EndHTML counts both. For "<body>Hi</body>" the header has 105 bytes, start is
    // 6 and end is 8, so StartHTML is 105, StartFragment 105 + 6 + 22 = 133, EndFragment 135 and
    // EndHTML 105 + 15 + 42 = 162.
    std::string block = header(headerLength, headerLength + text.size() + StartComment.size() + EndComment.size(),
                               headerLength + start + StartComment.size(), headerLength + end + StartComment.size());
    block.reserve(block.size() + text.size() + StartComment.size() + EndComment.size());
    block.append(text, 0, start);
    block += StartComment;
    block.append(text, start, end - start);
    block += EndComment;
    block.append(text, end);
    return block;
}

}  // namespace scrivan
