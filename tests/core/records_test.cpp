// Sheet records: defaults at creation, the creation stamp, and the free functions over whole trees
// (run under the address sanitizer, a leak or a freed child fails the test).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/linked_list.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// Builds sheet records by hand out of raw pointers and passes them to the free functions, with the
// sanitizer judging much of the result. Records are chained through next and nest through
// children, and a test owns what it allocates until it hands it to a free call. newItem feeds
// newNestedSublist, which feeds newFullSheet, so the whole-sheet tests also cover nested items.
// The assertions here stop the build if a listed record type no longer satisfies ChainNode.
static_assert(ChainNode<ListItem> && ChainNode<ItemOption> && ChainNode<OptionListNode> && ChainNode<DialogField> &&
              ChainNode<Definition> && ChainNode<DataFileRef> && ChainNode<GameSystem> && ChainNode<MasterList> &&
              ChainNode<OpenDataSheet> && ChainNode<StringDef> && ChainNode<CategoryBonus>);

// The caller owns the result. Each item carries two chained options and an alternative format, so
// a free function that misses one of these places leaks even for a plain item.
ListItem* newItem(const std::string& name, int kind = ItemPlain) {
    ListItem* item = new ListItem;
    item->kind = kind;
    item->name = name;
    item->category = "Weapons;Melee";
    ItemOption* second = new ItemOption;
    second->name = "Edge";
    second->value = "+1";
    ItemOption* first = new ItemOption;
    first->name = "Balance";
    // The options are allocated in reverse, but the chain reads Balance, then Edge.
    first->next = second;
    item->options = first;
    item->altFormats.append(std::make_unique<AltFormat>("Short", "Name", "%0ln"));
    return item;
}

// A sublist holding a sublist holding two items.
ListItem* newNestedSublist() {
    ListItem* outer = newItem("Outer", ItemSublist);
    ListItem* inner = newItem("Inner", ItemSublist);
    inner->children = newItem("Leaf 1");
    inner->children->next = newItem("Leaf 2");
    // Parent links point back up the tree and own nothing; ownership runs down through children
    // and along next.
    inner->children->parent = inner->children->next->parent = inner;
    outer->children = inner;
    inner->parent = outer;
    return outer;
}

TEST(SheetRecords, DefaultsAtCreation) {
    ListItem item;
    // A multiplier of 1 and additions of 0 leave a value unchanged when applied, so a new item has
    // no effect of its own.
    EXPECT_EQ(item.multiplier, 1.0f);
    EXPECT_EQ(item.additions, 0.0f);
    EXPECT_EQ(item.level.type, TypeInteger);
    ListWindow list;
    EXPECT_EQ(list.name, "(Unknown)");
    EXPECT_EQ(list.totalPrompt, "Total");
    GameSystem system;
    EXPECT_EQ(system.level, -1);
    FileInfo sheet;
    // A new record has tag 0; newFullSheet has to set FileInfoTag itself to get a sheet that is
    // marked as in use.
    EXPECT_EQ(sheet.tag, 0);
    EXPECT_EQ(sheet.listCount, 0);
    EXPECT_TRUE(sheet.associatedFiles.empty());
}

TEST(SheetRecords, BitFieldsOfTheItemFlags) {
    // 0x3FF has ten bits set but the field is nine wide, so the top bit is dropped and 0x1FF is
    // read back. ItemGeneric, set beforehand, must survive the write.
    uint32_t flags = withBitField(ItemGeneric, ItemRandShift, 9, 0x3FF);
    EXPECT_EQ(bitField(flags, ItemRandShift, 9), 0x1FFu);
    EXPECT_TRUE(flags & ItemGeneric);
    flags = withBitField(flags, ItemSortShift, 4, 3);
    EXPECT_EQ(bitField(flags, ItemSortShift, 4), 3u);
    // Writing the sort field must leave the random field as it was, since both share one 32-bit
    // word.
    EXPECT_EQ(bitField(flags, ItemRandShift, 9), 0x1FFu);
}

TEST(CreatedStamp, MonthDayYearAndTimeOrTheFallback) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so 124 and 2 stand for March 2024.
    // One-digit parts are padded with a zero.
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 2;
    EXPECT_EQ(formatCreatedStamp(&time), "03/07/2024 09:05:02");
    EXPECT_EQ(formatCreatedStamp(nullptr), "01/01/1997 01:00:00");
    FileInfo sheet;
    // The stamp comes from the running clock, so its value cannot be predicted and just its shape
    // is compared.
    stampCreated(sheet);
    const std::string shape = "dd/dd/dddd dd:dd:dd";
    std::string stamp = sheet.created.str();
    // This must be an ASSERT: the loop below indexes stamp by the length of shape and would run
    // past a shorter text.
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    // A 'd' in shape accepts a digit, and other characters must match exactly. The cast to
    // unsigned char matters because isdigit is undefined for negative char values.
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0 : stamp[i] == shape[i])
            << stamp;
}

