// Filter runs: a filter body or a piece of filter text run line by line over a sheet into sinks,
// with substitutions, conditional texts and translations; the run-wide switches that other stages
// read (blank sheet, page number, output folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "filters/filter_record.h"
#include "filters/filter_sinks.h"

namespace scrivan {

struct FileInfo;

// Runs the text from its start; lines are numbered from startLine. One run at a time: a run asked
// for while one is going on is refused. True when every line succeeded.
bool runFilterBody(FileInfo* sheet, std::string_view text, FilterSinkList& sinks, bool dropFormatting,
                   int startLine);
// Runs the filter's body with its translations into the sinks (which keep what earlier runs put
// there) and stores the position reached in the filter.
bool runFilterWithSinks(FileInfo* sheet, Filter& filter, FilterSinkList& sinks, bool dropFormatting);
// The joined output of a run of the filter, or nothing when it failed.
std::optional<std::string> runFilter(FileInfo* sheet, Filter& filter, bool dropFormatting);
// The joined output of a text that is not a file (dialog text fields, template text boxes).
std::optional<std::string> filterText(FileInfo* sheet, std::string_view text, bool dropFormatting, int startLine);

// The sheet of the run in progress, replaced; returns the one before.
FileInfo* setFilterSheet(FileInfo* sheet);
// The blank-sheet mode: every substitution gives nothing and every list of the sheet counts as
// empty. Chosen in the template chooser; print and preview clear it when they end.
void setBlankSheet(bool blank);
bool blankSheet();
// The page that page production is making, for "%pagenumber%".
void setFilterPageNumber(int page);
int filterPageNumber();
// Where "@writepicture" writes its files; empty: the current folder.
void setFilterOutputFolder(std::string folder);
const std::string& filterOutputFolder();

// True while a run is going on.
bool filterRunActive();

}  // namespace scrivan
