// The windows of open sheets: every MDI child in order of creation, the windows of one sheet,
// opening and raising dialog and notes windows at their remembered places, the sheets open in
// windows (for the core's data-sheet definitions), and the program's recent files.
#pragma once

#include <QList>
#include <QPointer>
#include <vector>

class QMdiArea;

namespace scrivan {

struct FileInfo;
class MdiChild;
class RecentFiles;

// The frame's MDI area; the children go into it.
void setSheetMdiArea(QMdiArea* area);
QMdiArea* sheetMdiArea();

void registerMdiChild(MdiChild* child);
void unregisterMdiChild(MdiChild* child);
// Every child not yet destroyed, in order of creation.
QList<MdiChild*> mdiChildren();
// The children of a sheet: its sheet window first.
QList<MdiChild*> windowsOfSheet(const FileInfo* sheet);
// The windows held so that each reads null once it is freed: a walk whose steps may ask a question
// (and so run an event loop) looks at each only while it stands.
QList<QPointer<MdiChild>> guardedWindows(const QList<MdiChild*>& windows);
// The window of dialog n (0: the sheet window), or null.
MdiChild* dialogWindowOf(const FileInfo* sheet, int index);
MdiChild* notesWindowOf(const FileInfo* sheet);
// The sheets shown in sheet windows, in order of opening.
std::vector<FileInfo*> openSheets();

// Opens dialog n (1 to 11) of the sheet in its window, or raises it. True when a window exists after.
bool openDialogWindow(FileInfo* sheet, int index);
// Opens the sheet's notes window, or raises it.
bool openNotesWindow(FileInfo* sheet);
// Adds a new child to the MDI area at its remembered place (x below 0: never placed) and shows it.
void placeChildWindow(MdiChild* child, int x, int y);
// Restores, raises and activates a child, moving it back into the MDI area when it lies outside.
void raiseChildWindow(MdiChild* child);
// Sends 0x5400 (retitle) to every window of the sheet.
void retitleSheetWindows(const FileInfo* sheet);

RecentFiles& recentFiles();

}  // namespace scrivan
