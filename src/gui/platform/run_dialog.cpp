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
#include "gui/platform/active_window_keeper.h"
#include "gui/platform/shell_state.h"
#include "items/adjustments.h"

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

// Disables a window for the time of a modal run when it was enabled; enables it again after, its
// field with the focus again (disabling took the focus out of it; without it, the window would
// give the focus to its first field when it is next active, in the frame another sheet's).
class DisabledForRun {
public:
    explicit DisabledForRun(QWidget* window) {
        if (window && window->isEnabled()) {
            window_ = window;
            focus_ = window->focusWidget();
            window->setEnabled(false);
        }
    }
    ~DisabledForRun() { release(); }
    void release() {
        if (!window_)
            return;
        window_->setEnabled(true);
        if (focus_ && focus_->isVisible() && focus_->isEnabled() && window_->focusWidget() != focus_)
            focus_->setFocus(Qt::OtherFocusReason);
        window_ = nullptr;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

}  // namespace

int runDialog(QWidget* owner, QDialog& dialog) {
    QPointer<QWidget> active = activeOrReturningWindow();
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
        AdjustmentReportCommand ownReports;  // what the dialog does reports on its own
        result = dialog.exec();
    }
    disabled.release();
    giveBackActivation(active);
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

namespace {

int placementsRunning = 0;

// A window's outer rectangle on the screen (a child window's in its parent's coordinates mapped).
QRect screenRect(const QWidget* window) {
    if (window->isWindow() || !window->parentWidget())
        return window->frameGeometry();
    QRect frame = window->frameGeometry();
    return QRect(window->parentWidget()->mapToGlobal(frame.topLeft()), frame.size());
}

QRect workAreaOf(const QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Cuts the outer rectangle to the area's right and bottom edges, never below the window's minimum
// (outer) size, then moves it inside the area; the top and left edges win when even that is larger.
QRect fitted(QRect wanted, const QRect& area, QSize minimum) {
    wanted.setWidth(std::max(std::min(wanted.width(), area.right() + 1 - wanted.left()), minimum.width()));
    wanted.setHeight(std::max(std::min(wanted.height(), area.bottom() + 1 - wanted.top()), minimum.height()));
    wanted.setWidth(std::min(wanted.width(), std::max(area.width(), minimum.width())));
    wanted.setHeight(std::min(wanted.height(), std::max(area.height(), minimum.height())));
    wanted.moveLeft(std::max(area.left(), std::min(wanted.left(), area.right() + 1 - wanted.width())));
    wanted.moveTop(std::max(area.top(), std::min(wanted.top(), area.bottom() + 1 - wanted.height())));
    return wanted;
}

// Gives a top-level window the outer rectangle (its frame's margins kept).
void setOuterRect(QWidget* window, const QRect& outer) {
    QRect frame = window->frameGeometry();
    QRect inner = window->geometry();
    QSize margins = frame.size() - inner.size();
    window->move(outer.topLeft());
    window->resize(outer.size() - margins);
}

QSize outerMinimum(const QWidget* window) {
    QSize margins = window->frameGeometry().size() - window->geometry().size();
    return window->minimumSize().expandedTo(window->minimumSizeHint()) + margins;
}

}  // namespace

void placeDialogBeside(const QWidget* window, QWidget* dialog) {
    if (!window || !dialog || placementsRunning > 0)
        return;
    QRect owner = screenRect(window);
    QRect own = dialog->frameGeometry();
    QRect quarter(owner.topLeft(), QSize(std::max(1, owner.width() / 2), std::max(1, owner.height() / 2)));
    if (!own.intersects(quarter))
        return;
    ++placementsRunning;
    QRect area = workAreaOf(window);
    if (area.isEmpty()) {
        dialog->move(owner.center());
    } else {
        int w = own.width(), h = own.height();
        QPoint at;
        if (area.right() + 1 - (owner.right() + 1) >= w)
            at = QPoint(owner.right() + 1, own.top());
        else if (h < area.bottom() + 1 - (owner.bottom() + 1))
            at = QPoint(own.left(), owner.bottom() + 1);
        else if (w < owner.left() - area.left())
            at = QPoint(owner.left() - w, own.top());
        else if (h < owner.top() - area.top())
            at = QPoint(own.left(), owner.top() - h);
        else
            at = owner.center();
        setOuterRect(dialog, fitted(QRect(at, own.size()), area, outerMinimum(dialog)));
    }
    --placementsRunning;
}

void fitIntoWorkArea(QWidget* window) {
    QRect area = workAreaOf(window);
    if (area.isEmpty())
        return;
    QRect outer = window->frameGeometry();
    QRect wanted = fitted(outer, area, outerMinimum(window));
    if (wanted != outer)
        setOuterRect(window, wanted);
}

void showCommandNotImplemented() { showMessage("Command not implemented"); }

}  // namespace scrivan
