// Dropping list rows on the example characters, shown in list boxes in memory: places within a list
// (above the first row, below the last, onto the own selection, into an open sublist, a sublist into
// its own child), between lists and sheets with their questions, associated items Yes/No/Cancel,
// automatic-item ids of copies, capacity, and the failures that must lose nothing. After each drop
// every variable of the sheets equals that of the same sheet saved and read afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "auto_items_test_support.h"
#include "base/list_box.h"
#include "base/message_style.h"
#include "base/random.h"
#include "base/text.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_values.h"
#include "rules/item_drop.h"
#include "rules/item_transfer.h"
#include "rules/list_view.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_state.h"
#include "sheet/sheet_writer.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// The sample directory comes from the build. It serves both as the program's source directory and
// as the base for the relative sheet paths below.
const fs::path kSample = SCRIVAN_SAMPLE_DIR;
constexpr const char* kOsric = "Examples/Dravik/osric_fenmoor.chr";
constexpr const char* kWenna = "Examples/Dravik/wenna_ash.chr";

// Writes the tree itself, open or closed: a sublist with children becomes "Oilskin Pack(Oil Flask,
// Tinderbox)", an empty one just its name. The last character of the text so far decides on a
// comma, so none follows an opening bracket.
void describe(const ListItem* chain, std::string& out) {
    for (const ListItem* item = chain; item; item = item->next) {
        if (!out.empty() && out.back() != '(')
            out += ", ";
        out += item->name;
        if (item->isSublist() && item->children) {
            out += "(";
            describe(item->children, out);
            out += ")";
        }
    }
}

// The list boxes of the test, found by their lists as the program finds a window's list box.
std::map<const ListWindow*, ListBox*>& shownBoxes() {
    static std::map<const ListWindow*, ListBox*> boxes;
    return boxes;
}
// A list that no test has shown gives null, so the drop code also meets lists without a list box.
ListBox* findShownBox(const ListWindow* list) {
    auto found = shownBoxes().find(list);
    return found == shownBoxes().end() ? nullptr : found->second;
}

// Runs drops on real sheets with list boxes held in memory. The source directory, the read hooks
// and the list box finder are program-wide, so SetUp saves each before replacing it and TearDown
// puts it back. A test opens sheets, shows lists, drops, then compares the tree, the rows and the
// variables.
class ItemDrop : public ::testing::Test {
protected:
    void SetUp() override {
        previousSource_ = sourceDirectory();
        setSourceDirectory(kSample.string());
        // A copy, taken before installGameSystemHooks changes the hooks that sheetReadHooks()
        // refers to.
        savedHooks_ = sheetReadHooks();
        installGameSystemHooks();
        writeSettingsSeed(settings.store, (kSample / "sample.ini").string());
        loadStartupDataSheets();
        // A fixed seed makes anything drawn at random the same on each run.
        seedRandom(2024);
        installItemValueEngine();
        previousFinder_ = setListBoxFinder(findShownBox);
    }
    // Order matters: the finder and its map go before the boxes they point to, the boxes before
    // the sheets whose items their rows refer to, and the game systems after the sheets.
    void TearDown() override {
        setListBoxFinder(previousFinder_);
        shownBoxes().clear();
        boxes_.clear();
        sheets_.clear();
        freeAllGameSystems();
        sheetReadHooks() = savedHooks_;
        setSourceDirectory(previousSource_);
    }

    // Each call loads a new copy of the file, so a loop can start every case from an unchanged
    // sheet. The fixture keeps ownership and the pointer is good until TearDown. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value; callers get null on
    // failure.
    FileInfo* open(const fs::path& file) {
        auto loaded = loadSheetFile(file.is_absolute() ? file : kSample / file);
        EXPECT_NE(loaded, nullptr) << host.lastText();
        if (!loaded)
            return nullptr;
        EXPECT_TRUE(host.messages.empty()) << host.lastText();
        sheets_.emplace_back(loaded.release());
        return sheets_.back().get();
    }

