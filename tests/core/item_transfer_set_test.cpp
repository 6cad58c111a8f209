// The transfer set on the example characters: what a selection collects with its associated items,
// capacity, renumbering, and taking items out of a list and putting them back.
#include <gtest/gtest.h>

#include "item_transfer_test_support.h"
#include "rules/item_transfer.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

using Set = ItemTransferSet;

std::string namesOf(const std::vector<ListItem*>& items) {
    std::string out;
    for (const ListItem* item : items)
        out += (out.empty() ? "" : ", ") + item->name;
    return out;
}

std::string associatedOf(const Set& set) {
    std::string out;
    for (const Set::AssociatedList& entry : set.associated())
        out += entry.listName + ": " + namesOf(entry.items) + ";";
    return out;
}

class TransferSetTest : public TransferWorld {
protected:
    void SetUp() override {
        TransferWorld::SetUp();
        osric = open(kDravikCharacters[0]);
        ASSERT_NE(osric, nullptr);
        show(osric, "Advantages");
        show(osric, "Skills");
        show(osric, "Equipment");
    }
    FileInfo* osric = nullptr;
};

TEST_F(TransferSetTest, CollectsTheSelectionWithWhatItAdded) {
    struct Case {
        const char* list;
        std::vector<std::string> rows;
        const char* selected;
        const char* associated;
    };
    const Case cases[] = {
        {"Advantages", {"Reed-Witch Blood", "Keen Memory"}, "Reed-Witch Blood, Keen Memory", "Skills: Herb Lore;"},
        {"Advantages", {"Keen Memory"}, "Keen Memory", ""},
        // The child of a selected sublist travels inside it.
        {"Equipment", {"Oilskin Pack", "Oil Flask"}, "Oilskin Pack", ""},
        {"Equipment", {"Oil Flask", "Reed Cloak"}, "Oil Flask, Reed Cloak", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        select(osric, c.list, c.rows);
        Set set(osric);
        ASSERT_EQ(set.collect(osric, *boxes.at(list(osric, c.list))), 1);
        EXPECT_EQ(namesOf(set.selected()), c.selected);
        EXPECT_EQ(associatedOf(set), c.associated);
        EXPECT_EQ(set.ownership(), Set::Ownership::Collected);
    }
    // Nothing selected, or a box of one selection only, collects nothing.
    ListBox& advantages = *boxes.at(list(osric, "Advantages"));
    advantages.setCurSel(-1);
    Set none(osric);
    EXPECT_EQ(none.collect(osric, advantages), 0);
    MemoryListBox single;
    fillListBox(single, list(osric, "Advantages")->items, nullptr, {});
    Set one(osric);
    EXPECT_EQ(one.collect(osric, single), 0);
}

TEST_F(TransferSetTest, ItemsAddedByAssociatedItemsJoinToo) {
    // A chain of three: the advantage added a skill, which added a piece of gear inside the pack.
    ListItem* herb = itemNamed(osric, "Skills", "Herb Lore");
    ListItem* flask = itemNamed(osric, "Equipment", "Oil Flask");
    ListItem* pack = itemNamed(osric, "Equipment", "Oilskin Pack");
    herb->autoId = 7;
    flask->autoParentId = 7;
    select(osric, "Advantages", {"Reed-Witch Blood"});
    Set set(osric);
    ASSERT_EQ(set.collect(osric, *boxes.at(list(osric, "Advantages"))), 1);
    EXPECT_EQ(associatedOf(set), "Skills: Herb Lore;Equipment: Oil Flask;");
    // When the pack itself joins later, the flask travels inside it instead.
    pack->autoParentId = 7;
    pack->autoId = 0;
    flask->autoId = 9;
    Set again(osric);
    select(osric, "Advantages", {"Reed-Witch Blood"});
    ASSERT_EQ(again.collect(osric, *boxes.at(list(osric, "Advantages"))), 1);
    EXPECT_EQ(associatedOf(again), "Skills: Herb Lore;Equipment: Oilskin Pack;");
    EXPECT_EQ(again.idMap().count(9), 1u);
    EXPECT_TRUE(again.isSelected(itemNamed(osric, "Advantages", "Reed-Witch Blood")));
    EXPECT_FALSE(again.isSelected(herb));
}

TEST_F(TransferSetTest, RemovingAndPuttingBackLeavesTheSheetAsItWas) {
    std::string before = allNames(osric);
    std::string values = variables(osric);
    ListWindow* equipment = list(osric, "Equipment");
    ListBox& box = *boxes.at(equipment);
    // The caret on the cloak, which goes: the row where it stood (the last) is selected after.
    select(osric, "Equipment", {"Reed Cloak", "Oilskin Pack", "Tinderbox"});
    std::vector<ListItem*> items{itemNamed(osric, "Equipment", "Tinderbox"), itemNamed(osric, "Equipment", "Reed Cloak"),
                                 itemNamed(osric, "Equipment", "Quarterstaff")};
    std::vector<RemovedPlace> places;
    ASSERT_EQ(removeItemsFromList(osric, equipment, &box, items, true, &places), 1);
    EXPECT_EQ(names(osric, "Equipment"), "Oilskin Pack(Oil Flask)");
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.selectedRows(), std::vector<int>{1});
    EXPECT_NE(variables(osric), values);
    EXPECT_EQ(items[1]->parent, nullptr);
    EXPECT_EQ(items[1]->originalCategory, "Equipment");
    ASSERT_EQ(places.size(), 3u);
    ASSERT_EQ(restoreRemovedItems(osric, places), 1);
    EXPECT_EQ(allNames(osric), before);
    EXPECT_EQ(variables(osric), values);
    ASSERT_EQ(box.count(), 5);
    for (int row = 0; row < box.count(); ++row)
        EXPECT_EQ(rowItem(box, row)->listBoxRow, row);
    // Looked for from an item of another list, or from one after them, the predecessors are the same.
    for (ListItem* from : {itemNamed(osric, "Skills", "Herb Lore"), itemNamed(osric, "Equipment", "Quarterstaff")}) {
        places.clear();
        ASSERT_EQ(removeItemsFromList(osric, equipment, &box, items, true, &places, false, from), 1);
        EXPECT_EQ(names(osric, "Equipment"), "Oilskin Pack(Oil Flask)");
        ASSERT_EQ(restoreRemovedItems(osric, places), 1);
        EXPECT_EQ(allNames(osric), before);
        EXPECT_EQ(variables(osric), values);
    }
    // Each place records the item's path as it stood when its turn came (the rows before it that
    // went are no longer counted), however the predecessors were found.
    std::vector<ListItem*> topLevel;
    for (ListItem* node = equipment->items; node; node = node->next)
        topLevel.push_back(node);
    ASSERT_GE(topLevel.size(), 3u);
    std::vector<ListItem*> going;
    std::vector<std::vector<int32_t>> paths;
    for (size_t i = 1; i < topLevel.size(); ++i)
        if (i != 2 || topLevel.size() == 3) {
            going.push_back(topLevel[i]);
            paths.push_back({static_cast<int32_t>(i + 1 - going.size())});
        }
    for (ListItem* from : {static_cast<ListItem*>(nullptr), topLevel[0], topLevel.back()}) {
        places.clear();
        ASSERT_EQ(removeItemsFromList(osric, equipment, &box, going, true, &places, true, from), 1);
        ASSERT_EQ(places.size(), going.size());
        for (size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(places[i].path, paths[i]) << going[i]->name;
        ASSERT_EQ(restoreRemovedItems(osric, places), 1);
        EXPECT_EQ(allNames(osric), before);
    }
    // An item that is in no list cannot be cut.
    ListItem stray;
    stray.name = "Stray";
    EXPECT_EQ(removeItemsFromList(osric, equipment, &box, {&stray}, true), 0);
    EXPECT_EQ(host.lastText(), "Can't cut item from list");
}

TEST_F(TransferSetTest, CapacityCountsWhatGoesToTheDestinationList) {
    FileInfo* wenna = open(kDravikCharacters[2]);
    ListWindow* disadvantages = list(wenna, "Disadvantages");
    disadvantages->maxItems = static_cast<int16_t>(topLevelItemCount(*disadvantages) + 2);
    select(osric, "Advantages", {"Reed-Witch Blood", "Keen Memory"});
    Set set(osric);
    ASSERT_EQ(set.collect(osric, *boxes.at(list(osric, "Advantages"))), 1);
    ListWindow* overflow = nullptr;
    // Two selected items fit; the associated skill goes to the Skills list, which has no maximum.
    EXPECT_EQ(set.checkCapacity(wenna, disadvantages, &overflow), 1);
    ListWindow* skills = list(wenna, "Skills");
    skills->maxItems = static_cast<int16_t>(topLevelItemCount(*skills));
    EXPECT_EQ(set.checkCapacity(wenna, disadvantages, &overflow), 0);
    EXPECT_EQ(overflow, skills);
    skills->maxItems = 0;
    // Pasted into Skills itself, the associated skill counts against it as well.
    skills->maxItems = static_cast<int16_t>(topLevelItemCount(*skills) + 2);
    EXPECT_EQ(set.checkCapacity(wenna, skills, &overflow), 0);
    EXPECT_EQ(overflow, skills);
    // An associated list the sheet lacks counts against the destination list.
    skills->name = "Talents";
    EXPECT_EQ(set.checkCapacity(wenna, disadvantages, &overflow), 0);
    EXPECT_EQ(overflow, disadvantages);
    skills->name = "Skills";
}

TEST_F(TransferSetTest, IdsAreKeptOnlyWhereNoOtherItemCarriesThem) {
    FileInfo* tamsin = open(kDravikCharacters[1]);
    select(osric, "Advantages", {"Reed-Witch Blood"});
    Set copies(osric);
    ASSERT_EQ(copies.collect(osric, *boxes.at(list(osric, "Advantages"))), 1);
    ASSERT_EQ(copies.idMap().size(), 1u);
    // The original still carries the id: the copies get a new one from the counter.
    ASSERT_EQ(copies.makeCopies(osric, list(osric, "Advantages")), 1);
    int32_t counter = osric->nextAutoId;
    copies.renumberIds(osric);
    EXPECT_GT(copies.mappedId(1), std::max(counter, 1));
    EXPECT_EQ(osric->nextAutoId, copies.mappedId(1));
    // Once the item is out of the sheet (a cut), its id stays.
    Set cut(osric);
    ASSERT_EQ(cut.collect(osric, *boxes.at(list(osric, "Advantages"))), 1);
    std::vector<RemovedPlace> places;
    ASSERT_EQ(removeItemsFromList(osric, list(osric, "Advantages"), nullptr, cut.selected(), true, &places), 1);
    cut.renumberIds(osric);
    EXPECT_EQ(cut.mappedId(1), 1);
    // Another sheet always hands out its own.
    int32_t other = tamsin->nextAutoId;
    cut.renumberIds(tamsin);
    EXPECT_EQ(cut.mappedId(1), tamsin->nextAutoId);
    EXPECT_GT(tamsin->nextAutoId, other);
    EXPECT_EQ(cut.mappedId(99), 0);
    ASSERT_EQ(restoreRemovedItems(osric, places), 1);
}

TEST_F(TransferSetTest, CopiesAreTheSetsAndOutliveTheSheet) {
    select(osric, "Advantages", {"Reed-Witch Blood"});
    auto set = std::make_unique<Set>(osric);
    ASSERT_EQ(set->collect(osric, *boxes.at(list(osric, "Advantages"))), 1);
    ListItem* original = set->selected()[0];
    ASSERT_EQ(set->makeCopies(osric, list(osric, "Advantages")), 1);
    EXPECT_EQ(set->ownership(), Set::Ownership::Copies);
    ListItem* copy = set->selected()[0];
    EXPECT_NE(copy, original);
    for (ListItem* item : {copy, set->associated()[0].items[0]}) {
        EXPECT_EQ(item->sheet, nullptr);
        EXPECT_EQ(item->list, nullptr);
        EXPECT_EQ(item->levelVariable, nullptr);
        EXPECT_EQ(item->next, nullptr);
    }
    EXPECT_EQ(copy->originalCategory, "Advantages");
    EXPECT_EQ(set->associated()[0].items[0]->originalCategory, "Skills");
    // The sheet goes; the set still holds whole items and frees them once.
    boxes.clear();
    sheets.clear();
    EXPECT_EQ(copy->name, "Reed-Witch Blood");
    set->freeItems();
    EXPECT_TRUE(set->selected().empty());
    set->freeItems();
}

TEST_F(TransferSetTest, FindsListsAndAppendsAfterAnOpenSublist) {
    ListBox* box = nullptr;
    EXPECT_EQ(findListWindow(osric, "Equip", &box), list(osric, "Equipment"));
    EXPECT_EQ(box, boxes.at(list(osric, "Equipment")).get());
    EXPECT_EQ(findListWindow(osric, "Spells", &box), list(osric, "Spells"));
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(findListWindow(osric, "Talents", &box), nullptr);
    EXPECT_EQ(host.lastText(), "Cannot find list window: Talents");

    // The open pack is last: it is closed and the new item follows it.
    ListWindow* equipment = list(osric, "Equipment");
    ListItem* cloak = itemNamed(osric, "Equipment", "Reed Cloak");
    std::vector<RemovedPlace> places;
    ASSERT_EQ(removeItemsFromList(osric, equipment, box = boxes.at(equipment).get(), {cloak}, true, &places), 1);
    ASSERT_EQ(appendItemToList(osric, equipment, box, cloak), 1);
    EXPECT_EQ(names(osric, "Equipment"), "Quarterstaff, Oilskin Pack(Oil Flask, Tinderbox), Reed Cloak");
    EXPECT_FALSE(itemNamed(osric, "Equipment", "Oilskin Pack")->flags & ItemOpen);
    EXPECT_EQ(box->count(), 3);
    // Without a box the item goes to the end of the top-level chain, whatever is open.
    ListWindow* spells = list(osric, "Spells");
    ListItem* kindle = itemNamed(osric, "Spells", "Kindle");
    ASSERT_EQ(removeItemsFromList(osric, spells, nullptr, {kindle}, true), 1);
    ASSERT_EQ(appendItemToList(osric, spells, nullptr, kindle), 1);
    EXPECT_EQ(names(osric, "Spells"), "Whisper Flame, Lantern Ward, Fogwalk, Kindle");
}

}  // namespace
}  // namespace scrivan::test
