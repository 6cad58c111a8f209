// The world of the item transfer tests: the sample game system with its example characters read
// with the item value engine, the scripted host, memory settings, a memory clipboard, and multiple-
// selection list boxes in memory that the transfer code finds for the lists they show.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/list_box.h"
#include "base/program_clipboard.h"
#include "item_values_test_support.h"
#include "sheet/sheet_read_support.h"
#include "support/scripted_host.h"

namespace scrivan::test {

extern const char* const kDravikCharacters[3];

class TransferWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads one of the example characters; the sheets stay open until the test ends.
    FileInfo* open(const char* file);
    ListWindow* list(FileInfo* sheet, std::string_view name);
    // A multiple-selection list box showing the list, found by the transfer code from now on.
    ListBox& show(FileInfo* sheet, std::string_view name);
    // Selects the rows of the named items in the list's box (the first one as the caret).
    void select(FileInfo* sheet, std::string_view listName, const std::vector<std::string>& items);
    // The item or sublist of that name anywhere in the list; a missing one fails the test
    // (itemIfAny: null when none).
    ListItem* itemNamed(FileInfo* sheet, std::string_view listName, std::string_view name);
    ListItem* itemIfAny(FileInfo* sheet, std::string_view listName, std::string_view name);
    // The list's items as "name" or "name(child, child)", joined by ", ".
    std::string names(FileInfo* sheet, std::string_view listName);
    // Every list of the sheet, one line each.
    std::string allNames(FileInfo* sheet);
    std::string variables(FileInfo* sheet);
    // The captions of the messages shown so far, joined by "|".
    std::string captions() const;
    // The master item of the category added with its automatic items; null when refused.
    ListItem* addMaster(FileInfo* sheet, std::string_view listName, std::string_view category,
                        std::string_view name);

    ScriptedHost host;
    ScopedSettings settings;
    MemoryClipboardSystem clipboard;
    std::vector<EngineSheet> sheets;
    std::map<const ListWindow*, std::unique_ptr<MemoryListBox>> boxes;

private:
    SheetReadHooks savedHooks_;
    std::string previousSource_;
    ClipboardSystem* previousClipboard_ = nullptr;
};

}  // namespace scrivan::test
