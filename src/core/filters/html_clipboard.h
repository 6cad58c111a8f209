// The "HTML Format" clipboard text of an HTML filter output: a header of offsets, and the body's
// content marked as the fragment that a paste takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivan {

// The header's offset fields have this many digits, enough for any text a filter makes.
constexpr int HtmlClipboardOffsetDigits = 10;

// The output as "HTML Format" text: its bytes as UTF-8 (bytes that are not read as Windows-1252),
// the header "Version:0.9" with StartHTML, EndHTML, StartFragment and EndFragment, and the comments
// "<!--StartFragment-->" and "<!--EndFragment-->" around the body's content (from after "<body...>"
// and the blanks behind it up to "</body>"). Nothing, after "HTML is not properly formatted. <body>
// or </body> missing.", when the body cannot be found.
std::optional<std::string> makeHtmlClipboardData(std::string_view output);

}  // namespace scrivan
