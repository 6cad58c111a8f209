// The deferred-post queue: at most one posted message in flight, later ones waiting first in,
// first out, and the busy test built on it. The clock and the delivery are injected, so the
// queue runs the same under a test's fake clock as under the program's message queue.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace scrivan {

// One post: the target (an id the deliverer understands), the message and its two parameters.
struct DeferredPost {
    uint64_t target = 0;
    int message = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
};

class DeferredPostQueue {
public:
    // Milliseconds since some fixed start.
    using Clock = std::function<int64_t()>;
    // Posts the message to its target; false when the target no longer exists (the post then
    // counts as handled at once).
    using Deliver = std::function<bool(const DeferredPost&)>;

    // A post stops counting as busy this long after it went out when nothing answered it.
    static constexpr int64_t BusyMs = 10000;

    DeferredPostQueue(Clock clock, Deliver deliver) : clock_(std::move(clock)), deliver_(std::move(deliver)) {}

    // Posts now when nothing is in flight; otherwise queues behind the post in flight.
    void post(const DeferredPost& post);
    // The post in flight was handled, or its target went: the next queued post goes out, or the
    // queue falls idle.
    void postNext();
    // A post is in flight and went out less than BusyMs ago.
    bool postPending() const;

    bool inFlight() const { return inFlight_ > 0; }
    uint64_t inFlightTarget() const { return inFlight_ > 0 ? current_.target : 0; }
    size_t queued() const { return queue_.size(); }
    // Forgets everything (the program's end, a test's start).
    void clear();

private:
    // Sends posts until one reaches a live target or the queue is empty.
    void sendFrom(DeferredPost post);

    Clock clock_;
    Deliver deliver_;
    int inFlight_ = 0;
    int64_t sentAt_ = 0;
    DeferredPost current_;
    std::deque<DeferredPost> queue_;
};

}  // namespace scrivan
