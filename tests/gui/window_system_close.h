// The window system's close of a top-level window (its close box, the window manager, the end of
// the session), handed on as Qt's platform layer hands on WM_DELETE_WINDOW: through the modality
// check of QGuiApplication, then the widget's window, then its closeEvent, as a spontaneous event.
// And a click, handed on as the platform layer hands on the pointer's buttons.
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
    template <typename Delivery>
    static bool handleMouseEvent(QWindow* window, ulong timestamp, const QPointF& local, const QPointF& global,
                                 Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                 Qt::KeyboardModifiers mods, Qt::MouseEventSource source);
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

// A click of the left button at the point of the widget, queued as the window system queues it (to
// the widget's window, press then release): it reaches the program in whichever event pump runs next.
// Its time stamps lie far from every other click's, so that no two make a double click.
inline void postWindowSystemClick(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    static ulong stamp = 1000000000;
    stamp += 100000;
    QPointF local = widget->mapTo(window, at);
    QPointF global = widget->mapToGlobal(at);
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Async>(handle, stamp, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress, Qt::NoModifier, Qt::MouseEventNotSynthesized);
    QWindowSystemInterface::handleMouseEvent<Async>(handle, stamp + 10, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease, Qt::NoModifier, Qt::MouseEventNotSynthesized);
}

// A double click of the left button at the point of the widget, queued the same way: two clicks
// close enough in time that the window system's layer makes the second press a double click.
inline void postWindowSystemDoubleClick(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    static ulong stamp = 2000000000;
    stamp += 100000;
    QPointF local = widget->mapTo(window, at);
    QPointF global = widget->mapToGlobal(at);
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    for (ulong offset : {0, 20}) {
        QWindowSystemInterface::handleMouseEvent<Async>(handle, stamp + offset, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                                                        Qt::MouseEventNotSynthesized);
        QWindowSystemInterface::handleMouseEvent<Async>(handle, stamp + offset + 10, local, global, Qt::NoButton,
                                                        Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                                                        Qt::MouseEventNotSynthesized);
    }
}

}  // namespace scrivan::test
