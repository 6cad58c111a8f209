// Work on many items in one go (Change All, a script's statement) leaves the lists' totals
// (ListTotalsBatch) and the dependants of the variables it changes (DependantsLater) for later.
// Before such work sets an item again, what the item's formulas may read is brought up to date:
// everything when its checks read more than its value or a name in its texts is a list's total or
// computed from one; else only what those names are computed from.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace scrivan {

struct FileInfo;
struct ListItem;
struct Symbol;
struct SymbolTable;

class BatchedReads {
public:
    // Nothing is followed for a data sheet (its items have no effects).
    explicit BatchedReads(FileInfo* sheet);
    // Before the item is set again; extra is a text about to become one of its texts (a new formula).
    void before(const ListItem& item, const std::string& extra = {});

    // While the item is still quiet after it was set: its cost follows its level now, as it does
    // outside batched work, so that the cost's change is not taken later as one the user made.
    static void settle(ListItem& item);

private:
    void collect(const std::string& text);

    SymbolTable* table_;
    std::unordered_set<const Symbol*> totals_;
    std::vector<Symbol*> reads_;
};

}  // namespace scrivan
