// The list sort: the comparison by key and the reordering of a chain.
#include "rules/list_sort.h"

#include <span>
#include <vector>

#include "base/text.h"
#include "base/text_utils.h"
#include "formula/values.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Sorts one chain of items by class, category, cost, level or name and relinks it in the new
// order. sortItems copies the chain into a vector, sorts it with compareForSort, then rebuilds the
// next links and positions. Children of sublists are not reordered.
int sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Class and category: an empty text first, whatever the direction; both empty: a tie.
void compareTexts(const std::string& a, const std::string& b, int& result, bool& settled) {
    if (a.empty() != b.empty()) {
        result = a.empty() ? -1 : 1;
        settled = true;
        return;
    }
    result = a.empty() ? 0 : compareNoCaseText(a, b);
}

}  // namespace

int compareForSort(const ListItem& a, const ListItem& b, int key, bool reverse) {
    int result = 0;
    bool settled = false;
    switch (key) {
    case SortKeyClass:
        compareTexts(a.itemClass, b.itemClass, result, settled);
        break;
    case SortKeyCategory:
        compareTexts(a.category, b.category, result, settled);
        break;
    case SortKeyCost:
        // Only the sign is kept: costs 2.5 and 2.25 differ by 0.25, which would become 0 if cut to
        // an int.
        result = sign(static_cast<double>(a.totalCost) - static_cast<double>(b.totalCost));
        break;
    case SortKeyLevel:
        result = compareValues(a.level, b.level);
        break;
    default:
        break;
    }
    // Returns before the direction is applied: an empty category against "Magic" gives -1 in both
    // directions, so empty texts stay in front.
    if (settled)
        return result;
    // Equal keys, and any key not handled above, fall back to the name.
    if (result == 0 && !a.name.empty() && !b.name.empty())
        result = compareNoCaseText(a.name, b.name);
    return reverse ? -result : result;
}

int sortItems(FileInfo* sheet, ListItem*& chain, int key, bool reverse, bool closeSublists) {
    std::vector<ListItem*> items;
    for (ListItem* item = chain; item; item = item->next)
        items.push_back(item);
    if (items.empty())
        return 0;
    // A sort that leaves the chain as it stood records nothing.
    bool changed = false;
    if (closeSublists)
        for (ListItem* item : items)
            if (item->isSublist() && (item->flags & ItemOpen)) {
                item->flags &= ~ItemOpen;
                changed = true;
            }
    std::vector<ListItem*> before = items;
    shellSort(std::span<ListItem*>(items), [key, reverse](ListItem* a, ListItem* b) {
        return compareForSort(*a, *b, key, reverse);
    });
    changed = changed || items != before;
    // The vector is not empty here, so front exists; the last item's next link becomes null.
    chain = items.front();
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->next = i + 1 < items.size() ? items[i + 1] : nullptr;
        // Stale positions count as a change even when the order stayed the same.
        changed = changed || items[i]->position != static_cast<int32_t>(i);
        items[i]->position = static_cast<int32_t>(i);
    }
    if (changed)
        markModified(sheet, 1);
    return static_cast<int>(items.size());
}

}  // namespace scrivan
