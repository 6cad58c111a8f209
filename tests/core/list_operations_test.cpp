// The list operations over a shown list (a list box in memory): insertion places, Select Item with
// its edit dialog (OK, Cancel removing what was added), deletion with the associated items, the
// edit sessions (an exact Cancel), maxitems by top-level items, the weighted pick with a scripted
// generator, item scripts on their own sheet and the selection context forgetting a freed sheet.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auto_items_test_support.h"
#include "base/list_box.h"
#include "base/random.h"
#include "core_services.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "rules/auto_items.h"
#include "items/item_values.h"
#include "rules/item_edit_session.h"
#include "rules/list_item_edit.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "rules/random_pick.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

// What the scripted edit dialog does: OK with a level typed and applied, or Cancel after applying it.
struct EditScript {
    // Left empty, it makes the scripted dialog apply no edit at all.
    std::string level;
    int answer = EditDialogOk;
    int runs = 0;
};
// The dialog runner receives only the edit context, so its instructions and its run count are kept
// here. SetUp resets them, which keeps one test's answers out of the next.
EditScript editScript;

// Opens a session on the item, applies the scripted level if there is one, then commits or
// cancels. The level is applied before the answer is looked at, so a Cancel also has to undo an
// applied edit.
int scriptedEditDialog(ItemEditContext& context) {
    ++editScript.runs;
    ItemEditSession session(context.sheet, context.list, context.item);
    if (!session.valid())
        return EditDialogFailed;
    // The returned text is not needed, but the call can itself change the item: one without a
    // level text is moved to the nearest valid level.
    session.openingLevelText();
    if (!editScript.level.empty()) {
        LevelCostEdit edit;
        edit.levelField = editScript.level;
        session.apply(edit);
        context.changed = true;
    }
    if (editScript.answer == EditDialogOk) {
        session.commit(context.item->name);
        return EditDialogOk;
    }
    session.cancel();
    return EditDialogCancel;
}

class ListOperations : public AutoItemsWorld {
protected:
    // The base fixture must be set up first, since show() and the tests work on its sheet. The
    // former dialog runner is kept so that TearDown can put it back.
    void SetUp() override {
        AutoItemsWorld::SetUp();
        previous_ = setItemEditDialogRunner(scriptedEditDialog);
        editScript = {};
    }
    void TearDown() override {
        setItemEditDialogRunner(previous_);
        // The context holds pointers to a sheet and its list, so it is emptied before the base
        // fixture takes the sheet down.
        selectItemContext() = {};
        AutoItemsWorld::TearDown();
    }
    // The list shown in its own list box, the row current, for Select Item.
    ListPlace show(std::string_view name, int row = -1) {
        // Fills a new box from the list and plans the selection there. Calls to addMasterItemCopy
        // are given no list box, so show() has to come first to tell them where the items go.
        ListWindow* shown = list(name);
        auto& box = boxes_.emplace_back(std::make_unique<MemoryListBox>());
        fillListBox(*box, shown->items, nullptr, {});
        if (row >= 0)
            box->setCurSel(row);
        ListPlace place{sheet.get(), shown, box.get()};
        planSelection(nullptr, place, row, 1101, {});
        return place;
    }
    // Lists just the rows on show. A closed sublist appears as one row here, while names() also
    // spells out its children.
    std::string rows(const ListBox& box) {
        std::string out;
        for (int row = 0; row < box.count(); ++row)
            out += (out.empty() ? "" : " ") + rowItem(box, row)->name;
        return out;
    }

    // Finds the sublist in the master list, not a copy on the sheet. Tests with a local of the
    // same name must write this->crafts() to reach it.
    ListItem* crafts() { return findSublistByName(masterList("Skills")->items, "Crafts"); }

    // A ListPlace keeps a raw pointer to its box. Holding each box through a unique_ptr leaves its
    // address unchanged when the vector grows at a later show().
    std::vector<std::unique_ptr<MemoryListBox>> boxes_;

private:
    ItemEditDialogRunner previous_ = nullptr;
};