    // The list shown in a list box of its own, with the named rows selected.
    ListPlace show(FileInfo* sheet, std::string_view name, std::vector<std::string> selected = {}) {
        ListWindow* list = test::found(findList(sheet, name), name);
        EXPECT_NE(list, nullptr) << name;
        // Held by pointer, since the ListPlace and the map keep the box's address while later
        // calls make the vector grow.
        auto& box = boxes_.emplace_back(std::make_unique<MemoryListBox>(ListBox::NoSelectOnAdd | ListBox::MultiSelect));
        fillListBox(*box, list->items, nullptr, {});
        // Without this entry the drop code could not find the box of a list it reaches by itself,
        // such as the Skills list of an associated item.
        shownBoxes()[list] = box.get();
        ListPlace place{sheet, list, box.get()};
        select(place, selected);
        return place;
    }
    // The first name gets the caret, then each name is selected. A row that was selected earlier
    // and should not take part has to be cleared by the caller, as the open sublist test does.
    void select(const ListPlace& place, const std::vector<std::string>& names) {
        if (names.empty())
            return;
        place.box->setCurSel(row(place, names.front()));
        for (const std::string& name : names)
            place.box->setSel(row(place, name), true);
    }
    // Finds only rows now shown, so a child of a closed sublist has none, and the first of two
    // equal names wins. The -1 for a missing row is also a valid drop place, above the first row,
    // so the recorded failure is what tells the two apart.
    int row(const ListPlace& place, std::string_view name) {
        for (int r = 0; r < place.box->count(); ++r)
            if (rowItem(*place.box, r)->name == name)
                return r;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    static std::string names(const ListPlace& place) {
        std::string out;
        describe(place.list->items, out);
        return out;
    }
    // What the user would see, unlike names(): children appear only while their sublist is open,
    // and a star marks a selected row.
    static std::string rows(const ListBox& box) {
        std::string out;
        for (int r = 0; r < box.count(); ++r)
            out += (out.empty() ? "" : ", ") + rowItem(box, r)->name + (box.isSelected(r) ? "*" : "");
        return out;
    }
    // The item of that name anywhere in the sheet's lists, sublists included, or null.
    static ListItem* itemOrNull(FileInfo* sheet, std::string_view name) {
        // Lists are searched in sheet order and the walk ends at the first match, so after a copy
        // this finds whichever of the two stands first.
        for (int i = 0; i < sheet->listCount; ++i)
            if (ListItem* found = walkItemTree(sheet->lists[static_cast<size_t>(i)].items, [&](ListItem* node) {
                    return node->name == name ? ItemWalk::Stop : ItemWalk::Continue;
                }))
                return found;
        return nullptr;
    }
    // The same for an item the test needs: a missing one fails the test.
    static ListItem* item(FileInfo* sheet, std::string_view name) {
        return test::found(itemOrNull(sheet, name), "item " + std::string(name));
    }
    // Every variable of the sheet but the placeholders that deleting an item's variables leaves
    // (a Delete leaves them too; a sheet read afresh has none).
    static std::string variables(FileInfo& sheet) {
        std::string all = allVariables(sheet), out;
        for (size_t start = 0, end; start < all.size(); start = end + 1) {
            end = all.find('\n', start);
            // The last line may lack its newline; it is then taken up to the end of the text, and
            // start passes the end so that the loop stops.
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(start, end - start);
            if (!line.ends_with(" placeholder"))
                out += line + "\n";
        }
        return out;
    }
    // Collects the ids at every depth. Zero means an item has no automatic id and is left out.
    static std::vector<int32_t> autoIds(FileInfo* sheet) {
        std::vector<int32_t> ids;
        for (int i = 0; i < sheet->listCount; ++i)
            walkItemTree(sheet->lists[static_cast<size_t>(i)].items, [&](ListItem* node) {
                if (node->autoId)
                    ids.push_back(node->autoId);
                return ItemWalk::Continue;
            });
        return ids;
    }

    // The sheet saved and read again holds the same items and every variable has the same value.
    void expectSameAsFresh(FileInfo* sheet) {
        // Saves the live sheet, loads it again and compares the two, so a value that a drop forgot
        // to update shows up against one worked out from scratch. The item trees are compared
        // first, list by list, then the variables.
        auto bytes = writeSheetBytes(*sheet, TokenForm::Text);
        ASSERT_TRUE(bytes.has_value());
        // Named after the test too: the tests run side by side in processes of their own.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::path file = fs::path(::testing::TempDir()) / ("drop_" + test + "_" + std::to_string(sheet->id) + ".chr");
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before it is loaded.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                    static_cast<std::streamsize>(bytes->size()));
        auto fresh = loadSheetFile(file);
        ASSERT_NE(fresh, nullptr) << host.lastText();
        // Takes over the fresh sheet, so it is freed here even when a comparison fails.
        EngineSheet owned(fresh.release());
        for (int i = 0; i < sheet->listCount; ++i) {
            std::string live, read;
            describe(sheet->lists[static_cast<size_t>(i)].items, live);
            describe(owned->lists[static_cast<size_t>(i)].items, read);
            EXPECT_EQ(live, read);
        }
        EXPECT_EQ(variables(*sheet), variables(*owned)) << sheet->name.view();
        fs::remove(file);
    }

