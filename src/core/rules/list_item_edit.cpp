// Adding items to lists and deleting them with what they added: chains, positions, levels, effects.
#include "rules/list_item_edit.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/record_notice.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "items/option_values.h"
#include "rules/auto_items.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

ItemScriptRunner scriptRunner = nullptr;
// Nested deletions made for an item's automatic items do not look for automatic items again.
int autoDeleteDepth = 0;
// Items the outermost addition still may bring with it.
int additionsLeft = MaxItemsPerAddition;

ListItem** chainOf(ListWindow* list, ListItem* item) {
    if (item->parent)
        return &item->parent->children;
    ListWindow* owner = item->list ? item->list : list;
    return owner ? &owner->items : nullptr;
}

// Sheets whose chains are renumbered once when the outermost position batch ends.
int positionBatchDepth = 0;
std::vector<FileInfo*> batchedSheets;

void renumberNow(ListItem* chain) {
    int32_t position = 0;
    for (ListItem* node = chain; node; node = node->next)
        node->position = position++;
}

void renumber(ListItem* chain) {
    if (positionBatchDepth == 0)
        renumberNow(chain);
}

void renumberTree(ListItem* chain) {
    renumberNow(chain);
    walkItemTree(chain, [](ListItem* node) {
        if (node->isSublist())
            renumberNow(node->children);
        return ItemWalk::Continue;
    });
}

// Puts the item into the chain after the anchor (null: first) and renumbers the chain.
void linkAfter(ListItem** chain, ListItem* anchor, ListItem* item) {
    if (anchor) {
        item->next = anchor->next;
        anchor->next = item;
    } else {
        item->next = *chain;
        *chain = item;
    }
    renumber(*chain);
}

// The last item of each list's top level as the last addition left it, so that adding items one
// after another at the end does not walk the list for its end each time. A remembered item that
// leaves its list or is freed is forgotten; one that is no longer last (a sort, an insertion
// after it) is told by its next link.
std::unordered_map<const ListWindow*, ListItem*> knownTails;
std::unordered_map<const ListItem*, const ListWindow*> tailLists;

void forgetTail(const ListWindow* list) {
    if (auto at = knownTails.find(list); at != knownTails.end()) {
        tailLists.erase(at->second);
        knownTails.erase(at);
    }
}

void rememberTail(const ListWindow* list, ListItem* item) {
    static RecordWatch watch([](RecordKind kind, const void* record) {
        if (knownTails.empty())
            return;
        if (kind == RecordKind::Item || kind == RecordKind::ItemUnlinked) {
            if (auto at = tailLists.find(static_cast<const ListItem*>(record)); at != tailLists.end())
                forgetTail(at->second);
        } else if (kind == RecordKind::List) {
            forgetTail(static_cast<const ListWindow*>(record));
        } else if (kind == RecordKind::Sheet) {
            knownTails.clear();
            tailLists.clear();
        }
    });
    forgetTail(list);
    knownTails.emplace(list, item);
    tailLists.emplace(item, list);
}

ListItem* knownTail(const ListWindow* list) {
    auto at = knownTails.find(list);
    if (at == knownTails.end())
        return nullptr;
    ListItem* tail = at->second;
    if (tail->next || tail->parent || tail->list != list || !list->items) {
        forgetTail(list);
        return nullptr;
    }
    return tail;
}

void appendTo(ListItem** chain, ListItem* item) {
    ListItem** tail = chain;
    while (*tail)
        tail = &(*tail)->next;
    item->next = nullptr;
    *tail = item;
    renumber(*chain);
}

bool removeFrom(ListItem** chain, ListItem* item, ListItem* previous = nullptr) {
    if (previous && previous->next == item && item) {
        previous->next = item->next;
        renumber(*chain);
        return true;
    }
    for (ListItem** link = chain; *link; link = &(*link)->next) {
        if (*link == item) {
            *link = item->next;
            renumber(*chain);
            return true;
        }
    }
    return false;
}

// The level as the program sets it on insertion: quietly, without removing effects first (the item
// has none standing yet) and without asking.
void setQuietLevel(FileInfo* sheet, ListWindow* list, ListItem* item) {
    uint32_t saved = item->flags & ItemQuiet;
    item->flags |= ItemQuiet;
    setItemLevel(sheet, list, item, item->levelText, false, false);
    item->flags = (item->flags & ~(ItemQuiet | ItemSnapped)) | saved;
}

