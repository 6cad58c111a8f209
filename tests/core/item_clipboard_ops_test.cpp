// Cut, Copy and Paste of items on the example characters through the memory clipboard: associated
// items, ids, questions, capacity, missing lists, failures of the clipboard, and the sheets' variables
// after each operation.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "base/message_style.h"
#include "item_transfer_test_support.h"
#include "rules/item_clipboard_ops.h"
#include "rules/item_transfer.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"
#include "sheet/sheet_writer.h"

namespace scrivan::test {
namespace {

// A system clipboard that opens a given number of times and then refuses.
class RefusingClipboard final : public ClipboardSystem {
public:
    explicit RefusingClipboard(int opens) : opens_(opens) {}
    // The count drops with each call, allowed or not. Started at 1, the first call answers true
    // and leaves 0; the second finds 0 and answers false, as do those after it.
    bool open() override { return opens_-- > 0; }
    void close() override {}
    void empty() override { held_ = ClipFormat::None; }
    void announce(ClipFormat format) override { held_ = format; }
    bool isAvailable(ClipFormat format) const override { return held_ == format; }

private:
    int opens_;
    ClipFormat held_ = ClipFormat::None;
};

class ItemClipboardTest : public TransferWorld {
protected:
    // The tests start with the first example character open and four of its lists in boxes,
    // because the operations must keep the boxes in step with the lists.
    void SetUp() override {
        TransferWorld::SetUp();
        osric = open(kDravikCharacters[0]);
        ASSERT_NE(osric, nullptr);
        for (const char* name : {"Advantages", "Skills", "Equipment", "Disadvantages"})
            show(osric, name);
    }
    void TearDown() override {
        // The prompt is set through a free function and not held by the fixture, so without this
        // the next test would still be asked by it.
        setPasteRequirementsPrompt(nullptr);
        TransferWorld::TearDown();
    }
    // Looks the box up by its list and shows the list if it has none yet, so a test may ask for a
    // box of a sheet it has just opened.
    ListBox& box(FileInfo* sheet, std::string_view name) {
        auto found = boxes.find(list(sheet, name));
        return found != boxes.end() ? *found->second : show(sheet, name);
    }
    // Collects the selection of the list's box and cuts or copies it.
    int transfer(FileInfo* sheet, std::string_view listName, const std::vector<std::string>& rows, bool cut,
                 bool withAssociated) {
        if (!boxes.count(list(sheet, listName)))
            show(sheet, listName);
        select(sheet, listName, rows);
        auto set = std::make_unique<ItemTransferSet>(sheet);
        // -1 means that nothing could be collected, which keeps this apart from the 0 of a cut or
        // copy that was refused.
        if (!set->collect(sheet, box(sheet, listName)))
            return -1;
        ListWindow* from = list(sheet, listName);
        // The set moves into the operation, so a test that wants to look at it must do so before
        // this call or through the clipboard.
        return cut ? cutItems(sheet, from, &box(sheet, listName), std::move(set), withAssociated)
                   : copyItems(sheet, from, &box(sheet, listName), std::move(set), withAssociated);
    }
    // Answers what pasteItems answers: the number of items inserted, a sublist counting as one
    // whatever it holds, with associated items included; 0 when the paste is refused or declined;
    // -1 when the clipboard has nothing to paste.
    int paste(FileInfo* sheet, std::string_view listName, int row) {
        if (!boxes.count(list(sheet, listName)))
            show(sheet, listName);
        return pasteItems(sheet, list(sheet, listName), &box(sheet, listName), row);
    }
    ListItem* item(FileInfo* sheet, std::string_view listName, std::string_view name) {
        return itemNamed(sheet, listName, name);
    }