    // Records the message boxes and gives the queued answers. Tests with several cases clear its
    // messages between them, since the counts would otherwise add up.
    ScriptedHost host;
    ScopedSettings settings;

private:
    // Declared before the boxes, so that the boxes would be destroyed first even without
    // TearDown's clearing.
    std::vector<EngineSheet> sheets_;
    std::vector<std::unique_ptr<MemoryListBox>> boxes_;
    SheetReadHooks savedHooks_;
    std::string previousSource_;
    ListBoxFinder previousFinder_ = nullptr;
};

// The drop row is an index in the box before the drop, and -1 means above the first row. From
// Kindle, Whisper Flame, Lantern Ward, Fogwalk, dropping Kindle and Fogwalk on row 1 puts both
// after Whisper Flame, in list order. Dropping on a selected row does nothing.
TEST_F(ItemDrop, WithinAListTheRowsGoAfterTheDropRow) {
    struct Case {
        std::vector<std::string> selected;
        int row;
        const char* order;  // the list after the drop; the dropped rows selected
        bool dropped;
    };
    const Case cases[] = {
        {{"Fogwalk"}, -1, "Fogwalk*, Kindle, Whisper Flame, Lantern Ward", true},           // above the first row
        {{"Kindle"}, 3, "Whisper Flame, Lantern Ward, Fogwalk, Kindle*", true},             // below the last row
        {{"Kindle", "Lantern Ward"}, 3, "Whisper Flame, Fogwalk, Kindle*, Lantern Ward*", true},
        {{"Kindle", "Fogwalk"}, 1, "Whisper Flame, Kindle*, Fogwalk*, Lantern Ward", true},
        {{"Kindle", "Lantern Ward"}, 2, "Kindle*, Whisper Flame, Lantern Ward*, Fogwalk", false},  // own selection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        FileInfo* osric = open(kOsric);
        ListPlace spells = show(osric, "Spells", c.selected);
        std::string variables = allVariables(*osric);
        // The first argument chooses between copy, true, and move, false. The same place as source
        // and destination makes this a reordering.
        DropResult result = dropSelection(false, spells, spells, c.row);
        EXPECT_EQ(result.transferred > 0, c.dropped);
        EXPECT_EQ(rows(*spells.box), c.order);
        EXPECT_EQ(isModified(osric), c.dropped);
        EXPECT_TRUE(host.messages.empty()) << host.lastText();
        // A drop that does nothing must leave the variables exactly as they were, placeholders
        // included, so the unfiltered text is compared here.
        if (!c.dropped) {
            EXPECT_EQ(allVariables(*osric), variables);
        }
        expectSameAsFresh(osric);
    }
}

