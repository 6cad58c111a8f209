// The formatting commands applied to a filter being read: the filter-only commands to its record,
// the others to its text properties.
#pragma once

#include <string_view>

#include "filters/filter_record.h"
#include "sheet/text_properties.h"

namespace scrivan {

struct FileInfo;

// Applies the line when its first word (after its first character) is a formatting command: the id
// when its arguments were accepted, 0 when the word is no formatting command, -1 when the command
// failed (its message shown with the filter's line). Commands of the filter itself do nothing
// without a filter, commands of the text properties nothing without them. With a sheet and a
// filter, "@gamesystem" and "@sheettype" must match the sheet's.
int parseFormatCommand(FileInfo* sheet, std::string_view line, Filter* filter, TextProperties* properties);

}  // namespace scrivan
