// The items of data-sheet lists found by name for a script's statements (and the automatic items
// its adds bring), through an index of each list's names instead of a walk of the list at every
// statement.
#pragma once

#include <string_view>

namespace scrivan {

struct ListItem;
struct MasterList;

// The item findItem finds in the list's items (the first of the name without case; a whole-list
// sublist is found by its own name). The index of a list is built at its first look-up and kept
// until the list or one of its items is freed, or a run starts (a data sheet read meanwhile may
// have merged items in); a name it does not hold is looked for by a walk, for an item merged in
// since.
ListItem* findMasterItem(const MasterList* master, std::string_view name);
// Drops every index (a run starts).
void forgetMasterItemIndexes();

}  // namespace scrivan