TEST_F(ItemDrop, OpenSublistsTakeADroppedRowAndASublistNeverGoesIntoItself) {
    FileInfo* osric = open(kOsric);
    ListPlace gear = show(osric, "Equipment", {"Oilskin Pack"});
    ASSERT_EQ(rows(*gear.box), "Quarterstaff, Oilskin Pack*, Oil Flask, Tinderbox, Reed Cloak");
    // Tinderbox is a child of the dragged sublist. Putting the sublist there would cut it off from
    // the list, so the drop is refused before anything changes, and the sheet is not marked as
    // modified.
    EXPECT_EQ(dropSelection(false, gear, gear, row(gear, "Tinderbox")).transferred, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Drop Not Allowed");
    EXPECT_EQ(host.messages[0].text, "The sublist Oilskin Pack may not be dropped into itself or one of its children.");
    EXPECT_EQ(names(gear), "Quarterstaff, Oilskin Pack(Oil Flask, Tinderbox), Reed Cloak");
    EXPECT_FALSE(isModified(osric));

    // A plain row dropped on the open sublist becomes its first child.
    host.messages.clear();
    select(gear, {"Reed Cloak"});
    // Otherwise the sublist would still be selected from the first part, and the drop onto its row
    // would be a drop on the own selection.
    gear.box->setSel(row(gear, "Oilskin Pack"), false);
    EXPECT_EQ(dropSelection(false, gear, gear, row(gear, "Oilskin Pack")).transferred, 1);
    EXPECT_EQ(names(gear), "Quarterstaff, Oilskin Pack(Reed Cloak, Oil Flask, Tinderbox)");
    EXPECT_EQ(rows(*gear.box), "Quarterstaff, Oilskin Pack, Reed Cloak*, Oil Flask, Tinderbox");
    EXPECT_EQ(item(osric, "Reed Cloak")->parent, item(osric, "Oilskin Pack"));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    expectSameAsFresh(osric);
}

// The tree and the rows are checked separately: the children travel with the sublist, as names()
// shows, but the destination has one row for it because it arrives closed. In the source the rows
// of Oil Flask and Tinderbox must go as well, or they would show items that now belong to another
// list.
TEST_F(ItemDrop, AnOpenSublistMovesClosedWithItsChildrenAndTheirRowsGo) {
    FileInfo* osric = open(kOsric);
    ListPlace gear = show(osric, "Equipment", {"Oilskin Pack"});
    ListPlace advantages = show(osric, "Advantages");
    EXPECT_EQ(dropSelection(false, gear, advantages, -1).transferred, 1);
    EXPECT_EQ(names(advantages), "Oilskin Pack(Oil Flask, Tinderbox), Reed-Witch Blood, Keen Memory, Trained Reflexes");
    EXPECT_EQ(rows(*advantages.box), "Oilskin Pack*, Reed-Witch Blood, Keen Memory, Trained Reflexes");
    // The selection falls to Reed Cloak, the row that moved up into the place of the dropped
    // sublist.
    EXPECT_EQ(rows(*gear.box), "Quarterstaff, Reed Cloak*");
    EXPECT_EQ(item(osric, "Oil Flask")->parent, item(osric, "Oilskin Pack"));
    // The category an item came from is noted when it enters a list of another category; the next
    // test shows it cleared on the way back.
    EXPECT_EQ(item(osric, "Oilskin Pack")->originalCategory, "Equipment");
    expectSameAsFresh(osric);
}

TEST_F(ItemDrop, BetweenListsOfOneSheetNothingIsAskedAndAutomaticItemsStay) {
    FileInfo* osric = open(kOsric);
    ListPlace advantages = show(osric, "Advantages");
    ListPlace spells = show(osric, "Spells");
    // The pointer is used through both drops: a move relinks the same item and does not replace it
    // with a copy.
    ListItem* blood = item(osric, "Reed-Witch Blood");
    blood->flags2 |= ItemDeleteAuto;  // a move must not delete what it added, whatever the item asks
    advantages.box->setCurSel(row(advantages, "Trained Reflexes"));  // the caret off the selection
    advantages.box->setSel(row(advantages, "Trained Reflexes"), false);
    advantages.box->setSel(row(advantages, "Reed-Witch Blood"), true);

    DropResult moved = dropSelection(false, advantages, spells, row(spells, "Kindle"));
    EXPECT_EQ(moved.transferred, 1);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    EXPECT_EQ(names(spells), "Kindle, Reed-Witch Blood, Whisper Flame, Lantern Ward, Fogwalk");
    EXPECT_EQ(rows(*spells.box), "Kindle, Reed-Witch Blood*, Whisper Flame, Lantern Ward, Fogwalk");
    EXPECT_EQ(rows(*advantages.box), "Keen Memory, Trained Reflexes*");  // the former caret row
    EXPECT_EQ(blood->originalCategory, "Advantages");
    // Within one sheet the id stays, so Herb Lore's autoParentId of 1 still leads to the item that
    // added it.
    EXPECT_EQ(blood->autoId, 1);
    ASSERT_NE(item(osric, "Herb Lore"), nullptr);
    EXPECT_EQ(item(osric, "Herb Lore")->autoParentId, 1);
    EXPECT_TRUE(isModified(osric));
    expectSameAsFresh(osric);

    // Back to a list of the category it came from: the original category goes.
    select(spells, {"Reed-Witch Blood"});
    EXPECT_EQ(dropSelection(false, spells, advantages, -1).transferred, 1);
    EXPECT_EQ(names(advantages), "Reed-Witch Blood, Keen Memory, Trained Reflexes");
    EXPECT_EQ(blood->originalCategory, "");
    expectSameAsFresh(osric);
}

// Many rows moved at once whose items adjust the bases others are costed by (and the bases moved
// with them): the costs, totals and bonuses come out as the sheet read afresh has them, each way.
TEST_F(ItemDrop, BasesMovedWithTheirAdjustersLeaveEveryValueAsAFreshRead) {
    // The sheet is written as text so that each formula is known. A field on the dialog reads both
    // list totals, LC00 and LC01, so it depends on the rows whichever list they are in.
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Dravik\nlevel 1\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"LC00+LC01\" 8 8 60 10 right Total\nend\n"
                       "list \"From\"\n\tcatname \"From\"\n\tvar LC00 0\n";
    for (int b = 0; b < 3; ++b)
        text += "\titem \"Base " + std::to_string(b) + "\"\n\t\tvarname \"Bq" + std::to_string(b) +
                "\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n";
    // Each row is costed by one of the three bases in turn, and every fourth raises its base by 3:
    // rows 9, 21 and 33 raise Bq0, by 9 together. Moving them all at once takes away and gives
    // back bonuses that rows moved earlier or later depend on.
    for (int i = 0; i < 40; ++i) {
        std::string base = "Bq" + std::to_string(i % 3);
        text += "\titem \"Row " + std::to_string(i) + "\"\n\t\tvarname \"Rq" + std::to_string(i) +
                "\"\n\t\tlevel \"1\"\n\t\tformula \"x*2+integer((" + base + "+&" + base + ")/2)\"\n";
        if (i % 4 == 1)
            text += "\t\tadj \"" + base + "+3\"\n";
        if (i % 10 == 9)  // reads the list total the rows before it make
            text += "\t\tcheckexp \"x>=1 and LC01>=0\"\n";
    }
    text += "end\nlist \"To\"\n\tcatname \"To\"\n\tvar LC01 0\nend\nend\n";
    fs::path file = fs::path(::testing::TempDir()) / "drop_adjusters.chr";
    std::vector<uint8_t> bytes = packBlocks(text);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    FileInfo* sheet = open(file);
    ASSERT_NE(sheet, nullptr);
    ListPlace from = show(sheet, "From");
    ListPlace to = show(sheet, "To");
    // At level 1 the x*2 part alone comes to 2, so anything above it comes from the base. Without
    // this check the comparisons below could pass on a sheet where no base had an effect.
    EXPECT_GT(item(sheet, "Row 0")->cost, 2.0f);  // the base's bonus reaches the cost

    from.box->setCurSel(0);
    from.box->selectRange(0, from.box->count() - 1);
    // The three bases and the forty rows. The destination is empty at this point, and -1 is still
    // a valid place in it.
    EXPECT_EQ(dropSelection(false, from, to, -1).transferred, 43);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    expectSameAsFresh(sheet);

    to.box->setCurSel(0);
    to.box->selectRange(0, to.box->count() - 1);
    // The way back starts from a live sheet that has already been through one drop, so anything
    // the first drop left stale would show up in this comparison.
    EXPECT_EQ(dropSelection(false, to, from, -1).transferred, 43);
    expectSameAsFresh(sheet);
    fs::remove(file);
}

TEST_F(ItemDrop, ACopyWithinOneSheetGivesEveryCopiedAutomaticIdANewId) {
    FileInfo* osric = open(kOsric);
    ListItem* flask = item(osric, "Oil Flask");
    // Gives a child an id of its own, as the sample's pack has none, so that the copy has to
    // renumber below the top level too.
    flask->autoId = takeNextAutoId(osric);  // an id below a sublist goes with the copy too
    ListPlace advantages = show(osric, "Advantages", {"Reed-Witch Blood"});
    ListPlace gear = show(osric, "Equipment", {"Oilskin Pack"});

    EXPECT_EQ(dropSelection(true, advantages, advantages, row(advantages, "Trained Reflexes")).transferred, 1);
    EXPECT_EQ(dropSelection(true, gear, gear, row(gear, "Reed Cloak")).transferred, 1);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    EXPECT_EQ(names(advantages), "Reed-Witch Blood, Keen Memory, Trained Reflexes, Reed-Witch Blood");
    EXPECT_EQ(names(gear), "Quarterstaff, Oilskin Pack(Oil Flask, Tinderbox), Reed Cloak, Oilskin Pack(Oil Flask, Tinderbox)");
    std::vector<int32_t> ids = autoIds(osric);
    // Two originals and their two copies. A repeated id would make the set smaller than the
    // vector, and a lookup by id could then land on the wrong item.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "every id once";
    // item() finds the original here because the copy was dropped at the end of the same list.
    EXPECT_EQ(item(osric, "Reed-Witch Blood")->autoId, 1);          // the original keeps its id
    EXPECT_EQ(item(osric, "Herb Lore")->autoParentId, 1);           // and what it added stays its own
    EXPECT_EQ(findSheetItemById(osric, 1), item(osric, "Reed-Witch Blood"));
    expectSameAsFresh(osric);
}

// At most one question is asked. A different system comes first, so "MARSHLAND" at level 3 raises
// no level question, and names are compared without regard to case, so "dravik" leads only to the
// level question. No and Cancel both stop the drop.
TEST_F(ItemDrop, BetweenSheetsADifferentGameSystemOrLevelIsAsked) {
    struct Case {
        const char* system;
        int level;
        int answer;
        const char* caption;
        int help;
    };
    const Case cases[] = {
        {"Marshland", 1, ResultYes, "Different Game System", 204},
        {"MARSHLAND", 3, ResultNo, "Different Game System", 204},
        {"dravik", 3, ResultYes, "Different Game System Level", 205},
        {"Dravik", 3, ResultCancel, "Different Game System Level", 205},
    };
    // The help number tells the two questions apart. The second return spells out std::string
    // because both returns of the lambda must have the same type.
    auto expectedText = [](const Case& c) {
        if (c.help == 204)
            return "The source character sheet uses the Dravik game system, but the destination character sheet "
                   "uses the " + std::string(c.system) + " game system.\r\n\r\nDo you wish to drop the items anyway?";
        return std::string("The source character sheet is at level 1, but the destination character sheet is at "
                           "level 3.\r\n\r\nDo you wish to drop the items anyway?");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.answer));
        FileInfo* osric = open(kOsric);
        FileInfo* wenna = open(kWenna);
        // Changed only in memory after loading, which makes one sample file serve for each
        // mismatch.
        wenna->gameSystemName = c.system;
        wenna->level = c.level;
        ListPlace from = show(osric, "Spells", {"Fogwalk"});
        ListPlace to = show(wenna, "Spells");
        std::string before = names(to);
        host.queueAnswer(c.answer);
        DropResult result = dropSelection(false, from, to, -1);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].caption, c.caption);
        EXPECT_EQ(host.messages[0].text, expectedText(c));
        EXPECT_EQ(host.messages[0].helpContext, c.help);
        bool dropped = c.answer == ResultYes;
        EXPECT_EQ(result.transferred, dropped ? 1 : 0);
        // Dropped at -1, the item comes first; the comma is needed only when the list already had
        // items.
        EXPECT_EQ(names(to), !dropped ? before : before.empty() ? "Fogwalk" : "Fogwalk, " + before);
        EXPECT_EQ(findItem(from.list->items, "Fogwalk") == nullptr, dropped);
        EXPECT_EQ(isModified(osric), dropped);
        EXPECT_EQ(isModified(wenna), dropped);
        host.messages.clear();
    }
}

