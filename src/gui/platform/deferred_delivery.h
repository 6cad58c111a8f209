// The program's deferred-post queue over Qt: posts go to their target window as SheetMessage
// events through the event queue; a target destroyed before its post is delivered counts as
// handled, so the queue never stalls.
#pragma once

#include <QObject>
#include <cstdint>

namespace scrivan {

// Installs the queue (once): a monotonic clock and delivery by posted events.
void installDeferredPosts();
// Posts (or queues) the message for the window.
void postDeferred(QObject* target, int message, intptr_t wParam, intptr_t lParam);
// The post in flight was handled.
void postNextDeferred();
// The window is going: when the post in flight is aimed at it or a window inside it, the next
// queued post goes out at once.
void windowGoing(QObject* window);

}  // namespace scrivan
