// Free functions of the sheet and game-system records, the ordered insertion into an option-list
// tree, and the creation stamp. Chains and trees are walked with loops, never with one call per
// element, so any length or depth frees in constant stack.
#include "sheet/records.h"

#include <chrono>
#include <cstdio>

#include "base/record_notice.h"
#include "base/text.h"
#include "files/help_files.h"
#include "formula/values.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_reader.h"
#include "sheet/undo_stack.h"

namespace scrivan {
namespace {

// Gives a text's memory back, not just its length.
void releaseText(std::string& text) { std::string().swap(text); }

// Gives false both when the clock reports -1 and when the conversion to local time fails;
// stampCreated turns either case into the fallback stamp. The two platform calls take their
// arguments in opposite order and signal success differently, one with 0 and the other with a
// non-null pointer.
bool localNow(std::tm& out) {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (now == static_cast<std::time_t>(-1))
        return false;
#if defined(_WIN32)
    return localtime_s(&out, &now) == 0;
#else
    return localtime_r(&now, &out) != nullptr;
#endif
}

// Puts the children of a sublist in front of the rest of the walk, so a tree frees as one chain.
template <class Node>
Node* spliceChildren(Node*& children, Node* rest) {
    // The children must not be null, since the tail search reads last->next at once; callers test
    // first. With children B, C and a rest of D, the result is B, C, D. Clearing the parent's
    // pointer leaves the joined chain as the only route to them, so nothing is freed twice.
    Node* first = children;
    Node* last = first;
    while (last->next)
        last = last->next;
    last->next = rest;
    children = nullptr;
    return first;
}

// The table a list's or dialog's variables are removed from: none while the sheet closes, since its
// whole table goes right after.
SymbolTable* variableTable(const FileInfo* sheet) {
    return sheet && !(sheet->flags & SheetClosing) ? sheet->symbolTable : nullptr;
}

// Adds the level and cost variables of the items of the chain, their children's too, and clears
// them in the items.
void takeItemVariables(ListItem* chain, std::vector<Symbol*>& symbols) {
    // Holds the child chains still to be visited, so nesting costs heap and not native stack. The
    // outer loop has no condition of its own: it ends when a chain has run out and none is
    // pending.
    std::vector<ListItem*> pending;
    for (ListItem* item = chain;;) {
        for (; item; item = item->next) {
            // Both pointers are cleared in the item as they are collected, because the caller goes
            // on to remove these symbols and the item must not keep pointing at them.
            for (Symbol** variable : {&item->levelVariable, &item->costVariable}) {
                if (*variable)
                    symbols.push_back(*variable);
                *variable = nullptr;
            }
            if (item->children)
                pending.push_back(item->children);
        }
        if (pending.empty())
            return;
        item = pending.back();
        pending.pop_back();
    }
}

void freeCategoryBonuses(CategoryBonus* chain) {
    while (chain) {
        CategoryBonus* next = chain->next;
        delete chain;
        chain = next;
    }
}

// Deletes every node of a chain of plain records, in a loop.
template <class Node>
void deleteChain(Node* chain) {
    while (chain) {
        // The link is read before the record that holds it is deleted; the other freeing loops
        // here keep the same order.
        Node* next = chain->next;
        delete chain;
        chain = next;
    }
}

}  // namespace

// ---- creation stamp

std::string formatCreatedStamp(const std::tm* localTime) {
    if (!localTime)
        return FallbackCreatedStamp;
    char stamp[64];
    // tm_mon counts from 0 and tm_year from 1900, so a month of 2, a day of 5 and a year of 124 at
    // 14:07:09 give "03/05/2024 14:07:09".
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", localTime->tm_mon + 1, localTime->tm_mday,
                  localTime->tm_year + 1900, localTime->tm_hour, localTime->tm_min, localTime->tm_sec);
    return stamp;
}

void stampCreated(FileInfo& sheet) {
    std::tm now{};
    sheet.created = formatCreatedStamp(localNow(now) ? &now : nullptr);
}

// ---- items and options

namespace {
// Only one hook is held. Several layers can share it only if each keeps the pointer
// setItemReleaseHook returned and calls it from its own hook.
ItemReleaseHook theItemReleaseHook = nullptr;
}  // namespace

