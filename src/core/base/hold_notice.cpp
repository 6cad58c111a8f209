// The "hold changed" notice.
#include "base/hold_notice.h"

namespace scrivan {
namespace {

// Keeps one listener for the whole process and calls it directly on each announcement; with none
// installed, an announcement does nothing.
HoldNoticeHook& listener() {
    static HoldNoticeHook hook = nullptr;
    return hook;
}

}  // namespace

HoldNoticeHook setHoldNoticeHook(HoldNoticeHook hook) {
    HoldNoticeHook previous = listener();
    listener() = hook;
    return previous;
}

void announceHoldChanged() {
    if (HoldNoticeHook hook = listener())
        hook();
}

}  // namespace scrivan