// Reed-Witch Blood added Herb Lore in another list, so taking it to another sheet raises a
// question. Yes takes both and counts 2, No takes only the selected item and counts 1, and Cancel
// stops the whole drop with 0.
TEST_F(ItemDrop, BetweenSheetsTheAssociatedItemsGoAlongWhenTheUserSaysYes) {
    struct Case {
        bool copy;
        int answer;
        const char* caption;
        bool dropped;
        bool associatedGo;
    };
    const Case cases[] = {
        {false, ResultYes, "Move Associated Items?", true, true},
        {false, ResultNo, "Move Associated Items?", true, false},
        {false, ResultCancel, "Move Associated Items?", false, false},
        {true, ResultYes, "Copy Associated Items?", true, true},
        {true, ResultNo, "Copy Associated Items?", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.answer));
        FileInfo* osric = open(kOsric);
        FileInfo* wenna = open(kWenna);
        ListPlace from = show(osric, "Advantages", {"Reed-Witch Blood"});
        ListPlace to = show(wenna, "Advantages");
        ListPlace wennaSkills = show(wenna, "Skills");
        ListPlace osricSkills = show(osric, "Skills");
        // Taken before the drop, so that the cases in which Herb Lore stays can expect exactly the
        // same rows, selection marks included.
        std::string osricSkillRows = rows(*osricSkills.box);
        std::string wennaSkillRows = rows(*wennaSkills.box);
        host.queueAnswer(c.answer);
        DropResult result = dropSelection(c.copy, from, to, row(to, "Patron"));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].caption, c.caption);
        EXPECT_EQ(host.messages[0].helpContext, 207);
        EXPECT_EQ(result.transferred, !c.dropped ? 0 : c.associatedGo ? 2 : 1);
        EXPECT_EQ(names(to), c.dropped ? "Stout Frame, Patron, Reed-Witch Blood, Lucky Streak"
                                       : "Stout Frame, Patron, Lucky Streak");
        EXPECT_EQ(names(wennaSkills), c.associatedGo ? "Boatwright, Pole-Fighting, Sling, Herb Lore"
                                                     : "Boatwright, Pole-Fighting, Sling");
        // The rows of both lists of the associated item follow; the caret stands on the row that
        // was last before it came.
        EXPECT_EQ(rows(*wennaSkills.box), c.associatedGo ? "Boatwright, Pole-Fighting, Sling*, Herb Lore" : wennaSkillRows);
        EXPECT_EQ(rows(*osricSkills.box), c.associatedGo && !c.copy ? "Tide Lore*, Old Script, Fast Talk" : osricSkillRows);
        bool osricKeeps = c.copy || !c.dropped;
        EXPECT_EQ(findItem(from.list->items, "Reed-Witch Blood") != nullptr, osricKeeps);
        // After a move answered with No, Herb Lore remains in the source although the item that
        // added it has gone.
        EXPECT_EQ(itemOrNull(osric, "Herb Lore") != nullptr, c.copy || !c.associatedGo);
        EXPECT_EQ(isModified(wenna), c.dropped);
        // A copy only reads the source sheet, so it must not be marked as modified.
        EXPECT_EQ(isModified(osric), c.dropped && !c.copy);
        if (c.dropped) {
            // In the other sheet the item has an id of that sheet, and what it added points at it.
            ListItem* blood = test::found(findItem(to.list->items, "Reed-Witch Blood"), "Reed-Witch Blood");
            // The 1 is a new number from this sheet's own counter, equal to the old id only by
            // chance. As nextAutoId is also 1 afterwards, that field holds the last id given out,
            // not the next one.
            EXPECT_EQ(blood->autoId, 1);
            EXPECT_EQ(wenna->nextAutoId, 1);
            if (c.associatedGo) {
                EXPECT_EQ(test::found(findItem(wennaSkills.list->items, "Herb Lore"), "Herb Lore")->autoParentId, blood->autoId);
            }
            EXPECT_EQ(rows(*to.box), "Stout Frame, Patron, Reed-Witch Blood*, Lucky Streak");
        }
        if (osricKeeps) {
            EXPECT_EQ(item(osric, "Reed-Witch Blood")->autoId, 1);
        }
        expectSameAsFresh(osric);
        expectSameAsFresh(wenna);
        host.messages.clear();
    }
}

