// Filtering a sheet as the Copy command and printing through a filter do: the filter chosen (by
// the choosers the program installs, or named), loaded for the sheet and run; and the temporary
// folder that such runs work in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "filters/filter_record.h"

namespace scrivan {

struct FileInfo;

// The filter and template choosers of the desktop. Without them a choice counts as cancelled.
struct FilterChoosers {
    // "Filter Name": a filter (pattern "*.flt", kind 7) or template ("*.prt", kind 3) of the sheet's
    // game system; the name holds the default on the way in and the choice on the way out.
    bool (*chooseFilterFile)(FileInfo* sheet, std::string& name, std::string_view pattern, int titleId,
                             int kind) = nullptr;
    // "Set Copy/Print Filters": stores the sheet's copy filter and print template names.
    bool (*chooseFilters)(FileInfo* sheet) = nullptr;
    // The name last chosen in "Filter Name" in this run of the program; printing associated files
    // reuses it.
    const std::string& (*lastChosenFilter)() = nullptr;
};
FilterChoosers setFilterChoosers(const FilterChoosers& choosers);
const FilterChoosers& filterChoosers();

// Chooses the filter (asked with "AskForFilters" on and no name given; else the name given; else
// the sheet's copy filter, asked for when the sheet has none), loads it from the source directory
// with its macros for the sheet and runs it. The filter keeps its header values (clip format,
// extension, page setup); its body and lists are freed. Nothing when cancelled or failed.
std::optional<std::string> filterSheet(FileInfo* sheet, Filter& filter, bool dropFormatting,
                                       const std::string* filterName);

// Makes the source directory's "temp" folder current (created when missing); the folder that was
// current before, or nothing when it could not be read. Callers go back to it when done.
std::optional<std::string> enterTempFolder();

}  // namespace scrivan