ItemReleaseHook setItemReleaseHook(ItemReleaseHook hook) {
    ItemReleaseHook previous = theItemReleaseHook;
    theItemReleaseHook = hook;
    return previous;
}

// A text level borrows its characters: level.s points into the item's own levelString. Changing
// levelString by another route can leave that pointer stale, and a by-value copy of the item still
// points at the source's buffer until the level is set again.
void setItemLevelValue(ListItem& item, const TypedValue& value) {
    if (value.type != TypeString) {
        item.level = value;
        return;
    }
    // A value that already points at the item's own buffer needs no copy. For other text the
    // assignment may move the buffer, which is why level.s is taken again afterwards.
    if (value.s != item.levelString.data())
        item.levelString = std::string(textOf(value));
    item.level.type = TypeString;
    item.level.s = item.levelString.data();
}

void freeItemContents(ListItem* item, bool withChildren) {
    if (!item)
        return;
    for (std::string* text : {&item->name, &item->original, &item->originalCategory, &item->category,
                              &item->itemClass, &item->lookupArray, &item->script, &item->format,
                              &item->shortFormat, &item->variableName, &item->checkExpression,
                              &item->checkMessage, &item->levelText, &item->defaultText, &item->defaultFormula,
                              &item->formula, &item->totalCostFormula, &item->notes, &item->adjustments,
                              &item->requirements, &item->autoItems, &item->alias})
        releaseText(*text);
    freeOptionList(item->options);
    item->options = nullptr;
    item->altFormats.clear();
    // Without this flag the children pointer is left as it is, so the caller must have dealt with
    // the children already, as freeItemChain does by splicing them out.
    if (withChildren) {
        freeItemChain(item->children);
        item->children = nullptr;
    }
}

void freeItem(ListItem* item, bool withChildren) {
    if (!item)
        return;
    // Watchers are told while the item is still whole. The release hook below runs later, when the
    // texts are emptied and the options are gone, so a hook can rely on the item's address but not
    // on its name.
    announceRecordGoing(RecordKind::Item, item);
    freeItemContents(item, withChildren);
    if (theItemReleaseHook)
        theItemReleaseHook(item);
    delete item;
}

void freeItemChain(ListItem* chain) {
    while (chain) {
        ListItem* item = chain;
        chain = item->next;
        // The children join the walk right after their parent: a chain A, D where A holds B and C
        // is freed as A, B, C, D. The children pointer is null by then, so freeItem gets false and
        // does not start a nested walk.
        if (item->children)
            chain = spliceChildren(item->children, chain);
        freeItem(item, false);
    }
}

void freeItemArray(std::vector<ListItem*>& items) {
    // Each entry is freed on its own and its next link is not followed. The array must therefore
    // not hold an item twice, nor an item together with one of its descendants, or a record would
    // be freed twice.
    for (ListItem* item : items)
        freeItem(item, true);
    items.clear();
}

void freeOption(ItemOption* option) { delete option; }

void freeOptionList(ItemOption* chain) {
    while (chain) {
        ItemOption* next = chain->next;
        freeOption(chain);
        chain = next;
    }
}

void freeOptionListNode(OptionListNode* node) {
    if (!node)
        return;
    // The subtree is detached before the node goes and is then freed as a chain. The node's
    // siblings are left alone, and a chain that still contains the node must be relinked by the
    // caller beforehand.
    OptionListNode* walk = node->children;
    node->children = nullptr;
    delete node;
    freeOptionListNodes(walk);
}

void freeOptionListNodes(OptionListNode* chain) {
    while (chain) {
        OptionListNode* node = chain;
        chain = node->next;
        if (node->children)
            chain = spliceChildren(node->children, chain);
        delete node;
    }
}

int insertOptionListNode(OptionListNode*& chain, OptionListNode* node) {
    // Points at the link to be changed, not at a node, so an empty chain and an insertion at the
    // head need no special case. The chain must already be in order: putting "bow" into Axe, Bow,
    // Cat passes the first two, stops at Cat and returns 2, counted from 0.
    OptionListNode** link = &chain;
    int position = 0;
    while (*link && compareNoCaseText((*link)->name, node->name) <= 0) {
        link = &(*link)->next;
        ++position;
    }
    node->next = *link;
    *link = node;
    return position;
}

// ---- lists and dialogs

