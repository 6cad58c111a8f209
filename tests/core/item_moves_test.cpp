// Moving items up and down through open sublists, putting items at a path, and the undoable
// deletion: the associated-items question, every item back at its place with its rows selected,
// the totals, every variable and the modified flag as before, and the failure paths.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auto_items_test_support.h"
#include "base/list_box.h"
#include "base/message_style.h"
#include "core_services.h"
#include "rules/item_delete.h"
#include "rules/item_paths.h"
#include "rules/item_transfer.h"
#include "rules/item_undo.h"
#include "rules/list_item_edit.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "rules/requirement_eval.h"
#include "rules/requirements.h"
#include "rules/satisfy_requirements.h"
#include "script/script_runs.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_state.h"
#include "sheet/undo_stack.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

// Fixture that gives lists an in-memory list box, so the tests can compare the item tree, the rows
// showing it and the selected rows after an operation. The boxes are kept by ListWindow pointer; a
// list that was not passed to show() has none.
class ItemMoves : public AutoItemsWorld {
protected:
    void SetUp() override {
        AutoItemsWorld::SetUp();
        boxes().clear();
        // Undo asks this function for the list box of the list it puts items back into. The lambda
        // captures nothing and reaches the boxes through the static boxes(). For a list without a
        // box it returns null.
        previous_ = setUndoListShower([](FileInfo*, ListWindow* list) -> ListBox* {
            auto found = boxes().find(list);
            return found == boxes().end() ? nullptr : found->second.get();
        });
    }
    // The earlier shower goes back first, so nothing run later in the teardown can reach this
    // fixture's boxes. The sheet is destroyed while the boxes still exist, and the base class
    // comes last.
    void TearDown() override {
        setUndoListShower(previous_);
        sheet.reset();
        boxes().clear();
        AutoItemsWorld::TearDown();
    }
    // The list in a multiple-selection list box of its own, as its window shows it.
    MemoryListBox& show(std::string_view name) {
        ListWindow* shown = list(name);
        auto& box = boxes()[shown];
        // Showing a list a second time replaces its box, so a reference returned by an earlier
        // show() is dead afterwards. Tests that rebuild a list in a loop fetch the box anew
        // through box().
        box = std::make_unique<MemoryListBox>(ListBox::MultiSelect);
        fillListBox(*box, shown->items, nullptr, {});
        return *box;
    }
    // Needs an earlier show() of the same list in this test: operator[] would otherwise add an
    // empty pointer, and there would be no box to return.
    MemoryListBox& box(std::string_view name) { return *boxes()[list(name)]; }
    // Joins the row names with single spaces, in row order. Sublists and children run together
    // without brackets, and a name may itself hold a space: "Crafts Brewing Old Craft" is three
    // rows. The nesting has to be checked with names().
    std::string rows(std::string_view name) {
        ListBox& b = box(name);
        std::string out;
        for (int row = 0; row < b.count(); ++row)
            out += (out.empty() ? "" : " ") + rowItem(b, row)->name;
        return out;
    }
    void select(std::string_view name, std::vector<int> rows) {
        // Drops whatever was selected before; the loop then adds the rows one by one, the first
        // one again, which changes nothing. The vector must not be empty, because front() is read.
        selectOnly(box(name), rows.front());
        for (int row : rows)
            box(name).setSel(row, true);
    }
    // The item or sublist of that name anywhere in the list.
    ListItem* item(std::string_view listName, std::string_view name) {
        // The walk stops at the first match, so when a name occurs twice in a list, the item met
        // first is returned.
        return found(walkItemTree(list(listName)->items,
                                  [&](ListItem* node) { return node->name == name ? ItemWalk::Stop : ItemWalk::Continue; }),
                     std::string(name) + " in " + std::string(listName));
    }
    // The skills list: Swords, Riding, Crafts (open: Brewing, Old Craft, Smithing, Weaving), Reading.
    void buildSkills() {
        // The helpers return void because the ASSERT_ macros leave the function they stand in with
        // a plain return. With Crafts open the rows are Swords 0, Riding 1, Crafts 2, Brewing 3,
        // Old Craft 4, Smithing 5, Weaving 6 and Reading 7.
        ASSERT_NE(addMaster("Skills", "Skills", "Swords"), nullptr);
        ASSERT_NE(addMaster("Skills", "Skills", "Riding"), nullptr);
        ListItem* crafts = copySublist(findSublistByName(masterList("Skills")->items, "Crafts"), true);
        // Set before the list is shown, so that the children get rows and a neighbour can move
        // into the sublist.
        crafts->flags |= ItemOpen;
        ASSERT_TRUE(addItemToList(sheet.get(), list("Skills"), nullptr, crafts, nullptr, nullptr, false));
        ASSERT_NE(addMaster("Skills", "Skills", "Reading"), nullptr);
        // Comes last, since the box is filled from the items the list holds at this moment.
        show("Skills");
    }
    // Every variable's value and bonus (a re-inserted item's formulas are compiled anew).
    std::string values() {
        // Cuts each line of variables() at " code ", leaving out the compiled formula; a line
        // without that word is kept whole, as substr then gets npos as its length. The last line
        // must end in a newline too: with npos as end, end + 1 would wrap to 0 and the loop would
        // start over.
        std::string out;
        std::string all = variables();
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find('\n', at);
            std::string line = all.substr(at, end - at);
            out += line.substr(0, line.find(" code ")) + "\n";
            at = end + 1;
        }
        return out;
    }
    // A full recompute of every item and total changes nothing when the sheet was left consistent.
    void expectConsistent(const std::string& context) {
        // Taken before the refresh, which recomputes the sheet in place. A total the operation
        // forgot to update then shows up as a difference between the two strings.
        std::string now = values();
        refreshListTexts(sheet.get());
        EXPECT_EQ(values(), now) << context;
    }

    // A static inside a function, so that the captureless lambda in SetUp can reach it. It
    // outlives the single test, which is why both SetUp and TearDown empty it.
    static std::map<ListWindow*, std::unique_ptr<MemoryListBox>>& boxes() {
        static std::map<ListWindow*, std::unique_ptr<MemoryListBox>> shown;
        return shown;
    }

