// Cut, Copy and Paste of list items through the program's clipboard.
#include "rules/item_clipboard_ops.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/list_box.h"
#include "base/messages.h"
#include "base/program_clipboard.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/builtin_table.h"
#include "formula/dependencies.h"
#include "formula/engine_limits.h"
#include "formula/expression_lexer.h"
#include "formula/opcodes.h"
#include "formula/symbol_table.h"
#include "items/item_values.h"
#include "rules/item_transfer.h"
#include "rules/list_item_edit.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "rules/requirement_eval.h"
#include "rules/requirements.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

PasteRequirementsPrompt thePrompt = nullptr;

void deleteSet(ItemTransferSet* set) { delete set; }

// The clipboard opens now (so that nothing is taken out of a list for a put that cannot happen);
// "Can't open clipboard" with the style when it does not.
bool clipboardOpens(int style) {
    ClipboardSystem& system = clipboardSystem();
    if (!system.open()) {
        showMessageId(style, StrCantOpenClipboard);
        return false;
    }
    system.close();
    return true;
}

// The source game system is the sheet's, or the user pastes anyway.
bool gameSystemAgreed(FileInfo* sheet) {
    const std::string& source = clipboardSourceGameSystem();
    std::string destination = sheet->gameSystemName.str();
    if (equalsNoCase(source, destination))
        return true;
    return showMessageBoxHelp("Different Game System", MsgYesNoCancel | MsgIconQuestion, HelpDifferentGameSystem,
                              "The data on the clipboard uses the %s game system, but the character sheet you're "
                              "pasting into uses %s.\r\n\r\nDo you wish to paste the items anyway?",
                              source.c_str(), destination.c_str()) == ResultYes;
}

// Prompted: the user was asked (and may have changed the sheet meanwhile).
bool requirementsAccepted(FileInfo* sheet, ListWindow* list, ListItem* item, bool* prompted = nullptr,
                          bool checking = settingOn(setting::CheckReq)) {
    if (!checking || requirementsMet(sheet, list, item, true, true))
        return true;
    // What the question shows (the unmet requirements, their messages) sees every value as it stands.
    if (thePrompt) {
        DependantsLater::catchUp();
        ListTotalsBatch::flush();
    }
    if (prompted)
        *prompted = thePrompt != nullptr;
    return thePrompt && thePrompt(sheet, list, item);
}

// True when checking the item evaluates a formula that may read a list's total: a requirement, or a
// check of its own or of an option that reads any name but its value.
bool checkMayReadTotals(const ListItem* item) {
    return !item->requirements.empty() || !checksReadOnlyTheirValue(item);
}

// Adds the variables a formula text names to the reads; false when it names anything else (a
// function, an item's own variable, an array, a name not defined) or is a procedure, whose reads
// are not told by its names.
bool formulaReads(SymbolTable* table, std::string_view text, std::vector<Symbol*>& reads) {
    char buffer[IdentifierBufferBytes];
    ExprToken token;
    for (size_t position = 0; position != LexEnd;) {
        position = nextExprToken(text, position, token, buffer, sizeof buffer);
        if (position == LexEnd && token.code != OpEnd)
            return false;
        if (token.code == TokOpenBrace)
            return false;
        if (token.code != TokIdentifier)
            continue;
        std::string_view name(buffer);
        if (name.starts_with('&') || name.starts_with('~'))
            name.remove_prefix(1);
        if (name.empty() || name.starts_with('@') || findBuiltin(name))
            return false;
        Symbol* symbol = findSymbol(table, name);
        if (!symbol || !symbol->isVariable())
            return false;
        reads.push_back(symbol);
    }
    return true;
}

// Gathers the symbols whose values judging a requirement text reads: the variables of its formulas
// and comparison values, the variables of the fields and items it compares. Failed when an element
// reads more than that (counts over a list compare every item's value).
class RequirementReads final : public RequirementJudge {
public:
    RequirementReads(SymbolTable* table, ListWindow* list, std::vector<Symbol*>& reads)
        : table_(table), list_(list), reads_(reads) {}

