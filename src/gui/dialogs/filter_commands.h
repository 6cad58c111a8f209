// The filter commands of the menus: Edit > Filter Copy, and File > Filter Character Sheets.
#pragma once

class QWidget;

namespace scrivan {

struct FileInfo;

// Runs the sheet's copy filter in the temporary folder and puts its output on the clipboard. False
// only when the clipboard cannot be opened; a cancelled choice or a failed run leaves it alone.
bool copyFilteredSheet(QWidget* owner, FileInfo* sheet);

// Registers Filter Copy and Filter Character Sheets.
void installFilterCommands();

}  // namespace scrivan