private:
    // The shower that was installed before the test, handed back in TearDown.
    UndoListShower previous_ = nullptr;
};

// The steps build on one another: each starts from the order the step before it left, so they
// can't be rearranged or dropped singly. The first two run into the ends of the list and must
// change nothing.
TEST_F(ItemMoves, MovesGoThroughOpenSublistsAndStopAtTheEndsOfTheTopLevel) {
    buildSkills();
    const std::string start = "Swords, Riding, Crafts(Brewing, Old Craft, Smithing, Weaving), Reading";
    ASSERT_EQ(names("Skills"), start);
    const std::string baseline = values();
    struct Step {
        const char* item;
        int direction;
        const char* after;
        int row;  // the moved item's row, the only one selected
    };
    // Riding moving down meets the open Crafts and becomes its first child: Swords 0, Crafts 1,
    // Riding 2. Reading moving up enters Crafts as its last child and stays at row 7, so just the
    // nesting tells the two states apart. Crafts moving up takes its four children along, which
    // puts Riding at row 6.
    const Step steps[] = {
        {"Swords", -1, "Swords, Riding, Crafts(Brewing, Old Craft, Smithing, Weaving), Reading", 0},
        {"Reading", 1, "Swords, Riding, Crafts(Brewing, Old Craft, Smithing, Weaving), Reading", 7},
        {"Riding", 1, "Swords, Crafts(Riding, Brewing, Old Craft, Smithing, Weaving), Reading", 2},
        {"Riding", -1, "Swords, Riding, Crafts(Brewing, Old Craft, Smithing, Weaving), Reading", 1},
        {"Reading", -1, "Swords, Riding, Crafts(Brewing, Old Craft, Smithing, Weaving, Reading)", 7},
        {"Reading", 1, "Swords, Riding, Crafts(Brewing, Old Craft, Smithing, Weaving), Reading", 7},
        {"Brewing", 1, "Swords, Riding, Crafts(Old Craft, Brewing, Smithing, Weaving), Reading", 4},
        {"Crafts", -1, "Swords, Crafts(Old Craft, Brewing, Smithing, Weaving), Riding, Reading", 1},
        {"Crafts", 1, "Swords, Riding, Crafts(Old Craft, Brewing, Smithing, Weaving), Reading", 2},
    };
    for (const Step& s : steps) {
        std::string context = std::string(s.item) + (s.direction < 0 ? " up" : " down");
        ListItem* moving = item("Skills", s.item);
        // The moved item is selected first, as a user would have it; the row is read from the item
        // because earlier steps have shifted it.
        selectOnly(box("Skills"), moving->listBoxRow);
        moveItem(sheet.get(), list("Skills"), &box("Skills"), moving, s.direction);
        EXPECT_EQ(names("Skills"), s.after) << context;
        EXPECT_EQ(box("Skills").selectedRows(), std::vector<int>{s.row}) << context;
        // The row must hold the same ListItem as before, so a move relinks the item and does not
        // replace it by a copy.
        EXPECT_EQ(rowItem(box("Skills"), s.row), moving) << context;
        // Compares the number of visible items with the number of rows, which catches a child row
        // left behind or missing after a sublist has moved.
        EXPECT_EQ(shownItems(list("Skills")->items).size(), static_cast<size_t>(box("Skills").count())) << context;
        expectConsistent(context);
    }
    EXPECT_TRUE(item("Skills", "Crafts")->flags & ItemOpen) << "a moved open sublist is opened again";
    // The final order still differs from the first, with Old Craft before Brewing, so equal values
    // also show that an item's place has no influence on them.
    EXPECT_EQ(values(), baseline);
    EXPECT_TRUE(host.messages.empty()) << messages();
}

