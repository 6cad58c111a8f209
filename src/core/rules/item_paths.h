// Positions of items in a list's tree: the path of an item (its position at every depth from the
// top level down), putting a detached item back at a path, and Move Up and Move Down.
#pragma once

#include <cstdint>
#include <vector>

namespace scrivan {

class ListBox;
struct FileInfo;
struct ListItem;
struct ListWindow;

// A path handled by Move has room for this many levels; an item this deep less one cannot move.
constexpr int MaxMovePathDepth = 20;

// Entry d: the position among its siblings of the item's ancestor at depth d (the item's own at
// its depth). Read from the chains, whatever the items remember.
std::vector<int32_t> itemPath(const ListWindow* list, const ListItem* item);

// Inserts the detached item so that it stands at the depth with the path's positions: the parents
// named by the path are opened on the way, the item is recomputed (its level, effects and totals)
// and its row, shown in the list box, is the only one selected. False after "List inconsistency:
// unable to find parent list to insert into: level=%d, path=%d.", "Error inserting item -- not
// sublist" or, when the list box does not show it, "Error adding item" (then rowRefused, when given,
// is set); the item is then in no list and still the caller's.
bool insertItemAtPath(FileInfo* sheet, ListWindow* list, ListBox* box, int depth, const std::vector<int32_t>& path,
                      ListItem* item, bool* rowRefused = nullptr);

// Moves the item one place up (-1) or down (+1) through the tree, into open sublists and out of
// its own at the ends; at the ends of the top level nothing happens. Its automatic items stay. The
// sheet is marked modified and the item's new row is the only one selected. "Can't move item." for
// an item too deep or one that cannot be unlinked; an insertion that fails puts it back where it
// stood.
void moveItem(FileInfo* sheet, ListWindow* list, ListBox* box, ListItem* item, int direction);

}  // namespace scrivan
