// The data sheets a sheet's items and values come from, and their naming in the sheet's list of
// data sheets when it is saved, so that it reopens with them wherever they are not loaded anyway.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sheet/records.h"

namespace scrivan {

// What a sheet holds of its game system's data sheets.
struct SheetDataSheetUse {
    // The tags of the data sheets, each once, in the order met: each item's (its own tag when it was
    // put in the sheet in this run, else its master item's in the loaded master lists) and each
    // shared definition's in force in the sheet (the first of its name, as the sheet defines them).
    std::vector<int32_t> tags;
    // Those of the tags whose data sheet's file is not known, with what the sheet holds of each.
    std::vector<std::string> unknownItems;
    std::vector<std::string> unknownValues;
};
// An item's master is looked up only where its master list holds items of a data sheet not known
// (by default: one the sheet does not name); elsewhere its data sheet is among those known.
SheetDataSheetUse dataSheetUseOf(FileInfo& sheet, const std::function<bool(int32_t)>& known);
SheetDataSheetUse dataSheetUseOf(FileInfo& sheet);

// The tags of the master items of the sheet's lists' master lists: for each item name (without
// case) the data sheet of its first master item, so that a data sheet whose items all stand earlier
// in another gives none.
std::vector<int32_t> masterListTagsOf(const FileInfo& sheet);

// Before a data sheet is unloaded: the sheet's items whose master item it holds keep its tag, so
// that the sheet still knows where they come from once the master items are gone.
void keepItemsDataSheet(FileInfo& sheet, int32_t tag);

// Before a save: every data sheet the sheet holds items or definitions of, loaded now or since
// unloaded, joins the sheet's list of data sheets when the list does not name it. Returns the file
// names added. Where a data sheet's file is not known, a box names what of it the sheet holds.
std::vector<std::string> nameSheetDataSheets(FileInfo& sheet);

}  // namespace scrivan