// Sets the levels of a sublist's descendants as they come into the sheet.
void setChildLevels(FileInfo* sheet, ListWindow* list, ListItem* sublist) {
    walkItemTree(sublist->children, [&](ListItem* node) {
        if (!node->isSublist()) {
            computeCostModifiers(node);
            computeTotalCost(node);
            setQuietLevel(sheet, list, node);
        }
        return ItemWalk::Continue;
    });
}

void snapWhenChecked(ListItem* item) {
    if (item->costVariable && !item->checkExpression.empty())
        snapToValidLevel(item->levelVariable, item);
}

// The numeric level kept beside the level value: what the level text evaluates to for the item.
void setNumericLevel(ListItem* item) {
    if (item->levelText.empty())
        return;
    TypedValue result;
    if (evaluateItemText(item, item, item->levelText, &result) >= 0 && result.type != TypeString)
        item->levelValue = static_cast<float>(valueToDouble(result));
}

bool addedRecursively(const AddItemChain* chain, const ListWindow* list, std::string_view name) {
    int depth = 0;
    for (const AddItemChain* node = chain; node; node = node->previous)
        if ((node->list == list && equalsNoCase(node->name, name)) || ++depth >= MaxAdditionDepth)
            return true;
    return false;
}

void removeEffects(FileInfo* sheet, ListWindow* list, ListItem* item) {
    applyItemAdjustments(sheet, list, item, false, item->level, item->totalCost, false);
}

void detachSymbols(ListItem* item) {
    if (item->levelVariable)
        setSymbolCallback(item->levelVariable, nullptr, nullptr);
    if (item->costVariable)
        setSymbolCallback(item->costVariable, nullptr, nullptr);
}

// Every list of the sheet with its items: the sheet's lists, then the list fields of its dialogs.
template <class Visit>
void forEachSheetList(FileInfo* sheet, Visit&& visit) {
    for (int i = 0; i < sheet->listCount; ++i)
        visit(&sheet->lists[i]);
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                visit(field->list);
}

// Marks (automatic parent -1) every item the owner added, and every item those added, on the
// whole sheet. Each pass marks at least one more item or ends, so the marking ends.
bool markAutoItems(FileInfo* sheet, int32_t ownerId) {
    std::vector<int32_t> ids{ownerId};
    bool any = false;
    for (size_t done = 0; done < ids.size(); ++done) {
        int32_t id = ids[done];
        forEachSheetList(sheet, [&](ListWindow* list) {
            walkItemTree(list->items, [&](ListItem* node) {
                if (node->autoParentId == id && id != -1) {
                    node->autoParentId = -1;
                    any = true;
                    if (node->autoId > 0)
                        ids.push_back(node->autoId);
                }
                return ItemWalk::Continue;
            });
        });
    }
    return any;
}

// Deletes the marked items one by one; each deletion may take marked descendants with it, so the
// sheet is searched again each time.
int deleteMarkedItems(FileInfo* sheet) {
    for (;;) {
        ListItem* marked = nullptr;
        ListWindow* holder = nullptr;
        forEachSheetList(sheet, [&](ListWindow* list) {
            if (marked)
                return;
            marked = walkItemTree(list->items, [](ListItem* node) {
                return node->autoParentId == -1 ? ItemWalk::Stop : ItemWalk::Continue;
            });
            holder = list;
        });
        if (!marked)
            return 1;
        if (!deleteListItem(sheet, holder, marked, nullptr, true, true))
            return 0;
    }
}

int deleteAutoItemsOf(FileInfo* sheet, ListItem* item) {
    if (!sheet || autoDeleteDepth > 0)
        return 1;
    ++autoDeleteDepth;
    int result = 1;
    if (markAutoItems(sheet, item->autoId))
        result = deleteMarkedItems(sheet);
    autoDeleteDepth = 0;
    return result;
}