TEST_F(ListOperations, SelectedItemsGoAfterTheCurrentRowAndIntoOpenSublists) {
    ListPlace skills = show("Skills");
    bool cancelled = false;
    MasterList& skillsMaster = *masterList("Skills");
    ASSERT_TRUE(addMasterItemCopy(master("Skills", "Reading"), skillsMaster, &cancelled));  // into the empty list
    ASSERT_TRUE(addMasterItemCopy(crafts(), skillsMaster, &cancelled));   // a closed sublist
    EXPECT_EQ(rows(*skills.box), "Reading Crafts");
    // At the closed sublist a new item is its next sibling; opened, it takes it as its first child.
    ASSERT_TRUE(addMasterItemCopy(master("Skills", "Hexes"), skillsMaster, &cancelled));
    EXPECT_EQ(names("Skills"), "Reading, Crafts(Brewing, Old Craft, Smithing, Weaving), Hexes");
    ListItem* crafts = findSublistByName(list("Skills")->items, "Crafts");
    // Opening the sublist alone does not decide the place: the row must also be the current one,
    // which selectOnly ensures before the next addition.
    toggleSublist(*skills.box, crafts->listBoxRow, crafts);
    selectOnly(*skills.box, crafts->listBoxRow);
    ASSERT_TRUE(addMasterItemCopy(master("Skills", "Runes"), skillsMaster, &cancelled));
    EXPECT_EQ(rows(*skills.box), "Reading Crafts Runes Brewing Old Craft Smithing Weaving Hexes");
    EXPECT_EQ(test::found(findItem(list("Skills")->items, "Runes"), "Runes")->parent, crafts);
    // The new item becomes the current row: Reading is 0, Crafts 1 and Runes 2.
    EXPECT_EQ(skills.box->curSel(), 2);
    EXPECT_EQ(editScript.runs, 4);
    EXPECT_TRUE(isModified(sheet.get()));
}

