// Sorting the items of one chain of a list (a list's top-level items or a sublist's children) by a
// key and a direction: the comparison and the reordering that the Sort command and scripts share.
#pragma once

#include "sheet/sheet_records.h"

namespace scrivan {

// The sort keys, as the sort dialog's buttons number them.
enum ListSortKey : int {
    SortKeyName = 101,
    SortKeyClass = 102,
    SortKeyCost = 103,
    SortKeyLevel = 104,
    SortKeyCategory = 105,
};

// The order of two items by the key: class and category put an item without the text first (and
// are not reversed for it); cost compares total costs, level the level values; a tie between named
// items goes by the names without case. Reversed (negated) with reverse.
int compareForSort(const ListItem& a, const ListItem& b, int key, bool reverse);

// Reorders the chain (its first link) by the key and renumbers the positions. With closeSublists the
// chain's open sublists are closed first (a list box shows the chain's rows together). The sheet is
// marked modified when the order, a position or a sublist's state changed. The number of items sorted; 0 for an empty chain.
int sortItems(FileInfo* sheet, ListItem*& chain, int key, bool reverse, bool closeSublists);

}  // namespace scrivan