// The item's values put into its script, in a text that grows as needed. A failing pass of option
// references is left out: the script runs without it.
std::string substituteItemValues(ListItem* item, const std::string& script) {
    std::string text = script;
    float bonus = item->levelVariable ? symbolBonus(item->levelVariable) : 0.0f;
    replaceTokenInString(text, "&x", formatInteger(truncatedInt<long long>(bonus)));
    replaceTokenInString(text, "~x", formatNumber(item->levelValue - bonus));
    replaceTokenInString(text, "x", formatNumber(item->levelValue));
    replaceTokenInString(text, "c", formatNumber(item->cost));
    substituteOptionRefs(item, text, NoLimit, nullptr, false, false);
    return text;
}

// An item just linked into a list: its sublist's children, costs and level set up there.
void setUpPlaced(FileInfo* sheet, ListWindow* list, ListItem* item) {
    if (item->isSublist()) {
        relinkSublist(sheet, item);
        setChildLevels(sheet, list, item);
    }
    computeCostModifiers(item);
    computeTotalCost(item);
    setQuietLevel(sheet, list, item);
}

}  // namespace

int insertListElement(FileInfo* sheet, ListWindow* list, ListCursor& cursor, ListItem* item) {
    if (!list) {
        showMessage("List inconsistency: list window null");
        return 0;
    }
    ListItem* anchor = cursor.row;
    ListItem** chain = nullptr;
    if (!anchor) {
        item->parent = nullptr;
        item->list = list;
        item->depth = 0;
        chain = &list->items;
    } else if (anchor->isSublist() && (anchor->flags & ItemOpen) && !cursor.afterRow) {
        item->parent = anchor;
        item->list = nullptr;
        item->depth = anchor->depth + 1;
        chain = &anchor->children;
        anchor = nullptr;
    } else {
        item->parent = anchor->parent;
        item->list = anchor->parent ? nullptr : list;
        item->depth = anchor->depth;
        chain = chainOf(list, anchor);
    }
    item->sheet = sheet;
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    linkAfter(chain, anchor, item);
    setUpPlaced(sheet, list, item);
    snapWhenChecked(item);
    cursor.row = item;
    return 1;
}

namespace {

// Puts the item last in the parent's children or the list's top level (after the tail when given,
// which ends that chain) and sets it up there as an insertion does.
void placeLast(FileInfo* sheet, ListWindow* list, ListItem* parent, ListItem* item, ListItem* tail) {
    item->sheet = sheet;
    item->parent = parent;
    item->list = parent ? nullptr : list;
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    item->depth = parent ? parent->depth + 1 : 0;
    ListItem** chain = parent ? &parent->children : &list->items;
    if (!tail && !parent)
        tail = knownTail(list);
    if (tail) {
        // The chain before the new last item keeps its numbers.
        item->next = nullptr;
        tail->next = item;
        if (positionBatchDepth == 0)
            item->position = tail->position + 1;
    } else {
        appendTo(chain, item);
    }
    if (!parent)
        rememberTail(list, item);
    setUpPlaced(sheet, list, item);
}

}  // namespace

int appendListItemAfter(FileInfo* sheet, ListWindow* list, ListItem* tail, ListItem* item) {
    if (!list || !item || !tail || tail->next || tail->parent || tail->list != list)
        return addItemToList(sheet, list, nullptr, item, nullptr, nullptr, false);
    if (item->flags & ItemAddAsList)
        item->kind = ItemSublist;
    additionsLeft = MaxItemsPerAddition;
    placeLast(sheet, list, nullptr, item, tail);
    setNumericLevel(item);
    updateItemTotals(item);
    return 1;
}

