// A list box showing an item tree: one row per shown item (top-level items and the children of open
// sublists, filtered by selection rules and a category when asked), each row's datum its item, and
// the item's row kept in the item. Filling, sorted filling, opening and closing sublists, type-ahead,
// the current row, and bringing the rows back in line with the tree after the tree changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/list_box.h"

namespace scrivan {

class ActiveRuleSet;
struct FileInfo;
struct ListItem;
struct ListWindow;

// The characters a type-ahead buffer holds (the terminator counted).
constexpr size_t TypeAheadChars = 16;
// The characters of a name that type-ahead compares.
constexpr size_t TypeAheadNameChars = 31;

// The item of a row, or null.
ListItem* rowItem(const ListBox& box, int row);
// True when the item stands in the box at the row it remembers.
bool isShownIn(const ListBox& box, const ListItem* item);

// Adds the chain's items as rows (open sublists with their children); skipped are items the rule set
// refuses (sublists without an allowed item at any depth) and, with a category, plain items outside
// it. Row 0 is selected when no row is. 1, or 0 when a row could not be added ("Couldn't add item %s").
int fillListBox(ListBox& box, ListItem* chain, ActiveRuleSet* rules, std::string_view category);
// One flat list: every item of the tree (sublists searched whatever their open flag, "see" items left
// out) that passes the rule set and category, sorted by the items' sort kind, equal items once.
int fillListBoxSorted(ListBox& box, ListItem* chain, ActiveRuleSet* rules, std::string_view category);
// True when some item below the sublist (any depth) is in the category and allowed: a plain item, or a
// sublist bought whole ("addwholelist"), which is an item wherever it is chosen.
bool hasAllowedChild(ListItem* sublist, ListItem* context, ActiveRuleSet* rules, std::string_view category);

// Opens or closes the sublist at the row: closing removes every deeper row after it, opening inserts
// the children that pass the rule set. The open flag is toggled in every case.
void toggleSublist(ListBox& box, int row, ListItem* sublist, ActiveRuleSet* rules = nullptr,
                   std::string_view category = {});
// Adds the delta to the remembered row of every row's item from the first row on.
void shiftItemIndexes(ListBox& box, int firstRow, int delta);

// Appends the character to the buffer (while it holds fewer than size - 1) and selects the next row
// after the current one, wrapping round, whose name begins with the buffer (without case); when none
// does, the buffer restarts with the character alone and the search is repeated. The row or -1.
int typeAhead(ListBox& box, std::string_view character, std::string& buffer, size_t size = TypeAheadChars);

// The current row (the caret row), or -1 when the box is empty.
int getCaretIndex(const ListBox& box);
// Selects the row alone.
void selectOnly(ListBox& box, int row);

// The items a list window shows for the chain, in row order.
std::vector<ListItem*> shownItems(ListItem* chain);
// Brings the rows in line with the chain after items were added, deleted or opened: the rows that
// differ are removed and inserted (the rest stay), every shown item remembers its row, items no
// longer shown remember -1. The current row stays on its item when the item is still shown.
void syncListBox(ListBox& box, ListItem* chain);

// The views (list windows and list fields) that show a sheet's lists are brought in line by the
// interface after the core changed several lists at once (automatic items); installed by the shell.
using ListViewsRefresher = void (*)(FileInfo* sheet);
ListViewsRefresher setListViewsRefresher(ListViewsRefresher refresher);
void refreshListViews(FileInfo* sheet);

// Recomputes every item of every list and list field of the sheet and each list's total.
void refreshListTexts(FileInfo* sheet);

}  // namespace scrivan