    ElementOutcome judgeElement(PrereqElement& element, const StageCount&) override {
        switch (element.kind) {
        case PrereqExpression: told_ = told_ && formulaReads(table_, element.text, reads_); break;
        case PrereqItemPresent: break;
        case PrereqComparison: comparison(element); break;
        default: told_ = false; break;
        }
        return ElementOutcome::Passed;
    }
    bool stopsAtFailedStage() const override { return false; }
    bool told() const { return told_; }

private:
    void comparison(const PrereqElement& element) {
        if (element.valueText.size() >= MaxPrereqTextChars || !formulaReads(table_, element.valueText, reads_)) {
            told_ = false;
            return;
        }
        if (element.dialogField) {
            if (element.dialogField->kind != FieldComboBox && element.dialogField->variable)
                reads_.push_back(element.dialogField->variable);
            return;
        }
        ListWindow* named = element.list ? element.list : list_;
        ListItem* item = named ? findItemByAnyName(named->items, element.text) : nullptr;
        if (!item)
            return;
        // A sublist's total sums its children; an item's options may add to its total.
        if (item->isSublist() || (item->formula.empty() && item->options)) {
            told_ = false;
            return;
        }
        reads_.push_back(item->levelVariable);
        reads_.push_back(item->costVariable);
    }

    SymbolTable* table_;
    ListWindow* list_;
    std::vector<Symbol*>& reads_;
    bool told_ = true;
};

bool requirementReads(FileInfo* sheet, ListWindow* list, const std::string& text, std::vector<Symbol*>& reads) {
    if (text.empty())
        return true;
    RequirementReads judge(sheet->symbolTable, list, reads);
    return !walkRequirementText(sheet, text, judge).syntaxError && judge.told();
}

// The symbols whose values checking the item reads (its requirements, its check and those of the
// sheet's items that can refuse it); false when that cannot be told.
bool checkReads(FileInfo* sheet, ListWindow* list, ListItem* item, ExcludingItemsScope& excluders,
                std::vector<Symbol*>& reads) {
    if (!sheet->symbolTable)
        return false;
    if (!checksReadOnlyTheirValue(item))
        return false;
    if (!requirementReads(sheet, list, item->requirements, reads))
        return false;
    for (ListItem* holder : excluders.holders())
        if (!requirementReads(sheet, list, holder->requirements, reads))
            return false;
    return true;
}

// The list totals of the sheet: callbacks set them from the items' costs, no link leads to them.
std::unordered_set<const Symbol*> listTotalVariables(FileInfo* sheet) {
    std::unordered_set<const Symbol*> totals;
    for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i)
        if (sheet->lists[i].totalVariable)
            totals.insert(sheet->lists[i].totalVariable);
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (field->kind == FieldList && field->list && field->list->totalVariable)
                totals.insert(field->list->totalVariable);
    return totals;
}

void setTreeSheet(ListItem* item, FileInfo* sheet) {
    item->sheet = sheet;
    if (item->isSublist())
        walkItemTree(item->children, [sheet](ListItem* node) {
            node->sheet = sheet;
            return ItemWalk::Continue;
        });
}

// A pasted item takes the sheet, forgets an original category that is the list's own, and carries
// the ids of the destination (none for an automatic parent that did not come along).
void prepareForList(ListItem* item, FileInfo* sheet, const ListWindow& list, const ItemTransferSet* set) {
    setTreeSheet(item, sheet);
    if (equalsNoCase(item->originalCategory, list.category.view()))
        item->originalCategory.clear();
    if (!set)
        return;
    auto mapIds = [set](ListItem* node) {
        node->autoId = node->autoId > 0 ? set->mappedId(node->autoId) : 0;
        node->autoParentId = node->autoParentId > 0 ? set->mappedId(node->autoParentId) : 0;
    };
    mapIds(item);
    if (item->isSublist())
        walkItemTree(item->children, [&](ListItem* node) {
            mapIds(node);
            return ItemWalk::Continue;
        });
}

void showCantOpen() { showMessageId(MsgIconWarning, StrCantOpenClipboard); }

int pasteHeldItem(FileInfo* sheet, ListWindow* list, ListBox* box, int& row) {
    ListItem* item = getClipboardItem();
    if (!item) {
        showCantOpen();
        return -1;
    }
    bool refused = !gameSystemAgreed(sheet);
    if (!refused && !(item->flags2 & ItemDupExpected) && findItem(list->items, item->name))
        refused = showMessageBox("Note", MsgOkCancel | MsgIconInformation, "%s is already listed",
                                 utf8Cut(item->name, MaxMessageChars).c_str()) != ResultOk;
    if (!refused) {
        setTreeSheet(item, sheet);
        refused = !requirementsAccepted(sheet, list, item);
    }
    if (refused) {
        discardItem(item);
        return 0;
    }
    prepareForList(item, sheet, *list, nullptr);
    if (!insertListElement(ListPlace{sheet, list, box}, row, item)) {
        discardItem(item);
        return 0;
    }
    refreshListViews(sheet);
    return 1;
}

