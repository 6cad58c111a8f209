// The look-up of data-sheet items by name that script statements use: the item findItem finds,
// through an index that follows the list's items going and items merged in after it was built.
#include <gtest/gtest.h>

#include "sheet/master_items.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

ListItem* append(ListItem** chain, const char* name, ListItem* parent = nullptr) {
    auto* item = new ListItem;
    item->name = name;
    item->parent = parent;
    while (*chain)
        chain = &(*chain)->next;
    *chain = item;
    return item;
}

TEST(MasterItems, FindsWhatTheWalkFindsAndFollowsTheListsChanges) {
    auto* master = new MasterList;
    master->name = "Gear";
    ListItem* rope = append(&master->items, "Rope");
    append(&master->items, "rope");  // the first of a name counts
    ListItem* bag = append(&master->items, "Bag");
    bag->kind = ItemSublist;
    ListItem* flask = append(&bag->children, "Flask", bag);
    ListItem* kit = append(&master->items, "Kit");
    kit->kind = ItemSublist;
    kit->flags2 |= ItemAddWholeList;
    append(&kit->children, "Needle", kit);
    forgetMasterItemIndexes();
    for (const char* name : {"ROPE", "Flask", "Bag", "Kit", "Needle", "Lamp"})
        EXPECT_EQ(findMasterItem(master, name), findItem(master->items, name)) << name;
    EXPECT_EQ(findMasterItem(master, "ROPE"), rope);
    EXPECT_EQ(findMasterItem(master, "flask"), flask);
    EXPECT_EQ(findMasterItem(master, "Kit"), kit);

    // An item merged in after the index was made is found; one freed is not, the next of its name is.
    ListItem* lamp = append(&master->items, "Lamp");
    EXPECT_EQ(findMasterItem(master, "Lamp"), lamp);
    master->items = rope->next;
    freeItem(rope, false);
    EXPECT_EQ(findMasterItem(master, "Rope"), master->items);
    EXPECT_EQ(master->items->name, "rope");

    freeMasterList(master);
    forgetMasterItemIndexes();
}

}  // namespace
}  // namespace scrivan::test
