// The placement of a sheet's windows in the MDI area: the free spot for a new window and Pack
// Windows over the sheet's open dialog, list and notes windows.
#pragma once

#include <QPoint>
#include <QSize>
#include <vector>

#include "base/window_placement.h"

namespace scrivan {

struct FileInfo;
class MdiChild;

// The sheet's open dialog windows (its sheet window too), list windows and notes window with their
// rectangles in the MDI area, sorted by top and then left; windows[i] goes with records[i].id == i.
struct SheetPlacement {
    std::vector<PlacedWindow> records;
    std::vector<MdiChild*> windows;
};
SheetPlacement collectSheetWindows(const FileInfo* sheet);

// Where a new window of the size goes among the sheet's windows; (-1, -1) when the system chooses.
QPoint findFreeSpot(const FileInfo* sheet, QSize size);

// Pack Windows: moves and sizes the sheet's windows as packing says, leaving their order alone.
void packSheetWindows(const FileInfo* sheet);

}  // namespace scrivan