    FileInfo* osric = nullptr;
};

TEST_F(ItemClipboardTest, CutAndPasteBackKeepsTheSheetAndItsIds) {
    // Cutting takes back what the items add to the sheet's variables and pasting adds it again, so
    // this text must be the same after the round trip.
    std::string values = variables(osric);
    std::string advantages = names(osric, "Advantages");
    // With the associated skill: both go, both come back, the ids kept.
    ASSERT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood"}, true, true), 1);
    EXPECT_EQ(names(osric, "Advantages"), "Keen Memory, Trained Reflexes");
    EXPECT_EQ(names(osric, "Skills"), "Tide Lore, Old Script, Fast Talk");
    EXPECT_EQ(box(osric, "Skills").count(), 3);
    EXPECT_TRUE(osric->flags & SheetModified);
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::ItemArray);
    EXPECT_EQ(clipboardSourceGameSystem(), "Dravik");
    // Row -1 puts the blood at the top of the list, where it was. The row counts for the target
    // list alone: Herb Lore returns to Skills by its list's name and goes to the end, no longer
    // first.
    EXPECT_EQ(paste(osric, "Advantages", -1), 2);
    EXPECT_EQ(names(osric, "Advantages"), advantages);
    EXPECT_EQ(names(osric, "Skills"), "Tide Lore, Old Script, Fast Talk, Herb Lore");
    EXPECT_EQ(item(osric, "Advantages", "Reed-Witch Blood")->autoId, 1);
    EXPECT_EQ(item(osric, "Skills", "Herb Lore")->autoParentId, 1);
    EXPECT_EQ(variables(osric), values);
    EXPECT_EQ(box(osric, "Advantages").selectedRows(), std::vector<int>{0});
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    // The held set stays: a second paste into the same sheet renews the ids it would share.
    host.queueAnswer(ResultYes);
    // The blood is listed by now, so the queued Yes answers the duplicate question. Row 2 is the
    // third advantage and the new blood comes after it as the fourth, hence three steps along the
    // chain below; its skill is the fifth in Skills.
    EXPECT_EQ(paste(osric, "Advantages", 2), 2);
    EXPECT_EQ(captions(), "Note");
    ListItem* second = list(osric, "Advantages")->items->next->next->next;
    ASSERT_EQ(second->name, "Reed-Witch Blood");
    EXPECT_GT(second->autoId, 1);
    // The new skill must name the new blood. Had it kept parent id 1, it would belong to the first
    // one.
    EXPECT_EQ(list(osric, "Skills")->items->next->next->next->next->autoParentId, second->autoId);
}

TEST_F(ItemClipboardTest, CuttingWithoutTheAssociatedItemsLeavesThemEvenWhenMarkedToGo) {
    ListItem* blood = item(osric, "Advantages", "Reed-Witch Blood");
    // The mark alone would let the skill go with the blood; the false passed to the cut has to win
    // over it.
    blood->flags2 |= ItemDeleteAuto;
    ASSERT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood"}, true, false), 1);
    EXPECT_EQ(names(osric, "Skills"), "Herb Lore, Tide Lore, Old Script, Fast Talk");
    ASSERT_EQ(paste(osric, "Advantages", 0), 1);
    // Herb Lore stayed behind with parent id 1, so the blood has to come back with id 1. A renewed
    // id would break the link between them.
    EXPECT_EQ(item(osric, "Advantages", "Reed-Witch Blood")->autoId, 1);
    EXPECT_EQ(item(osric, "Skills", "Herb Lore")->autoParentId, 1);
}

TEST_F(ItemClipboardTest, ACutThatCannotReachTheClipboardLosesNothing) {
    std::string lists = allNames(osric);
    std::string values = variables(osric);
    // Refused at once, and refused at the put after the check: every item stays or comes back.
    for (int opens : {0, 1}) {
        SCOPED_TRACE(opens);
        RefusingClipboard refusing(opens);
        setClipboardSystem(&refusing);
        host.messages.clear();
        // Both cuts share one count of opens. When it starts at 1, this cut uses it up and fails
        // at the put, with the items already on their way out; the next cut is then refused at its
        // first open.
        EXPECT_EQ(transfer(osric, "Equipment", {"Oilskin Pack", "Reed Cloak"}, true, true), 0);
        EXPECT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood", "Keen Memory"}, true, true), 0);
        // The memory clipboard goes back before the checks and before the refusing one, a local of
        // the loop body, is destroyed. Its owner format must be None, as a failed cut leaves no
        // set behind.
        setClipboardSystem(&clipboard);
        EXPECT_EQ(host.lastText(), "Can't open clipboard");
        EXPECT_EQ(allNames(osric), lists);
        EXPECT_EQ(variables(osric), values);
        EXPECT_EQ(box(osric, "Equipment").count(), 5);
        EXPECT_EQ(item(osric, "Advantages", "Reed-Witch Blood")->autoId, 1);
        EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::None);
    }
    // The one-item cut likewise.
    RefusingClipboard refusing(1);
    setClipboardSystem(&refusing);
    EXPECT_EQ(cutItem(osric, list(osric, "Equipment"), &box(osric, "Equipment"), 1,
                      item(osric, "Equipment", "Oilskin Pack")),
              0);
    setClipboardSystem(&clipboard);
    EXPECT_EQ(allNames(osric), lists);
    EXPECT_EQ(variables(osric), values);
}

