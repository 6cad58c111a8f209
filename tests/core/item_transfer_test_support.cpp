// The sample characters, list boxes in memory and the memory clipboard for the item transfer tests.
#include "item_transfer_test_support.h"

#include <filesystem>
#include <regex>

#include "auto_items_test_support.h"
#include "base/random.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_values.h"
#include "rules/item_transfer.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "rules/rules_file.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "support/found.h"

namespace scrivan::test {

// Sets up sample characters for the transfer tests and turns their lists into text that can be
// compared. SetUp points program-wide state, such as the source directory, read hooks, clipboard
// and list box finder, at test objects, and TearDown puts it back. A test opens a sheet, calls
// show to give a list its box and only then select, which expects that box to exist. The names and
// variables functions give snapshots for comparing a sheet before and after a change.
const char* const kDravikCharacters[3] = {"Examples/Dravik/osric_fenmoor.chr", "Examples/Dravik/tamsin_reedwater.chr",
                                          "Examples/Dravik/wenna_ash.chr"};

namespace {

namespace fs = std::filesystem;

const fs::path kSample = SCRIVAN_SAMPLE_DIR;
// The list box finder is a plain function and cannot see the fixture, so it reaches the boxes
// through this pointer. It is null outside a running test.
std::map<const ListWindow*, std::unique_ptr<MemoryListBox>>* theBoxes = nullptr;

ListBox* boxOfList(const ListWindow* list) {
    if (!theBoxes)
        return nullptr;
    auto found = theBoxes->find(list);
    return found == theBoxes->end() ? nullptr : found->second.get();
}

// Adds the names in chain order, with children in brackets, as in "Oilskin Pack(Oil Flask,
// Tinderbox), Reed Cloak". No comma goes at the very start or right after an opening bracket. A
// sublist without children shows its name alone.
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

}  // namespace

void TransferWorld::SetUp() {
    previousSource_ = sourceDirectory();
    setSourceDirectory(kSample.string());
    // Taken before the game system hooks are installed, so that TearDown can bring back the
    // earlier ones.
    savedHooks_ = sheetReadHooks();
    installGameSystemHooks();
    writeSettingsSeed(settings.store, (kSample / "sample.ini").string());
    loadStartupDataSheets();
    loadSelectionRules();
    // A fixed seed makes random draws the same in each run.
    seedRandom(2024);
    // Requirements are checked only where a test asks for it.
    settings.set("CheckReq", "0");
    previousClipboard_ = setClipboardSystem(&clipboard);
    theBoxes = &boxes;
    setListBoxFinder(boxOfList);
}

void TransferWorld::TearDown() {
    // Done first, while the test clipboard and the sheets are still in place.
    freeClipboardCopy();
    setListBoxFinder(nullptr);
    theBoxes = nullptr;
    // The boxes are keyed by list windows that belong to the sheets, so they go before the sheets
    // do.
    boxes.clear();
    sheets.clear();
    setClipboardSystem(previousClipboard_);
    // The rule maps are freed while the chain of systems can still be walked; the call after the
    // loop ends that chain.
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        freeRuleMaps(*system);
    freeAllGameSystems();
    sheetReadHooks() = savedHooks_;
    setSourceDirectory(previousSource_);
}

FileInfo* TransferWorld::open(const char* file) {
    // The item value engine is hooked in for this load only. The hooks are put back before the
    // result is checked, so a failed load restores them too.
    SheetReadHooks saved = sheetReadHooks();
    installItemValueEngine();
    auto loaded = loadSheetFile(kSample / file);
    sheetReadHooks() = saved;
    EXPECT_NE(loaded, nullptr) << file;
    if (!loaded)
        return nullptr;
    // The fixture owns the sheet from here on. The returned pointer stays valid as more sheets are
    // opened, until sheets is cleared.
    sheets.emplace_back(loaded.release());
    return sheets.back().get();
}

ListWindow* TransferWorld::list(FileInfo* sheet, std::string_view name) {
    return found(findList(sheet, name), "list " + std::string(name));
}

ListBox& TransferWorld::show(FileInfo* sheet, std::string_view name) {
    ListWindow* shown = list(sheet, name);
    auto& box = boxes[shown];
    // Showing a list again replaces its box, which ends any reference to the earlier one.
    box = std::make_unique<MemoryListBox>(ListBox::MultiSelect | ListBox::NoSelectOnAdd);
    fillListBox(*box, shown->items, nullptr, {});
    return *box;
}

void TransferWorld::select(FileInfo* sheet, std::string_view listName, const std::vector<std::string>& items) {
    ListBox& box = *boxes.at(list(sheet, listName));
    box.setCurSel(-1);
    bool first = true;
    for (const std::string& name : items)
        for (int row = 0; row < box.count(); ++row)
            if (rowItem(box, row)->name == name) {
                // The first row found starts the selection through setCurSel and later ones are
                // added to it, so the order of the names matters. A name without a row is passed
                // over silently.
                if (first)
                    box.setCurSel(row);
                else
                    box.setSel(row, true);
                first = false;
            }
}

// Nested items are searched too, and the first match in walk order is returned, or null if there
// is none.
ListItem* TransferWorld::itemIfAny(FileInfo* sheet, std::string_view listName, std::string_view name) {
    return walkItemTree(list(sheet, listName)->items,
                        [name](ListItem* node) { return node->name == name ? ItemWalk::Stop : ItemWalk::Continue; });
}

ListItem* TransferWorld::itemNamed(FileInfo* sheet, std::string_view listName, std::string_view name) {
    return found(itemIfAny(sheet, listName, name), std::string(name) + " in " + std::string(listName));
}

std::string TransferWorld::names(FileInfo* sheet, std::string_view listName) {
    std::string out;
    describe(list(sheet, listName)->items, out);
    return out;
}

std::string TransferWorld::allNames(FileInfo* sheet) {
    std::string out;
    for (int i = 0; i < sheet->listCount; ++i)
        out += sheet->lists[i].name.str() + ": " + names(sheet, sheet->lists[i].name.view()) + "\n";
    return out;
}

std::string TransferWorld::variables(FileInfo* sheet) {
    // An item put back has new symbols: the code that refers to them is the same formula at other
    // addresses, so the code counts by its length only.
    std::string snapshot = tableSnapshot(sheet->symbolTable);
    // Only a colon and digits right at a line end are cut: a line ending in ":128" loses those
    // four characters.
    return std::regex_replace(snapshot, std::regex(":[0-9]+\n"), "\n");
}

std::string TransferWorld::captions() const {
    std::string out;
    for (const MessageRequest& message : host.messages)
        out += (out.empty() ? "" : "|") + message.caption;
    return out;
}

ListItem* TransferWorld::addMaster(FileInfo* sheet, std::string_view listName, std::string_view category,
                                   std::string_view name) {
    MasterList* master = findSheetMasterList(sheet, category);
    ListItem* from = master ? findItem(master->items, name) : nullptr;
    if (!from)
        return nullptr;
    // A sublist brings its children along, while a plain item keeps the master's name and level
    // text.
    ListItem* item = from->isSublist() ? copySublist(from, true) : copyItem(from, from->name, from->levelText);
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    if (!addItemToList(sheet, list(sheet, listName), nullptr, item, nullptr, nullptr, true)) {
        // The sheet did not take the item, so it still belongs to this function and has to be
        // disposed of here.
        discardItem(item);
        return nullptr;
    }
    // The item was added without a box, so a list that is being shown must have its rows brought
    // up to date here.
    if (auto found = boxes.find(list(sheet, listName)); found != boxes.end())
        syncListBox(*found->second, list(sheet, listName)->items);
    return item;
}

}  // namespace scrivan::test
