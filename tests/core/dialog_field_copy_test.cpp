// Deep copies of dialog fields share nothing with their source (both are freed, the source's sheet
// may go first), and the dialog-field chain held on the program's clipboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/program_clipboard.h"
#include "base/settings.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "items/dialog_field_copy.h"
#include "items/option_clipboard.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// Stand-ins for run-time handles: never looked at, only compared.
template <class T>
T* handle(uintptr_t n) {
    // The factor keeps the values aligned and distinct, and any n above zero gives a non-null
    // pointer: 3 becomes 192. The same n gives the same pointer again, which lets a test compare
    // against it later.
    return reinterpret_cast<T*>(n * 64);
}

ListItem* newItem(const std::string& name, int32_t kind = ItemPlain) {
    auto* item = new ListItem;
    item->name = name;
    item->kind = kind;
    item->levelText = "2";
    return item;
}

// A list of a sublist (two children, the second with an option) and a plain item, with category
// bonuses, tied to a window.
ListWindow* newFieldList() {
    // The caller owns the whole tree through the returned list. Top-level items point to the list
    // and children point to their parent, so a copy has both kinds of back pointer to redirect.
    auto* list = new ListWindow;
    list->name = "Gear";
    list->checkExpression = "count<9";
    list->checkMessage = "Too much";
    list->defaultCheckMessage = "Default";
    list->displayFormat = "%name";
    list->header = "Name";
    // Set so that the null window expected in a copy proves it was cleared rather than never
    // filled.
    list->window = handle<HostWindow>(1);
    list->categoryBonuses = new CategoryBonus{nullptr, NameText("Blades"), 2};
    list->categoryBonuses->next = new CategoryBonus{nullptr, NameText("Bows"), 1};
    ListItem* pack = newItem("Pack", ItemSublist);
    ListItem* rope = newItem("Rope");
    ListItem* lamp = newItem("Lamp");
    lamp->options = new ItemOption;
    lamp->options->name = "Oil";
    rope->parent = lamp->parent = pack;
    rope->next = lamp;
    pack->children = rope;
    ListItem* sword = newItem("Sword");
    pack->next = sword;
    pack->list = sword->list = list;
    list->items = pack;
    return list;
}

// A field of the kind with every member set, whether its kind uses it or not.
DialogField* newFullField(int32_t kind) {
    auto* field = new DialogField;
    field->kind = kind;
    field->dialog = handle<DialogWindow>(2);
    field->control = handle<HostWindow>(3);
    field->controlState = 5;
    field->brush = handle<HostBrush>(4);
    field->name = "Field";
    field->text = "Caption";
    field->defaultText = "Default";
    field->checkExpression = "x>0";
    field->checkMessage = "Positive";
    field->script = "script.scr";
    field->fontExpression = "font";
    field->comboEntries = "One;1;Two;2;";
    field->format = "%d";
    field->formula = "x+1";
    field->picture.kind = PicturePng;
    field->picture.raw = {1, 2, 3, 4};
    field->upImageName = "up.bmp";
    field->downImageName = "down.bmp";
    // Each image gets its own number, so a mixed-up pointer would show. The shown bitmap repeats
    // number 7 because it refers to the first entry of bitmapImages and is no image of its own.
    field->upImage = handle<Skin>(5);
    field->downImage = handle<Skin>(6);
    field->bitmapNames = {"a.bmp", "b.bmp"};
    field->bitmapImages = {handle<Skin>(7), handle<Skin>(8)};
    field->shownBitmapName = "a.bmp";
    field->shownBitmap = handle<Skin>(7);
    // Other kinds keep a null list, and their copies are expected to have none either.
    if (kind == FieldList)
        field->list = newFieldList();
    return field;
}

// Frees a field whose run-time handles are stand-ins: they go before the field does.
void freeField(DialogField* field) {
    // Any image pointer still set would be released as if it were a real image. This is needed for
    // fields from newFullField; copies come with null images and can go straight to
    // freeDialogFields.
    field->upImage = field->downImage = field->shownBitmap = nullptr;
    field->bitmapImages.clear();
    freeDialogFields(nullptr, field);
}