// The names of the list's items as findItem finds them: every plain item and every sublist bought
// whole, at any depth; looked up once per pasted item instead of walking the list for each.
std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual> listedNames(ListItem* chain) {
    std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual> names;
    walkItemTree(chain, [&](ListItem* node) {
        if (node->isSublist() && !(node->flags2 & ItemAddWholeList))
            return ItemWalk::Continue;
        names.insert(node->name);
        return node->isSublist() ? ItemWalk::SkipChildren : ItemWalk::Continue;
    });
    return names;
}

// The first selected item already listed asks once for all.
bool duplicatesAgreed(const ItemTransferSet& set, ListWindow* list) {
    auto listed = listedNames(list->items);
    for (const ListItem* item : set.selected())
        if (!(item->flags2 & ItemDupExpected) && listed.count(std::string_view(item->name)))
            return showMessageBox("Note", MsgYesNo | MsgIconQuestion,
                                  "One or more of the pasted items is already listed (%s). Add them anyway?",
                                  item->name.c_str()) == ResultYes;
    return true;
}

// The associated items at the end of their lists (or of the paste's list when the sheet lacks one);
// the number pasted, or -1 when one could not be added.
int pasteAssociated(FileInfo* sheet, ListWindow* list, ListBox* box, ItemTransferSet& set) {
    int count = 0;
    bool warned = false;
    std::vector<ItemTransferSet::AssociatedList> entries = set.associated();
    for (const ItemTransferSet::AssociatedList& entry : entries) {
        ListBox* targetBox = nullptr;
        ListWindow* target = findListWindow(sheet, entry.listName, &targetBox);
        if (!target) {
            if (!warned)
                showMessageBox("Cannot Find List Window", MsgIconWarning,
                               "A list by the name of %s cannot be found for the associated items. They will be "
                               "pasted into %s instead.",
                               entry.listName.c_str(), list->name.c_str());
            warned = true;
            target = list;
            targetBox = box;
        }
        // The first closes an open last sublist; the rest follow it in the chain, the rows once.
        bool added = true;
        ListItem* last = nullptr;
        std::vector<ListItem*> appended;
        for (ListItem* item : entry.items) {
            prepareForList(item, sheet, *target, &set);
            if (!appendItemToList(sheet, target, last ? nullptr : targetBox, item, last)) {
                set.release(item);
                discardItem(item);
                added = false;
                break;
            }
            appended.push_back(item);
            last = item;
            ++count;
        }
        set.release(appended);
        if (targetBox)
            syncListBox(*targetBox, target->items);
        if (!added)
            return -1;
    }
    return count;
}

void selectPasted(ListBox* box, const std::vector<ListItem*>& pasted, int& row) {
    if (!box)
        return;
    std::vector<int> rows;
    for (ListItem* item : pasted)
        if (isShownIn(*box, item))
            rows.push_back(item->listBoxRow);
    if (rows.empty())
        return;
    selectOnly(*box, rows.front());
    row = rows.back();
    // Each run of neighbouring rows is selected as one range.
    std::sort(rows.begin(), rows.end());
    for (size_t start = 0, end = 0; start < rows.size(); start = end) {
        for (end = start + 1; end < rows.size() && rows[end] <= rows[end - 1] + 1; ++end) {
        }
        box->selectRange(rows[start], rows[end - 1]);
    }
}