void freeListWindowContents(ListWindow* list) {
    if (!list)
        return;
    announceRecordGoing(RecordKind::List, list);
    // Variables are gathered from the whole item tree and removed in one call before any item is
    // freed, since they can be reached only through the items. The total variable is added without
    // a test, so the array may contain a null.
    std::vector<Symbol*> symbols;
    takeItemVariables(list->items, symbols);
    symbols.push_back(list->totalVariable);
    list->totalVariable = nullptr;
    removeSheetVariables(variableTable(list->sheet), symbols);
    freeItemChain(list->items);
    list->items = nullptr;
    freeCategoryBonuses(list->categoryBonuses);
    list->categoryBonuses = nullptr;
    for (std::string* text : {&list->header, &list->checkExpression, &list->checkMessage,
                              &list->defaultCheckMessage, &list->displayFormat, &list->help})
        releaseText(*text);
    list->altFormats.clear();
}

void freeDialogField(DialogField* field) {
    if (!field)
        return;
    if (field->list) {
        // The contents go first because freeListWindowContents empties the ListWindow but does not
        // delete it; here the field owns that record too.
        freeListWindowContents(field->list);
        delete field->list;
    }
    delete field;
}

void freeDialogFields(FileInfo* sheet, DialogField* chain) {
    std::vector<Symbol*> symbols;
    for (DialogField* field = chain; field; field = field->next) {
        symbols.push_back(field->variable);
        field->variable = nullptr;
        // The list's total variable is cleared but not collected; only the field's own variable
        // joins the batch. If it stayed set, freeListWindowContents would pass it on for removal a
        // second time, after the batch has gone.
        if (field->kind == FieldList && field->list)
            field->list->totalVariable = nullptr;
    }
    removeSheetVariables(variableTable(sheet), symbols);
    while (chain) {
        DialogField* next = chain->next;
        freeDialogField(chain);
        chain = next;
    }
}

void freeDialogFonts(std::vector<DialogFont>& fonts) { std::vector<DialogFont>().swap(fonts); }

void freeDialogWindow(FileInfo* sheet, DialogWindow* dialog) {
    if (!dialog)
        return;
    for (std::string* text : {&dialog->checkExpression, &dialog->checkMessage, &dialog->defaultCheckExpression,
                              &dialog->defaultCheckMessage, &dialog->help, &dialog->skin})
        releaseText(*text);
    freeDialogFonts(dialog->fontList);
    freeDialogFields(sheet, dialog->fields);
    dialog->fields = nullptr;
    // This pointed into the field chain just freed. The dialog record itself stays, as it is an
    // element of the sheet's dialogs.
    dialog->firstFocusField = nullptr;
}

// ---- definitions and data files

void freeDefinition(Definition* definition) { delete definition; }

void freeDefinitionList(Definition* chain) {
    while (chain) {
        Definition* next = chain->next;
        freeDefinition(chain);
        chain = next;
    }
}

void freeDataFileRefs(DataFileRef* chain) { deleteChain(chain); }

// ---- game systems

void freeOpenDataSheets(OpenDataSheet* chain) { deleteChain(chain); }

namespace {
RuleMapFreer theRuleMapFreer = nullptr;

void freeRules(RuleMap*& rules) {
    // The map's type belongs to the rules layer, so it can be freed only through the registered
    // function. The pointer is taken by reference so that the owner's copy is cleared as well.
    if (rules && theRuleMapFreer)
        theRuleMapFreer(rules);
    rules = nullptr;
}
}  // namespace

void setRuleMapFreer(RuleMapFreer freer) { theRuleMapFreer = freer; }

void freeMasterList(MasterList* list) {
    if (!list)
        return;
    // The announcement lets the name index of master_items.cpp drop its entries while the list
    // still exists. If this list was indexed, all indexes go at once, and the notices for its
    // items then find nothing to do.
    announceRecordGoing(RecordKind::MasterList, list);
    freeItemChain(list->items);
    freeRules(list->rules);
    delete list;
}

void freeMasterLists(MasterList* chain) {
    while (chain) {
        MasterList* next = chain->next;
        freeMasterList(chain);
        chain = next;
    }
}

void freeStringDefs(StringDef* chain) { deleteChain(chain); }

void freePreferenceParams(PreferenceParam* chain) { deleteChain(chain); }

namespace {
GameSystemScriptRelease theGameSystemScriptRelease = nullptr;
}  // namespace

