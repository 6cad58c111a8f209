// The sheet window.
#include "gui/windows/sheet_window.h"

#include <QEvent>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>

#include "base/messages.h"
#include "base/string_table.h"
#include "files/recent_files.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_windows.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_state.h"

namespace scrivan {

// While the sheet window is minimised, the icons of the windows it took along lie under its own icon.
// The MDI area lays every icon out afresh whenever a window is minimised or restored or the area
// changes size; a move of the sheet's icon or of one of these puts them back once the area is done.
class SheetIconStack final : public QObject {
public:
    // Parented to the sheet window, so it goes when the window goes and nobody deletes it. The
    // filter is installed on the sheet at once, because a move of the sheet's own icon has to
    // bring the carried ones along too.
    explicit SheetIconStack(QMdiSubWindow* sheet) : QObject(sheet), sheet_(sheet) { sheet->installEventFilter(this); }

    // A window carried again is not listed twice, but a pass is scheduled all the same, since its
    // icon may have been laid out afresh in the meantime.
    void carry(QMdiSubWindow* child) {
        if (!carried_.contains(child)) {
            carried_.append(child);
            child->installEventFilter(this);
        }
        schedule();
    }
    // Called on restore. With the filters off and the list empty, later moves of the windows start
    // nothing, and a pass still waiting finds no window to place.
    void release() {
        for (const QPointer<QMdiSubWindow>& child : carried_)
            if (child)
                child->removeEventFilter(this);
        carried_.clear();
    }

protected:
    // Only watches: returning false lets every event go on to its window.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move && !carried_.isEmpty())
            schedule();
        return false;
    }

private:
    // Gathers a burst of moves into one pass. When the area lays out five icons in a row, the
    // first Move starts the timer and the other four find pending_ set. The zero timer fires from
    // the event loop, after the code that moved the icons has returned, and having this object as
    // its context drops the call if the object is gone by then.
    void schedule() {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Lowered before stacking, so the moves stack() makes may schedule one more pass. That
            // one finds every icon at the sheet's position, moves nothing, and the chain ends.
            pending_ = false;
            stack();
        });
    }
    void stack() {
        // The sheet may have been restored between the scheduling and the timer.
        if (!sheet_->isMinimized())
            return;
        for (const QPointer<QMdiSubWindow>& child : carried_)
            if (child && child->isMinimized() && child->pos() != sheet_->pos()) {
                child->move(sheet_->pos());
                child->stackUnder(sheet_);
            }
    }

    QMdiSubWindow* sheet_;
    // Guarded pointers: a window closed while the sheet is minimised reads null here and is
    // skipped.
    QList<QPointer<QMdiSubWindow>> carried_;
    bool pending_ = false;
};

// The record leaves the map before it is freed, so the map never leads to freed memory.
void discardOpenSheet(FileInfo* sheet) {
    unregisterOpenSheet(sheet);
    freeSheet(sheet);
}

// The base class is built before sheet_, so sheet.get() is read while the parameter still holds
// the sheet; only then does ownership move into the member.
SheetWindow::SheetWindow(OwnedSheet sheet)
    : DialogChild("MdiCharsheetChild", sheet.get(), 0), sheet_(std::move(sheet)), iconStack_(new SheetIconStack(this)) {
    if (buildSurface())
        sheet_->dialogs[0].flags |= DialogOpen;
    connect(this, &QMdiSubWindow::windowStateChanged, this, &SheetWindow::carryWindowsAlong);
    sendSheetMessage(this, SheetMessage::Retitle);
}

// The signal is cut first, so a state change during the teardown cannot walk the windows of a
// sheet that is going away.
SheetWindow::~SheetWindow() {
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &SheetWindow::carryWindowsAlong);
    teardown();
}

// An unmodified sheet closes without a question. After Yes the outcome of the save decides, so a
// save that fails or is given up keeps the window open; No closes; any other answer keeps it open.
bool SheetWindow::queryCloseSheet() {
    FileInfo* sheet = this->sheet();
    bool close = true;
    if (isModified(sheet)) {
        int answer = showMessageId(MsgYesNoCancel | MsgIconQuestion, StrSaveChanges, sheet->name.c_str());
        if (answer == ResultYes)
            close = saveSheetAs(sheet, this, false);
        else
            close = answer == ResultNo;
    }
    if (close && !(sheet->flags & SheetNew))
        recentFiles().add(sheet->path.view());
    return close;
}

// The order matters: edits are committed first, then each dialog window may refuse, and the save
// question comes last, so it is asked only when nothing else holds the sheet open.
bool SheetWindow::queryClose() {
    FileInfo* sheet = this->sheet();
    if (!sheet)
        return true;
    // An edit typed in any window of the sheet counts before the question is asked.
    // Committing an edit may ask about its value, and a question runs an event loop: each window
    // is looked at only while it stands.
    const QList<QPointer<MdiChild>> windows = guardedWindows(windowsOfSheet(sheet));
    for (const QPointer<MdiChild>& child : windows)
        if (auto* dialogChild = qobject_cast<DialogChild*>(child.data()); dialogChild && dialogChild->surface())
            dialogChild->surface()->commitEditedField();
    for (const QPointer<MdiChild>& child : windows)
        if (child && child != this && child->objectName() == QLatin1String("SCRDlgClass") && !child->queryClose())
            return false;
    if (!queryCloseSheet() || isBusy())
        return false;
    // The edit field belongs to a sheet about to be freed, so it must not stay current.
    if (DialogField* edited = currentEditField(); edited && edited->sheet == sheet)
        clearEditField();
    return true;
}

// Everything that refers to the sheet goes before the sheet does: the other windows, this window's
// surface, the current edit field, then the window's own link, and last the record.
// windowsOfSheet() returns a list of its own, so destroying windows does not disturb the walk.
void SheetWindow::teardown() {
    FileInfo* sheet = this->sheet();
    if (!sheet)
        return;
    for (MdiChild* child : windowsOfSheet(sheet))
        if (child != this)
            child->destroyWindow();
    releaseSurface();
    if (DialogField* edited = currentEditField(); edited && edited->sheet == sheet)
        clearEditField();
    clearSheet();
    sheet_.reset();
}

void SheetWindow::sheetMessage(SheetMessageEvent& event) {
    FileInfo* sheet = this->sheet();
    switch (event.message()) {
    case SheetMessage::Retitle:
        if (sheet)
            setWindowTitle(QString::fromStdString(sheet->name.str()));
        return;
    case SheetMessage::SaveAll:
        // A new sheet is saved even when unmodified.
        if (sheet && (isModified(sheet) || (sheet->flags & SheetNew)))
            saveSheetAs(sheet, this, false);
        event.result = 0;
        return;
    default:
        DialogChild::sheetMessage(event);
    }
}

// Acts only when the minimised state is entered or left. Going from minimised straight to
// maximised counts as neither, so the other windows stay as they are.
void SheetWindow::carryWindowsAlong(Qt::WindowStates oldState, Qt::WindowStates newState) {
    bool minimised = (newState & Qt::WindowMinimized) && !(oldState & Qt::WindowMinimized);
    bool restored = !(newState & (Qt::WindowMinimized | Qt::WindowMaximized)) && (oldState & Qt::WindowMinimized);
    if (!minimised && !restored)
        return;
    if (restored)
        iconStack_->release();
    for (MdiChild* child : windowsOfSheet(sheet())) {
        if (child == this)
            continue;
        if (restored) {
            child->showNormal();
        } else {
            child->showMinimized();
            child->move(pos());
            child->stackUnder(this);
            iconStack_->carry(child);
        }
    }
}

}  // namespace scrivan
