// FileHeader: the header facts of a data file (description, game system, sheet type, levels,
// version) that getFileKind and the header readers of other file kinds fill for the file pickers.
#pragma once

#include <cstdint>
#include <string>

#include "sheet/sheet_records.h"

namespace scrivan {

struct FileHeader {
    std::string description;
    GameSystemText gameSystem;
    GameSystemText sheetType;
    int32_t level = 0;
    int32_t secondLevel = 0;  // a conversion script's second level; 0 for other files
    int32_t version = 0;
};

}  // namespace scrivan
