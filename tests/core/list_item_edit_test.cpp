// Adding items to lists and deleting them with what they added: cursor placement, sublists, the
// links through automatic-item ids across lists and dialog list fields, and the delete hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auto_items_test_support.h"
#include "base/record_notice.h"
#include "rules/list_item_edit.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

using ListItemEdit = AutoItemsWorld;

// The new item belongs to the caller until addItemToList succeeds. After a refusal the caller
// still has it and must hand it to discardItem.
ListItem* named(const std::string& name) {
    auto* item = new ListItem;
    item->name = name;
    return item;
}

std::vector<std::string> deletedNames;
void recordDeleted(RecordKind kind, const void* record) {
    // The record arrives untyped, so it may be read as a ListItem only for a kind known to carry
    // one. The name is copied because the item may not outlive the notice.
    if (kind == RecordKind::ItemUnlinked)
        deletedNames.push_back(static_cast<const ListItem*>(record)->name);
}

TEST_F(ListItemEdit, TheCursorPlacesItemsAfterItsRowAndMovesOn) {
    ListWindow* traits = list("Traits");
    ListCursor cursor;  // above the first row
    ASSERT_TRUE(addItemToList(sheet.get(), traits, &cursor, named("B"), nullptr, nullptr, false));
    ListCursor top;
    // A cursor without a row inserts at the front. The first cursor still stands on B, so C
    // follows B rather than A.
    ASSERT_TRUE(addItemToList(sheet.get(), traits, &top, named("A"), nullptr, nullptr, false));
    ASSERT_TRUE(addItemToList(sheet.get(), traits, &cursor, named("C"), nullptr, nullptr, false));
    EXPECT_EQ(names("Traits"), "A, B, C");
    // An open sublist at the row takes the item as its first child.
    ListItem* group = named("Group");
    group->kind = ItemSublist;
    group->flags |= ItemOpen;
    ASSERT_TRUE(addItemToList(sheet.get(), traits, &cursor, group, nullptr, nullptr, false));
    ASSERT_TRUE(addItemToList(sheet.get(), traits, &cursor, named("D"), nullptr, nullptr, false));
    // The cursor moved on to D inside the group, so E becomes D's next sibling there instead of a
    // new first child.
    ASSERT_TRUE(addItemToList(sheet.get(), traits, &cursor, named("E"), nullptr, nullptr, false));
    EXPECT_EQ(names("Traits"), "A, B, C, Group(D, E)");
    ListItem* e = test::found(findItem(traits->items, "E"), "E");
    EXPECT_EQ(e->parent, group);
    EXPECT_EQ(e->depth, 1);
    EXPECT_EQ(e->position, 1);
    // An item inside a sublist has no list pointer of its own, so code that needs the list must
    // ask listOfItem. Positions count among siblings: E is 1 after D, while C is 2 at the top
    // level.
    EXPECT_EQ(e->list, nullptr);
    EXPECT_EQ(listOfItem(e), traits);
    EXPECT_EQ(test::found(findItem(traits->items, "C"), "C")->position, 2);
}

TEST_F(ListItemEdit, AnOwnerAddedAtARowHasItsItemsRightAfterIt) {
    ListWindow* traits = list("Traits");
    addMaster("Traits", "Traits", "Plain");
    ListItem* last = named("Last");
    // A null cursor appends at the end, which puts Last after Plain.
    ASSERT_TRUE(addItemToList(sheet.get(), traits, nullptr, last, nullptr, nullptr, false));
    ListCursor cursor{traits->items};  // the row of Plain
    ListItem* owner = named("Owner");
    owner->autoItems = "Traits:Plain[One];Traits:Plain[Two]";
    ASSERT_TRUE(addItemToList(sheet.get(), traits, &cursor, owner, nullptr, nullptr, true)) << messages();
    EXPECT_EQ(names("Traits"), "Plain, Owner, One, Two, Last");
    // The cursor ends on the last automatic item, not on the owner, so a further addition would
    // follow the whole group.
    EXPECT_EQ(cursor.row->name, "Two");
}

TEST_F(ListItemEdit, AnItemAddedAsAListReceivesItsItems) {
    ListItem* pack = named("Bundle");
    pack->flags |= ItemAddAsList;
    pack->autoItems = "Gear:Rope;Gear:Torch";
    ASSERT_TRUE(addItemToList(sheet.get(), list("Gear"), nullptr, pack, nullptr, nullptr, true)) << messages();
    EXPECT_TRUE(pack->isSublist());
    EXPECT_EQ(names("Gear"), "Bundle(Rope, Torch)");
    EXPECT_EQ(value("Load"), "3");
}

