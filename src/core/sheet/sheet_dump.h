// The canonical text dump of a read sheet: every stored field, one per line as "path: value", in a
// fixed order, so that two dumps of the same sheet compare equal byte for byte.
#pragma once

#include <string>

#include "sheet/sheet_records.h"

namespace scrivan {

// Every field that a sheet file stores (not the run-time state, the file's name or its token form).
// Texts are quoted with C escapes; numbers in the shortest form that reads back the same; flag
// words masked to their stored bits, in hexadecimal; picture bytes as their count and a checksum.
std::string dumpSheet(const FileInfo& sheet);

}  // namespace scrivan
