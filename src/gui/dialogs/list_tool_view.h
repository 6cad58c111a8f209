// What the list tools (sort, search, summary) need of the window that shows a list: the item at
// its caret, its rows rebuilt from the list's records, and one item's line selected. A list field
// of a dialog window and a list window each supply one.
#pragma once

#include <functional>

namespace scrivan {

struct ListItem;

struct ListToolView {
    std::function<ListItem*()> caretItem;         // the item of the caret row, or null
    std::function<void()> refreshRows;            // the rows again from the records (open sublists shown)
    std::function<void(ListItem*)> selectOnly;    // only the item's line selected (when it has one)
};

}  // namespace scrivan