TEST_F(ListItemEdit, DeletingFollowsTheLinksEverywhereAndOnlyWhenAsked) {
    // A dialog list field holds a list of its own.
    DialogWindow& dialog = sheet->dialogs[sheet->dialogCount++];
    dialog.name = "Sheet";
    auto* field = new DialogField;
    field->kind = FieldList;
    field->list = new ListWindow;
    field->list->name = "Kit";
    field->list->sheet = sheet.get();
    dialog.fields = field;

    // The "?list" entries send what follows to another list: Knight comes from the Traits master
    // but lands in Kit. His own Sword and Shield reach Gear before Pack does, and "?open" lets
    // Rope go inside Pack.
    ListItem* owner = addOwner("?list:Kit;Traits:Knight;?list:Gear;Gear:Pack;?open;Gear:Rope");
    ASSERT_NE(owner, nullptr) << messages();
    EXPECT_EQ(names("Kit"), "Knight");
    EXPECT_EQ(names("Gear"), "Sword, Shield, Pack(Rope)");
    EXPECT_EQ(value("Load"), "11");

    // Without "deleteauto" only the owner goes; what it added stays with its links.
    ListItem* knight = test::found(findItem(field->list->items, "Knight"), "Knight");
    ASSERT_TRUE(deleteListItem(sheet.get(), list("Traits"), owner, nullptr, true, true));
    EXPECT_EQ(names("Gear"), "Sword, Shield, Pack(Rope)");
    EXPECT_EQ(names("Kit"), "Knight");

    // The knight with "deleteauto": his own items go, wherever they are.
    deletedNames.clear();
    {
        RecordWatch watch(recordDeleted);
        // The flag sits on the item being deleted. The owner above did not have it set here, so
        // its items stayed.
        knight->flags2 |= ItemDeleteAuto;
        ASSERT_TRUE(deleteListItem(sheet.get(), field->list, knight, nullptr, true, true));
    }
    EXPECT_EQ(names("Kit"), "");
    EXPECT_EQ(names("Gear"), "Pack(Rope)");
    // The knight is unlinked first, then what he added, in the order of adding. Load falls from 11
    // to 3, so his two items accounted for 8.
    EXPECT_EQ(deletedNames, (std::vector<std::string>{"Knight", "Sword", "Shield"}));
    EXPECT_EQ(value("Load"), "3");

    // A detached item is handed back without its symbols and effects.
    ListItem* detached = nullptr;
    ListItem* pack = list("Gear")->items;
    ASSERT_TRUE(deleteListItem(sheet.get(), list("Gear"), pack, &detached, false, false));
    EXPECT_EQ(detached, pack);
    EXPECT_EQ(detached->next, nullptr);
    // Removing the pack also takes away the effect of the Rope inside it, although the items
    // themselves still exist until discardItem.
    EXPECT_EQ(value("Load"), "0");
    discardItem(detached);
    // An item that was never in the list is refused with a message and stays with the caller.
    ListItem* stranger = named("Stranger");
    EXPECT_FALSE(deleteListItem(sheet.get(), list("Gear"), stranger, nullptr, false, false));
    EXPECT_EQ(host.lastText(), "Can't delete item in list");
    discardItem(stranger);
}

TEST_F(ListItemEdit, ARecursiveAdditionIsRefusedBeforeItIsPlaced) {
    ListWindow* traits = list("Traits");
    // One link of the chain of additions under way: no outer link, the name being added and its
    // target list. Recursion is recognised by name, without regard to case, together with the
    // list.
    AddItemChain outer{nullptr, "Loop", traits};
    ListItem* item = named("loop");
    EXPECT_FALSE(addItemToList(sheet.get(), traits, nullptr, item, nullptr, &outer, true));
    EXPECT_EQ(host.lastText(), "Item 'loop' recursively added");
    EXPECT_EQ(names("Traits"), "");
    discardItem(item);
    // The same name in another list is no recursion.
    ListItem* other = named("Loop");
    EXPECT_TRUE(addItemToList(sheet.get(), list("Gear"), nullptr, other, nullptr, &outer, true));
}

TEST_F(ListItemEdit, SublistsAreFoundByName) {
    ListItem* crafts = findSublistByName(masterList("Skills")->items, "CRAFTS");
    ASSERT_NE(crafts, nullptr);
    EXPECT_TRUE(crafts->isSublist());
    // Smithing is a child of Crafts but an ordinary item, so a matching name alone is not enough.
    EXPECT_EQ(findSublistByName(masterList("Skills")->items, "Smithing"), nullptr);
}

}  // namespace
}  // namespace scrivan::test
