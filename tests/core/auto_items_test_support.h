// The world of the automatic-item, list-edit and satisfy tests: the Autoland data sheet in a source
// directory of its own, a hero sheet read with the item value engine, the scripted host, a memory
// settings store and a fixed random seed; helpers that add master items and describe lists.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "item_values_test_support.h"
#include "sheet/sheet_read_support.h"
#include "support/scripted_host.h"

namespace scrivan {
struct FileInfo;
struct ListItem;
struct ListWindow;
struct MasterList;
}  // namespace scrivan

namespace scrivan::test {

// Every symbol of the table with its value, bonus and compiled code.
std::string tableSnapshot(SymbolTable* table);

class AutoItemsWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads a character sheet (keyword text) of the Autoland game system.
    EngineSheet readSheet(std::string_view text);
    ListWindow* list(std::string_view name);
    MasterList* masterList(std::string_view name);
    ListItem* master(std::string_view category, std::string_view name);
    // A copy of the master item added to the list with its automatic items; null when refused.
    ListItem* addMaster(std::string_view listName, std::string_view category, std::string_view name,
                        bool* cancelled = nullptr);
    // An item named "Owner" with the automatic-items text, added to the list; null when refused.
    ListItem* addOwner(std::string_view text, std::string_view listName = "Traits", bool* cancelled = nullptr,
                       uint32_t flags = 0, uint32_t flags2 = 0);
    // The list's items as "name" or "name(child, child)", joined by ", ".
    std::string names(std::string_view listName);
    std::string variables() { return tableSnapshot(sheetTable()); }
    std::string messages() const;
    // A sheet variable's value with its bonus added, as text ("" when missing).
    std::string value(std::string_view name);
    SymbolTable* sheetTable();

    ScriptedHost host;
    ScopedSettings settings;
    EngineSheet sheet;

private:
    SheetReadHooks savedHooks_;
    std::string dir_;
    std::string previousSource_;
};

}  // namespace scrivan::test
