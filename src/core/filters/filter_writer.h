// Writing a filter back after its page setup was edited: a new header made from the record, the
// header lines it does not make carried as they stood, the translations and the body.
#pragma once

#include <string>
#include <string_view>

#include "filters/filter_record.h"

namespace scrivan {

// The text of the rewritten file.
std::string formatFilterFile(const Filter& filter);
// Writes the text beside the file and renames it over the file (the old file kept as a backup when
// the preferences ask for one). True when the file was rewritten; on failure (shown) it is as it was.
bool writeFilter(std::string_view path, const Filter& filter);

}  // namespace scrivan
