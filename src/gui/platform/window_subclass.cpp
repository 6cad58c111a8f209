// WindowSubclass.
#include "gui/platform/window_subclass.h"

#include <QAbstractScrollArea>

namespace scrivan {

// Passes a widget's events through WindowProc before the widget handles them; a derived class
// overrides it and answers true to stop an event. For a scroll area both the area and its viewport
// are filtered, and the target tells them apart.
WindowSubclass::WindowSubclass(QWidget* window) : QObject(window), window_(window) {
    auto* area = qobject_cast<QAbstractScrollArea*>(window);
    filtered_ = area ? static_cast<QObject*>(area->viewport()) : window;
    if (area)
        window->installEventFilter(this);  // keys reach the area, mouse events its viewport
    filtered_->installEventFilter(this);
}

WindowSubclass::~WindowSubclass() { unsubclass(); }

void WindowSubclass::unsubclass() {
    if (filtered_)
        filtered_->removeEventFilter(this);
    // For a plain widget this is the same object again; Qt ignores removing a filter that is not
    // installed.
    if (window_)
        window_->removeEventFilter(this);
    filtered_ = nullptr;
}

bool WindowSubclass::WindowProc(QObject*, QEvent*) { return false; }

bool WindowSubclass::eventFilter(QObject* target, QEvent* event) { return WindowProc(target, event); }

}  // namespace scrivan
