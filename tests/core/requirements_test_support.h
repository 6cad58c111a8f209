// Sheets built in code for the requirement and selection-rule tests: lists of items with values
// and categories, a symbol table, a game system with master lists; freed as a whole.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "formula/symbol_table.h"
#include "formula/values.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {

// An item whose value is its total cost (no cost formula), with ";"-separated categories.
inline ListItem* makeItem(const std::string& name, float value = 0, const std::string& category = "") {
    auto* item = new ListItem;
    item->name = name;
    item->totalCost = value;
    item->category = category;
    return item;
}

inline ListItem* makeSublist(const std::string& name, std::initializer_list<ListItem*> children) {
    ListItem* sublist = makeItem(name);
    sublist->kind = ItemSublist;
    ListItem** tail = &sublist->children;
    for (ListItem* child : children) {
        child->parent = sublist;
        *tail = child;
        tail = &child->next;
    }
    return sublist;
}

inline void appendItems(ListItem*& chain, std::initializer_list<ListItem*> items) {
    ListItem** tail = &chain;
    while (*tail)
        tail = &(*tail)->next;
    for (ListItem* item : items) {
        *tail = item;
        tail = &item->next;
    }
}

// A sheet with a symbol table and named lists; owns every item put into its lists.
class TestSheet {
public:
    TestSheet() : sheet(std::make_unique<FileInfo>()) { sheet->symbolTable = newSymbolTable(); }
    ~TestSheet() {
        SymbolTable* table = sheet->symbolTable;
        sheet->symbolTable = nullptr;
        releaseSheetResources(*sheet);
        freeSymbolTable(table);
    }
    TestSheet(const TestSheet&) = delete;
    TestSheet& operator=(const TestSheet&) = delete;

    ListWindow& addList(const std::string& name, std::initializer_list<ListItem*> items = {}) {
        ListWindow& list = sheet->lists[sheet->listCount++];
        list.name = name;
        list.sheet = sheet.get();
        appendItems(list.items, items);
        return list;
    }
    ListWindow& list(int index) { return sheet->lists[index]; }
    FileInfo* get() { return sheet.get(); }

    std::unique_ptr<FileInfo> sheet;
};

// A game system record with master lists; frees them (and the rule maps through the given function).
class TestGameSystem {
public:
    TestGameSystem(const std::string& name) { system.name = name; }
    ~TestGameSystem() {
        if (freeRules)
            freeRules(system);
        while (MasterList* master = system.masterLists) {
            system.masterLists = master->next;
            freeItemChain(master->items);
            delete master;
        }
    }
    MasterList& addMasterList(const std::string& name, std::initializer_list<ListItem*> items = {}) {
        auto* master = new MasterList;
        master->name = name;
        appendItems(master->items, items);
        MasterList** tail = &system.masterLists;
        while (*tail)
            tail = &(*tail)->next;
        *tail = master;
        return *master;
    }

    GameSystem system;
    void (*freeRules)(GameSystem&) = nullptr;
};

}  // namespace scrivan::test
