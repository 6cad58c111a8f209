// The registry of MDI children and the opening of dialog and notes windows.
#include "gui/windows/sheet_windows.h"

#include <QMdiArea>
#include <QPointer>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "gui/dialogs/select_item_dialog.h"
#include "files/recent_files.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/notes_window.h"
#include "gui/windows/sheet_window_placement.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// A guarded pointer, so sheetMdiArea() gives null once the area is deleted, as it does before one
// is set. Callers therefore test it each time.
QPointer<QMdiArea>& area() {
    static QPointer<QMdiArea> mdi;
    return mdi;
}

// Every child from its construction to its destructor (a child leaves before its bases go).
QList<MdiChild*>& children() {
    static QList<MdiChild*> all;
    return all;
}

}  // namespace

void setSheetMdiArea(QMdiArea* mdi) { area() = mdi; }
QMdiArea* sheetMdiArea() { return area(); }

void registerMdiChild(MdiChild* child) { children().append(child); }
void unregisterMdiChild(MdiChild* child) { children().removeAll(child); }

// Returns a list of its own, so a caller may open or destroy windows while walking it. The
// pointers in it are plain ones: a walk that may run an event loop needs guardedWindows(). Windows
// already marked destroyed, but not yet through their destructor, are left out.
QList<MdiChild*> mdiChildren() {
    QList<MdiChild*> live;
    for (MdiChild* child : children())
        if (!child->isDestroyed())
            live.append(child);
    return live;
}

QList<MdiChild*> windowsOfSheet(const FileInfo* sheet) {
    QList<MdiChild*> windows;
    // Without this test a null sheet would match every child that has no sheet.
    if (!sheet)
        return windows;
    for (MdiChild* child : mdiChildren())
        if (child->sheet() == sheet) {
            if (child->objectName() == QLatin1String("MdiCharsheetChild"))
                windows.prepend(child);
            else
                windows.append(child);
        }
    return windows;
}

QList<QPointer<MdiChild>> guardedWindows(const QList<MdiChild*>& windows) {
    QList<QPointer<MdiChild>> guarded;
    for (MdiChild* window : windows)
        guarded.append(window);
    return guarded;
}

// The index alone does not identify a dialog window, so the class name is tested as well.
MdiChild* dialogWindowOf(const FileInfo* sheet, int index) {
    for (MdiChild* child : windowsOfSheet(sheet)) {
        bool dialogClass = child->objectName() == QLatin1String("SCRDlgClass") ||
                           child->objectName() == QLatin1String("MdiCharsheetChild");
        if (dialogClass && child->index() == index)
            return child;
    }
    return nullptr;
}

MdiChild* notesWindowOf(const FileInfo* sheet) {
    for (MdiChild* child : windowsOfSheet(sheet))
        if (child->objectName() == QLatin1String("MdiNotesChild"))
            return child;
    return nullptr;
}

std::vector<FileInfo*> openSheets() {
    std::vector<FileInfo*> sheets;
    for (MdiChild* child : mdiChildren())
        if (child->sheet() && child->objectName() == QLatin1String("MdiCharsheetChild"))
            sheets.push_back(child->sheet());
    return sheets;
}

// The child joins the area before it is moved, so that the position counts in the area's
// coordinates. When place ends up at (-1, -1), no move is made and the area chooses the spot.
void placeChildWindow(MdiChild* child, int x, int y) {
    QMdiArea* mdi = sheetMdiArea();
    if (!mdi)
        return;
    mdi->addSubWindow(child);
    QPoint place(x, y);
    // With overlapping windows switched on, no free spot is looked for. A remembered place less
    // than 20 pixels from the right or bottom edge, or beyond it, is given up: in a viewport 800
    // wide, x 779 is kept and x 780 is not.
    if (x < 0)
        place = settingOn(setting::OverlappingWindows) ? QPoint(-1, -1) : findFreeSpot(child->sheet(), child->size());
    else if (x >= mdi->viewport()->width() - 20 || y >= mdi->viewport()->height() - 20)
        place = QPoint(-1, -1);
    if (place.x() >= 0)
        child->move(place);
    child->show();
}

void raiseChildWindow(MdiChild* child) {
    QMdiArea* mdi = sheetMdiArea();
    if (!child || !mdi)
        return;
    // Restored first, so that the position and size read below are those of the open window, not
    // of its icon.
    if (child->isMinimized())
        child->showNormal();
    QSize client = mdi->viewport()->size();
    QPoint at = child->pos();
    // Moves the window into the bottom right corner. In an area of 800 by 600, a window of 300 by
    // 200 at (790, 50) goes to (500, 400): both coordinates change, though only one was out. A
    // window larger than the area is put at 0.
    if (at.x() > client.width() - 20 || at.y() > client.height() - 20)
        child->move(std::max(0, client.width() - child->width()), std::max(0, client.height() - child->height()));
    mdi->setActiveSubWindow(child);
    child->raise();
    keepSelectItemVisible(child);
}

bool openDialogWindow(FileInfo* sheet, int index) {
    if (!sheet || index < 0 || index >= sheet->dialogCount)
        return false;
    if (MdiChild* existing = dialogWindowOf(sheet, index)) {
        raiseChildWindow(existing);
        return true;
    }
    // Dialog 0 is shown by the sheet window alone and cannot be opened here. Getting this far
    // means the sheet has no such window.
    if (index == 0) {
        showMessage("Error -- no window for main dialog!");
        return false;
    }
    auto* window = new SheetDialogWindow(sheet, index);
    // A window whose dialog could not be built is destroyed before it ever enters the area, and
    // the dialog is not marked open.
    if (!window->built()) {
        window->destroyWindow();
        return false;
    }
    DialogWindow& dialog = sheet->dialogs[static_cast<size_t>(index)];
    // A stored place of (0, 0) means the dialog was never placed; it is passed on as -1, which
    // asks placeChildWindow() for a spot.
    bool placed = dialog.placement.x != 0 || dialog.placement.y != 0;
    placeChildWindow(window, placed ? dialog.placement.x : -1, dialog.placement.y);
    dialog.flags |= DialogOpen;
    raiseChildWindow(window);
    return true;
}

bool openNotesWindow(FileInfo* sheet) {
    if (!sheet)
        return false;
    if (MdiChild* existing = notesWindowOf(sheet)) {
        raiseChildWindow(existing);
        return true;
    }
    Placement& place = sheet->notesPlacement;
    // A negative width means no size is stored yet. The default is written into the sheet's own
    // record, not just used for this window.
    if (place.width < 0) {
        place.width = 200;
        place.height = 200;
    }
    auto* window = new NotesWindow(sheet);
    window->resize(place.width, place.height);
    placeChildWindow(window, place.x < 0 || place.width < 0 ? -1 : place.x, place.y);
    closeSelectItemIfCovering(window);
    raiseChildWindow(window);
    return true;
}

void retitleSheetWindows(const FileInfo* sheet) {
    for (MdiChild* child : windowsOfSheet(sheet))
        sendSheetMessage(child, SheetMessage::Retitle);
}

RecentFiles& recentFiles() {
    static RecentFiles files;
    return files;
}

}  // namespace scrivan
