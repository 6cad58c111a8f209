// Free spots and packing.
#include "base/window_placement.h"

#include <algorithm>
#include <climits>

namespace scrivan {
namespace {

// Packing works in passes that share one vector: each pass sorts it, shifts every window left,
// sorts again, shifts upward and, once nothing overlaps, stretches some windows into the remaining
// gaps. A window's `saved` holds its rectangle from the start of the pass, both as the fallback
// for a failed move and as the measure of whether the pass changed anything. The search for a free
// spot is separate: it tests corner points of the existing windows and changes none of them.
constexpr size_t MaxFreeSpotCandidates = 20;
constexpr int MaxPackPasses = 11;

bool overlapsVertically(const PlaceRect& a, const PlaceRect& b) { return a.top < b.bottom && b.top < a.bottom; }
bool overlapsHorizontally(const PlaceRect& a, const PlaceRect& b) { return a.left < b.right && b.left < a.right; }

// The limit is the furthest right edge among the windows that share some height with window n and
// block it on the left. Without a blocker it is the smallest left edge of all windows, n included,
// so a lone row lines up with the group rather than with 0: with left edges 30 and 100 the limit
// is 30.
int leftLimit(const std::vector<PlacedWindow>& windows, size_t n) {
    const PlaceRect& me = windows[n].rect;
    int limit = INT_MIN;
    int smallest = INT_MAX;
    for (size_t i = 0; i < windows.size(); ++i) {
        const PlaceRect& other = windows[i].rect;
        smallest = std::min(smallest, other.left);
        if (i == n || !overlapsVertically(me, other))
            continue;
        // An overlapped window that starts no further right also blocks, so the limit can push a
        // window right: at 50..150 over a neighbour at 0..80 it moves to 80..180.
        if (other.right <= me.left || (rectsOverlap(me, other) && other.left <= me.left))
            limit = std::max(limit, other.right);
    }
    return std::max(0, limit == INT_MIN ? smallest : limit);
}

int topLimit(const std::vector<PlacedWindow>& windows, size_t n) {
    const PlaceRect& me = windows[n].rect;
    int limit = INT_MIN;
    int smallest = INT_MAX;
    for (size_t i = 0; i < windows.size(); ++i) {
        const PlaceRect& other = windows[i].rect;
        smallest = std::min(smallest, other.top);
        if (i == n || !overlapsHorizontally(me, other))
            continue;
        if (other.bottom <= me.top || (rectsOverlap(me, other) && other.top <= me.top))
            limit = std::max(limit, other.bottom);
    }
    return std::max(0, limit == INT_MIN ? smallest : limit);
}

// Windows that end at or before this one's left edge are passed over; the nearest left edge among
// the others in the same row is the limit. With none, the window may grow to the group's largest
// right edge, but not past the client width.
int rightLimit(const std::vector<PlacedWindow>& windows, size_t n, int clientWidth) {
    const PlaceRect& me = windows[n].rect;
    int limit = INT_MAX;
    int largest = INT_MIN;
    for (size_t i = 0; i < windows.size(); ++i) {
        const PlaceRect& other = windows[i].rect;
        largest = std::max(largest, other.right);
        if (i != n && overlapsVertically(me, other) && other.right > me.left)
            limit = std::min(limit, other.left);
    }
    return std::min(clientWidth, limit == INT_MAX ? largest : limit);
}

int bottomLimit(const std::vector<PlacedWindow>& windows, size_t n, int clientHeight) {
    const PlaceRect& me = windows[n].rect;
    int limit = INT_MAX;
    int largest = INT_MIN;
    for (size_t i = 0; i < windows.size(); ++i) {
        const PlaceRect& other = windows[i].rect;
        largest = std::max(largest, other.bottom);
        if (i != n && overlapsHorizontally(me, other) && other.bottom > me.top)
            limit = std::min(limit, other.top);
    }
    return std::min(clientHeight, limit == INT_MAX ? largest : limit);
}

bool anyOverlap(const std::vector<PlacedWindow>& windows) {
    for (size_t i = 0; i < windows.size(); ++i)
        for (size_t j = i + 1; j < windows.size(); ++j)
            if (rectsOverlap(windows[i].rect, windows[j].rect))
                return true;
    return false;
}

bool stretches(const PlacedWindow& window) { return window.kind != PlacedKind::Dialog; }

void packPass(std::vector<PlacedWindow>& windows, int clientWidth, int clientHeight) {
    // Going from left to right means that the neighbours which block a window have usually taken
    // their new place before its own limit is worked out.
    std::stable_sort(windows.begin(), windows.end(), [](const PlacedWindow& a, const PlacedWindow& b) {
        return a.rect.left != b.rect.left ? a.rect.left < b.rect.left : a.rect.top < b.rect.top;
    });
    for (size_t n = 0; n < windows.size(); ++n) {
        PlaceRect& r = windows[n].rect;
        int left = leftLimit(windows, n);
        r.right += left - r.left;
        r.left = left;
        // The width is kept during the move, so a window 300 wide with limit 600 would end at 900;
        // in a client area 800 wide it returns to its rectangle from the start of the pass.
        if (r.right > clientWidth)
            r = windows[n].saved;
    }
    sortByTopLeft(windows);
    for (size_t n = 0; n < windows.size(); ++n) {
        PlaceRect& r = windows[n].rect;
        int top = topLimit(windows, n);
        if (top < clientHeight - 20) {
            r.bottom += top - r.top;
            r.top = top;
        }
    }
    // The right and bottom limits assume separate rectangles: with an overlap, a neighbour's left
    // edge could lie before this window's own and turn the rectangle inside out.
    if (anyOverlap(windows))
        return;
    for (size_t n = 0; n < windows.size(); ++n)
        if (stretches(windows[n]))
            windows[n].rect.right = rightLimit(windows, n, clientWidth);
    // Heights follow once all widths are final, because a widened window may now stand above one
    // that it did not share a column with before.
    for (size_t n = 0; n < windows.size(); ++n)
        if (stretches(windows[n]))
            windows[n].rect.bottom = bottomLimit(windows, n, clientHeight);
}

}  // namespace

bool rectsOverlap(const PlaceRect& a, const PlaceRect& b) {
    return overlapsHorizontally(a, b) && overlapsVertically(a, b);
}

void sortByTopLeft(std::vector<PlacedWindow>& windows) {
    std::stable_sort(windows.begin(), windows.end(), [](const PlacedWindow& a, const PlacedWindow& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
}

std::optional<std::pair<int, int>> findFreeSpot(const std::vector<PlacedWindow>& windows, int width, int height,
                                                int clientWidth, int clientHeight) {
    if (windows.empty())
        return std::pair{0, 0};
    std::vector<std::pair<int, int>> points;
    for (const PlacedWindow& window : windows)
        points.emplace_back(window.rect.right, window.rect.top);
    for (const PlacedWindow& window : windows)
        points.emplace_back(window.rect.left, window.rect.bottom);
    // Storing y first lets the plain pair comparison pick the highest, then leftmost spot. With
    // one window at 0,0..100,50 and ample room, the entries are (0, 100) and (50, 0); the first
    // wins and is returned as x 100, y 0.
    std::vector<std::pair<int, int>> candidates;  // y, x
    for (const auto& [x, y] : points) {
        // Only points that fit and are free count towards the cap; rejected ones do not use it up.
        if (candidates.size() >= MaxFreeSpotCandidates)
            break;
        PlaceRect wanted{x, y, x + width, y + height};
        if (wanted.right > clientWidth || wanted.bottom > clientHeight)
            continue;
        bool free = std::none_of(windows.begin(), windows.end(),
                                 [&wanted](const PlacedWindow& window) { return rectsOverlap(wanted, window.rect); });
        if (free)
            candidates.emplace_back(y, x);
    }
    if (candidates.empty())
        return std::nullopt;
    auto best = std::min_element(candidates.begin(), candidates.end());
    return std::pair{best->second, best->first};
}

void packWindows(std::vector<PlacedWindow>& windows, int clientWidth, int clientHeight) {
    // Must come before the first pass, which may already fall back on `saved`.
    for (PlacedWindow& window : windows)
        window.saved = window.rect;
    for (int pass = 0; pass < MaxPackPasses; ++pass) {
        packPass(windows, clientWidth, clientHeight);
        bool changed = false;
        for (PlacedWindow& window : windows)
            if (window.rect != window.saved) {
                window.saved = window.rect;
                changed = true;
            }
        if (!changed)
            break;
    }
}

}  // namespace scrivan
