// The deferred-post queue.
#include "base/deferred_posts.h"

namespace scrivan {

// Sends a post at once when idle and queues it otherwise; each postNext then releases the oldest
// one waiting. The in-flight mark is set before delivery, so a post made from inside deliver_
// queues up.
void DeferredPostQueue::post(const DeferredPost& post) {
    if (inFlight_ < 0)
        inFlight_ = 0;
    if (inFlight_ > 0) {
        queue_.push_back(post);
        return;
    }
    inFlight_ = 1;
    sendFrom(post);
}

void DeferredPostQueue::postNext() {
    if (inFlight_ <= 0) {
        inFlight_ = 0;
        return;
    }
    if (queue_.empty()) {
        current_ = DeferredPost{};
        inFlight_ = 0;
        return;
    }
    DeferredPost next = queue_.front();
    queue_.pop_front();
    sendFrom(next);
}

void DeferredPostQueue::sendFrom(DeferredPost post) {
    for (;;) {
        current_ = post;
        sentAt_ = clock_();
        if (deliver_(post))
            return;
        if (queue_.empty()) {
            current_ = DeferredPost{};
            inFlight_ = 0;
            return;
        }
        post = queue_.front();
        queue_.pop_front();
    }
}

// After BusyMs this turns false, yet the post stays in flight and later ones still wait for
// postNext or clear.
bool DeferredPostQueue::postPending() const { return inFlight_ > 0 && clock_() - sentAt_ < BusyMs; }

void DeferredPostQueue::clear() {
    queue_.clear();
    current_ = DeferredPost{};
    inFlight_ = 0;
}

}  // namespace scrivan
