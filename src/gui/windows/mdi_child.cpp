// MdiChild.
#include "gui/windows/mdi_child.h"

#include <algorithm>
#include <vector>

#include <QCloseEvent>

#include "base/record_notice.h"
#include "gui/windows/sheet_windows.h"
#include "script/run_state.h"
#include "sheet/undo_stack.h"

namespace scrivan {

// Carries a child window from registration to deletion. The constructor enters it in the list of
// children, and the first one built also installs a watch that destroys the windows of a sheet
// record as it goes. A user's close, closeIfAgreed, destroyWindow and plain deletion meet in
// runTeardown, where destroyed_ lets teardown run a single time. After that, sheet messages are
// swallowed and a close is accepted without asking.
MdiChild::MdiChild(const char* className, FileInfo* sheet, int index) : sheet_(sheet), index_(index) {
    setObjectName(QString::fromLatin1(className));
    setAttribute(Qt::WA_DeleteOnClose);
    registerMdiChild(this);
    // A window never outlives its sheet: one whose sheet goes by another path goes with it.
    static RecordWatch sheetWatch([](RecordKind kind, const void* record) {
        if (kind != RecordKind::Sheet)
            return;
        for (MdiChild* child : mdiChildren())
            if (child->sheet_ == record && !child->destroyed_)
                child->destroyWindow();
    });
}

MdiChild::~MdiChild() {
    // The derived part is gone by now, so a first teardown here reaches just the empty base
    // version; NotesWindow therefore calls its own from its destructor.
    runTeardown();
    unregisterMdiChild(this);
}

bool MdiChild::onCommand(int) { return false; }

CommandState MdiChild::commandState(int) { return {}; }

void MdiChild::runTeardown() {
    if (destroyed_)
        return;
    // Set ahead of the calls below, so that a close or destroy they lead to returns at once.
    destroyed_ = true;
    // The undo records of a sheet still open name their windows; a freed sheet has no records.
    const std::vector<FileInfo*> open = openSheets();
    if (std::find(open.begin(), open.end(), sheet_) != open.end())
        forgetUndoWindow(sheet_, reinterpret_cast<const HostWindow*>(static_cast<QWidget*>(this)));
    teardown();
}

bool MdiChild::mayClose() { return !scriptHoldsSheet(sheet_) && queryClose(); }

bool MdiChild::closeIfAgreed() {
    if (destroyed_)
        return true;
    if (!mayClose())
        return false;
    destroyWindow();
    return true;
}

void MdiChild::destroyWindow() {
    runTeardown();
    hide();
    // Deletion waits for the event loop, because the caller may still be running inside a method
    // of this window.
    deleteLater();
}

bool MdiChild::event(QEvent* event) {
    if (event->type() == SheetMessageEvent::eventType()) {
        if (!destroyed_)
            sheetMessage(static_cast<SheetMessageEvent&>(*event));
        return true;
    }
    return QMdiSubWindow::event(event);
}

void MdiChild::closeEvent(QCloseEvent* event) {
    if (destroyed_ || mayClose()) {
        runTeardown();
        event->accept();
        QMdiSubWindow::closeEvent(event);
        return;
    }
    event->ignore();
}

}  // namespace scrivan
