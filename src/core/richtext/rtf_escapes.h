// RTF source made 7-bit: the characters outside ASCII of RTF text written as UTF-8 (a filter's
// output) become RTF escapes, which every RTF reader takes in the document's code page.
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

// The RTF text with every character from U+0080 on written as "\'hh" when the document's code
// page is Windows-1252 (an "\ansi" document that names no other "\ansicpg") and the page holds the
// character, else as "\uN?" (a surrogate pair past U+FFFF). A byte that is not UTF-8 is taken as
// Windows-1252. ASCII, control words and the data after "\binN" pass unchanged.
std::string escapeRtfCharacters(std::string_view rtf);

}  // namespace scrivan
