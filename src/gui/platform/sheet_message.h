// The program's private window messages (SheetMessage), delivered as one custom event type that
// carries the message, its two parameters and the answer: sent (synchronous), posted, or
// broadcast to a list of windows in order.
#pragma once

#include <QEvent>
#include <QList>
#include <QPointer>
#include <cstdint>

class QObject;
class QWidget;

namespace scrivan {

enum class SheetMessage : int {
    Retitle = 0x5400,           // set the window title again from its sheet or file
    CloseDieRoller = 0x5402,    // to the frame
    SettingsChanged = 0x5403,   // every window below the MDI client
    Repaint = 0x5404,           // every window below the MDI client
    CloseTips = 0x5406,         // to the frame
    CloseSelectItem = 0x5407,   // to the frame
    RunFieldScript = 0x5408,    // a sheet or dialog window, through the deferred-post queue only
    SaveAll = 0x5409,           // every window below the MDI client
    ComboCommitted = 0x540E,    // the owner of a button bar
    CloseShortcuts = 0x540F,    // to the frame
    RollDice = 0x6400,          // the die roller
};

class SheetMessageEvent final : public QEvent {
public:
    SheetMessageEvent(SheetMessage message, intptr_t wParam = 0, intptr_t lParam = 0);
    // The event type, registered once.
    static QEvent::Type eventType();

    SheetMessage message() const { return message_; }
    intptr_t wParam() const { return wParam_; }
    intptr_t lParam() const { return lParam_; }
    intptr_t result = 0;

private:
    SheetMessage message_;
    intptr_t wParam_;
    intptr_t lParam_;
};

// Delivers the message now and returns the receiver's answer (0 when it has none).
intptr_t sendSheetMessage(QObject* receiver, SheetMessage message, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues the message; it is delivered after the present handler returns, and dropped when the
// receiver is destroyed first.
void postSheetMessage(QObject* receiver, SheetMessage message, intptr_t wParam = 0, intptr_t lParam = 0);
// Sends the message to each window in order, skipping those destroyed meanwhile.
void broadcastSheetMessage(const QList<QPointer<QWidget>>& windows, SheetMessage message);

}  // namespace scrivan