TEST_F(ItemMoves, AMoveLeavesTheAutomaticItemsAndEmptiesTheUndoStack) {
    ListItem* knight = addMaster("Traits", "Traits", "Knight");
    ASSERT_NE(addMaster("Traits", "Traits", "Plain"), nullptr);
    show("Traits");
    // Clears the modified flag, so that the check further down can be met by the move alone.
    markModified(sheet.get(), 0);
    // An empty group is enough here: the test needs some entry on the stack that the move can
    // remove, and does not run it.
    std::unique_ptr<UndoAction> edit = std::make_unique<UndoGroup>();
    ASSERT_TRUE(pushUndo(sheet.get(), UndoFieldEdit, nullptr, edit));
    moveItem(sheet.get(), list("Traits"), &box("Traits"), knight, 1);
    EXPECT_EQ(names("Traits"), "Plain, Knight");
    // A move takes the item out of its list and puts it in again. Sword and Shield, which Knight
    // added, must survive that, unlike in a deletion answered with Yes.
    EXPECT_EQ(names("Gear"), "Sword, Shield");
    EXPECT_TRUE(hasAssociatedItems(sheet.get(), knight));
    EXPECT_TRUE(isModified(sheet.get()));
    EXPECT_FALSE(canUndo(sheet.get())) << "a move is a plain change";
}

// A list box that refuses new rows while asked to.
class RefusingListBox final : public ListBox {
public:
    // Keeps just the data pointer of a row and a single selected row. The text is dropped and
    // rowText() returns an empty string, so tests using this box check the list itself and not its
    // rows.
    RefusingListBox() : ListBox(ListBox::MultiSelect) {}
    bool refuse = false;

protected:
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    // Returning false without touching rows_ is how a list box reports that a row could not be
    // added.
    bool insertRow(int row, std::string_view, intptr_t data) override {
        if (refuse)
            return false;
        rows_.insert(rows_.begin() + row, data);
        return true;
    }
    void deleteRow(int row) override { rows_.erase(rows_.begin() + row); }
    void clearRows() override { rows_.clear(); }
    std::string rowText(int) const override { return {}; }
    intptr_t rowData(int row) const override { return rows_[static_cast<size_t>(row)]; }
    void setRowData(int row, intptr_t data) override { rows_[static_cast<size_t>(row)] = data; }
    int selectedRow() const override { return selected_; }
    void selectRow(int row) override { selected_ = row; }
    void redrawRow(int) override {}

private:
    std::vector<intptr_t> rows_;
    int selected_ = -1;
};