// Follows the next links and does not descend: for the fixture list it gives Pack and Sword, not
// Rope or Lamp. A null chain gives an empty vector.
std::vector<std::string> childNames(const ListItem* chain) {
    std::vector<std::string> names;
    for (; chain; chain = chain->next)
        names.push_back(chain->name);
    return names;
}

// Expects the exact shape newFieldList builds. Text is compared by value, while nodes must differ
// by address, since a shared node would be freed twice. A failed ASSERT leaves just this helper,
// and the calling test goes on.
void expectListCopied(const ListWindow& source, const ListWindow& copy) {
    EXPECT_EQ(copy.window, nullptr);
    EXPECT_EQ(copy.sheet, nullptr);
    EXPECT_EQ(copy.totalVariable, nullptr);
    EXPECT_EQ(copy.displayFormat, source.displayFormat);
    EXPECT_EQ(copy.checkMessage, source.checkMessage);
    EXPECT_EQ(copy.defaultCheckMessage, source.defaultCheckMessage);
    ASSERT_NE(copy.categoryBonuses, nullptr);
    EXPECT_NE(copy.categoryBonuses, source.categoryBonuses) << "the bonuses are the copy's own";
    ASSERT_NE(copy.categoryBonuses->next, nullptr);
    EXPECT_EQ(copy.categoryBonuses->next->category.view(), "Bows");
    EXPECT_EQ(childNames(copy.items), (std::vector<std::string>{"Pack", "Sword"}));
    // Both chains advance in step and the loop stops at the shorter one; the name check above is
    // what catches a difference in length.
    for (const ListItem *a = copy.items, *b = source.items; a && b; a = a->next, b = b->next) {
        EXPECT_NE(a, b);
        // A back pointer still aimed at the source's list would dangle once the source is freed.
        EXPECT_EQ(a->list, &copy);
        EXPECT_EQ(a->parent, nullptr);
        if (!a->isSublist())
            EXPECT_EQ(a->levelText, b->levelText);
    }
    const ListItem* pack = copy.items;
    // Children are checked apart from the loop above, which sees the top level alone.
    EXPECT_EQ(childNames(pack->children), (std::vector<std::string>{"Rope", "Lamp"}));
    EXPECT_NE(pack->children, source.items->children);
    // The parent has to be the copied Pack; the source's Pack may be freed first.
    EXPECT_EQ(pack->children->parent, pack);
    const ListItem* lamp = pack->children->next;
    ASSERT_NE(lamp->options, nullptr);
    // The option hangs two levels down, on the second child, so this shows that the copy goes all
    // the way to the leaves.
    EXPECT_NE(lamp->options, source.items->children->next->options);
    EXPECT_EQ(lamp->options->name, "Oil");
}

// Gives each test an in-memory clipboard and a scripted host that collects the messages shown.
class DialogFieldCopy : public ::testing::Test {
protected:
    void SetUp() override { before_ = setClipboardSystem(&system_); }
    void TearDown() override {
        // The held copy goes while the memory clipboard is still installed; system_ itself is
        // destroyed after TearDown, so the previous system must be back by then.
        freeClipboardCopy();
        setClipboardSystem(before_);
    }
    ScriptedHost host_;
    MemoryClipboardSystem system_;
    ClipboardSystem* before_ = nullptr;
};

