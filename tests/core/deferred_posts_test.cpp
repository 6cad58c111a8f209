// The deferred-post queue under a fake clock, and the busy test with the field being edited.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/deferred_posts.h"
#include "sheet/sheet_state.h"

namespace scrivan::test {
namespace {

// Drives the deferred-post queue by hand, with a clock that moves when a test sets it and a
// delivery callback that records targets or refuses those marked gone. A post goes out at once if
// none is in flight and otherwise waits; postNext reports the current one handled and sends the
// next. The busy test reads the queue and the edited field through program-wide pointers, so a
// test that sets these must clear them before its locals go.
struct FakeDelivery {
    int64_t now = 0;
    std::vector<uint64_t> delivered;
    std::set<uint64_t> gone;
    // Both callbacks capture this, so the struct must stay where it was built; a copy's queue
    // would still use the first one's clock and lists.
    DeferredPostQueue queue{[this] { return now; },
                            [this](const DeferredPost& post) {
                                if (gone.count(post.target))
                                    return false;
                                delivered.push_back(post.target);
                                return true;
                            }};
};

TEST(DeferredPosts, OnePostInFlightTheRestInOrder) {
    FakeDelivery d;
    for (uint64_t target : {1, 2, 3})
        d.queue.post({target, RunFieldScriptMessage, 0, 0});
    EXPECT_EQ(d.delivered, (std::vector<uint64_t>{1}));
    EXPECT_EQ(d.queue.queued(), 2u);
    d.queue.postNext();
    EXPECT_EQ(d.delivered, (std::vector<uint64_t>{1, 2}));
    d.queue.postNext();
    // Nothing is left to send here, so this call just ends the flight of target 3.
    d.queue.postNext();
    EXPECT_EQ(d.delivered, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_FALSE(d.queue.inFlight());
}

TEST(DeferredPosts, ADeadTargetCountsAsHandledSoTheQueueNeverStalls) {
    FakeDelivery d;
    d.queue.post({1, RunFieldScriptMessage, 0, 0});
    d.queue.post({2, RunFieldScriptMessage, 0, 0});
    d.queue.post({3, RunFieldScriptMessage, 0, 0});
    d.gone = {2};
    d.queue.postNext();  // target 1 handled; 2 is gone, so 3 goes at once
    EXPECT_EQ(d.delivered, (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(d.queue.inFlightTarget(), 3u);
}

TEST(DeferredPosts, BusyForTenSecondsAfterAnUnansweredPost) {
    FakeDelivery d;
    setDeferredPosts(&d.queue);
    d.queue.post({7, RunFieldScriptMessage, 0, 0});
    // The post went out at 0, so 9999 ms is the last busy moment and 10000 already counts as given
    // up.
    d.now = 9999;
    EXPECT_TRUE(isBusy());
    d.now = 10000;
    EXPECT_FALSE(isBusy());

    // A field being edited decides alone: busy only with a script and an uncommitted edit.
    d.now = 0;
    // With the clock back at 0 the queue alone would mean busy, so the false below can come only
    // from the field.
    d.queue.post({8, RunFieldScriptMessage, 0, 0});
    DialogField field;
    setEditField(&field);
    field.flags |= FieldEdited;
    EXPECT_FALSE(isBusy()) << "a field without a script is never busy";
    field.script = "say hello";
    EXPECT_TRUE(isBusy());
    field.flags &= ~FieldEdited;
    EXPECT_FALSE(isBusy());
    clearEditField();
    setDeferredPosts(nullptr);
}

TEST(SheetState, ModifiedFlagFollowsTheValue) {
    FileInfo sheet;
    EXPECT_EQ(markModified(&sheet, 1) & SheetModified, SheetModified);
    EXPECT_TRUE(isModified(&sheet));
    setModified(&sheet, 0, UndoFieldEdit);
    EXPECT_FALSE(isModified(&sheet));
    EXPECT_EQ(markModified(nullptr, 1), 0);
}

}  // namespace
}  // namespace scrivan::test