void setGameSystemScriptRelease(GameSystemScriptRelease release) { theGameSystemScriptRelease = release; }

void freeGameSystemContents(GameSystem* system) {
    if (!system)
        return;
    // This notice and the script release both come before any member is freed, so their receivers
    // still see the complete game system.
    announceRecordGoing(RecordKind::GameSystem, system);
    if (theGameSystemScriptRelease)
        theGameSystemScriptRelease(*system);
    // The definitions point into the table: both go together.
    freeSheetSymbolTable(system->sheet.symbolTable);
    system->sheet.symbolTable = nullptr;
    freeOpenDataSheets(system->dataSheets);
    system->dataSheets = nullptr;
    freeMasterLists(system->masterLists);
    system->masterLists = nullptr;
    freeOptionListNodes(system->optionLists);
    system->optionLists = nullptr;
    freeStringDefs(system->stringDefs);
    system->stringDefs = nullptr;
    freeDefinitionList(system->definitions);
    system->definitions = nullptr;
    freePreferenceParams(system->preferences);
    system->preferences = nullptr;
    freeRules(system->rules);
}

// ---- sheets

void clearFileInfo(FileInfo* sheet) {
    if (!sheet)
        return;
    for (std::string* text : {&sheet->title, &sheet->copyright, &sheet->totalCostFormula, &sheet->description,
                              &sheet->loadScript, &sheet->shortcuts})
        releaseText(*text);
    sheet->associatedFiles.clear();
    // Swapping with an empty vector gives the storage back, which clear() would not do.
    std::vector<TabStop>().swap(sheet->pageInfo.textProperties.tabs);
    std::vector<VerticalRule>().swap(sheet->pageInfo.textProperties.vlines);
    freeDataFileRefs(sheet->dataFiles);
    sheet->dataFiles = nullptr;
    sheet->tag = 0;
}

namespace {
SheetScriptRelease theSheetScriptRelease = nullptr;
}  // namespace

void setSheetScriptRelease(SheetScriptRelease release) { theSheetScriptRelease = release; }

void releaseSheetResources(FileInfo& sheet) {
    // Must be set first: it makes variableTable return null, so lists and dialogs do not take
    // their variables out one by one from a table that is freed whole further down.
    sheet.flags |= SheetClosing;
    releaseText(sheet.notes);
    releaseText(sheet.details);
    for (ListWindow& list : sheet.lists)
        freeListWindowContents(&list);
    for (DialogWindow& dialog : sheet.dialogs)
        freeDialogWindow(&sheet, &dialog);
    freeSheetSymbolTable(sheet.symbolTable);
    sheet.symbolTable = nullptr;
    freeDefinitionList(sheet.definitions);
    sheet.definitions = nullptr;
    // At this point symbolTable and the definitions are already gone, while scriptSymbolTable
    // still exists. A release function may use the script table but not the sheet's own.
    if (theSheetScriptRelease)
        theSheetScriptRelease(sheet);
    freeSheetSymbolTable(sheet.scriptSymbolTable);
    sheet.scriptSymbolTable = nullptr;
}

void freeSheetContents(FileInfo* sheet) {
    if (!sheet)
        return;
    // Frees only the items, not the rest of the list's contents, and removes no variables from a
    // table, unlike the teardown of an open sheet.
    freeItemChain(sheet->lists[0].items);
    sheet->lists[0].items = nullptr;
    if (sheet->gameSystem) {
        freeGameSystemContents(sheet->gameSystem);
        delete sheet->gameSystem;
        sheet->gameSystem = nullptr;
    }
    clearFileInfo(sheet);
    freeDefinitionList(sheet->definitions);
    sheet->definitions = nullptr;
}

void freeSheet(FileInfo* sheet) {
    if (!sheet)
        return;
    announceRecordGoing(RecordKind::Sheet, sheet);
    showBusyCursor(true);
    // The undo records are released while the sheet's lists and dialogs are still in place. No
    // call in this function frees sheet->gameSystem, in contrast to freeSheetContents.
    releaseUndo(sheet);
    releaseSheetResources(*sheet);
    // The sheet leaves the open-sheet map before its record is deleted, so the map is not left
    // with a dangling pointer.
    unregisterOpenSheet(sheet);
    clearFileInfo(sheet);
    delete sheet;
    showBusyCursor(false);
}

}  // namespace scrivan