int addItemToList(FileInfo* sheet, ListWindow* list, ListCursor* cursor, ListItem* item, ListItem* parent,
                  const AddItemChain* chain, bool withAutoItems, bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    if (!item)
        return 0;
    if (item->flags & ItemAddAsList)
        item->kind = ItemSublist;
    // Refused before the item is placed, so that a refusal leaves the list as it was.
    if (!chain)
        additionsLeft = MaxItemsPerAddition;
    if (addedRecursively(chain, parent ? listOfItem(parent) : list, item->name) || (chain && additionsLeft <= 0)) {
        showMessage("Item '%s' recursively added", item->name.c_str());
        return 0;
    }
    if (chain)
        --additionsLeft;
    noteArrivingItem(sheet, item);
    // A sublist with automatic items is open, so that they go into it.
    if (item->isSublist() && withAutoItems && !item->autoItems.empty())
        item->flags |= ItemOpen;
    item->flags2 &= ~ItemValueSet;  // a new item: its first value is set as it is placed
    if (cursor) {
        if (!insertListElement(sheet, list, *cursor, item))
            return 0;
    } else {
        if (!parent && !list) {
            showMessage("List inconsistency: list window null");
            return 0;
        }
        placeLast(sheet, list, parent, item, nullptr);
    }
    // An item whose value cannot be computed is not added: a sheet never keeps an item that it
    // cannot set (the message said why).
    if (!(item->flags2 & ItemValueSet)) {
        unlinkListItem(sheet, list, item, false, false);
        if (parent)
            computeSublistTotal(parent);
        else
            computeListTotal(sheet, list);
        item->parent = nullptr;
        item->list = nullptr;
        return 0;
    }
    setNumericLevel(item);
    if (!withAutoItems || item->autoItems.empty()) {
        updateItemTotals(item);
        return 1;
    }
    ListWindow* home = listOfItem(item);
    AddItemChain node{chain, item->name, home};
    bool wasCancelled = false;
    int added = processAutoItems(sheet, home, cursor, item, item->autoItems, &node, &wasCancelled);
    if (added < 0 || wasCancelled) {
        if (cancelled)
            *cancelled = wasCancelled;
        item->flags2 |= ItemDeleteAuto;
        ListItem* detached = nullptr;
        deleteListItem(sheet, home, item, &detached, true, true);
        return 0;
    }
    if (item->flags & ItemAddAsList) {
        computeSublistTotal(item);
        computeCostModifiers(item);
        computeTotalCost(item);
        setQuietLevel(sheet, home, item);
    }
    updateItemTotals(item);
    return 1;
}

int unlinkListItem(FileInfo* sheet, ListWindow* list, ListItem* item, bool withAutoItems, bool processAutoItems,
                   ListItem* previous) {
    if (!item)
        return 0;
    if (!sheet)
        sheet = item->sheet;
    ListItem** chain = chainOf(list, item);
    if (!chain || !removeFrom(chain, item, previous))
        return 0;
    // The notice goes out while the item's next link still names the item that followed it.
    announceRecordGoing(RecordKind::ItemUnlinked, item);
    item->next = nullptr;
    ListWindow* home = item->parent ? listOfItem(item->parent) : (item->list ? item->list : list);
    detachSymbols(item);
    removeEffects(sheet, home, item);
    if (item->isSublist()) {
        walkItemTree(item->children, [&](ListItem* node) {
            detachSymbols(node);
            removeEffects(sheet, home, node);
            announceRecordGoing(RecordKind::ItemUnlinked, node);
            return ItemWalk::Continue;
        });
    }
    std::vector<std::string> names;
    if (sheet && !sheet->sharedVariableNames.empty())
        walkItemTree(item, [&](ListItem* node) {
            if (node->levelVariable)
                if (std::string name = itemVariableBindingName(*node); sheet->sharedVariableNames.contains(name))
                    names.push_back(std::move(name));
            return ItemWalk::Continue;
        });  // the item's next link is cut: the item and its children
    releaseItemSymbols(sheet, item);
    // A name the item held passes to the next item of the sheet that wants it.
    for (const std::string& name : names)
        settleVariableName(sheet, name);
    if (home)
        refreshReferringItems(sheet, home, home->items, item, false);
    if (withAutoItems && processAutoItems && item->autoId > 0 && (item->flags2 & ItemDeleteAuto))
        return deleteAutoItemsOf(sheet, item);
    return 1;
}

int deleteListItem(FileInfo* sheet, ListWindow* list, ListItem* item, ListItem** detached, bool withAutoItems,
                   bool processAutoItems) {
    if (detached)
        *detached = nullptr;
    if (!item)
        return 0;
    ListItem* parent = item->parent;
    ListWindow* home = parent ? nullptr : (item->list ? item->list : list);
    if (!unlinkListItem(sheet, list, item, withAutoItems, processAutoItems)) {
        showMessage("Can't delete item in list");
        return 0;
    }
    // The totals of the place the item left.
    if (parent)
        computeSublistTotal(parent);
    else if (home)
        computeListTotal(sheet ? sheet : item->sheet, home);
    item->parent = nullptr;
    item->list = nullptr;
    if (detached)
        *detached = item;
    else
        discardItem(item);
    return 1;
}

