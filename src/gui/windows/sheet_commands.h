// sheetProcCommand: the commands that every window of a sheet shares (File, Edit, Utilities,
// Window and Help of the sheet menu, and the numbered dialog, list and script entries), the menu
// state of the sheet's own commands, and saving a sheet.
#pragma once

#include "gui/platform/command_ids.h"

class QWidget;

namespace scrivan {

struct FileInfo;
class MdiChild;

// Runs a sheet command for the window that got it; false when it is none of the sheet's.
bool sheetProcCommand(FileInfo* sheet, MdiChild* window, int id);
// The menu state the sheet gives its commands (commands it does not grey are enabled).
CommandState sheetCommandState(const FileInfo* sheet, int id);

// Generate Character opens a new sheet, which the shell does: it installs the command here.
void setGenerateCharacterCommand(void (*command)(FileInfo* sheet));

// Saves the sheet through the writer with the backup the settings ask for, asking for a name
// (Save As, or a new sheet) first. The notes typed so far go with it. True when saved.
bool saveSheetAs(FileInfo* sheet, QWidget* owner, bool askName);
// The sheet was made by a converter and named after the file it came from: its first save asks
// before it replaces a file of that name.
void markConvertedSheet(const FileInfo* sheet);

}  // namespace scrivan
