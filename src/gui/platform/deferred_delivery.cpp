// Deferred posts over the Qt event queue.
#include "gui/platform/deferred_delivery.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <memory>

#include "gui/platform/sheet_message.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Carries deferred posts from the queue to their windows. A window is known to the queue by a
// number, kept as a property on the window, and this table leads from the number back to a guarded
// pointer. So a post can wait longer than its window lives: on delivery the pointer is then null
// and no event is posted. The queue itself is made by the first post at the latest.
QHash<uint64_t, QPointer<QObject>>& targets() {
    static QHash<uint64_t, QPointer<QObject>> all;
    return all;
}

// The id under which the queue knows a window; given on first use.
uint64_t targetId(QObject* target) {
    static uint64_t next = 1;
    QVariant id = target->property("deferredTarget");
    if (id.isValid())
        return id.toULongLong();
    uint64_t fresh = next++;
    target->setProperty("deferredTarget", QVariant::fromValue<qulonglong>(fresh));
    targets().insert(fresh, target);
    return fresh;
}

bool deliver(const DeferredPost& post) {
    QPointer<QObject> target = targets().value(post.target);
    if (!target) {
        targets().remove(post.target);
        return false;
    }
    postSheetMessage(target, static_cast<SheetMessage>(post.message), post.wParam, post.lParam);
    return true;
}

}  // namespace

void installDeferredPosts() {
    static std::unique_ptr<DeferredPostQueue> queue;
    if (queue)
        return;
    static QElapsedTimer clock;
    clock.start();
    queue = std::make_unique<DeferredPostQueue>([] { return clock.elapsed(); }, deliver);
    setDeferredPosts(queue.get());
}

void postDeferred(QObject* target, int message, intptr_t wParam, intptr_t lParam) {
    installDeferredPosts();
    deferredPosts()->post({targetId(target), message, wParam, lParam});
}

void postNextDeferred() {
    if (deferredPosts())
        deferredPosts()->postNext();
}

void windowGoing(QObject* window) {
    DeferredPostQueue* queue = deferredPosts();
    if (!queue || !queue->inFlight())
        return;
    // Call this while the window still exists: once the target is destroyed its guarded pointer is
    // null and the walk up the parents finds nothing. A post aimed at a field inside a closing
    // window matches when the walk reaches that window.
    QObject* target = targets().value(queue->inFlightTarget());
    for (QObject* at = target; at; at = at->parent())
        if (at == window) {
            queue->postNext();
            return;
        }
}

}  // namespace scrivan