TEST_F(DialogFieldCopy, EveryKindCopiesOrClearsWhatItOwns) {
    for (int32_t kind : {FieldList, FieldEditVar, FieldComboBox, FieldPicture, FieldButton, FieldBitmap, FieldText}) {
        SCOPED_TRACE(kind);
        DialogField* source = newFullField(kind);
        DialogField* copy = copyDialogField(*source);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->kind, kind);
        // Pairs of member addresses let one loop compare the strings of copy and source by value.
        for (auto [a, b] : {std::pair{&copy->name, &source->name}, {&copy->text, &source->text},
                            {&copy->defaultText, &source->defaultText}, {&copy->checkMessage, &source->checkMessage},
                            {&copy->script, &source->script}, {&copy->fontExpression, &source->fontExpression},
                            {&copy->comboEntries, &source->comboEntries}, {&copy->formula, &source->formula},
                            {&copy->upImageName, &source->upImageName}})
            EXPECT_EQ(*a, *b);
        // Run-time state belongs to the source's open window, so a copy starts without it although
        // the source had a non-null value in each of these members.
        EXPECT_EQ(copy->dialog, nullptr);
        EXPECT_EQ(copy->control, nullptr);
        EXPECT_EQ(copy->controlState, 0);
        EXPECT_EQ(copy->brush, nullptr);
        EXPECT_EQ(copy->upImage, nullptr);
        EXPECT_EQ(copy->downImage, nullptr);
        EXPECT_EQ(copy->shownBitmap, nullptr);
        EXPECT_EQ(copy->picture.raw, source->picture.raw);
        EXPECT_EQ(copy->bitmapNames, source->bitmapNames);
        // A bitmap field keeps one empty slot per name, here two for a.bmp and b.bmp, so that
        // slots and names still match by index. Other kinds get no slots at all.
        if (kind == FieldBitmap)
            EXPECT_EQ(copy->bitmapImages, (std::vector<Skin*>{nullptr, nullptr})) << "the images load again";
        else
            EXPECT_TRUE(copy->bitmapImages.empty());
        if (kind == FieldList) {
            ASSERT_NE(copy->list, nullptr);
            EXPECT_NE(copy->list, source->list);
            expectListCopied(*source->list, *copy->list);
        } else {
            EXPECT_EQ(copy->list, nullptr);
        }
        // Each goes on its own: nothing may be freed twice.
        freeField(source);
        // The source is already gone, so memory shared with the copy would be freed a second time
        // here. The copy needs no freeField because its images are null.
        freeDialogFields(nullptr, copy);
    }
}

TEST_F(DialogFieldCopy, APutDetachesTheFieldsAndEveryGetCopiesThem) {
    auto sheet = std::make_unique<FileInfo>();
    DialogField* chain = newFullField(FieldList);
    chain->next = newFullField(FieldCheckbox);
    for (DialogField* field = chain; field; field = field->next) {
        field->upImage = field->downImage = field->shownBitmap = nullptr;
        field->bitmapImages.clear();
        field->sheet = sheet.get();
        field->checkState = 1;
    }
    // The list holds a sheet pointer of its own besides the field's, and both must be cleared.
    chain->list->sheet = sheet.get();

    // From a successful put on, the clipboard owns the chain; the test may still read it but must
    // not free it.
    ASSERT_EQ(putClipboardDialogFields(chain), 1);
    for (const DialogField* field = chain; field; field = field->next) {
        EXPECT_EQ(field->sheet, nullptr);
        EXPECT_EQ(field->control, nullptr);
        EXPECT_EQ(field->checkState, 0);
    }
    EXPECT_EQ(chain->list->sheet, nullptr);
    EXPECT_EQ(chain->list->window, nullptr);
    // The sheet goes while the clipboard still holds its fields, so the gets below work without
    // it.
    sheet.reset();

    // Two gets in a row must both succeed and share nothing: a get hands out a new chain, which
    // the caller frees, and leaves the held one in place.
    DialogField* first = getClipboardDialogFields();
    DialogField* second = getClipboardDialogFields();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, chain);
    EXPECT_NE(first->list, second->list);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->kind, FieldCheckbox);
    EXPECT_EQ(first->next->next, nullptr);
    freeDialogFields(nullptr, first);
    freeDialogFields(nullptr, second);

    // Another put frees the held fields; they are no longer offered.
    ASSERT_EQ(copyOptionToClipboard(new ItemOption), 1);
    EXPECT_EQ(getClipboardDialogFields(), nullptr);
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(DialogFieldCopy, AFailedCopyFreesTheCopiesMadeSoFar) {
    DialogField* chain = newFullField(FieldText);
    chain->next = newFullField(FieldList);
    chain->next->next = newFullField(FieldEditVar);
    for (DialogField* field = chain; field; field = field->next) {
        field->upImage = field->downImage = field->shownBitmap = nullptr;
        field->bitmapImages.clear();
    }
    ASSERT_EQ(putClipboardDialogFields(chain), 1);
    // The third copy fails: the two made before it go (the leak check sees them otherwise).
    static int copies;
    // A static local can be used in a lambda without captures. It is reset because its value would
    // survive into a repeated run of the test.
    copies = 0;
    auto failingThird = [](const DialogField& field) -> DialogField* {
        // The text field and the list field are copied as calls 1 and 2, and call 3, for the edit
        // field, returns null. The failure thus comes when there are already two copies to free,
        // one of them with a list.
        return ++copies == 3 ? nullptr : copyDialogField(field);
    };
    EXPECT_EQ(getClipboardDialogFields(failingThird), nullptr);
    // Exactly three calls show that copying neither stopped early nor tried again after the
    // failure.
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(host_.lastText(), "Insufficient memory.");
    // The same pointer is still held, so a failed get costs the user nothing and a later one can
    // succeed.
    EXPECT_EQ(heldClipboardObject<DialogField>(ClipFormat::DialogFields), chain) << "the held fields stay";
}