TEST_F(ItemClipboardTest, CopiesIntoAnotherSheetAsIfAddedThere) {
    FileInfo* wenna = open(kDravikCharacters[2]);
    // The same character is opened twice: one copy receives the paste, the other gets the item
    // added from the master list. Both must end with the same lists and variables.
    FileInfo* fresh = open(kDravikCharacters[2]);
    std::string values = variables(osric);
    ASSERT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood"}, false, true), 1);
    EXPECT_EQ(variables(osric), values);
    EXPECT_FALSE(osric->flags & SheetModified);
    // Pasting at the last row puts the blood at the end, where adding it from the master list puts
    // it too; otherwise the comparison of the lists would fail on order.
    int last = box(wenna, "Advantages").count() - 1;
    ASSERT_EQ(paste(wenna, "Advantages", last), 2);
    ASSERT_NE(addMaster(fresh, "Advantages", "Advantages", "Reed-Witch Blood"), nullptr) << host.lastText();
    EXPECT_EQ(allNames(wenna), allNames(fresh));
    EXPECT_EQ(variables(wenna), variables(fresh));
    // The ids are the destination's own: the pasted skill names the pasted advantage.
    ListItem* blood = item(wenna, "Advantages", "Reed-Witch Blood");
    // After the paste nextAutoId equals the id just given out. The skill needs none of its own, so
    // the blood has the latest one.
    EXPECT_EQ(blood->autoId, wenna->nextAutoId);
    EXPECT_GT(blood->autoId, 0);
    EXPECT_EQ(item(wenna, "Skills", "Herb Lore")->autoParentId, blood->autoId);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(ItemClipboardTest, SublistsTravelWithTheirChildrenAndOutliveTheirSheet) {
    FileInfo* tamsin = open(kDravikCharacters[1]);
    FileInfo* wenna = open(kDravikCharacters[2]);
    // Tamsin's oath brought the lantern and flask; copying the satchel with one of its children.
    ASSERT_EQ(transfer(tamsin, "Equipment", {"Satchel", "Tinderbox", "Lantern"}, false, true), 1);
    // The source sheet closes; the held set owns its items.
    boxes.erase(list(tamsin, "Equipment"));
    // The box was erased first because its key is found through the sheet, which is gone after
    // this line.
    std::erase_if(sheets, [&](const EngineSheet& sheet) { return sheet.get() == tamsin; });
    ASSERT_EQ(paste(wenna, "Equipment", box(wenna, "Equipment").count() - 1), 2);
    // In list order, the satchel (closed) with both its children.
    EXPECT_EQ(names(wenna, "Equipment"),
              "Boat-Hook, Sling, Oil Flask, Rope (10 yards), Lantern, Satchel(Tinderbox, Rope (10 yards))");
    // The lantern lost the parent id of an item that did not come along.
    EXPECT_EQ(item(wenna, "Equipment", "Lantern")->autoParentId, 0);
    ListItem* satchel = item(wenna, "Equipment", "Satchel");
    // The children must point to the new sheet and the new satchel, since the sheet they were
    // copied from no longer exists.
    EXPECT_EQ(satchel->children->sheet, wenna);
    EXPECT_EQ(satchel->children->parent, satchel);
    // Four items were there before, in rows 0 to 3. Lantern takes row 4 and Satchel row 5; being
    // closed, it shows no rows for its children.
    EXPECT_EQ(box(wenna, "Equipment").selectedRows(), (std::vector<int>{4, 5}));
}

TEST_F(ItemClipboardTest, PasteQuestionsAndRefusals) {
    FileInfo* wenna = open(kDravikCharacters[2]);
    ASSERT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood", "Keen Memory"}, false, true), 1);
    std::string lists = allNames(wenna);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<int> answers;
        int pasted;
        const char* captions;
        const char* text;
        int help;
    };
    const Case cases[] = {
        {"another game system, declined",
         [] { setClipboardSourceGameSystem("Verdance"); },
         {ResultNo},
         0,
         "Different Game System",
         "The data on the clipboard uses the Verdance game system, but the character sheet you're pasting into "
         "uses Dravik.\r\n\r\nDo you wish to paste the items anyway?",
         HelpDifferentGameSystem},
        {"a full list",
         [&] { list(wenna, "Disadvantages")->maxItems = 3; },
         {},
         0,
         "Cannot Paste Items",
         "The items may not be pasted here because the capacity of the Disadvantages list would be exceeded.",
         HelpCannotPaste},
        {"a duplicate, declined",
         [&] { item(wenna, "Disadvantages", "Iron-Bound")->name = "Keen Memory"; },
         {ResultNo},
         0,
         "Note",
         "One or more of the pasted items is already listed (Keen Memory). Add them anyway?", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes the sheet or the clipboard so that exactly this case's message comes up; the
        // lines after the checks undo it for the next case.
        c.arrange();
        host.messages.clear();
        for (int answer : c.answers)
            host.queueAnswer(answer);
        EXPECT_EQ(paste(wenna, "Disadvantages", 0), c.pasted);
        EXPECT_EQ(captions(), c.captions);
        EXPECT_EQ(host.lastText(), c.text);
        EXPECT_EQ(host.messages.back().helpContext, c.help);
        setClipboardSourceGameSystem("Dravik");
        list(wenna, "Disadvantages")->maxItems = 5;
        // The duplicate case alone renames an item, so for the other cases there is none to find
        // here.
        if (ListItem* renamed = itemIfAny(wenna, "Disadvantages", "Keen Memory"))
            renamed->name = "Iron-Bound";
        EXPECT_EQ(allNames(wenna), lists);
    }
    // Yes to another game system pastes.
    setClipboardSourceGameSystem("Verdance");
    host.messages.clear();
    host.queueAnswer(ResultYes);
    // The two advantages and the associated Herb Lore make 3, although the paste is aimed at
    // Skills.
    EXPECT_EQ(paste(wenna, "Skills", -1), 3);
    EXPECT_EQ(host.messages.at(0).helpContext, HelpDifferentGameSystem);
}

TEST_F(ItemClipboardTest, RequirementsAreShownAndMayRefuseThePaste) {
    FileInfo* wenna = open(kDravikCharacters[2]);  // iron-bound: the blood's requirement fails
    settings.set("CheckReq", "1");
    // The prompt captures nothing, so what it shares with the test has to be static. The count is
    // set to 0 by hand because a static keeps its value if the test runs again in the same
    // process.
    static int asked;
    static bool accept;
    asked = 0;
    setPasteRequirementsPrompt([](FileInfo*, ListWindow*, ListItem* item) {
        ++asked;
        // Herb Lore comes along with the blood but must not be asked about.
        EXPECT_EQ(item->name, "Reed-Witch Blood");
        return accept;
    });
    ASSERT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood"}, false, true), 1);
    std::string lists = allNames(wenna);
    accept = false;
    // One refusal ends the whole paste: the skill stays out as well, and the lists are unchanged.
    EXPECT_EQ(paste(wenna, "Advantages", 0), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(allNames(wenna), lists);
    accept = true;
    EXPECT_EQ(paste(wenna, "Advantages", 0), 2);
    EXPECT_EQ(asked, 2);
    // Switched off, nothing is asked.
    settings.set("CheckReq", "0");
    EXPECT_EQ(paste(wenna, "Advantages", 0), 2);
    EXPECT_EQ(asked, 2);
}

TEST_F(ItemClipboardTest, AssociatedItemsOfAMissingListGoToThePastesList) {
    FileInfo* wenna = open(kDravikCharacters[2]);
    // Lists are found by name, so renaming this one makes Skills missing for the paste while its
    // items stay in place.
    list(wenna, "Skills")->name = "Talents";
    ASSERT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood"}, false, true), 1);
    EXPECT_EQ(paste(wenna, "Advantages", 0), 2);
    // The blood follows row 0, Stout Frame. Herb Lore has no list of its own here and goes to the
    // end of this one.
    EXPECT_EQ(names(wenna, "Advantages"), "Stout Frame, Reed-Witch Blood, Patron, Lucky Streak, Herb Lore");
    // The blood's own adjustment of the missing list speaks first, then the paste, once.
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text,
              "Non-existent list window name: Skills\r\n\r\nItem: Reed-Witch Blood\r\nAdjustment: Skills:Lore+1");
    EXPECT_EQ(host.messages[1].text, "Cannot find list window: Skills");
    EXPECT_EQ(host.messages[2].caption, "Cannot Find List Window");
    EXPECT_EQ(host.messages[2].text, "A list by the name of Skills cannot be found for the associated items. They "
                                     "will be pasted into Advantages instead.");
    // The copy of a missing list is refused before the clipboard changes.
    select(osric, "Advantages", {"Reed-Witch Blood"});
    auto set = std::make_unique<ItemTransferSet>(osric);
    // Collected while Skills still has its name, so the set holds the associated skill; the
    // renaming below then makes the copy fail when it looks for the list.
    ASSERT_EQ(set->collect(osric, box(osric, "Advantages")), 1);
    // The pointer is kept because the list cannot be found as "Skills" once renamed, and the name
    // must be put back.
    ListWindow* skills = list(osric, "Skills");
    skills->name = "Talents";
    EXPECT_EQ(copyItems(osric, list(osric, "Advantages"), nullptr, std::move(set), true), 0);
    EXPECT_EQ(host.lastText(), "Cannot find list window: Skills");
    skills->name = "Skills";
    // The set held since the first copy of this test is still there.
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::ItemArray);
}

