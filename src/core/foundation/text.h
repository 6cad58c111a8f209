// The shared text layer: UTF-8 character counting and cutting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scrivan {

// Number of characters (code points) in a UTF-8 text; a stray byte counts as one character.
size_t utf8Length(std::string_view text);
// The first maxChars characters of a text, never splitting a UTF-8 sequence.
std::string utf8Cut(std::string_view text, size_t maxChars);
// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string utf8CutBytes(std::string_view text, size_t maxBytes);

}  // namespace scrivan
