// The name indexes of data-sheet lists for the script's look-ups.
#include "sheet/master_items.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/record_notice.h"
#include "base/text.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

using NameIndex = std::unordered_map<std::string, ListItem*, NoCaseHash, NoCaseEqual>;

struct Indexes {
    std::unordered_map<const MasterList*, NameIndex> byList;
    // Every item an index names, to know which freed items concern them.
    std::unordered_set<const void*> items;
};

Indexes& indexes() {
    static Indexes all;
    return all;
}

void watchRecords() {
    static RecordWatch watch([](RecordKind kind, const void* record) {
        Indexes& all = indexes();
        if (all.byList.empty())
            return;
        if (kind == RecordKind::MasterList) {
            if (all.byList.count(static_cast<const MasterList*>(record)))
                forgetMasterItemIndexes();
        } else if (kind == RecordKind::GameSystem ||
                   ((kind == RecordKind::Item || kind == RecordKind::ItemUnlinked) && all.items.count(record))) {
            forgetMasterItemIndexes();
        }
    });
}

NameIndex& indexOf(const MasterList* master) {
    watchRecords();
    Indexes& all = indexes();
    auto [at, fresh] = all.byList.try_emplace(master);
    NameIndex& index = at->second;
    if (!fresh)
        return index;
    // The walk of findItem: whole-list sublists are found by their name, other sublists only
    // through their children; the first item of a name wins.
    walkItemTree(master->items, [&](ListItem* node) {
        bool wholeList = node->isSublist() && (node->flags2 & ItemAddWholeList);
        if (node->isSublist() && !wholeList)
            return ItemWalk::Continue;
        if (index.try_emplace(node->name, node).second)
            all.items.insert(node);
        return node->isSublist() ? ItemWalk::SkipChildren : ItemWalk::Continue;
    });
    return index;
}

}  // namespace

ListItem* findMasterItem(const MasterList* master, std::string_view name) {
    if (!master)
        return nullptr;
    NameIndex& index = indexOf(master);
    if (auto found = index.find(name); found != index.end())
        return found->second;
    return findItem(master->items, name);
}

void forgetMasterItemIndexes() {
    Indexes& all = indexes();
    all.byList.clear();
    all.items.clear();
}

}  // namespace scrivan
