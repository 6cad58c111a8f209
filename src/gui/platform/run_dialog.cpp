// runDialog, commonDlgMessage and dialog placement.
#include "gui/platform/run_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>

#include "base/modal_loops.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "gui/platform/shell_state.h"

namespace scrivan {
namespace {

// The background of dialogs: "DlgBGColor" while "setDlgBGColor" is on, else none set.
bool dialogBackground(QColor& colour) {
    if (!settingOn(setting::SetDlgBGColor))
        return false;
    long value = settingValue(setting::DlgBGColor);
    if (value < 0)
        return false;
    colour = QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                    static_cast<int>((value >> 16) & 0xFF));
    return true;
}

// Disables a window for the time of a modal run when it was enabled; enables it again after.
class DisabledForRun {
public:
    explicit DisabledForRun(QWidget* window) {
        if (window && window->isEnabled()) {
            window_ = window;
            window->setEnabled(false);
        }
    }
    ~DisabledForRun() {
        if (window_)
            window_->setEnabled(true);
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

int runDialog(QWidget* owner, QDialog& dialog) {
    QPointer<QWidget> active = QApplication::activeWindow();
    ShellState& state = shellState();
    QWidget* keepAway = nullptr;
    if (owner && owner == state.selectItemWindow)
        keepAway = state.frame;
    else if (state.selectItemWindow)
        keepAway = state.selectItemWindow;
    DisabledForRun disabled(keepAway);
    placeDialogOverOwner(&dialog, owner);
    int result;
    {
        ModalLoopHold hold;
        result = dialog.exec();
    }
    if (active)
        active->activateWindow();
    return result;
}

bool commonDlgMessage(QDialog* dialog, QEvent* event) {
    if (event->type() != QEvent::Polish)
        return false;
    QColor colour;
    if (dialogBackground(colour)) {
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, colour);
        dialog->setPalette(palette);
        dialog->setAutoFillBackground(true);
    }
    return false;
}

void placeDialogOverOwner(QDialog* dialog, const QWidget* asking) {
    dialog->adjustSize();
    QSize size = dialog->frameGeometry().size().expandedTo(dialog->sizeHint());
    QRect reference = asking ? QRect(asking->mapToGlobal(QPoint(0, 0)), asking->size()) : QRect();
    QPoint at;
    QVariant offset = dialog->property("templateOffset");
    if (asking && offset.isValid())
        at = reference.topLeft() + offset.toPoint();
    else if (asking)
        at = reference.center() - QPoint(size.width() / 2, size.height() / 2);
    else
        return;
    QScreen* screen = asking->screen() ? asking->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        // The top and left edges win when the dialog is larger than the work area.
        if (at.x() + size.width() > area.right() + 1)
            at.setX(area.right() + 1 - size.width());
        if (at.x() < area.left())
            at.setX(area.left());
        if (at.y() + size.height() > area.bottom() + 1)
            at.setY(area.bottom() + 1 - size.height());
        if (at.y() < area.top())
            at.setY(area.top());
    }
    dialog->move(at);
}

void showCommandNotImplemented() { showMessage("Command not implemented"); }

}  // namespace scrivan