TEST_F(ItemMoves, AMoveWhoseRowIsRefusedPutsTheItemBackInItsList) {
    buildSkills();
    const std::string before = names("Skills");
    const std::string baseline = values();
    RefusingListBox refusing;
    fillListBox(refusing, list("Skills")->items, nullptr, {});
    ListItem* riding = item("Skills", "Riding");
    // Switched on after the filling, so the box starts with all its rows and the first row refused
    // is the one the move wants to insert.
    refusing.refuse = true;
    moveItem(sheet.get(), list("Skills"), &refusing, riding, -1);
    EXPECT_NE(messages().find("Error adding item"), std::string::npos) << messages();
    EXPECT_EQ(names("Skills"), before);
    // The same pointer must be found again: the item itself went back to its old place, with no
    // copy made and nothing freed.
    EXPECT_EQ(item("Skills", "Riding"), riding);
    EXPECT_EQ(values(), baseline);
}

TEST_F(ItemMoves, AnUndoWhoseRowIsRefusedStillPutsTheItemInItsList) {
    buildSkills();
    const std::string before = names("Skills");
    ListItem* riding = item("Skills", "Riding");
    // The path has to be taken while the item is still linked, because it describes the item's
    // place in the list. For Riding it is the single index 1.
    std::vector<int32_t> path = itemPath(list("Skills"), riding);
    ListItem* detached = nullptr;
    // With the out pointer given, the item is unlinked and not freed, so riding stays valid and
    // can be passed to the undo record.
    ASSERT_TRUE(deleteListItem(sheet.get(), list("Skills"), riding, &detached, false, false));
    ItemInsertUndo undo(list("Skills"), riding, path);
    RefusingListBox refusing;
    refusing.refuse = true;
    // A refused row is no failure here, in contrast to the move above. The item's return to its
    // list decides the result, and the record gives up its pointer so that the item has one owner.
    EXPECT_TRUE(undo.insertInto(sheet.get(), list("Skills"), &refusing));
    EXPECT_EQ(names("Skills"), before);
    EXPECT_EQ(undo.item(), nullptr) << "the list owns it again";
}

TEST_F(ItemMoves, AnItemTooDeepCannotMove) {
    // Builds a chain of sublists, one inside the other, with a plain item at the bottom. Level0
    // has depth 0 and the last node depth MaxMovePathDepth - 1, which the assertion below pins to
    // 19.
    auto* top = new ListItem;
    top->kind = ItemSublist;
    top->name = "Level0";
    ListItem* parent = top;
    for (int depth = 1; depth < MaxMovePathDepth; ++depth) {
        auto* node = new ListItem;
        node->kind = depth + 1 < MaxMovePathDepth ? ItemSublist : ItemPlain;
        node->name = "Level" + std::to_string(depth);
        node->flags = ItemOpen;
        // Just the child link is set by hand. The depth and parent checked below are filled in
        // when the whole chain is added to the list.
        parent->children = node;
        parent = node;
    }
    ASSERT_TRUE(addItemToList(sheet.get(), list("Notes"), nullptr, top, nullptr, nullptr, false));
    ListItem* deepest = item("Notes", "Level19");
    ASSERT_EQ(deepest->depth, 19);
    // No list box is passed, so the refusal comes from the depth and not from a row. The item must
    // stay under Level18.
    moveItem(sheet.get(), list("Notes"), nullptr, deepest, -1);
    EXPECT_EQ(messages(), "[] Can't move item.\n");
    EXPECT_EQ(deepest->parent, item("Notes", "Level18"));
    // Level18 is the only child of Level17, so moving down takes it out of that sublist and places
    // it one level higher, at depth 17.
    moveItem(sheet.get(), list("Notes"), nullptr, item("Notes", "Level18"), 1);
    EXPECT_EQ(item("Notes", "Level18")->depth, 17) << "one level less deep moves";
}

