// The formatting commands of filter headers, bodies and output: their table, measurements, the
// filter escapes, and applying one command line to a filter and a TextProperties.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "filters/filter_record.h"
#include "sheet/text_properties.h"

namespace scrivan {

struct FileInfo;

// The id of the formatting command named by the word (without its "@"), without case; 0 for none.
int formatCommandId(std::string_view word);
// The name of a command id ("bgcolor"), or empty for none.
std::string_view formatCommandName(int id);

// The id of the formatting command that the line's first word names (blanks skipped, its first
// character dropped), else 0.
int filterCommandOfLine(std::string_view line);

// A number (the longest run of "+", "-", ".", digits after blanks) and an optional unit: "in", "i"
// or a double quote (inches), "cm" or "c", "pt" or "p" (points), "ln" or "l" (a negative count of
// lines); without a unit, twips. The text after the unit, or nothing for an empty text.
std::optional<std::string_view> parseMeasure(std::string_view text, int16_t& value);

// The filter escapes: "\\", "\b", "\n", "\r", "\t", and a backslash before any other character for
// that character; decoding stops at the first plain character below a blank.
std::string decodeFilterEscapes(std::string_view text);
// The text with every character that decoding would not give back written as its escape.
std::string encodeFilterEscapes(std::string_view text);

// Applies the line when its first word (after its first character) is a formatting command: the id
// when its arguments were accepted, 0 when the word is no formatting command, -1 when the command
// failed (its message shown). Commands of the filter itself do nothing without a filter, commands
// of the text properties nothing without them. With a sheet and a filter, "@gamesystem" and
// "@sheettype" must match the sheet's.
int parseFormatCommand(FileInfo* sheet, std::string_view line, Filter* filter, TextProperties* properties);

}  // namespace scrivan
