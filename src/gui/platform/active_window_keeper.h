// The window in front kept across a time the frame or a window is disabled (a print, a progress
// window, a modal dialog): Qt takes the focus out of a disabled window, and when the frame is
// active again it gives the focus to the first field it finds, which may be another sheet's, and
// that sheet's window comes to the front; what the user types next would go there.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace scrivan {

// The active top-level window; while there is none because a modal run or a kept time has just
// ended and the window it gave the activation back to is not active yet (the window system makes
// it so a moment later), that window. A dialog asked right after another belongs to it.
QWidget* activeOrReturningWindow();
// Makes the window active again, noted as the one returning until it is.
void giveBackActivation(QWidget* window);

class ActiveWindowKeeper {
public:
    // Notes the active top-level window, the frame's active document window and the field that has
    // the focus in each.
    ActiveWindowKeeper();
    // Brings them back as far as they still exist and take input: the frame's field is its focus
    // again (given at once while the frame is active, else when it becomes active). True when the
    // frame has that field back.
    bool restore() const;
    // The document window in front was closed and opened anew as this one (its sheet read again):
    // the new window takes its place, and its field of the name the old one's had takes the focus.
    void replacedBy(QMdiSubWindow* window);

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> windowFocus_;
    QPointer<QWidget> frame_;
    QPointer<QWidget> frameFocus_;
    QPointer<QMdiSubWindow> child_;
    QString childFocusName_;  // the object name of the frame's field when it is in that window
};

}  // namespace scrivan