TEST_F(ItemMoves, InsertingAtAPathOpensTheParentsOrSaysWhyItCannot) {
    buildSkills();
    ListItem* crafts = item("Skills", "Crafts");
    // Closes Crafts, so that the successful insertion at the end has a closed parent to open.
    toggleSublist(box("Skills"), crafts->listBoxRow, crafts);
    ASSERT_FALSE(crafts->flags & ItemOpen);
    struct Bad {
        std::vector<int32_t> path;
        const char* message;
    };
    // The top level has the indexes 0 to 3, so 7 finds no parent at level 0. Path 0,0 does find
    // Swords, but that is a plain item and can't take children.
    for (const Bad& bad : {Bad{{7, 0}, "List inconsistency: unable to find parent list to insert into: level=0, path=7."},
                           Bad{{0, 0}, "Error inserting item -- not sublist"}}) {
        host.messages.clear();
        auto* stray = new ListItem;
        stray->name = "Stray";
        EXPECT_FALSE(insertItemAtPath(sheet.get(), list("Skills"), &box("Skills"), 1, bad.path, stray));
        EXPECT_EQ(messages(), std::string("[] ") + bad.message + "\n");
        // After a failed insertion the item belongs to no list and is still the caller's, which is
        // why the test discards it.
        EXPECT_EQ(stray->list, nullptr);
        discardItem(stray);
    }
    ListItem* extra = copyItem(master("Skills", "Hexes"), "Hexes", "1");
    extra->levelVariable = extra->costVariable = nullptr;
    // Path 2,1 means the third top-level item, Crafts, and in it the place of the second child,
    // between Brewing and Old Craft. Crafts is at row 2 and Brewing at 3, so the new item gets row
    // 4.
    ASSERT_TRUE(insertItemAtPath(sheet.get(), list("Skills"), &box("Skills"), 1, {2, 1}, extra));
    EXPECT_EQ(names("Skills"), "Swords, Riding, Crafts(Brewing, Hexes, Old Craft, Smithing, Weaving), Reading");
    EXPECT_TRUE(crafts->flags & ItemOpen);
    EXPECT_EQ(box("Skills").selectedRows(), std::vector<int>{4});
    EXPECT_EQ(extra->depth, 1);
    EXPECT_EQ(extra->parent, crafts);
    expectConsistent("inserted");
}

// Adds a Traits and a Gear list joined by Knight's automatic items. Deletions go through
// deleteItems, as a user's would, with the answer to its question queued beforehand.
class ItemDelete : public ItemMoves {
protected:
    // Traits: Plain, Knight (adds Sword and Shield to Gear), Scholar; Gear: Lantern first.
    void buildTraits() {
        // Lantern goes in before Knight, so Knight's Sword and Shield land at rows 1 and 2 of
        // Gear, behind an item that no deletion here may touch.
        ASSERT_NE(addMaster("Gear", "Gear", "Lantern"), nullptr);
        ASSERT_NE(addMaster("Traits", "Traits", "Plain"), nullptr);
        ASSERT_NE(addMaster("Traits", "Traits", "Knight"), nullptr);
        ASSERT_NE(addMaster("Traits", "Traits", "Scholar"), nullptr);
        show("Traits");
        show("Gear");
        // Both resets come after the building, which itself changes the sheet. The tests can then
        // tell what their deletion did to the flag and count its messages from zero.
        markModified(sheet.get(), 0);
        host.messages.clear();
    }
    void deleteIn(std::string_view name) { deleteItems(nullptr, sheet.get(), list(name), &box(name)); }
};