TEST_F(ListOperations, TheEditDialogsLevelShowsInEveryTotalAndCancelRemovesTheItemWithItsItems) {
    ListPlace skills = show("Skills");
    bool cancelled = false;
    editScript.level = "4";
    ASSERT_TRUE(addMasterItemCopy(master("Skills", "Swords"), *masterList("Skills"), &cancelled));
    EXPECT_FALSE(cancelled);
    // Swords cost 2 for each level, so level 4 gives 8, and Melee is 10 plus the level. At level 6
    // the same variables read 12 and 16.
    EXPECT_EQ(value("SkillCost"), "8");
    EXPECT_EQ(value("Melee"), "14");
    // Knight adds a Sword and a Shield to the Gear list; Cancel takes them away again.
    markModified(sheet.get(), 0);
    ListPlace traits = show("Traits");
    std::string before = variables();
    editScript = {"", EditDialogCancel};
    // The call returns false, and the flag tells the caller that the user cancelled.
    EXPECT_FALSE(addMasterItemCopy(master("Traits", "Knight"), *masterList("Traits"), &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(names("Traits"), "");
    EXPECT_EQ(names("Gear"), "");
    EXPECT_EQ(traits.box->count(), 0);
    EXPECT_EQ(variables(), before);
    EXPECT_FALSE(isModified(sheet.get()));
    // Cancelling the knight leaves the Swords row from the earlier, accepted addition in its box.
    EXPECT_EQ(skills.box->count(), 1);
}

// What a shown footer last painted: the total of each list at its last repaint request.
std::map<const ListWindow*, float> footerTotals;
// Stores the total as it is at the moment of the request. If a total changed later without another
// request, the stored number would stay behind and differ from the list.
void recordFooter(ListWindow* list) { footerTotals[list] = list->total; }

TEST_F(ListOperations, AfterCancelEveryShownFooterShowsTheTotalAgain) {
    // Starts from a copy of the present hooks, so that replacing the footer hook keeps the others
    // working.
    ItemDisplayHooks hooks = itemDisplayHooks();
    hooks.invalidateListFooter = recordFooter;
    ItemDisplayHooks previous = setItemDisplayHooks(hooks);
    footerTotals.clear();
    ListPlace skills = show("Skills");
    bool cancelled = false;
    editScript.level = "4";
    ASSERT_TRUE(addMasterItemCopy(master("Skills", "Swords"), *masterList("Skills"), &cancelled));
    float kept = list("Skills")->total;
    EXPECT_EQ(footerTotals[list("Skills")], kept);
    editScript = {"6", EditDialogCancel};
    addMasterItemCopy(master("Skills", "Swords"), *masterList("Skills"), &cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(skills.box->count(), 1);
    EXPECT_EQ(list("Skills")->total, kept);
    // With level 6 applied, the total rises before the cancel takes it back. A last repaint made
    // before the item was removed would leave the higher total here.
    EXPECT_EQ(footerTotals[list("Skills")], kept);
    // Knight adds a Sword and a Shield to the Gear list; Cancel takes them away and both footers follow.
    ListPlace traits = show("Traits");
    editScript = {"", EditDialogCancel};
    addMasterItemCopy(master("Traits", "Knight"), *masterList("Traits"), &cancelled);
    EXPECT_TRUE(cancelled);
    // A list whose footer was never asked to repaint has no entry and is passed over; looking it
    // up with [] would create a zero entry instead.
    for (const char* name : {"Traits", "Gear"})
        if (footerTotals.count(list(name)))
            EXPECT_EQ(footerTotals[list(name)], list(name)->total) << name;
    setItemDisplayHooks(previous);
}

TEST_F(ListOperations, CancelAfterTryItPutsTheItemAndItsEffectsBackExactly) {
    ASSERT_NE(addMaster("Skills", "Skills", "Swords"), nullptr);
    ListItem* swords = test::found(findItem(list("Skills")->items, "Swords"), "Swords");
    std::string before = variables();
    float cost = swords->cost, total = swords->totalCost, listTotal = list("Skills")->total;
    {
        ItemEditSession session(sheet.get(), list("Skills"), swords);
        ASSERT_TRUE(session.valid());
        EXPECT_EQ(session.openingLevelText(), "1");
        LevelCostEdit edit;
        edit.levelField = "6";
        // Applying takes effect on the sheet at once, before any commit, which is why the
        // variables can be read while the session is still open.
        ASSERT_TRUE(session.apply(edit));
        EXPECT_EQ(value("Melee"), "16");
        EXPECT_EQ(value("SkillCost"), "12");
        // Stepping works on the text handed in, not on the item's stored level: "6" gives "7", and
        // an empty field counts as 0, so a step of 5 gives "5".
        EXPECT_EQ(session.stepLevel("6", 1).value_or("none"), "7");
        EXPECT_EQ(session.stepLevel("", 5).value_or("none"), "5");
        // A level beyond the integer range steps from the integer limit and stays within it.
        EXPECT_EQ(session.stepLevel("99999999999.5", 1).value_or("none"), "2147483647");
        EXPECT_EQ(session.stepLevel("-99999999999.5", -1).value_or("none"), "-2147483648");
        // An excluded item adds nothing to the cost total. The cancel below must therefore clear
        // the exclusion flag as well as restore the level.
        session.setExcluded(true);
        EXPECT_EQ(value("SkillCost"), "0");
        // Text that is no complete formula gives no level and leaves a message for the user.
        EXPECT_FALSE(session.stepLevel("6+", 1));
        session.cancel();
    }
    EXPECT_EQ(variables(), before);
    EXPECT_EQ(swords->levelText, "1");
    // The floats are compared for exact equality, so a value that came back with a rounding
    // difference would not pass.
    EXPECT_EQ(swords->cost, cost);
    EXPECT_EQ(swords->totalCost, total);
    EXPECT_EQ(list("Skills")->total, listTotal);
    EXPECT_FALSE(swords->flags & ItemNotInTotal);
    EXPECT_NE(messages().find("Illegal value: 6+"), std::string::npos);
}

TEST_F(ListOperations, CancelAfterOpeningAtTheNearestValidLevelPutsTheItemBack) {
    ASSERT_NE(addMaster("Skills", "Skills", "Swords"), nullptr);
    ListItem* swords = test::found(findItem(list("Skills")->items, "Swords"), "Swords");
    // Without a level text the dialog opens at the nearest level the check allows.
    swords->levelText.clear();
    swords->level = integerValue(0);
    swords->cost = 0;
    {
        ItemEditSession session(sheet.get(), list("Skills"), swords);
        // Merely opening changes the item: level 0 is not allowed, so it becomes 1 and the cost
        // goes from 0 to 2. Cancel must undo that even though no edit was applied.
        EXPECT_EQ(session.openingLevelText(), "1");
        EXPECT_EQ(swords->cost, 2);
        session.cancel();
    }
    EXPECT_EQ(swords->levelText, "");
    EXPECT_EQ(valueToText(swords->level), "0");
    EXPECT_EQ(swords->cost, 0);
}

TEST_F(ListOperations, AnItemBroughtWhileItsOwnRequirementsAreSatisfiedIsAddedOnceAsTheOwnersItem) {
    SelectionHandOver& handOver = selectionHandOver();
    // Select Item shows Swords' requirements; satisfying them adds an owner that brings Swords.
    handOver.itemUnderSelection = "Swords";
    ListItem* owner = addOwner("?list:Skills;Skills:Swords;Skills:Riding", "Traits", nullptr, 0, ItemNoAutoDup);
    ASSERT_NE(owner, nullptr) << messages();
    EXPECT_EQ(names("Skills"), "Riding");
    // The hand-over now carries the owner's id in place of the name. The name is cleared because
    // it has served its purpose.
    EXPECT_EQ(handOver.automaticParent, owner->autoId);
    EXPECT_EQ(handOver.itemUnderSelection, "");
    // The selection itself adds it, as the owner's automatic item.
    ListPlace skills = show("Skills");
    bool cancelled = false;
    ASSERT_TRUE(addMasterItemCopy(master("Skills", "Swords"), *masterList("Skills"), &cancelled)) << messages();
    EXPECT_EQ(names("Skills"), "Riding, Swords");
    EXPECT_EQ(test::found(findItem(list("Skills")->items, "Swords"), "Swords")->autoParentId, owner->autoId);
    // The id is used up by one selection; left standing, it would tie the next selected item to
    // this owner too.
    EXPECT_EQ(handOver.automaticParent, 0);
    // Although Swords was added by the selection and not by the owner, the stored parent id makes
    // it go with the owner.
    ASSERT_TRUE(deleteItemWithAutoItems(sheet.get(), list("Traits"), owner));
    EXPECT_EQ(names("Skills"), "");
    (void)skills;
}

TEST_F(ListOperations, ASublistsCostIsAppliedAndCancelledWithItsChildren) {
    ListItem* crafts = copySublist(this->crafts(), true);
    ASSERT_TRUE(addItemToList(sheet.get(), list("Skills"), nullptr, crafts, nullptr, nullptr, false)) << messages();
    // With this flag the sublist has a cost that can be edited, and the cost dialog is chosen for
    // it. The snapshot is taken afterwards, so it describes the state the cancel must return to.
    crafts->flags |= ItemSetListCost;
    std::string before = variables();
    float total = list("Skills")->total;
    float cost = crafts->cost;
    {
        SublistEditSession session(sheet.get(), list("Skills"), crafts);
        ASSERT_TRUE(session.applyCost("7"));
        EXPECT_EQ(crafts->cost, 7);
        EXPECT_NE(list("Skills")->total, total);
        // A cost that cannot be read is refused, and the last accepted one, 7, stays in force.
        EXPECT_FALSE(session.applyCost("7+"));
        EXPECT_EQ(crafts->cost, 7);
        session.cancel();
    }
    EXPECT_EQ(crafts->cost, cost);
    EXPECT_EQ(list("Skills")->total, total);
    EXPECT_EQ(variables(), before);
    EXPECT_EQ(itemEditTemplate(*crafts, list("Skills")), "SublistCostDlg");
    crafts->flags &= ~ItemSetListCost;
    EXPECT_EQ(itemEditTemplate(*crafts, list("Skills")), "SublistDlg");
}

TEST_F(ListOperations, EditTypesChooseTheirDialogs) {
    ListItem item;
    ListWindow owner;
    const char* expected[] = {"UnivarDlg", "editNameOnly", "itemEditOptOnly", "itemEditLevOnly", "itemEditCostOnly"};
    for (int type = 0; type < 5; ++type) {
        // The list's edit type is a number held in its flags from this shift upwards, and it picks
        // the dialog by the order of the table above.
        owner.flags = type << ListEditDialogShift;
        EXPECT_EQ(itemEditTemplate(item, &owner), expected[type]);
    }
    // The list still has type 4 from the last turn of the loop, so getting the name dialog shows
    // that the item's type 1 is preferred. An item type of 0 leaves the choice to the list.
    item.flags = 1u << ItemEditDialogShift;  // the item's own type wins
    EXPECT_EQ(itemEditTemplate(item, &owner), "editNameOnly");
    // Type 6 has no dialog: the template name comes back empty and an internal error is reported.
    item.flags = 6u << ItemEditDialogShift;
    EXPECT_EQ(itemEditTemplate(item, &owner), "");
    EXPECT_NE(messages().find("Internal error: file Edit, line 1242"), std::string::npos);
}

TEST_F(ListOperations, DeletingAsksNothingOfItsOwnAndTakesTheAssociatedItemsWhenAsked) {
    ListItem* knight = addMaster("Traits", "Traits", "Knight");
    ASSERT_NE(knight, nullptr);
    ListPlace traits = show("Traits");
    ListPlace gear = show("Gear");
    EXPECT_TRUE(hasAssociatedItems(sheet.get(), knight));
    // What counts is whether an item brought others. The Sword was itself brought by the knight
    // but added nothing, so it has none.
    EXPECT_FALSE(hasAssociatedItems(sheet.get(), findItem(list("Gear")->items, "Sword")));
    ASSERT_TRUE(deleteItems(traits, {knight}, true));
    EXPECT_EQ(names("Traits"), "");
    EXPECT_EQ(names("Gear"), "");
    EXPECT_EQ(value("Load"), "0");
    // The deletion was given the Traits box. The box for Gear is brought into line with its
    // shortened list here.
    syncListBox(*gear.box, list("Gear")->items);
    EXPECT_EQ(gear.box->count(), 0);
    // Without the associated items, what it added stays.
    knight = addMaster("Traits", "Traits", "Knight");
    // addMaster adds to the list without being given a box, so the box has to catch up before it
    // is used for the deletion.
    syncListBox(*traits.box, list("Traits")->items);
    ASSERT_TRUE(deleteItems(traits, {knight}, false));
    EXPECT_EQ(names("Gear"), "Sword, Shield");
}

TEST_F(ListOperations, TheMaximumCountsTopLevelItemsNotRows) {
    ListWindow* skills = list("Skills");
    ListItem* crafts = copySublist(this->crafts(), true);
    crafts->flags |= ItemOpen;
    ASSERT_TRUE(addItemToList(sheet.get(), skills, nullptr, crafts, nullptr, nullptr, false));
    skills->maxItems = 2;
    // Crafts is open, so its row and its four children make five rows, yet it is one item at the
    // top level and stays under the maximum of 2.
    EXPECT_EQ(shownItems(skills->items).size(), 5u);
    EXPECT_FALSE(listAtMaximum(*skills));
    ASSERT_NE(addMaster("Skills", "Skills", "Reading"), nullptr);
    EXPECT_TRUE(listAtMaximum(*skills));
    // A maximum of 0 means there is no limit.
    skills->maxItems = 0;
    EXPECT_FALSE(listAtMaximum(*skills));
}

std::vector<int> scriptedDraws;
size_t drawIndex = 0;
// Hands out the scripted numbers in turn and then 0, so drawIndex also tells how many of them were
// used.
int scriptedDraw() { return drawIndex < scriptedDraws.size() ? scriptedDraws[drawIndex++] : 0; }

TEST_F(ListOperations, TheWeightedPickDrawsOverTheWholeSumAboveTheGeneratorsRange) {
    MasterList big;
    ListItem** tail = &big.items;
    for (int i = 0; i < 200; ++i) {
        auto* item = new ListItem;
        item->name = "Item " + std::to_string(i);
        // The weight is kept in the item's flags. Two hundred items of 255 add up to 51000, more
        // than the 32768 values a single draw can give.
        item->flags = 255u << ItemRandShift;
        *tail = item;
        tail = &item->next;
    }
    RandomSource previous = setRandomSource(scriptedDraw);
    // Two draws make one number below 2^30: 1 * 32768 + 0 lands in item 128 (weights of 255 each).
    scriptedDraws = {1, 0};
    drawIndex = 0;
    ListItem* picked = pickRandomItem(&big, nullptr, nullptr, false, nullptr);
    ASSERT_NE(picked, nullptr);
    // Items 0 to 127 cover the numbers up to 32639 and item 128 covers 32640 to 32894, so 32768
    // falls to it.
    EXPECT_EQ(picked->name, "Item 128");
    // The last weight unit is reached too.
    scriptedDraws = {1, 18231};  // 32768 + 18231 = 50999, the sum less one
    drawIndex = 0;
    // Item 199 covers 50745 to 50999, so the highest possible number still finds an item.
    EXPECT_EQ(pickRandomItem(&big, nullptr, nullptr, false, nullptr)->name, "Item 199");
    // Below the range, an uneven rest is drawn again: with a sum of 3 the top value 32767 is refused.
    ListItem* rest = big.items->next->next->next;
    big.items->next->next->next = nullptr;
    freeItemChain(rest);
    for (ListItem* item = big.items; item; item = item->next)
        item->flags = 0;
    // 32768 is 3 * 10922 + 2, so taking every value modulo 3 would favour some items. The accepted
    // draw of 4 leaves 1, which is Item 1.
    scriptedDraws = {32767, 4};
    drawIndex = 0;
    EXPECT_EQ(pickRandomItem(&big, nullptr, nullptr, false, nullptr)->name, "Item 1");
    // The name alone would not show the refusal, because 32767 modulo 3 is also 1. Using both
    // draws does.
    EXPECT_EQ(drawIndex, 2u);
    setRandomSource(previous);
    freeItemChain(big.items);
}

FileInfo* scriptSheet = nullptr;
std::string scriptText;
// Records the sheet and the final text instead of running anything, so the text can be checked
// after its substitutions.
int recordScriptSheet(FileInfo* sheet, ListItem*, const std::string& text) {
    scriptSheet = sheet;
    scriptText = text;
    return 1;
}

TEST_F(ListOperations, AnItemScriptRunsOnTheItemsOwnSheetAndAFreedSheetIsForgotten) {
    ItemScriptRunner previous = setItemScriptRunner(recordScriptSheet);
    ListItem item;
    item.script = "message 'x'";
    item.sheet = sheet.get();
    FileInfo other;
    // The sheet passed in differs from the item's own, and the item's own one must reach the
    // runner.
    runItemScript(&other, &item);
    EXPECT_EQ(scriptSheet, sheet.get());
    // The level variable's bonus goes in as a whole number, saturating at the 64-bit limits.
    Symbol bonused;
    item.levelVariable = &bonused;
    // "&x" is replaced by the bonus as text. The fraction is cut towards zero, so -7.5 becomes -7
    // and not -8.
    item.script = "&x";
    for (auto [bonus, text] : {std::pair{-7.5f, "-7"}, std::pair{1e30f, "9223372036854775807"},
                               std::pair{-1e30f, "-9223372036854775808"}}) {
        bonused.bonus = bonus;
        runItemScript(&other, &item);
        EXPECT_EQ(scriptText, text) << bonus;
    }
    // The symbol was declared after the item and is destroyed before it, so the item must not keep
    // pointing at it.
    item.levelVariable = nullptr;
    setItemScriptRunner(previous);

    installCoreServices();
    // Created on the heap because freeSheet takes it over and destroys it.
    auto* doomed = new FileInfo;
    selectItemContext().sheet = doomed;
    // The list lies inside the sheet, so its pointer goes stale at the same moment and both must
    // be cleared together.
    selectItemContext().list = &doomed->lists[0];
    freeSheet(doomed);
    EXPECT_EQ(selectItemContext().sheet, nullptr);
    EXPECT_EQ(selectItemContext().list, nullptr);
}

}  // namespace
}  // namespace scrivan::test