TEST_F(ItemClipboardTest, TheHeldSetMayGoWhileAPasteAsks) {
    FileInfo* wenna = open(kDravikCharacters[2]);
    settings.set("CheckReq", "1");
    static MemoryClipboardSystem* theClipboard;
    theClipboard = &clipboard;
    setPasteRequirementsPrompt([](FileInfo*, ListWindow*, ListItem*) {
        // Drops the held set in the middle of the paste. The paste must still insert both items,
        // so it cannot go on reading the set after it has asked.
        theClipboard->takenByOtherProgram();
        return true;
    });
    ASSERT_EQ(transfer(osric, "Advantages", {"Reed-Witch Blood"}, false, true), 1);
    EXPECT_EQ(paste(wenna, "Advantages", 0), 2);
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::None);
    EXPECT_EQ(paste(wenna, "Advantages", 0), -1);
    EXPECT_EQ(host.lastText(), "Can't open clipboard");
}

TEST_F(ItemClipboardTest, OneItemFormsHoldASingleItem) {
    FileInfo* tamsin = open(kDravikCharacters[1]);
    ListWindow* equipment = list(osric, "Equipment");
    ASSERT_EQ(copyItemToClipboard(osric, equipment, &box(osric, "Equipment"), 1, item(osric, "Equipment", "Oilskin Pack")),
              1);
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::Item);
    ListItem* held = getClipboardItem();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->name, "Oilskin Pack");
    // getClipboardItem hands out an item that the caller has to discard. The clipboard keeps its
    // own, as the paste that follows shows.
    discardItem(held);
    EXPECT_EQ(paste(tamsin, "Equipment", 0), 1);
    EXPECT_NE(names(tamsin, "Equipment").find("Reed Knife, Oilskin Pack(Oil Flask, Tinderbox), Boat-Hook"),
              std::string::npos)
        << names(tamsin, "Equipment");
    // Already listed: Cancel ends the paste, OK adds it again.
    host.queueAnswer(ResultCancel);
    EXPECT_EQ(paste(tamsin, "Equipment", 0), 0);
    EXPECT_EQ(host.lastText(), "Oilskin Pack is already listed");
    EXPECT_EQ(captions(), "Note");
    // Cut: the item goes, its ids cleared, the row at its place selected.
    ListItem* blood = item(osric, "Advantages", "Reed-Witch Blood");
    // After the cut Keen Memory moves up to row 0, and the selection stays at that row.
    ASSERT_EQ(cutItem(osric, list(osric, "Advantages"), &box(osric, "Advantages"), 0, blood), 1);
    EXPECT_EQ(names(osric, "Advantages"), "Keen Memory, Trained Reflexes");
    EXPECT_EQ(box(osric, "Advantages").selectedRows(), std::vector<int>{0});
    EXPECT_EQ(paste(tamsin, "Advantages", -1), 1);
    // The one-item form leaves Herb Lore behind, so an id on the pasted blood would link to
    // nothing in this sheet.
    EXPECT_EQ(item(tamsin, "Advantages", "Reed-Witch Blood")->autoId, 0);
    // Nothing of the program's on the clipboard.
    clipboard.takenByOtherProgram();
    EXPECT_EQ(paste(tamsin, "Advantages", -1), -1);
    EXPECT_EQ(host.lastText(), "Can't open clipboard");
    EXPECT_EQ(host.messages.back().style & MsgIconMask, MsgIconWarning);
}