TEST(FreeItem, WithChildrenFreesEveryLevelWithoutChildrenLeavesThem) {
    // There is nothing to assert after this call; a level that was missed shows up as a leak.
    freeItem(newNestedSublist(), true);

    ListItem* outer = newNestedSublist();
    ListItem* inner = outer->children;
    // With false, outer goes but its children stay allocated and pass back to the test. Reading
    // inner and its second leaf afterwards would be a use after free if they had gone too, and
    // inner then needs its own free.
    freeItem(outer, false);
    EXPECT_EQ(inner->name, "Inner");
    EXPECT_EQ(inner->children->next->name, "Leaf 2");
    freeItem(inner, true);
    freeItem(nullptr, true);
}

TEST(FreeItem, ContentsAloneEmptiesTheRecord) {
    ListItem* item = newNestedSublist();
    // Unlike freeItem, this leaves the record itself allocated, so its members can be inspected
    // and the test must still delete it.
    freeItemContents(item, true);
    EXPECT_TRUE(item->name.empty());
    EXPECT_TRUE(item->category.empty());
    EXPECT_EQ(item->options, nullptr);
    EXPECT_TRUE(item->altFormats.empty());
    EXPECT_EQ(item->children, nullptr);
    delete item;
}

TEST(FreeItem, LongChainsAndDeepTreesFreeWithoutDeepRecursion) {
    constexpr int Count = 100000;
    ListItem* chain = nullptr;
    // Each new item is put in front of the chain. A free that recursed once per item would need
    // 100000 nested calls here and could exhaust the stack.
    for (int i = 0; i < Count; ++i) {
        ListItem* item = new ListItem;
        item->options = new ItemOption;
        item->next = chain;
        chain = item;
    }
    freeItemChain(chain);

    ListItem* top = newItem("top", ItemSublist);
    ListItem* bottom = top;
    // This tree is 100000 levels deep, with a sibling at each thousandth level (i = 0, 1000, up to
    // 99000, so 100 of them). A free therefore has to follow children and next together. The loop
    // sets no parent links, so the free cannot depend on them to climb back.
    for (int i = 0; i < Count; ++i) {
        bottom->children = new ListItem;
        bottom->children->kind = ItemSublist;
        if (i % 1000 == 0)
            bottom->children->next = newItem("sibling");
        bottom = bottom->children;
    }
    freeItem(top, true);

    OptionListNode* folder = new OptionListNode;
    folder->nodeFlags = OptionNodeFolder;
    OptionListNode* deepest = folder;
    // The same shape for option list nodes, which have their own free function and so need their
    // own depth check.
    for (int i = 0; i < Count; ++i) {
        deepest->children = new OptionListNode;
        deepest->children->nodeFlags = OptionNodeFolder;
        if (i % 1000 == 0)
            deepest->children->next = new OptionListNode;
        deepest = deepest->children;
    }
    freeOptionListNode(folder);
}

TEST(FreeItem, ArraysFreeEachItemWithItsChildren) {
    // The null entry checks that gaps in the array are tolerated. The vector is emptied as well,
    // so no dangling pointers stay behind in it.
    std::vector<ListItem*> items{newNestedSublist(), newItem("Plain"), nullptr};
    freeItemArray(items);
    EXPECT_TRUE(items.empty());
}

TEST(OptionListTree, InsertionKeepsArrivalOrderAmongNamesEqualWithoutCase) {
    OptionListNode* chain = nullptr;
    // The tag records the order of arrival, which tells apart names that differ in case alone. The
    // insert call takes the chain head by reference, may replace it, and returns the zero-based
    // position of the new node.
    auto insert = [&chain](const char* name, int tag) {
        OptionListNode* node = new OptionListNode;
        node->name = name;
        node->dataSheetTag = tag;
        return insertOptionListNode(chain, node);
    };
    EXPECT_EQ(insert("Beta", 1), 0);
    EXPECT_EQ(insert("delta", 2), 1);
    EXPECT_EQ(insert("alpha", 3), 0);
    // The chain is alpha, Beta, delta at this point. BETA equals Beta without case and goes after
    // it, at 2; the next beta goes after both, at 3; Epsilon follows delta at 5. Reading the tags
    // along the chain gives 3, 1, 4, 5, 2, 6.
    EXPECT_EQ(insert("BETA", 4), 2);
    EXPECT_EQ(insert("beta", 5), 3);
    EXPECT_EQ(insert("Epsilon", 6), 5);
    std::vector<int> order;
    for (OptionListNode* node = chain; node; node = node->next)
        order.push_back(node->dataSheetTag);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 5, 2, 6}));
    freeOptionListNodes(chain);
}

