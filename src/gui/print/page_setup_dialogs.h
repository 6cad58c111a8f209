// The page setup dialogs: "Text Filter Page Setup" edits the page setup kept in a sheet's copy
// filter and rewrites the filter file; "Text File Page Setup" edits the margins and footers of
// printed text. Both show the margins in the program's unit, which they switch for the program.
#pragma once

#include "sheet/page_setup.h"

class QWidget;

namespace scrivan {

struct FileInfo;

// File > Page Setup of a sheet window: the copy filter's page setup edited and written back.
void filterPageSetup(QWidget* owner, FileInfo* sheet);
// True after OK, the page setup then holding the margins and the footer switch.
bool textPageSetup(QWidget* owner, PageSetup& setup);

}  // namespace scrivan