// Capacity is checked for the selection as a whole: three rows that do not all fit leave all three
// where they were, with no partial move.
TEST_F(ItemDrop, ADropThatWouldOverflowAListOrHasNoPlaceIsRefusedWithItsMessage) {
    FileInfo* osric = open(kOsric);
    ListPlace advantages = show(osric, "Advantages", {"Reed-Witch Blood", "Keen Memory", "Trained Reflexes"});
    ListPlace spells = show(osric, "Spells");
    EXPECT_EQ(dropSelection(false, advantages, spells, 0).transferred, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Cannot Drop Items");
    EXPECT_EQ(host.messages[0].text,
              "The items may not be dropped here because the capacity of the Spells list would be exceeded.");
    EXPECT_EQ(host.messages[0].helpContext, 206);
    EXPECT_EQ(host.messages[0].style & MsgIconMask, MsgIconWarning);

    struct Refusal {
        ListPlace destination;
        const char* text;
    };
    // Each case leaves out one part of the destination. A missing list box has its own message,
    // while a missing list or sheet counts as an internal error. The source selection survives
    // each refusal, so it can be used again.
    const Refusal refusals[] = {
        {{osric, spells.list, nullptr}, "No list control for dropping."},
        {{osric, nullptr, spells.box}, "Internal error: file dragdrop, line 1"},
        {{nullptr, spells.list, spells.box}, "Internal error: file dragdrop, line 1"},
    };
    for (const Refusal& r : refusals) {
        host.messages.clear();
        EXPECT_EQ(dropSelection(false, advantages, r.destination, 0).transferred, 0);
        EXPECT_EQ(host.lastText(), r.text);
    }
    EXPECT_EQ(names(advantages), "Reed-Witch Blood, Keen Memory, Trained Reflexes");
    EXPECT_EQ(names(spells), "Kindle, Whisper Flame, Lantern Ward, Fogwalk");
    EXPECT_FALSE(isModified(osric));
}

TEST_F(ItemDrop, AnItemWhoseInsertionFailsStaysWhereItWas) {
    // A move has to put its item back after the failure and a copy has to discard its new item, so
    // both ways are tried and must end in the same state.
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        FileInfo* osric = open(kOsric);
        ListPlace advantages = show(osric, "Advantages", {"Keen Memory"});
        ListPlace spells = show(osric, "Spells");
        spells.box->reset();  // the list box no longer shows the list's rows: no row can take the item
        std::string variables = allVariables(*osric);
        EXPECT_EQ(dropSelection(copy, advantages, spells, -1).transferred, 0);
        EXPECT_EQ(host.lastText(), "List Inconsistency: Keen Memory");
        EXPECT_EQ(names(advantages), "Reed-Witch Blood, Keen Memory, Trained Reflexes");
        EXPECT_EQ(names(spells), "Kindle, Whisper Flame, Lantern Ward, Fogwalk");
        // The offset equals the length of the text before it, so the item's row is second again,
        // whether or not it carries a star.
        EXPECT_EQ(rows(*advantages.box).find("Keen Memory"), std::string("Reed-Witch Blood, ").size());
        EXPECT_EQ(item(osric, "Keen Memory")->list, advantages.list);
        // The unfiltered variables are compared, so the failed attempt may not even leave a
        // placeholder behind.
        EXPECT_EQ(allVariables(*osric), variables);
        EXPECT_FALSE(isModified(osric));
        expectSameAsFresh(osric);
        host.messages.clear();
    }
}