TEST_F(DialogFieldCopy, ARefusedOpenLeavesTheFieldsAsTheyWere) {
    auto sheet = std::make_unique<FileInfo>();
    DialogField* field = newFullField(FieldEditVar);
    field->sheet = sheet.get();
    // The put must fail before it detaches anything, since the caller keeps the field and its
    // sheet link in that case.
    system_.setOpenFails(true);
    EXPECT_EQ(putClipboardDialogFields(field), 0);
    EXPECT_EQ(host_.lastText(), "Can't open clipboard");
    EXPECT_EQ(field->sheet, sheet.get());
    EXPECT_EQ(field->control, handle<HostWindow>(3));
    freeField(field);
}

// The fields of a real sheet, bound to its variables: their copies outlive the sheet.
TEST_F(DialogFieldCopy, CopiesOfASheetsFieldsOutliveTheSheet) {
    const fs::path sample = SCRIVAN_SAMPLE_DIR;
    MemorySettingsStore store;
    // The settings store, source directory and reader hooks are program-wide, so the previous
    // values are kept and put back at the end for the tests that follow.
    SettingsStore* previousStore = setSettingsStore(&store);
    std::string previousSource = sourceDirectory();
    setSourceDirectory(sample.string());
    SheetReadHooks previousHooks = sheetReadHooks();
    installGameSystemHooks();

    auto sheet = loadSheetFile(sample / "Examples/Dravik/osric_fenmoor.chr");
    ASSERT_NE(sheet, nullptr) << host_.lastText();
    std::vector<DialogField*> copies;
    std::vector<std::vector<std::string>> itemNames;
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (const DialogField* field = sheet->dialogs[d].fields; field; field = field->next) {
            copies.push_back(copyDialogField(*field));
            ASSERT_NE(copies.back(), nullptr);
            // Names are saved as strings of their own, since the source items die with the sheet.
            // A field without a list adds an empty entry, which keeps itemNames and copies matched
            // by index.
            itemNames.push_back(field->list ? childNames(field->list->items) : std::vector<std::string>{});
        }
    // Without any fields the loop below would pass without checking a thing.
    ASSERT_FALSE(copies.empty());
    sheet.reset();

    for (size_t i = 0; i < copies.size(); ++i) {
        // The variable belonged to the freed sheet, so a copy must not carry the pointer over.
        EXPECT_EQ(copies[i]->variable, nullptr);
        EXPECT_EQ(copies[i]->list ? childNames(copies[i]->list->items) : std::vector<std::string>{}, itemNames[i]);
        freeDialogFields(nullptr, copies[i]);
    }
    // Game systems are kept apart from the sheet and outlive it; they are freed here so that later
    // tests do not find them.
    freeAllGameSystems();
    sheetReadHooks() = previousHooks;
    setSourceDirectory(previousSource);
    setSettingsStore(previousStore);
}

}  // namespace
}  // namespace scrivan::test