int pasteSet(FileInfo* sheet, ListWindow* list, ListBox* box, int& row, ItemTransferSet& set) {
    ListWindow* overflow = nullptr;
    if (!set.checkCapacity(sheet, list, &overflow)) {
        showMessageBoxHelp("Cannot Paste Items", MsgIconWarning, HelpCannotPaste,
                           "The items may not be pasted here because the capacity of the %s list would be exceeded.",
                           overflow ? overflow->name.c_str() : list->name.c_str());
        return 0;
    }
    if (!gameSystemAgreed(sheet) || !duplicatesAgreed(set, list))
        return 0;
    set.renumberIds(sheet);
    std::vector<ListItem*> pasted;
    bool stopped = false;
    std::vector<ListItem*> selected = set.selected();
    int count = 0;
    {
        // One pass over the chains, the totals and the sheet's requirements for the whole paste,
        // not one per item.
        ItemPositionBatch positions(sheet);
        ListTotalsBatch totals;
        // The variables the pasted items adjust are followed by their dependants once, not once
        // per item (ended before the totals are taken).
        DependantsLater dependants;
        ExcludingItemsScope excluders(sheet);
        // Each item goes after the one before; the rows follow once, at the end.
        ListCursor cursor{box ? rowItem(*box, row) : nullptr};
        const bool checking = settingOn(setting::CheckReq);
        const std::unordered_set<const Symbol*> totalVariables = listTotalVariables(sheet);
        std::vector<Symbol*> reads;
        for (ListItem* item : selected) {
            setTreeSheet(item, sheet);
            // A formula about to be evaluated sees every list's total as it stands (the requirements
            // and checks are evaluated only when they are checked).
            // Only what the check reads is caught up when that can be told: catching up every
            // waiting change before each check made the paste grow with the square of the rows.
            if (checking && (checkMayReadTotals(item) || !excluders.holders().empty())) {
                reads.clear();
                if (!checkReads(sheet, list, item, excluders, reads) ||
                    !DependantsLater::catchUpInputsOf(reads, [&](const Symbol* symbol) {
                        return totalVariables.count(symbol) != 0;
                    })) {
                    DependantsLater::catchUp();
                    ListTotalsBatch::flush();
                }
            }
            bool prompted = false;
            bool accepted = requirementsAccepted(sheet, list, item, &prompted, checking);
            if (prompted)
                excluders.changed();
            if (!accepted) {
                stopped = true;
                break;
            }
            prepareForList(item, sheet, *list, &set);
            if (!insertListElement(sheet, list, cursor, item)) {
                set.release(item);
                discardItem(item);
                stopped = true;
                break;
            }
            excluders.added(item);
            pasted.push_back(item);
        }
        set.release(pasted);
        if (box)
            syncListBox(*box, list->items);
        count = static_cast<int>(pasted.size());
        if (!stopped)
            if (int associated = pasteAssociated(sheet, list, box, set); associated > 0)
                count += associated;
    }
    // The views are brought in line first: that keeps only their caret rows selected.
    refreshListViews(sheet);
    selectPasted(box, pasted, row);
    return count;
}

}  // namespace

int askAssociatedItems(bool cut) {
    if (cut)
        return showMessageBoxHelp("Cut Associated Items?", MsgYesNoCancel | MsgIconQuestion, HelpAssociatedItems,
                                  "%s",
                                  "Do you wish to cut the associated items as well?\r\n\r\nClick Yes to also cut the "
                                  "items added to other lists. Click No to cut only the selected items.");
    return showMessageBoxHelp("Copy Associated Items?", MsgYesNoCancel | MsgIconQuestion, HelpAssociatedItems, "%s",
                              "Do you wish to copy the associated items as well?\r\n\r\nClick Yes to also copy the "
                              "items added by this item to other lists. Click No to copy only the selected items.");
}

int cutItems(FileInfo* sheet, ListWindow* list, ListBox* box, std::unique_ptr<ItemTransferSet> set,
             bool withAssociated) {
    if (!sheet || !list || !set || set->selected().empty() || !clipboardOpens(MsgIconError))
        return 0;
    if (!withAssociated)
        set->dropAssociated();
    // One record of places for every list the cut takes from, so that none is moved as it grows.
    std::vector<RemovedPlace> places;
    size_t going = set->selected().size();
    for (const ItemTransferSet::AssociatedList& entry : set->associated())
        going += entry.items.size();
    places.reserve(going);
    bool removed = removeItemsFromList(sheet, list, box, set->selected(), true, &places) != 0;
    for (const ItemTransferSet::AssociatedList& entry : set->associated()) {
        if (!removed)
            break;
        ListBox* entryBox = nullptr;
        ListWindow* home = findListWindow(sheet, entry.listName, &entryBox);
        removed = home && removeItemsFromList(sheet, home, entryBox, entry.items, true, &places);
    }
    if (removed) {
        for (RemovedPlace& place : places)
            detachItemTree(place.item);
        set->adoptDetached();
        if (putClipboardItems(set)) {
            setClipboardSourceGameSystem(sheet->gameSystemName.view());
            markModified(sheet, 1);
            refreshListViews(sheet);
            return 1;
        }
    }
    // Every item goes back where it was; one that cannot is freed, once.
    set->releaseItems();
    restoreRemovedItems(sheet, places);
    for (RemovedPlace& place : places)
        if (place.item)
            discardItem(place.item);
    return 0;
}

