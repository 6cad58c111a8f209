// The world of the automatic-item, list-edit and satisfy tests.
#include "auto_items_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/numbers.h"
#include "base/random.h"
#include "base/text.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "rules/list_item_edit.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

// Builds the world the item tests run in and turns sheet state into text that a test can compare.
// Set-up puts a packed data sheet into a directory named after the running test, redirects the
// source directory and the read hooks, and fixes the random seed before the hero sheet is read.
// Tear-down puts the shared settings back, so the next test starts from the same state. The add
// helpers pass a new item through addItemToList and give null on refusal.
std::string fixture(const char* name) {
    std::ifstream in(std::filesystem::path(SCRIVAN_FIXTURES) / "autoitems" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appends a whole sibling chain to one shared string and recurses into sublists. The last
// character written decides on a separator: none at the start or right after "(". An item A with
// children B and C, followed by D, gives "A(B, C), D"; a sublist without children gets no
// parentheses.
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

std::string tableSnapshot(SymbolTable* table) {
    if (!table)
        return {};
    std::vector<const Symbol*> symbols;
    table->forEach([&](const Symbol* symbol) { symbols.push_back(symbol); });
    // Sorting makes the text independent of the order in which forEach visits the table, so two
    // snapshots can be compared as plain strings.
    std::sort(symbols.begin(), symbols.end(), [](const Symbol* a, const Symbol* b) { return a->sortKey < b->sortKey; });
    std::string out;
    for (const Symbol* symbol : symbols) {
        if (symbol->is(SymbolPlaceholder))
            continue;
        // The code as bytes: the same formula compiles to the same bytes.
        unsigned long long hash = 1469598103934665603ull;
        const auto* bytes = reinterpret_cast<const unsigned char*>(symbol->code.data());
        // The bound is in bytes, hence the factor for the element size. The multiplication wraps
        // as unsigned arithmetic does, and empty code leaves the hash at its start value.
        for (size_t i = 0; i < symbol->code.size() * sizeof(symbol->code[0]); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        out += symbol->name + " kind " + std::to_string(symbol->kind) + " = " +
               (symbol->isVariable() ? valueToText(symbol->value) : std::string("-")) + " bonus " +
               valueToText([&] {
                   // The bonus is wrapped as a float value so that it is formatted by the same
                   // function as the symbol's value.
                   TypedValue bonus;
                   bonus.type = TypeFloat;
                   bonus.f = symbol->bonus;
                   return bonus;
               }()) +
               " code " + std::to_string(symbol->code.size()) + ":" + std::to_string(hash) + "\n";
    }
    return out;
}

void AutoItemsWorld::SetUp() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string("scrivan_auto_") + info->test_suite_name() + "_" + info->name());
    // Clears what an interrupted earlier run of the same test may have left behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dir_ = dir.string();
    std::vector<uint8_t> bytes = packBlocks(fixture("autoland.cds"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the sheet is read.
    std::ofstream(dir / "autoland.cds", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    previousSource_ = sourceDirectory();
    setSourceDirectory(dir_);
    // The copy has to be taken before the next call replaces the hooks; TearDown assigns it back.
    savedHooks_ = sheetReadHooks();
    installGameSystemHooks();
    seedRandom(7);
    sheet = readSheet(fixture("hero.chr.txt"));
    ASSERT_NE(sheet, nullptr) << messages();
    ASSERT_TRUE(host.messages.empty()) << messages();
}

void AutoItemsWorld::TearDown() {
    // The sheet goes first, while the game systems it was read with still exist.
    sheet.reset();
    freeAllGameSystems();
    sheetReadHooks() = savedHooks_;
    setSourceDirectory(previousSource_);
    std::filesystem::remove_all(dir_);
}

EngineSheet AutoItemsWorld::readSheet(std::string_view text) { return readEngineSheet(text); }

ListWindow* AutoItemsWorld::list(std::string_view name) {
    return found(findList(sheet.get(), name), "list " + std::string(name));
}

MasterList* AutoItemsWorld::masterList(std::string_view name) { return findSheetMasterList(sheet.get(), name); }

ListItem* AutoItemsWorld::master(std::string_view category, std::string_view name) {
    MasterList* master = masterList(category);
    return master ? findItem(master->items, name) : nullptr;
}

ListItem* AutoItemsWorld::addMaster(std::string_view listName, std::string_view category, std::string_view name,
                                    bool* cancelled) {
    ListItem* from = master(category, name);
    if (!from)
        return nullptr;
    ListItem* item = copyItem(from, from->name, from->levelText);
    // Whatever copyItem left here, the item enters the list without a level or cost variable from
    // the master.
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    ListWindow* target = list(listName);
    // The source category is recorded only when it differs from the list's own, ignoring case.
    if (!equalsNoCase(target->category.view(), category))
        item->originalCategory = std::string(category);
    // A refused item is discarded here, so the caller gets null and has nothing to release.
    if (!addItemToList(sheet.get(), target, nullptr, item, nullptr, nullptr, true, cancelled)) {
        discardItem(item);
        return nullptr;
    }
    return item;
}

ListItem* AutoItemsWorld::addOwner(std::string_view text, std::string_view listName, bool* cancelled, uint32_t flags,
                                   uint32_t flags2) {
    auto* item = new ListItem;
    item->name = "Owner";
    item->autoItems = std::string(text);
    // Text and flags must be set before the item is added, because adding is what acts on them.
    item->flags = flags;
    item->flags2 = flags2;
    if (!addItemToList(sheet.get(), list(listName), nullptr, item, nullptr, nullptr, true, cancelled)) {
        discardItem(item);
        return nullptr;
    }
    return item;
}

std::string AutoItemsWorld::names(std::string_view listName) {
    std::string out;
    describe(list(listName)->items, out);
    return out;
}

std::string AutoItemsWorld::messages() const {
    std::string all;
    for (const MessageRequest& m : host.messages)
        all += "[" + m.caption + "] " + m.text + "\n";
    return all;
}

SymbolTable* AutoItemsWorld::sheetTable() { return sheet ? sheet->symbolTable : nullptr; }

std::string AutoItemsWorld::value(std::string_view name) {
    Symbol* symbol = findItemSymbol(sheetTable(), name);
    if (!symbol)
        return {};
    // A string is returned as it is; a number has its bonus added first, so value 10 with bonus 2
    // is reported as 12.
    TypedValue v = symbolValue(symbol);
    if (v.type == TypeString)
        return valueToText(v);
    return formatDouble(valueToDouble(v) + symbolBonus(symbol));
}

}  // namespace scrivan::test
