// Where a sheet's windows go inside the frame's client area: the free spot for a new window beside
// or below the others, and Pack Windows, which pushes them together without overlap and stretches
// the list and notes windows into the room left. Rectangles are in client coordinates.
#pragma once

#include <optional>
#include <vector>

namespace scrivan {

struct PlaceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PlaceRect&) const = default;
};

// True when the two rectangles share an area (touching edges do not count).
bool rectsOverlap(const PlaceRect& a, const PlaceRect& b);

enum class PlacedKind { Dialog = 0, List = 1, Notes = 2 };

// One window of a sheet while a placement is worked out; `id` names it for the caller.
struct PlacedWindow {
    PlaceRect rect;
    PlaceRect saved;
    PlacedKind kind = PlacedKind::Dialog;
    int id = 0;
};

// Sorts by top, then left (the order the windows are collected in).
void sortByTopLeft(std::vector<PlacedWindow>& windows);

// The place of a new window of that size: none of the windows (sorted by top, then left): (0, 0);
// else the highest, then leftmost of the points at each window's top right and then at each one's
// bottom left where the new window overlaps none and ends inside the client area; none (the
// system's default place) when no such point exists. At most 20 candidates are tried.
std::optional<std::pair<int, int>> findFreeSpot(const std::vector<PlacedWindow>& windows, int width, int height,
                                                int clientWidth, int clientHeight);

// Packs the windows within the client area: at most 11 passes move each to its left limit (back
// to where it was when it would stick out on the right), then to its top limit (while that lies
// above the client height less 20); in a pass where nothing overlaps, list and notes windows
// stretch right and then down to their limits. Passes stop once nothing changes.
void packWindows(std::vector<PlacedWindow>& windows, int clientWidth, int clientHeight);

}  // namespace scrivan
