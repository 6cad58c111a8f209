// Sheets for the tests of the item value engine.
#include "item_values_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "format/block_container.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "support/found.h"

namespace scrivan::test {

// Builds sheets from text for the item tests, prints their state as comparable strings and changes
// their items. Sheet text is packed into the binary container and goes through the normal byte
// loader, while the process-wide read hooks decide whether levels, checks and totals are computed
// on the way. The snapshot helpers read the resulting symbol table and lists. The item helpers
// then work on that loaded sheet, calling the same engine functions directly. Fixture files are
// read as raw bytes, and one that cannot be opened gives an empty string.
std::string itemFixture(const char* name) {
    std::ifstream file(std::filesystem::path(SCRIVAN_FIXTURES) / "items" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The hooks are shared by all readers in the process, so they are copied first and put back once
// the load is done; otherwise the choice made here would reach later reads.
EngineSheet readEngineSheet(std::string_view text, bool withEngine) {
    SheetReadHooks saved = sheetReadHooks();
    if (withEngine) {
        installItemValueEngine();
    } else {
        sheetReadHooks().setItemLevel = nullptr;
        sheetReadHooks().recheckItem = nullptr;
        sheetReadHooks().computeListTotal = nullptr;
        sheetReadHooks().computeItemCosts = nullptr;
    }
    auto loaded = loadSheetBytes(packBlocks(text), "items.chr");
    sheetReadHooks() = saved;
    // Ownership moves to a pointer whose deleter is freeSheet. A null result stays null and is not
    // passed to the deleter, so callers can test the sheet.
    return EngineSheet(loaded.release());
}

std::string sheetText(std::string_view body) {
    return "\"Character Sheet file v. 1\"\ngamesystem Test\n" + std::string(body) + "\nend\n";
}

// Filters the whole table's snapshot by the names that DefineVar definitions give. The name is the
// part of a line before its first space, and the output keeps the snapshot's order rather than
// that of the definitions.
std::string defineVariables(FileInfo& sheet) {
    std::string all = variableSnapshot(sheet.symbolTable);
    std::istringstream lines(all);
    std::string out, line;
    while (std::getline(lines, line)) {
        std::string name = line.substr(0, line.find(' '));
        for (const Definition* d = sheet.definitions; d; d = d->next)
            if (d->kind == DefineVar && d->name == name)
                out += line + "\n";
    }
    return out;
}

std::string allVariables(FileInfo& sheet) { return variableSnapshot(sheet.symbolTable); }

std::string categoryBonuses(const FileInfo& sheet) {
    std::string out;
    for (int i = 0; i < sheet.listCount; ++i)
        for (const CategoryBonus* b = sheet.lists[static_cast<size_t>(i)].categoryBonuses; b; b = b->next)
            out += sheet.lists[static_cast<size_t>(i)].name.str() + ":" + b->category.str() + " " +
                   valueToText(floatValue(b->bonus)) + "\n";
    return out;
}

// Lists are searched in sheet order, and the walk stops at the first match, so of two items with
// one name the earlier is returned.
ListItem* findTestItem(FileInfo& sheet, std::string_view name) {
    for (int i = 0; i < sheet.listCount; ++i)
        if (ListItem* item = walkItemTree(sheet.lists[static_cast<size_t>(i)].items,
                                          [&](ListItem* at) { return at->name == name ? ItemWalk::Stop : ItemWalk::Continue; }))
            return item;
    throw NotFound("not found: item " + std::string(name));
}

// Only the texts and the links to sheet and list are filled in. The level stays text until
// setItemLevel evaluates it.
ListItem* appendItem(FileInfo& sheet, ListWindow& list, std::string_view name, std::string_view variable,
                     std::string_view level, std::string_view formula, std::string_view adjustments) {
    auto* item = new ListItem;
    item->name = std::string(name);
    item->variableName = std::string(variable);
    item->levelText = std::string(level);
    item->formula = std::string(formula);
    item->adjustments = std::string(adjustments);
    item->sheet = &sheet;
    item->list = &list;
    // Walking the address of the link rather than the item lets an empty list and the end of a
    // chain take the same assignment.
    ListItem** tail = &list.items;
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
    return item;
}

void deleteItem(FileInfo& sheet, ListItem* item) {
    ListWindow* list = item->list;
    // The effects come off first, while the item still holds the level and total cost with which
    // they were applied.
    applyItemAdjustments(&sheet, list, item, false, item->level, item->totalCost, false);
    for (Symbol** symbol : {&item->costVariable, &item->levelVariable})
        if (*symbol) {
            // Callback and owner are cleared before the symbol goes, so that nothing reached
            // through it leads to an item about to be freed.
            setSymbolCallback(*symbol, nullptr, nullptr);
            setSymbolOwner(*symbol, nullptr);
            removeItemSymbol(sheet.symbolTable, *symbol);
            *symbol = nullptr;
        }
    // The parent is remembered here because the totals are recomputed after the item is gone. The
    // item must be in the chain chosen here, since the loop below has no other end.
    ListItem* parent = item->parent;
    ListItem** link = parent ? &parent->children : &list->items;
    while (*link != item)
        link = &(*link)->next;
    *link = item->next;
    // Cut from its former siblings, the item no longer leads to the rest of the chain when it is
    // freed.
    item->next = nullptr;
    forgetItemEffects(item);
    freeItem(item, true);
    if (parent)
        computeSublistTotal(parent);
    else
        computeListTotal(&sheet, list);
}

// Returns 0 at the first item whose level is refused; the items set before it keep their new
// state. Lists held by dialog fields come after the sheet's own.
int setEveryItem(FileInfo& sheet) {
    std::vector<ListWindow*> lists;
    for (int i = 0; i < sheet.listCount; ++i)
        lists.push_back(&sheet.lists[static_cast<size_t>(i)]);
    for (int i = 0; i < sheet.dialogCount; ++i)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(i)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                lists.push_back(field->list);
    for (ListWindow* list : lists) {
        ListItem* failed = walkItemTree(list->items, [&](ListItem* item) {
            if (!setItemLevel(&sheet, list, item, item->levelText, false, false))
                return ItemWalk::Stop;
            // The number is refreshed from the level just evaluated, before the item is checked
            // again.
            item->levelValue = static_cast<float>(valueToDouble(item->level));
            recheckItem(&sheet, item);
            return ItemWalk::Continue;
        });
        if (failed)
            return 0;
    }
    return 1;
}

void writeSettingsSeed(MemorySettingsStore& store, const std::string& path) {
    std::ifstream seed(path);
    std::string line, section;
    while (std::getline(seed, line)) {
        // getline leaves the carriage return of a CRLF line, which would otherwise end up in the
        // value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        // Dropping the first and last character turns [Preferences] into Preferences. Other lines
        // split at their first equals sign, so a=b=c stores b=c under a, and a line without one is
        // skipped.
        if (line[0] == '[')
            section = line.substr(1, line.size() - 2);
        else if (size_t eq = line.find('='); eq != std::string::npos)
            store.write(section, line.substr(0, eq), line.substr(eq + 1));
    }
}

// The store is declared before the previous pointer, so it is already built when its address is
// installed here.
ScopedSettings::ScopedSettings() : previous(setSettingsStore(&store)) {}
// The destructor body runs before the members are destroyed, so the earlier store is back in place
// while this one still exists.
ScopedSettings::~ScopedSettings() { setSettingsStore(previous); }

}  // namespace scrivan::test
