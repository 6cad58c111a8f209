// The engine's access to comparison without case: names, reserved words and texts all go through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scrivan {

// The name folded for comparison without case; equal keys mean equal names, and key order is
// the sort order of names.
std::string noCaseKey(std::string_view text);
// <0, 0, >0: texts compared without case.
int compareTextsNoCase(std::string_view a, std::string_view b);
// A byte that is not part of a well-formed UTF-8 sequence decodes to this plus the byte, so that it
// stays distinct from every character and keys keep the order of the comparison.
constexpr char32_t StrayByteBase = 0xDC00;
// One character decoded at text[i], its length in *length.
char32_t decodeCharAt(std::string_view text, size_t i, size_t* length);
// A code point folded for comparison without case.
char32_t foldChar(char32_t c);

}  // namespace scrivan
