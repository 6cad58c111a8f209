// The window in front kept across a disabled time.
#include "gui/platform/active_window_keeper.h"

#include <QApplication>
#include <QMdiArea>

#include "gui/platform/shell_state.h"

namespace scrivan {
namespace {

bool takesFocus(const QWidget* widget) { return widget && widget->isVisible() && widget->isEnabled(); }

QPointer<QWidget> returning;

}  // namespace

QWidget* activeOrReturningWindow() {
    if (QWidget* active = QApplication::activeWindow()) {
        returning = nullptr;
        return active;
    }
    return returning && returning->isVisible() ? returning.data() : nullptr;
}

void giveBackActivation(QWidget* window) {
    if (!window)
        return;
    if (QApplication::activeWindow() != window)
        returning = window;
    window->activateWindow();
}

ActiveWindowKeeper::ActiveWindowKeeper() : window_(activeOrReturningWindow()), frame_(shellState().frame) {
    if (window_)
        windowFocus_ = window_->focusWidget();
    if (frame_) {
        frameFocus_ = frame_->focusWidget();
        auto* area = frame_->findChild<QMdiArea*>();
        if (area)
            child_ = area->currentSubWindow();  // also while another top-level window is active
        // While another top-level window is active the frame's focus stays where it last was,
        // which may be in another document window than the current one: that one's own counts.
        if (child_ && frameFocus_ && area->isAncestorOf(frameFocus_) && !child_->isAncestorOf(frameFocus_))
            frameFocus_ = child_->focusWidget();
        if (child_ && frameFocus_ && child_->isAncestorOf(frameFocus_))
            childFocusName_ = frameFocus_->objectName();
    }
}

void ActiveWindowKeeper::replacedBy(QMdiSubWindow* window) {
    if (!window || window == child_)
        return;
    // The old window may still wait for its deletion, hidden.
    if (!frameFocus_ || !child_ || child_->isAncestorOf(frameFocus_))
        frameFocus_ = childFocusName_.isEmpty() ? nullptr : window->findChild<QWidget*>(childFocusName_);
    child_ = window;
}

bool ActiveWindowKeeper::restore() const {
    // Another document window made active meanwhile gives way; with none active (the frame is not
    // the active window) the frame's field decides which one is when it becomes active.
    QMdiArea* area = child_ ? child_->mdiArea() : nullptr;
    if (area && area->activeSubWindow() && area->activeSubWindow() != child_ && takesFocus(child_))
        area->setActiveSubWindow(child_);
    if (takesFocus(frameFocus_) && frame_ && frame_->focusWidget() != frameFocus_)
        frameFocus_->setFocus(Qt::OtherFocusReason);
    if (takesFocus(window_) && QApplication::activeWindow() != window_)
        giveBackActivation(window_);
    if (window_ != frame_ && takesFocus(windowFocus_) && window_->focusWidget() != windowFocus_)
        windowFocus_->setFocus(Qt::OtherFocusReason);
    return frame_ && frameFocus_ && frame_->focusWidget() == frameFocus_;
}

}  // namespace scrivan