TEST(AltFormats, CopiesAreDeepAndPositionsAreChecked) {
    AltFormatArray formats;
    formats.append(std::make_unique<AltFormat>("Short", "Name", "%0ln"));
    // Insert positions are clamped to the valid range: -5 becomes 0, and 99 becomes 2, the end of
    // an array of two.
    EXPECT_EQ(formats.insertAt(-5, std::make_unique<AltFormat>("First", "", "")), 0);
    EXPECT_EQ(formats.insertAt(99, std::make_unique<AltFormat>("Last", "", "")), 2);
    AltFormatArray copy(formats);
    // Changing the source after the copy shows that the formats themselves were duplicated, not
    // just the pointers to them.
    formats.at(1)->format = "changed";
    EXPECT_EQ(copy.at(1)->format, "%0ln");
    EXPECT_EQ(copy.at(3), nullptr);
    // removeAt hands ownership to the caller. Unlike insertAt, it does not clamp: position 2 of
    // the remaining two entries yields null, as at(3) did for three.
    std::unique_ptr<AltFormat> removed = copy.removeAt(0);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->name, "First");
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.removeAt(2), nullptr);
}

// A sheet with something in every owned place.
FileInfo* newFullSheet() {
    // The caller owns the sheet. Anything newly owned by FileInfo belongs here too, or the
    // FreeSheet tests will not notice when it leaks.
    FileInfo* sheet = new FileInfo;
    sheet->tag = FileInfoTag;
    sheet->name = "hero.chr";
    sheet->title = "Hero";
    sheet->notes = "Notes";
    sheet->associatedFiles.add("/tmp/other.chr");
    sheet->pageInfo.textProperties.tabs.push_back({720, 0});
    DataFileRef* ref = new DataFileRef;
    ref->name = "core.dat";
    sheet->dataFiles = ref;
    Definition* definition = new Definition;
    definition->name = "strength";
    definition->text = "10";
    sheet->definitions = definition;

    // The lists are part of the record, and listCount says how many are in use, so it has to agree
    // with the entries filled below.
    sheet->listCount = 2;
    sheet->lists[0].name = "Skills";
    sheet->lists[0].items = newNestedSublist();
    sheet->lists[0].items->next = newItem("Swimming");
    sheet->lists[1].categoryBonuses = new CategoryBonus;
    sheet->lists[1].categoryBonuses->next = new CategoryBonus;
    sheet->lists[1].altFormats.append(std::make_unique<AltFormat>("Wide", "", ""));

    sheet->dialogCount = 1;
    DialogWindow& dialog = sheet->dialogs[0];
    dialog.name = "Main";
    dialog.fontList.resize(2);
    DialogField* listField = new DialogField;
    listField->kind = FieldList;
    // A list field owns a whole ListWindow with its own items, so freeing the dialog has to reach
    // an item tree through the field.
    listField->list = new ListWindow;
    listField->list->items = newNestedSublist();
    DialogField* pictureField = new DialogField;
    pictureField->kind = FieldPicture;
    pictureField->picture.raw.assign(1000, 0x42);
    DialogField* bitmapField = new DialogField;
    bitmapField->kind = FieldBitmap;
    bitmapField->bitmapNames = {"a.bmp", "b.bmp"};
    listField->next = pictureField;
    pictureField->next = bitmapField;
    dialog.fields = listField;
    return sheet;
}

// Records the wait-cursor switches, answering everything else as nothing happened.
struct CursorLog final : Host {
    // The log installs itself as the host on construction and puts the earlier one back on
    // destruction, so it must stay in scope for the calls it observes.
    CursorLog() : previous(setHost(this)) {}
    ~CursorLog() override { setHost(previous); }
    int runMessageDialog(const MessageRequest&) override { return 1; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool on) override { switches.push_back(on); }
    FileChoice chooseFile(const FileDialogRequest&) override { return {}; }
    bool showHelp(const std::string&, const std::string&) override { return false; }
    std::vector<bool> switches;
    Host* previous;
};

TEST(FreeSheet, FreesEveryListDialogAndDefinitionUnderTheBusyCursor) {
    CursorLog log;
    freeSheet(newFullSheet());
    freeSheet(nullptr);
    // Two calls but a single on and off pair: freeing a null sheet must not touch the cursor.
    EXPECT_EQ(log.switches, (std::vector<bool>{true, false}));
}

