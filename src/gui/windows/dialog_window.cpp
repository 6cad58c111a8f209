// Dialog windows and what they share with the sheet window.
#include "gui/windows/dialog_window.h"

#include <QMdiArea>
#include <QMoveEvent>

#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/deferred_delivery.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/shell_state.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_windows.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {

// Windows of this kind put a DialogSurface inside an MDI child and pass what happens to the window
// on to it. buildSurface creates the surface and freezes the window's size; from then on a command
// is offered to the surface first and to the sheet's shared commands second. Closing runs the
// other way: teardown releases the surface while the sheet pointer is still set, clears the
// dialog's open flag and only then drops the sheet.
DialogChild::DialogChild(const char* className, FileInfo* sheet, int index) : MdiChild(className, sheet, index) {
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

DialogChild::~DialogChild() = default;

bool DialogChild::buildSurface() {
    auto* surface = new DialogSurface(sheet(), index(), this);
    surface_ = surface;
    setWidget(surface);
    built_ = surface->build();
    if (built_) {
        // adjustSize has to come first, because setFixedSize pins whatever size the window has at
        // that moment.
        adjustSize();
        setFixedSize(size());
    }
    return built_;
}

void DialogChild::releaseSurface() {
    windowGoing(this);
    if (surface_)
        surface_->release();
    if (shellState().activeModelessDialog == this)
        shellState().activeModelessDialog = nullptr;
}

bool DialogChild::onCommand(int id) {
    if (!sheet())
        return false;
    // A field's command may run a script or a dialog in which the window closes.
    bool taken = false;
    // A false result from standsAfter ends the method at once, before sheet() or another member is
    // read again.
    if (surface_ && (!standsAfter(this, [&] { taken = surface_->onCommand(id); }) || taken))
        return true;
    return sheetProcCommand(sheet(), this, id);
}

CommandState DialogChild::commandState(int id) {
    CommandState state = sheetCommandState(sheet(), id);
    // The sheet's answer is a gate: a command it disables stays disabled whatever the field says.
    // Past that the field decides enabling, while a check mark from either side is kept.
    if (!state.enabled || !surface_)
        return state;
    CommandState field = surface_->commandState(id);
    state.enabled = field.enabled;
    state.checked = state.checked || field.checked;
    return state;
}

void DialogChild::activated(bool active) {
    if (!surface_)
        return;
    if (active) {
        keepSelectItemVisible(this);
        surface_->activate();
    } else if (shellState().activeModelessDialog == this) {
        // Cleared only while it still names this window, so an entry another window has already
        // set survives the deactivation.
        shellState().activeModelessDialog = nullptr;
    }
}

void DialogChild::sheetMessage(SheetMessageEvent& event) {
    switch (event.message()) {
    case SheetMessage::Repaint:
        update();
        if (surface_) {
            surface_->update();
            surface_->scheduleFilteredTexts();
        }
        break;
    case SheetMessage::RunFieldScript:
        // With no surface there is no script to run, so the next deferred delivery is requested
        // here instead.
        if (surface_)
            surface_->runFieldScript(static_cast<int>(event.lParam()));
        else
            postNextDeferred();
        break;
    default: break;
    }
}

void DialogChild::moveEvent(QMoveEvent* event) {
    MdiChild::moveEvent(event);
    // A minimized window's position is not stored, so the record keeps the place of the normal
    // window.
    if (sheet() && !isMinimized() && !isDestroyed()) {
        DialogWindow& dialog = sheet()->dialogs[static_cast<size_t>(index())];
        dialog.placement.x = static_cast<int16_t>(event->pos().x());
        dialog.placement.y = static_cast<int16_t>(event->pos().y());
    }
}

SheetDialogWindow::SheetDialogWindow(FileInfo* sheet, int index) : DialogChild("SCRDlgClass", sheet, index) {
    buildSurface();
    sendSheetMessage(this, SheetMessage::Retitle);
}

// teardown returns at once when the sheet is already cleared, so a second run from here does
// nothing.
SheetDialogWindow::~SheetDialogWindow() { teardown(); }

bool SheetDialogWindow::queryClose() { return !isBusy(); }

void SheetDialogWindow::teardown() {
    if (!sheet())
        return;
    releaseSurface();
    sheet()->dialogs[static_cast<size_t>(index())].flags &= ~DialogOpen;
    clearSheet();
}

void SheetDialogWindow::sheetMessage(SheetMessageEvent& event) {
    if (event.message() == SheetMessage::Retitle && sheet()) {
        const DialogWindow& dialog = sheet()->dialogs[static_cast<size_t>(index())];
        setWindowTitle(QString::fromStdString(sheet()->name.str() + ": " + dialog.name.str()));
        return;
    }
    DialogChild::sheetMessage(event);
}

}  // namespace scrivan