int deleteItemWithAutoItems(FileInfo* sheet, ListWindow* list, ListItem* item) {
    if (!item)
        return 0;
    item->flags2 |= ItemDeleteAuto;
    return deleteListItem(sheet, list, item, nullptr, true, true);
}

void discardItem(ListItem* item) {
    if (!item)
        return;
    forgetItemEffects(item);
    if (item->isSublist())
        walkItemTree(item->children, [](ListItem* node) {
            forgetItemEffects(node);
            return ItemWalk::Continue;
        });
    freeItem(item, true);
}

void releaseItemSymbols(FileInfo* sheet, ListItem* item) {
    if (!item)
        return;
    auto release = [sheet](ListItem* node) {
        node->flags2 &= ~ItemValueSet;
        SymbolTable* table = sheet ? sheet->symbolTable : (node->sheet ? node->sheet->symbolTable : nullptr);
        for (Symbol** symbol : {&node->costVariable, &node->levelVariable}) {
            if (!*symbol)
                continue;
            setSymbolCallback(*symbol, nullptr, nullptr);
            if (table)
                removeItemSymbol(table, *symbol);
            *symbol = nullptr;
        }
    };
    release(item);
    if (item->isSublist())
        walkItemTree(item->children, [&](ListItem* node) {
            release(node);
            return ItemWalk::Continue;
        });
}

void relinkSublist(FileInfo* sheet, ListItem* sublist) {
    if (!sublist)
        return;
    // Each level's depth follows its parent's, so the walk goes parent first.
    walkItemTree(sublist->children, [&](ListItem* node) {
        node->sheet = sheet;
        node->list = nullptr;
        return ItemWalk::Continue;
    });
    std::vector<ListItem*> parents{sublist};
    while (!parents.empty()) {
        ListItem* parent = parents.back();
        parents.pop_back();
        int32_t position = 0;
        for (ListItem* child = parent->children; child; child = child->next) {
            child->parent = parent;
            child->depth = parent->depth + 1;
            child->position = position++;
            if (child->isSublist())
                parents.push_back(child);
        }
    }
}

ListItem* findSublistByName(ListItem* chain, std::string_view name) {
    return walkItemTree(chain, [name](ListItem* node) {
        return node->isSublist() && equalsNoCase(node->name, name) ? ItemWalk::Stop : ItemWalk::Continue;
    });
}

ListWindow* listOfItem(const ListItem* item) {
    for (const ListItem* node = item; node; node = node->parent)
        if (node->list)
            return node->list;
    return nullptr;
}

ListItem* listItemsOf(const ListItem* item) {
    ListWindow* list = listOfItem(item);
    return list ? list->items : nullptr;
}

ItemPositionBatch::ItemPositionBatch(FileInfo* sheet) {
    ++positionBatchDepth;
    if (sheet && std::find(batchedSheets.begin(), batchedSheets.end(), sheet) == batchedSheets.end())
        batchedSheets.push_back(sheet);
}

ItemPositionBatch::~ItemPositionBatch() {
    if (--positionBatchDepth > 0)
        return;
    std::vector<FileInfo*> sheets;
    sheets.swap(batchedSheets);
    for (FileInfo* sheet : sheets) {
        for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i)
            renumberTree(sheet->lists[static_cast<size_t>(i)].items);
        for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
            for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
                if (field->kind == FieldList && field->list)
                    renumberTree(field->list->items);
    }
}

ItemScriptRunner setItemScriptRunner(ItemScriptRunner runner) {
    ItemScriptRunner previous = scriptRunner;
    scriptRunner = runner;
    return previous;
}

int runItemScript(FileInfo* sheet, ListItem* item) {
    if (!item || item->script.empty())
        return 1;
    if (!scriptRunner)
        return 0;
    return scriptRunner(item->sheet ? item->sheet : sheet, item, substituteItemValues(item, item->script));
}

}  // namespace scrivan