TEST_F(ItemDrop, ADropEndedPartWayMarksEverySheetItChanged) {
    FileInfo* osric = open(kOsric);
    FileInfo* wenna = open(kWenna);
    ListPlace from = show(osric, "Advantages", {"Reed-Witch Blood"});
    ListPlace to = show(wenna, "Advantages");
    // The set is built by hand and passed to dropItems, because the list has to be renamed between
    // collecting the items and dropping them. dropSelection would leave no moment for that.
    ItemTransferSet set(osric);
    ASSERT_EQ(set.collect(osric, *from.box), 1);
    ASSERT_TRUE(set.hasAssociated());
    test::found(findList(osric, "Skills"), "Skills")->name = "Lore and Skills";  // the associated items' list can no longer be found
    host.queueAnswer(ResultYes);
    DropResult result = dropItems(false, from, to, -1, set);
    // The selected item had already arrived when the lookup of Skills failed. It stays and is
    // counted, while Herb Lore remains in the source.
    EXPECT_EQ(result.transferred, 1);
    EXPECT_EQ(host.lastText(), "Cannot find list window: Skills");
    EXPECT_EQ(names(to), "Reed-Witch Blood, Stout Frame, Patron, Lucky Streak");
    EXPECT_NE(item(osric, "Herb Lore"), nullptr);
    // The early end must not skip the marking: one sheet gained an item and the other lost it, and
    // an unmarked sheet would not show that it has changes to save.
    EXPECT_TRUE(isModified(wenna));
    EXPECT_TRUE(isModified(osric));
    expectSameAsFresh(wenna);
}

}  // namespace
}  // namespace scrivan::test