TEST(FreeSheet, ResourcesReleasedLeaveAnEmptyClosingRecord) {
    FileInfo* sheet = newFullSheet();
    // Release empties the record without deleting it and keeps plain data such as the list name.
    // The later freeSheet must cope with a sheet that is already released.
    releaseSheetResources(*sheet);
    EXPECT_TRUE(sheet->flags & SheetClosing);
    EXPECT_TRUE(sheet->notes.empty());
    EXPECT_EQ(sheet->lists[0].items, nullptr);
    EXPECT_EQ(sheet->lists[0].name, "Skills");
    EXPECT_EQ(sheet->lists[1].categoryBonuses, nullptr);
    EXPECT_TRUE(sheet->lists[1].altFormats.empty());
    EXPECT_EQ(sheet->dialogs[0].fields, nullptr);
    EXPECT_TRUE(sheet->dialogs[0].fontList.empty());
    EXPECT_EQ(sheet->definitions, nullptr);
    freeSheet(sheet);
}

TEST(FreeSheet, ClearFileInfoKeepsNameAndPath) {
    FileInfo* sheet = newFullSheet();
    sheet->path = "/games/hero.chr";
    // The record stays allocated with its tag back at 0, and freeSheet must still accept it in
    // that state.
    clearFileInfo(sheet);
    EXPECT_EQ(sheet->tag, 0);
    EXPECT_TRUE(sheet->title.empty());
    EXPECT_EQ(sheet->dataFiles, nullptr);
    EXPECT_TRUE(sheet->associatedFiles.empty());
    EXPECT_TRUE(sheet->pageInfo.textProperties.tabs.empty());
    EXPECT_EQ(sheet->name, "hero.chr");
    EXPECT_EQ(sheet->path, "/games/hero.chr");
    freeSheet(sheet);
}

TEST(FreeSheet, ContentsOfAFailedDataSheetReadGoWithItsPrivateGameSystem) {
    FileInfo sheet;
    sheet.kind = FileDataSheet;
    sheet.tag = FileInfoTag;
    // listCount is left at its default of 0, yet the items of the first list must still be freed
    // for a data sheet.
    sheet.lists[0].items = newNestedSublist();
    GameSystem* system = new GameSystem;
    system->name = "Dravik";
    OpenDataSheet* loaded = new OpenDataSheet;
    loaded->fileName = "core.dat";
    system->dataSheets = loaded;
    MasterList* master = new MasterList;
    master->name = "Skills";
    master->items = newNestedSublist();
    master->next = new MasterList;
    system->masterLists = master;
    OptionListNode* folder = new OptionListNode;
    folder->nodeFlags = OptionNodeFolder;
    folder->name = "Edges";
    folder->children = new OptionListNode;
    system->optionLists = folder;
    StringDef* strings = new StringDef;
    strings->name = "greeting";
    strings->text = "Hail";
    system->stringDefs = strings;
    system->definitions = new Definition;
    sheet.gameSystem = system;
    sheet.definitions = new Definition;

    // The sheet lives on the stack, so its contents must go without the record being deleted. The
    // private game system goes with its data sheets, master lists, option tree, strings and
    // definitions.
    freeSheetContents(&sheet);
    EXPECT_EQ(sheet.lists[0].items, nullptr);
    EXPECT_EQ(sheet.gameSystem, nullptr);
    EXPECT_EQ(sheet.definitions, nullptr);
    EXPECT_EQ(sheet.tag, 0);
}

TEST(FreeDialog, FieldsOfEveryKindAndTheFontList) {
    DialogWindow dialog;
    dialog.fontList.resize(3);
    dialog.help = "Main dialog";
    DialogField* combo = new DialogField;
    combo->kind = FieldComboBox;
    combo->comboEntries = "One;1;Two;2;";
    DialogField* button = new DialogField;
    button->kind = FieldButton;
    button->upImageName = "up.bmp";
    button->downImageName = "down.bmp";
    combo->next = button;
    dialog.fields = combo;
    // This is a second pointer to a field the chain already owns. It must be reset along with the
    // chain, and freeing through it as well would free the button twice.
    dialog.firstFocusField = button;
    freeDialogWindow(nullptr, &dialog);
    EXPECT_EQ(dialog.fields, nullptr);
    EXPECT_EQ(dialog.firstFocusField, nullptr);
    EXPECT_TRUE(dialog.fontList.empty());
    EXPECT_TRUE(dialog.help.empty());
    freeDialogWindow(nullptr, nullptr);
    freeDialogField(nullptr);
}

}  // namespace
}  // namespace scrivan
