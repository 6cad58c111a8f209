// Sheets for the tests of the item value engine: fixtures read with or without the engine, the
// state of a sheet's variables, and the item operations (adding, deleting) that belong to later layers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "sheet/records.h"

namespace scrivan::test {

struct SheetFree {
    void operator()(FileInfo* sheet) const { freeSheet(sheet); }
};
using EngineSheet = std::unique_ptr<FileInfo, SheetFree>;

std::string itemFixture(const char* name);
// Reads sheet text (keyword form) with the item value engine installed in the reader, or with no
// engine at all (levels, checks and totals left as stored).
EngineSheet readEngineSheet(std::string_view text, bool withEngine = true);
// A sheet around a body of top-level keywords, with a game system.
std::string sheetText(std::string_view body);

// The variables of the sheet's define section: value, bonus, whether they keep code.
std::string defineVariables(FileInfo& sheet);
// Every variable of the sheet's table.
std::string allVariables(FileInfo& sheet);
// The category bonuses of every list.
std::string categoryBonuses(const FileInfo& sheet);

// The item of that name in any list, sublists included; a missing one fails the test (NotFound).
ListItem* findTestItem(FileInfo& sheet, std::string_view name);
// A new item appended to the list (the sheet's item, not yet set).
ListItem* appendItem(FileInfo& sheet, ListWindow& list, std::string_view name, std::string_view variable,
                     std::string_view level, std::string_view formula, std::string_view adjustments = {});
// Takes the item's effects back, deletes its symbols, unlinks and frees it, and recomputes the totals.
void deleteItem(FileInfo& sheet, ListItem* item);
// Sets every item of every list again in reading order, without the reader (item by item).
int setEveryItem(FileInfo& sheet);

// Writes the settings of a seed file ("[section]" lines, "name=value" lines, ";" comments) into the
// store: the sample's sample.ini gives the settings the program starts with.
void writeSettingsSeed(MemorySettingsStore& store, const std::string& path);

// A memory settings store installed for a test's lifetime.
struct ScopedSettings {
    MemorySettingsStore store;
    SettingsStore* previous;
    ScopedSettings();
    ~ScopedSettings();
    void set(const char* name, const char* value) { store.write("Preferences", name, value); }
};

}  // namespace scrivan::test
