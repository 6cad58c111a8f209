// The window system's close of a top-level window (its close box, the window manager, the end of
// the session), handed on as Qt's platform layer hands on WM_DELETE_WINDOW: through the modality
// check of QGuiApplication, then the widget's window, then its closeEvent, as a spontaneous event.
#pragma once

#include <QWidget>
#include <QWindow>

// Qt's platform header is not installed; QtGui exports this function for each delivery kind.
class QWindowSystemInterface {
public:
    struct SynchronousDelivery {};
    struct AsynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

namespace scrivan::test {

// True when the window took the close (it closed or began to).
inline bool windowSystemClose(QWidget* widget) {
    QWidget* window = widget->window();
    if (!window->windowHandle())
        return false;
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
}

// The same close queued as the window system queues it: it reaches the program in whichever event
// pump runs next.
inline void postWindowSystemClose(QWidget* widget) {
    if (QWindow* window = widget->window()->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}

}  // namespace scrivan::test