int copyItems(FileInfo* sheet, ListWindow* list, ListBox*, std::unique_ptr<ItemTransferSet> set,
              bool withAssociated) {
    if (!sheet || !list || !set || set->selected().empty())
        return 0;
    if (!withAssociated)
        set->dropAssociated();
    if (!set->makeCopies(sheet, list) || !putClipboardItems(set))
        return 0;
    setClipboardSourceGameSystem(sheet->gameSystemName.view());
    return 1;
}

int pasteItems(FileInfo* sheet, ListWindow* list, ListBox* box, int& row) {
    if (!sheet || !list) {
        showCantOpen();
        return -1;
    }
    if (clipboardOffers(ClipFormat::Item))
        return pasteHeldItem(sheet, list, box, row);
    const auto* held = heldClipboardObject<ItemTransferSet>(ClipFormat::ItemArray);
    if (!held || !clipboardOpens(MsgIconWarning)) {
        if (!held)
            showCantOpen();
        return -1;
    }
    // The paste works on its own copies: the held set may be freed while a question is open.
    std::unique_ptr<ItemTransferSet> set = held->clone();
    if (!set) {
        showOutOfMemory();
        return 0;
    }
    return pasteSet(sheet, list, box, row, *set);
}

int cutItem(FileInfo* sheet, ListWindow* list, ListBox* box, int row, ListItem* item) {
    if (!sheet || !list || !item || !clipboardOpens(MsgIconError))
        return 0;
    std::vector<RemovedPlace> places;
    if (!removeItemsFromList(sheet, list, box, {item}, true, &places))
        return 0;
    int32_t autoId = item->autoId;
    int32_t autoParentId = item->autoParentId;
    detachItemTree(item);
    item->autoId = 0;
    item->autoParentId = 0;
    if (putClipboardItem(item)) {
        if (box && box->count() > 0 && row >= 0)
            selectOnly(*box, std::min(row, box->count() - 1));
        setClipboardSourceGameSystem(sheet->gameSystemName.view());
        markModified(sheet, 1);
        return 1;
    }
    item->autoId = autoId;
    item->autoParentId = autoParentId;
    restoreRemovedItems(sheet, places);
    if (places[0].item)
        discardItem(item);
    return 0;
}

int copyItemToClipboard(FileInfo* sheet, ListWindow* list, ListBox*, int, ListItem* item) {
    if (!sheet || !list || !item)
        return 0;
    ListItem* copy = copyForTransfer(item, list->category.view());
    if (!copy)
        return 0;
    copy->autoId = 0;
    copy->autoParentId = 0;
    if (!putClipboardItem(copy)) {
        discardItem(copy);
        return 0;
    }
    setClipboardSourceGameSystem(sheet->gameSystemName.view());
    return 1;
}

int putClipboardItem(ListItem* item) { return putClipboardObject(ClipFormat::Item, item, discardItem); }

int putClipboardItems(std::unique_ptr<ItemTransferSet>& set) {
    if (!set || !putClipboardObject(ClipFormat::ItemArray, set.get(), deleteSet))
        return 0;
    set.release();
    return 1;
}

ListItem* getClipboardItem() {
    const auto* held = heldClipboardObject<ListItem>(ClipFormat::Item);
    if (!held || !clipboardSystem().open())
        return nullptr;
    clipboardSystem().close();
    ListItem* copy = held->isSublist() ? copySublist(held, true) : copyItem(held, held->name, held->levelText);
    if (copy)
        detachItemTree(copy);
    return copy;
}

PasteRequirementsPrompt setPasteRequirementsPrompt(PasteRequirementsPrompt prompt) {
    PasteRequirementsPrompt previous = thePrompt;
    thePrompt = prompt;
    return previous;
}

}  // namespace scrivan