// Every node of the trees, counted.
int nodes(ListItem* chain) {
    int count = 0;
    // The walk starts at the first item and follows the chain, so a list's first item is enough to
    // count the whole list.
    walkItemTree(chain, [&](ListItem*) {
        ++count;
        return ItemWalk::Continue;
    });
    return count;
}

// Counts one item and what lies below it. Passing the item itself to nodes would count its later
// siblings too. A sublist with two plain children gives 3.
int treeNodes(ListItem* item) { return 1 + (item->isSublist() ? nodes(item->children) : 0); }

int sheetNodes(FileInfo* sheet) {
    int count = 0;
    for (int i = 0; i < sheet->listCount; ++i)
        count += nodes(sheet->lists[static_cast<size_t>(i)].items);
    return count;
}

// Counts the selected items and the associated ones with all they contain. It is 0 when the
// clipboard holds no item array.
int heldNodes() {
    const auto* held = heldClipboardObject<ItemTransferSet>(ClipFormat::ItemArray);
    int count = 0;
    if (held) {
        for (ListItem* item : held->selected())
            count += treeNodes(item);
        for (const ItemTransferSet::AssociatedList& entry : held->associated())
            for (ListItem* item : entry.items)
                count += treeNodes(item);
    }
    return count;
}

TEST_F(ItemClipboardTest, RandomTransfersLoseAndDuplicateNothing) {
    FileInfo* tamsin = open(kDravikCharacters[1]);
    FileInfo* both[] = {osric, tamsin};
    const char* const listNames[] = {"Advantages", "Skills", "Equipment", "Disadvantages", "Spells"};
    for (FileInfo* sheet : both)
        for (const char* name : listNames)
            show(sheet, name);
    // The fixed seed gives the same steps in each run, so a step number from a failure can be
    // reached again.
    std::mt19937 random(20261215);
    int done[3] = {};  // cuts, copies and pastes that moved something
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        FileInfo* sheet = both[random() % 2];
        const char* listName = listNames[random() % std::size(listNames)];
        ListBox& rows = box(sheet, listName);
        int before = sheetNodes(osric) + sheetNodes(tamsin);
        int expected = before;
        int kind = static_cast<int>(random() % 3);
        // Kind 0 is a cut, 1 a copy, 2 a paste. A cut or copy on an empty list does nothing, and
        // the expected total stays as it was.
        if (kind < 2 && rows.count() > 0) {
            rows.setCurSel(static_cast<int>(random() % rows.count()));
            // Adds up to two more rows, which may repeat a row or hit a child of a selected
            // sublist. The set must still count such an item once, or the totals below would not
            // agree.
            for (int extra = static_cast<int>(random() % 3); extra > 0; --extra)
                rows.setSel(static_cast<int>(random() % rows.count()), true);
            auto set = std::make_unique<ItemTransferSet>(sheet);
            ASSERT_EQ(set->collect(sheet, rows), 1);
            bool withAssociated = random() % 2 == 0;
            int moving = 0;
            // Counted before the set is moved into the cut or copy, since it cannot be read here
            // afterwards.
            for (ListItem* item : set->selected())
                moving += treeNodes(item);
            for (const ItemTransferSet::AssociatedList& entry : set->associated())
                for (ListItem* item : entry.items)
                    moving += withAssociated ? treeNodes(item) : 0;
            if (kind == 0) {
                ASSERT_EQ(cutItems(sheet, list(sheet, listName), &rows, std::move(set), withAssociated), 1);
                // Only a cut lowers the number of items in the sheets; a copy leaves it alone.
                // Items that a cut leaves in place, because the associated ones were not wanted,
                // are not part of the number.
                expected -= moving;
                EXPECT_EQ(heldNodes(), moving);
                ++done[0];
            } else {
                ASSERT_EQ(copyItems(sheet, list(sheet, listName), &rows, std::move(set), withAssociated), 1);
                ++done[1];
            }
        } else if (kind == 2) {
            // Taken before the paste, to compare with what the sheets gain from it.
            int held = heldNodes();
            // Gives -1 up to the last row: with 3 rows the remainder is 0 to 3, so the row is -1
            // to 2. Row -1 inserts at the top, and an empty box has no other choice.
            int row = rows.count() > 0 ? static_cast<int>(random() % (rows.count() + 1)) - 1 : -1;
            int pasted = pasteItems(sheet, list(sheet, listName), &rows, row);
            // A paste inserts all it holds or, refused for capacity, nothing.
            if (pasted > 0) {
                expected += held;
                ++done[2];
            }
        }
        ASSERT_EQ(sheetNodes(osric) + sheetNodes(tamsin), expected);
        // No item twice, and every box shows its list.
        std::set<ListItem*> seen;
        for (FileInfo* each : both)
            for (const char* name : listNames) {
                walkItemTree(list(each, name)->items, [&](ListItem* node) {
                    // One set serves both sheets, so an item hanging in two lists, or in two
                    // sheets, fails here as well as one that is twice in the same chain.
                    EXPECT_TRUE(seen.insert(node).second) << node->name;
                    return ItemWalk::Continue;
                });
                ListBox& shown = box(each, name);
                // The rows are compared one by one with the items that should be visible, so a
                // wrong order is found and not just a wrong count.
                std::vector<ListItem*> wanted = shownItems(list(each, name)->items);
                ASSERT_EQ(shown.count(), static_cast<int>(wanted.size())) << name;
                for (int r = 0; r < shown.count(); ++r)
                    ASSERT_EQ(rowItem(shown, r), wanted[static_cast<size_t>(r)]);
            }
        // Runs at steps 499, 999 and so on up to 2999, six times in all. Each sheet is written,
        // read back and written again, and the two texts must be equal.
        if (step % 500 == 499)
            for (FileInfo* each : both) {
                std::optional<std::string> text = writeSheetPayload(*each, TokenForm::Text);
                ASSERT_TRUE(text);
                EngineSheet again = readEngineSheet(*text);
                ASSERT_NE(again, nullptr);
                EXPECT_EQ(*writeSheetPayload(*again, TokenForm::Text), *text);
            }
    }
    // With three kinds of step, about 1000 of each are tried. More than 300 that moved something
    // shows that the run was not spent on empty lists and refused pastes.
    for (int count : done)
        EXPECT_GT(count, 300);
}

}  // namespace
}  // namespace scrivan::test