TEST_F(ItemDelete, YesDeletesTheAssociatedItemsAndUndoPutsEveryOneBackSelected) {
    buildTraits();
    const std::string before = values();
    ASSERT_EQ(names("Gear"), "Lantern, Sword, Shield");
    select("Traits", {1, 2});
    // Must be queued before the deletion, because the question is asked and answered inside
    // deleteIn().
    host.queueAnswer(ResultYes);
    deleteIn("Traits");
    // Two items are deleted, but there is one question for the whole selection.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Delete Associated Items?");
    EXPECT_EQ(host.messages[0].helpContext, 207);
    EXPECT_EQ(host.messages[0].style & MsgButtonMask, MsgYesNoCancel);
    EXPECT_EQ(names("Traits"), "Plain");
    EXPECT_EQ(names("Gear"), "Lantern");
    EXPECT_EQ(rows("Traits"), "Plain");
    EXPECT_EQ(value("Load"), "2");
    EXPECT_TRUE(isModified(sheet.get()));
    ASSERT_TRUE(canUndo(sheet.get()));
    EXPECT_EQ(sheet->undoStack->top()->type, UndoItemsDeleted);

    undoLast(sheet.get());
    EXPECT_EQ(names("Traits"), "Plain, Knight, Scholar");
    EXPECT_EQ(names("Gear"), "Lantern, Sword, Shield");
    EXPECT_EQ(rows("Traits"), "Plain Knight Scholar");
    EXPECT_EQ(box("Traits").selectedRows(), (std::vector<int>{1, 2}));
    // Sword and Shield were not selected by the user, yet Undo selects them in their own list box,
    // since they came back with the rest.
    EXPECT_EQ(box("Gear").selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(values(), before);
    // The deletion was the sole change since the flag was cleared, so undoing it makes the sheet
    // unmodified again.
    EXPECT_FALSE(isModified(sheet.get()));
    EXPECT_TRUE(hasAssociatedItems(sheet.get(), item("Traits", "Knight")));
    expectConsistent("undone");
}

TEST_F(ItemDelete, NoKeepsTheAutomaticItemsAndCancelDeletesNothing) {
    buildTraits();
    const std::string before = values();
    select("Traits", {1});
    host.queueAnswer(ResultCancel);
    deleteIn("Traits");
    EXPECT_EQ(names("Traits"), "Plain, Knight, Scholar");
    EXPECT_FALSE(canUndo(sheet.get()));
    EXPECT_FALSE(isModified(sheet.get()));
    // The same selection serves the second attempt: after Cancel the Knight row is still there and
    // still selected.
    host.queueAnswer(ResultNo);
    deleteIn("Traits");
    EXPECT_EQ(names("Traits"), "Plain, Scholar");
    EXPECT_EQ(names("Gear"), "Lantern, Sword, Shield");
    // Row 1 held Knight and now holds Scholar, which moved up into its place.
    EXPECT_EQ(box("Traits").selectedRows(), std::vector<int>{1}) << "the row at the same place";
    undoLast(sheet.get());
    EXPECT_EQ(names("Traits"), "Plain, Knight, Scholar");
    EXPECT_EQ(values(), before);
}

TEST_F(ItemDelete, AnItemAddingToTwoListsAndASelectedSublistWithItsChildComeBack) {
    // The owner comes before buildSkills(), so its own Reading stands at the front of Skills and
    // the one added by hand at the end. The names are equal, and after the deletion the one at the
    // end must be left.
    ASSERT_NE(addOwner("?list:Gear;Gear:Sword;?list:Skills;Skills:Reading"), nullptr) << messages();
    buildSkills();
    show("Traits");
    show("Gear");
    syncListBox(box("Skills"), list("Skills")->items);
    markModified(sheet.get(), 0);
    const std::string skills = names("Skills");
    const std::string before = values();
    ASSERT_EQ(names("Gear"), "Sword") << messages();
    select("Traits", {0});
    host.queueAnswer(ResultYes);
    deleteIn("Traits");
    EXPECT_EQ(names("Gear"), "");
    EXPECT_EQ(names("Skills"), "Swords, Riding, Crafts(Brewing, Old Craft, Smithing, Weaving), Reading");
    undoLast(sheet.get());
    EXPECT_EQ(names("Traits"), "Owner");
    EXPECT_EQ(names("Gear"), "Sword");
    EXPECT_EQ(names("Skills"), skills);
    EXPECT_EQ(values(), before);

    // The sublist and one of its children: the child goes inside the sublist, one entry.
    ListItem* crafts = item("Skills", "Crafts");
    // Row + 1 is Brewing and row + 2 is Old Craft, so the selection holds the sublist and its
    // second child.
    select("Skills", {crafts->listBoxRow, crafts->listBoxRow + 2});
    ItemTransferSet selection(sheet.get());
    ASSERT_TRUE(selection.collect(sheet.get(), box("Skills")));
    // Removing Crafts already takes Old Craft with it. A second entry for the child would delete
    // and restore the same item twice.
    ASSERT_EQ(selection.selected(), std::vector<ListItem*>{crafts});
    deleteIn("Skills");
    EXPECT_EQ(names("Skills").find("Crafts"), std::string::npos);
    undoLast(sheet.get());
    EXPECT_EQ(names("Skills"), skills);
    EXPECT_EQ(values(), before);
    expectConsistent("sublist back");
}

// The selected item and the one it added in the same list, wherever each stands: Undo puts back
// exactly what the deletion took, each at its place, and loses nothing.
TEST_F(ItemDelete, UndoPutsBackEveryItemAtItsPlaceWhateverStoodBeforeIt) {
    struct Case {
        const char* selected;
        const char* associated;
        const char* afterDelete;
    };
    // The pairs differ in which item stands first and in whether they share a level. Brewing has
    // path 2,0 and Riding 1; once Riding is gone, Crafts is at 1 and Brewing at 1,0. A path
    // therefore fits just the list as it was when the path was taken, and putting items back has
    // to follow the deletion in reverse.
    for (const Case& c : {
             Case{"Brewing", "Riding", "Swords, Crafts(Old Craft, Smithing, Weaving), Reading"},
             Case{"Riding", "Weaving", "Swords, Crafts(Brewing, Old Craft, Smithing), Reading"},
             Case{"Smithing", "Brewing", "Swords, Riding, Crafts(Old Craft, Weaving), Reading"},
             Case{"Reading", "Swords", "Riding, Crafts(Brewing, Old Craft, Smithing, Weaving)"},
         }) {
        SCOPED_TRACE(c.selected);
        buildSkills();
        const std::string before = names("Skills");
        const std::string baseline = values();
        // The link is made by hand: an item whose autoParentId equals another's autoId counts as
        // added by it. Both are in the same list here, so one removal can shift the other's place.
        item("Skills", c.selected)->autoId = 9001;
        item("Skills", c.associated)->autoParentId = 9001;
        markModified(sheet.get(), 0);
        host.messages.clear();
        select("Skills", {item("Skills", c.selected)->listBoxRow});
        host.queueAnswer(ResultYes);
        deleteIn("Skills");
        EXPECT_EQ(names("Skills"), c.afterDelete);
        undoLast(sheet.get());
        // The question must be the single message; a complaint from Undo about a path that no
        // longer fits would be a second one.
        ASSERT_EQ(host.messages.size(), 1u) << messages();
        EXPECT_EQ(host.messages[0].caption, "Delete Associated Items?");
        EXPECT_EQ(names("Skills"), before);
        EXPECT_EQ(rows("Skills"), "Swords Riding Crafts Brewing Old Craft Smithing Weaving Reading");
        EXPECT_EQ(values(), baseline);
        EXPECT_FALSE(isModified(sheet.get()));
        // Empties the list for the next case, because buildSkills() adds to whatever is there. The
        // first item is read anew in each round, as the deletion may take further items along.
        while (ListItem* top = list("Skills")->items)
            deleteItemWithAutoItems(sheet.get(), list("Skills"), top);
    }
}

TEST_F(ItemDelete, APlainChangeAfterADeletionEndsItsUndo) {
    buildTraits();
    select("Traits", {0});
    deleteIn("Traits");
    ASSERT_TRUE(canUndo(sheet.get()));
    // No undo entry is pushed here; marking the sheet as modified is enough to end the deletion's
    // undo.
    markModified(sheet.get(), 1);
    EXPECT_FALSE(canUndo(sheet.get()));
}

// A script's change of the lists and Satisfy's are plain changes: the deletion before them can no
// longer be undone (its paths may not fit any more).
TEST_F(ItemDelete, ScriptsAndSatisfyEndADeletionsUndo) {
    installCoreServices();
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* skills;  // after the change
    };
    // The changes run later, inside the loop, after the sheet has been built for their case. The
    // Satisfy case therefore looks up its Tester by name when it runs, as that item is made anew
    // for each case.
    const Case cases[] = {
        {"a script adds", [&] { runSheetScript(sheet.get(), nullptr, "t.scp", "add Skills.Swords;"); },
         "Swords, Riding, Crafts(Old Craft, Smithing, Weaving), Reading, Swords"},
        {"a script deletes",
         [&] {
             runSheetScript(sheet.get(), nullptr, "t.scp",
                            "foreach (Skills) if (\"$n\" = \"Riding\") deleteitem; endif endforeach");
         },
         "Swords, Crafts(Old Craft, Smithing, Weaving), Reading"},
        {"Satisfy raises a level",
         [&] {
             ListItem* tester = item("Traits", "Tester");
             PrereqElement* elements = nullptr;
             // Fills elements with a chain that belongs to the caller; it must stay alive during
             // satisfyAll() and is freed after it.
             unsatisfiedPrereqs(sheet.get(), list("Traits"), tester, elements);
             SatisfyChain chain{nullptr, tester->name};
             EXPECT_TRUE(satisfyAll(sheet.get(), list("Traits"), tester, elements, &chain)) << messages();
             freePrereqChain(elements);
         },
         "Swords, Riding, Crafts(Old Craft, Smithing, Weaving), Reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buildSkills();
        ListItem* tester = addOwner("", "Traits");
        tester->name = "Tester";
        // Has an effect in the Satisfy case alone, where the level of Swords is raised. The names
        // stay the same there, so the modified flag and the lost undo are what show the change.
        tester->requirements = "Skills:Swords>=3";
        markModified(sheet.get(), 0);
        select("Skills", {item("Skills", "Brewing")->listBoxRow});
        deleteIn("Skills");
        ASSERT_TRUE(canUndo(sheet.get()));
        c.change();
        EXPECT_EQ(names("Skills"), c.skills) << messages();
        EXPECT_FALSE(canUndo(sheet.get()));
        EXPECT_TRUE(isModified(sheet.get()));
        while (ListItem* top = list("Skills")->items)
            deleteItemWithAutoItems(sheet.get(), list("Skills"), top);
        deleteItemWithAutoItems(sheet.get(), list("Traits"), tester);
    }
}

TEST_F(ItemDelete, AListGoneBeforeUndoEndsItAndTheSheetStaysModified) {
    buildTraits();
    select("Traits", {1});
    host.queueAnswer(ResultYes);
    deleteIn("Traits");
    // Renaming is enough, because the undo record finds its list by name and not by pointer.
    list("Gear")->name = "Pack";  // the list named by the record no longer exists
    host.messages.clear();
    undoLast(sheet.get());
    EXPECT_EQ(messages(), "[] Unable to find list Gear to perform undo.\n");
    EXPECT_EQ(names("Traits"), "Plain, Scholar") << "the Gear run comes first and ends the undo";
    // The undo did not restore the saved state, so the flag must not be cleared as it is after a
    // complete undo.
    EXPECT_TRUE(isModified(sheet.get()));
    EXPECT_FALSE(canUndo(sheet.get()));
}

TEST_F(ItemDelete, ADeletionThatFailsPartWayKeepsWhatWasRemovedUndoable) {
    buildTraits();
    ListItem* knight = item("Traits", "Knight");
    ListItem* scholar = item("Traits", "Scholar");
    select("Traits", {0, 1, 2});
    // Knight leaves the chain behind the list box's back: unlinking it fails.
    ListItem* detached = nullptr;
    // No list box is passed, so Knight's row stays in the box and stays selected. deleteIn() then
    // still collects Knight, although the list no longer holds it.
    ASSERT_TRUE(deleteListItem(sheet.get(), list("Traits"), knight, &detached, false, false));
    host.queueAnswer(ResultNo);
    deleteIn("Traits");
    EXPECT_NE(messages().find("Can't cut item from list"), std::string::npos) << messages();
    EXPECT_EQ(names("Traits"), "Scholar") << "Plain went before the failure, Scholar stays";
    ASSERT_TRUE(canUndo(sheet.get()));
    undoLast(sheet.get());
    EXPECT_EQ(names("Traits"), "Plain, Scholar");
    // Scholar was not reached by the deletion, so it must be the same object, with Plain as the
    // single item put back.
    EXPECT_EQ(item("Traits", "Scholar"), scholar);
    // The test unlinked Knight itself and so has to free it. This waits until the end, since the
    // deletion still read it through its row.
    discardItem(knight);
}

TEST_F(ItemDelete, APushThatCannotBeMadeFreesTheRemovedItems) {
    auto* lost = new ListItem;
    lost->name = "Lost";
    host.messages.clear();
    // The items pass to pushItemsDelete() even when it returns false, so the test must not discard
    // this one. insertItemAtPath() differs: there a failure leaves the item with the caller.
    EXPECT_FALSE(pushItemsDelete(nullptr, nullptr, {{list("Traits"), nullptr, lost, {}}}));
    EXPECT_EQ(messages(), "[Error] Insufficient memory.\n");  // the sanitizer build sees no leak
}

}  // namespace
}  // namespace scrivan::test
