// The SheetMessage event and its delivery.
#include "gui/platform/sheet_message.h"

#include <QCoreApplication>
#include <QWidget>

namespace scrivan {

// Carries the program's window messages over Qt's event system. A sent event lives on the sender's
// stack and brings back the receiver's result; a posted one is queued and its result is not read.
SheetMessageEvent::SheetMessageEvent(SheetMessage message, intptr_t wParam, intptr_t lParam)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

QEvent::Type SheetMessageEvent::eventType() {
    // The static keeps one number; registering again would return a different one.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

intptr_t sendSheetMessage(QObject* receiver, SheetMessage message, intptr_t wParam, intptr_t lParam) {
    if (!receiver)
        return 0;
    SheetMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result;
}

void postSheetMessage(QObject* receiver, SheetMessage message, intptr_t wParam, intptr_t lParam) {
    // On the heap, because Qt's queue deletes the event after delivery.
    if (receiver)
        QCoreApplication::postEvent(receiver, new SheetMessageEvent(message, wParam, lParam));
}

void broadcastSheetMessage(const QList<QPointer<QWidget>>& windows, SheetMessage message) {
    // Tested at each turn, since an earlier receiver may destroy a later window.
    for (const QPointer<QWidget>& window : windows)
        if (window)
            sendSheetMessage(window, message);
}

}  // namespace scrivan
