// MdiChild.
#include "gui/windows/mdi_child.h"

#include <QCloseEvent>

#include "gui/windows/sheet_windows.h"

namespace scrivan {

MdiChild::MdiChild(const char* className, FileInfo* sheet, int index) : sheet_(sheet), index_(index) {
    setObjectName(QString::fromLatin1(className));
    setAttribute(Qt::WA_DeleteOnClose);
    registerMdiChild(this);
}

MdiChild::~MdiChild() {
    runTeardown();
    unregisterMdiChild(this);
}

bool MdiChild::onCommand(int) { return false; }

CommandState MdiChild::commandState(int) { return {}; }

void MdiChild::runTeardown() {
    if (destroyed_)
        return;
    destroyed_ = true;
    teardown();
}

bool MdiChild::closeIfAgreed() {
    if (destroyed_)
        return true;
    if (!queryClose())
        return false;
    destroyWindow();
    return true;
}

void MdiChild::destroyWindow() {
    runTeardown();
    hide();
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
    if (destroyed_ || queryClose()) {
        runTeardown();
        event->accept();
        QMdiSubWindow::closeEvent(event);
        return;
    }
    event->ignore();
}

}  // namespace scrivan
