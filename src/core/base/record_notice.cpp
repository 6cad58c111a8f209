// The "record going" notice.
#include "base/record_notice.h"

#include <algorithm>
#include <vector>

namespace scrivan {
namespace {

struct Watchers {
    std::vector<RecordWatch*> all;
    int announcing = 0;       // nested notices in progress
    bool hasGaps = false;     // a watcher left during a notice: its slot is null until the notices end
};

Watchers& watchers() {
    static Watchers theWatchers;
    return theWatchers;
}

}  // namespace

RecordWatch::RecordWatch(Callback callback) : callback_(std::move(callback)) { watchers().all.push_back(this); }

RecordWatch::~RecordWatch() {
    Watchers& w = watchers();
    auto found = std::find(w.all.begin(), w.all.end(), this);
    if (found == w.all.end())
        return;
    if (w.announcing > 0) {
        *found = nullptr;
        w.hasGaps = true;
    } else {
        w.all.erase(found);
    }
}

void announceRecordGoing(RecordKind kind, const void* record) {
    Watchers& w = watchers();
    if (!record || w.all.empty())
        return;
    ++w.announcing;
    // Watchers that start during the notice are not told of it; the size is read once.
    const size_t count = w.all.size();
    for (size_t i = 0; i < count && i < w.all.size(); ++i)
        if (RecordWatch* watch = w.all[i]; watch && watch->callback_)
            watch->callback_(kind, record);
    if (--w.announcing == 0 && w.hasGaps) {
        w.all.erase(std::remove(w.all.begin(), w.all.end(), nullptr), w.all.end());
        w.hasGaps = false;
    }
}

}  // namespace scrivan
