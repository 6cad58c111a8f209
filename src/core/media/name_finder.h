// What the name finder does with a names file: matching names by the selected attributes, their
// order in the list, a random pick, finding a row by its first character, the information of a
// name and the title of the file.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "media/names_file.h"

namespace scrivan {

// Selected attributes: bit n is attribute-table entry n.
using AttributeSet = std::bitset<256>;

// With nothing selected in either set every name matches; otherwise a name needs one of the
// selected primary attributes when any is selected, and one of the selected secondary ones when
// any is selected.
bool nameMatches(const NameRecord& record, const AttributeSet& primary, const AttributeSet& secondary);
// The indices of the matching names in the list's order (see nameOrderLess).
std::vector<size_t> matchNames(const NamesFile& names, const AttributeSet& primary, const AttributeSet& secondary);
// The list's order: the first 31 characters of the names without case.
bool nameOrderLess(std::string_view a, std::string_view b);
// A row of count from the shared random generator (count above 0).
size_t randomNameRow(size_t count);
// The next row after current whose name starts with the typed character (without case), going on
// from the first row after the last; current itself when no other row does, or npos when none
// does. A current of npos searches from the first row.
size_t nextRowStartingWith(const std::vector<std::string_view>& rows, size_t current, char32_t typed);

// The longest name the list draws and the information shows, in characters.
constexpr size_t MaxListedNameChars = 63;
constexpr size_t MaxShownNameChars = 127;
// The information of a name: its attribute names joined by ", " (each only while the text stays
// below 254 characters), a line break and its information text, at most 255 characters.
std::string nameInformation(const NamesFile& names, const NameRecord& record);
// The file's name without folder and extension, lower-cased, as the finder shows it.
std::string namesFileTitle(std::string_view path);

}  // namespace scrivan
