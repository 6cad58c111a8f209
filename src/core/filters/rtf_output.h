// RTF output of filter runs: told by the file it goes to or by the filter's extension and clip
// format, and written 7-bit, since word processors read the bytes of RTF in its code page and
// never as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "filters/filter_record.h"

namespace scrivan {

// Whether the output is RTF: it begins with "{\rtf" and goes to a file named ".rtf", or the filter
// names ".rtf" files or the "Rich Text Format" clipboard format. The path may be empty (standard
// output, the clipboard).
bool isRtfOutput(const Filter& filter, std::string_view outputPath, std::string_view output);
// The output as it is written or placed: RTF output with its characters outside ASCII escaped (and
// without a byte-order mark), any other output as it is.
std::string filterOutputAsWritten(const Filter& filter, std::string_view outputPath, std::string output);

}  // namespace scrivan
