// Choosing, loading and running the filter of a sheet; the temporary folder of filter runs.
#include "filters/filter_sheet.h"

#include "base/registry_settings.h"
#include "base/string_table.h"
#include "files/files.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_run.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

FilterChoosers theChoosers;

// The name of the filter to run, or nothing when the choice was cancelled.
std::optional<std::string> chosenFilterName(FileInfo* sheet, const std::string* filterName) {
    if (filterName)
        return *filterName;
    if (settingOn(setting::AskForFilters)) {
        std::string name = sheet->filter.str();
        if (!theChoosers.chooseFilterFile ||
            !theChoosers.chooseFilterFile(sheet, name, "*.flt", StrUseCopyFilter, FileTextFilter))
            return std::nullopt;
        return name;
    }
    if (sheet->filter.empty() && (!theChoosers.chooseFilters || !theChoosers.chooseFilters(sheet)))
        return std::nullopt;
    if (sheet->filter.empty())
        return std::nullopt;
    return sheet->filter.str();
}

}  // namespace

FilterChoosers setFilterChoosers(const FilterChoosers& choosers) {
    FilterChoosers previous = theChoosers;
    theChoosers = choosers;
    return previous;
}

const FilterChoosers& filterChoosers() { return theChoosers; }

std::optional<std::string> filterSheet(FileInfo* sheet, Filter& filter, bool dropFormatting,
                                       const std::string* filterName) {
    if (!sheet)
        return std::nullopt;
    std::optional<std::string> name = chosenFilterName(sheet, filterName);
    if (!name)
        return std::nullopt;
    // The sheet's own filter name comes from its file; a name the user chose is taken as it is.
    bool fromSheet = !filterName && !settingOn(setting::AskForFilters);
    std::optional<std::string> path = fromSheet ? dataFilePath(*name) : sourceFilePath(*name);
    if (!path || !loadFilter(sheet, *path, filter, true))
        return std::nullopt;
    std::optional<std::string> output = runFilter(sheet, filter, dropFormatting);
    freeFilter(filter);
    return output;
}

std::optional<std::string> enterTempFolder() {
    std::string previous = currentDirectory();
    changeDirectory(getTempFolder());
    if (previous.empty())
        return std::nullopt;
    return previous;
}

}  // namespace scrivan
