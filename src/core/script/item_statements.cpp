// add and option, the level text applied after them, and the lookup text of an item.
#include "script/item_statements.h"

#include <memory>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/dependencies.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "items/item_costs.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "items/option_application.h"
#include "items/option_values.h"
#include "rules/batched_reads.h"
#include "rules/list_item_edit.h"
#include "script/dialog_fields.h"
#include "script/interpreter.h"
#include "sheet/master_items.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "script/variables.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Names and values of add and option hold at most this many characters.
constexpr size_t NewNameChars = 255;
constexpr size_t AddValueBytes = 256;
constexpr size_t LookupPartChars = 127;

std::string trimmed(std::string_view text) { return std::string(trimSpaces(text)); }

// Takes a bracketed new name out of the text: from the first "[" to the last "]".
bool takeNewName(std::string& text, std::string& newName, const char* missingFormat) {
    size_t open = text.find('[');
    if (open == std::string::npos)
        return true;
    size_t close = text.rfind(']');
    if (close == std::string::npos || close < open) {
        scriptError("%s", missingFormat);
        return false;
    }
    newName = trimmed(std::string_view(text).substr(open + 1, close - open - 1));
    text.erase(open, close - open + 1);
    return true;
}

// The next token when it has the code; otherwise the position before it, the line put back.
const char* followedBy(const char* p, std::string& work, int wanted, bool& found) {
    ScriptRunState& run = runState();
    const ScriptPosition saved = run.position;
    int code = 0;
    const char* next = readToken(p, work, RunBufferBytes, code);
    if (!next)
        return nullptr;
    found = code == wanted;
    if (found)
        return next;
    run.position = saved;
    return p;
}

// Reads the value after "=" to ";", substituted; empty when the statement had no "=".
bool readValueText(ScriptContext& context, const char*& p, unsigned char terminator, std::string& text) {
    if (terminator != '=')
        return true;
    p = scanStatement(p, text, AddValueBytes, ";");
    return p && substituteExpression(context, text, RunBufferBytes);
}

// A copy of the data-sheet item for the list, or a new empty item when the user goes on without it.
ListItem* patternCopy(const MasterList* master, const std::string& itemName, const std::string& newName) {
    ListItem* pattern = findMasterItem(master, itemName);
    if (!pattern) {
        if (scriptError(scriptmsg::ItemNotInDataList, itemName.c_str(), master->name.c_str()) == ResultCancel)
            return nullptr;
        auto* item = new ListItem;
        item->name = newName;
        return item;
    }
    ListItem* copy = pattern->isSublist() ? copySublist(pattern, true) : copyItem(pattern, newName, pattern->levelText);
    if (!copy) {
        scriptError(scriptmsg::CannotDuplicate, itemName.c_str());
        return nullptr;
    }
    if (pattern->isSublist())
        copy->name = newName;
    return copy;
}

// A copy shares nothing of the run-time state of the item it was made from.
void detachCopy(ListItem* copy, FileInfo* sheet) {
    copy->sheet = sheet;
    copy->next = nullptr;
    copy->list = nullptr;
    copy->parent = nullptr;
    copy->position = 0;
    copy->listBoxRow = 0;
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    copy->level = integerValue(0);
    copy->levelString.clear();
    copy->flags2 &= ~(ItemEffectsApplied | ItemValueSet | ItemViolation);
}

// The starting value of a new item from the value of the statement, or from its level text.
void startingValue(FileInfo* sheet, ListItem* item, OwnedValue& value, bool hasValue) {
    if (hasValue) {
        if (value.value.type == TypeString && item->lookupArray.starts_with("$")) {
            OwnedValue mapped;
            if (lookupItemValue(item, textOf(value.value), mapped.value) == 1) {
                freeValue(value.value);
                value.value = mapped.value;
                mapped.value = integerValue(0);
            }
        }
        item->levelValue = static_cast<float>(valueToDouble(value.value));
        return;
    }
    if (item->levelText.empty())
        return;
    TypedValue result;
    if (sheet->symbolTable && evaluateForItem(sheet->symbolTable, item, item, item->levelText, &result) == 0 &&
        result.type != TypeString)
        item->levelValue = static_cast<float>(valueToDouble(result));
    int nearest = 0;
    if (runCheckExpressions(sheet, item, &item->levelText, nullptr) == 0 && findNearestValidLevel(sheet, item, &nearest))
        item->levelText = std::to_string(nearest);
}

// Where add puts the item: the list of the text before ".", or the list block's destination.
struct AddTarget {
    ListTarget target;
    MasterList* master = nullptr;
    std::string itemName;
    std::string newName;
};

bool resolveAddTarget(ScriptContext& context, std::string text, AddTarget& add) {
    ScriptRunState& run = runState();
    if (!takeNewName(text, add.newName, scriptmsg::MissingNewNameBracket))
        return false;
    size_t dot = text.find('.');
    std::string listName;
    if (dot == std::string::npos) {
        if (!run.destinationList) {
            scriptError(scriptmsg::PeriodMissing);
            return false;
        }
        add.target = ListTarget{run.destinationList, run.destinationField};
        add.master = run.destinationMaster;
        add.itemName = trimmed(text);
    } else {
        listName = trimmed(std::string_view(text).substr(0, dot));
        add.itemName = trimmed(std::string_view(text).substr(dot + 1));
    }
    if (add.newName.empty())
        add.newName = add.itemName;
    add.newName = utf8Cut(add.newName, NewNameChars);
    restoreDoubleQuotes(add.newName);
    if (dot != std::string::npos && !findTargetList(context.destination, listName, add.target))
        return false;
    ListWindow* list = add.target.list;
    if (list->maxItems > 0 && listHoldsAtLeast(list, list->maxItems)) {
        scriptError(scriptmsg::TooManyItems, list->name.c_str(), static_cast<int>(list->maxItems));
        return false;
    }
    if (!add.master)
        add.master = findSheetMasterList(context.destination, list->category.view());
    if (!add.master) {
        scriptError(scriptmsg::NoDataSheetList, list->category.c_str(), list->name.c_str());
        return false;
    }
    return true;
}

// Puts the copy into the list and sets it from its level text; false stops the run.
bool placeNewItem(ScriptContext& context, const AddTarget& add, ListItem* item, bool hasValue,
                  const std::string& valueText, float valueNumber, BatchedReads& reads) {
    ScriptRunState& run = runState();
    FileInfo* sheet = context.destination;
    bool cancelled = false;
    reads.before(*item);
    if (!addItemToList(sheet, add.target.list, nullptr, item, openSublistOf(add.target.list), nullptr, true,
                       &cancelled)) {
        discardItem(item);
        run.errorReported = true;
        return false;
    }
    markSheetModified(sheet);
    listRowsChanged(add.target);
    run.lastAdded = item;
    ListWindow* list = listOfItem(item);
    reads.before(*item);
    if (!applyItemLevelText(sheet, list, item, &item->levelText, true))
        return false;
    if (hasValue) {
        item->levelText = valueText;
        // An item without a level of its own takes the value as its cost.
        if (item->variableName.empty() && item->formula.empty()) {
            item->cost = valueNumber;
            item->levelText.clear();
        }
    } else if (item->levelText.empty() && !item->checkExpression.empty()) {
        int nearest = 0;
        if (findNearestValidLevel(sheet, item, &nearest))
            item->levelText = std::to_string(nearest);
    }
    if (run.lastAdded != item)
        return false;
    reads.before(*item);
    return applyItemLevelText(sheet, list, item, &item->levelText, true);
}

// The option of the item that an option statement sets: the first of the name without a converted
// mark (marked ones count too in same-sheet mode), with its position in the chain.
ItemOption* statementOption(ListItem* item, const std::string& name, int& position) {
    position = 0;
    for (ItemOption* option = item->options; option; option = option->next, ++position)
        if (equalsNoCase(option->name, name) && (runState().sameSheet || !(option->flags & OptionConvertedMark)))
            return option;
    return nullptr;
}

ItemOption* appendOptionCopy(FileInfo* sheet, ListItem* item, std::string name, int& position) {
    restoreDoubleQuotes(name);
    OptionListNode* tree = sheet && sheet->gameSystem ? sheet->gameSystem->optionLists : nullptr;
    OptionListNode* node = findOptionInList(tree, name);
    if (!node) {
        scriptError(scriptmsg::OptionNotInDataSheet, name.c_str());
        return nullptr;
    }
    ItemOption* copy = copyOption(*node);
    if (!copy) {
        runState().errorReported = true;
        return nullptr;
    }
    position = 0;
    ItemOption** tail = &item->options;
    for (; *tail; tail = &(*tail)->next)
        ++position;
    *tail = copy;
    markSheetModified(sheet);
    return copy;
}

// Sets the option from the value text, keeping the item's distributed adjustments summing up.
bool setStatementOption(ScriptContext& context, ListItem* item, ItemOption* option, int position,
                        const std::string& text) {
    OwnedValue value;
    if (!evaluateScriptText(context, text, value.value)) {
        scriptError(scriptmsg::BadAddExpression, getExpressionError().c_str());
        return false;
    }
    int32_t oldValue = leadingInteger(option->value);
    std::string valueText = valueToText(value.value);
    setOptionValue(context.destination, item, option, valueText, valueText);
    int32_t newValue = leadingInteger(option->value);
    if (option->kind == OptionAdjDistLevel || option->kind == OptionAdjDistCost) {
        int32_t total = option->kind == OptionAdjDistLevel ? valueToInt(item->level) : floatToInt(item->totalCost);
        distAdj(nullptr, option->kind, item, position, total - oldValue, total - newValue);
    }
    markSheetModified(context.destination);
    return true;
}

// One option statement, its keyword read; false stops the run.
bool oneOption(ScriptContext& context, ListItem* item, const char*& p) {
    std::string text;
    unsigned char terminator = 0;
    p = scanStatement(p, text, RunBufferBytes, ";=", &terminator);
    if (!p || !stripNameQuotes(text) || !substituteExpression(context, text, RunBufferBytes))
        return false;
    std::string newName;
    if (!takeNewName(text, newName, scriptmsg::MissingNewOptionBracket))
        return false;
    std::string name = trimmed(text);
    int position = 0;
    ItemOption* option = newName.empty() ? statementOption(item, name, position) : nullptr;
    if (!option) {
        option = appendOptionCopy(context.destination, item, name, position);
        if (!option)
            return false;
        if (!newName.empty())
            option->name = newName;
    }
    option->flags |= OptionConvertedMark;
    std::string valueText;
    if (!readValueText(context, p, terminator, valueText))
        return false;
    if (terminator == '=' && !setStatementOption(context, item, option, position, valueText))
        return false;
    if (!updateDependentFillIns(context.destination, item, option)) {
        showOutOfMemory();
        runState().errorReported = true;
        return false;
    }
    return true;
}

}  // namespace

bool findTargetList(FileInfo* sheet, const std::string& name, ListTarget& target) {
    target = ListTarget{};
    target.list = findList(sheet, name, &target.field);
    if (!target.list) {
        scriptError(scriptmsg::NotAListName, name.c_str());
        return false;
    }
    return true;
}

bool hasListBox(const ListTarget& target) {
    if (target.field)
        return target.field->control != nullptr;
    return target.list && target.list->window != nullptr;
}

void listRowsChanged(const ListTarget& target) {
    if (auto changed = scriptHostHooks().listChanged; changed && hasListBox(target))
        changed(target.list, target.field);
}

ListTarget targetOfItem(FileInfo* sheet, ListItem* item) {
    ListTarget target;
    target.list = listOfItem(item);
    if (!target.list || !sheet)
        return target;
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (field->kind == FieldList && field->list == target.list)
                target.field = field;
    return target;
}

ListItem* openSublistOf(const ListWindow* list) {
    ListItem* open = runState().openSublist;
    return open && list && listOfItem(open) == list ? open : nullptr;
}

int applyItemLevelText(FileInfo* sheet, ListWindow* list, ListItem* item, const std::string* levelText,
                       bool newItem) {
    if (!item || !item->sheet)
        return 0;
    if (!sheet)
        sheet = item->sheet;
    if (levelText && *levelText != item->levelText)
        item->levelText = *levelText;
    uint32_t wasSetting = item->flags & ItemApplyingLevel;
    item->flags |= ItemApplyingLevel;
    computeCostModifiers(item);
    computeTotalCost(item);
    std::string text = item->levelText;
    int set = setItemLevel(sheet, list, item, text, newItem, false);
    BatchedReads::settle(*item);
    if (set && item->level.type != TypeString)
        item->levelValue = static_cast<float>(levelTextLevel(item));
    item->flags = (item->flags & ~ItemApplyingLevel) | wasSetting;
    if (set)
        updateItemTotals(item);
    return set;
}

int lookupItemValue(ListItem* item, std::string_view text, TypedValue& value) {
    std::string_view rest = item->lookupArray;
    if (rest.starts_with("$"))
        rest.remove_prefix(1);
    while (!trimSpaces(rest).empty()) {
        size_t keyEnd = rest.find(';');
        std::string key = utf8Cut(trimSpaces(rest.substr(0, keyEnd)), LookupPartChars);
        if (keyEnd == std::string_view::npos) {
            scriptError(scriptmsg::MissingLookupValue, item->lookupArray.c_str());
            return -1;
        }
        rest.remove_prefix(keyEnd + 1);
        size_t valueEnd = rest.find(';');
        std::string expression = utf8Cut(trimSpaces(rest.substr(0, valueEnd)), LookupPartChars);
        rest.remove_prefix(valueEnd == std::string_view::npos ? rest.size() : valueEnd + 1);
        if (key.starts_with("$")) {
            TypedValue keyValue;
            if (evaluateItemText(item, item, key.substr(1), &keyValue) < 0) {
                reportExpressionError(key);
                return 0;
            }
            key = valueToText(keyValue);
        }
        if (!equalsNoCase(key, text))
            continue;
        TypedValue result;
        if (evaluateItemText(item, item, expression, &result) < 0) {
            reportExpressionError(expression);
            return 0;
        }
        return copyValue(value, result) ? 1 : 0;
    }
    return 0;
}

OptionEffectsHold::OptionEffectsHold(FileInfo* sheet, ListItem* item) : sheet_(sheet), item_(item), guard_(item_) {
    applyItemAdjustments(sheet_, listOfItem(item_), item_, false, item_->level, item_->totalCost, true);
}

OptionEffectsHold::~OptionEffectsHold() {
    if (!done_ && item_)
        applyItemAdjustments(sheet_, listOfItem(item_), item_, true, item_->level, item_->totalCost, true);
}

int OptionEffectsHold::reapply() {
    if (!item_)
        return 0;
    int set = applyItemLevelText(sheet_, listOfItem(item_), item_, nullptr, false);
    // A level that could not be bound leaves the effects to be put back for the level the item has.
    done_ = set != 0;
    return set;
}

namespace {

// A run of add statements one after another: the lists' totals, the scans for items that refer to
// the new ones and the dependants of what their effects change follow once for the run of adds,
// not at every change each item makes. Any other statement, an option of an added item and the end
// of the run end it first (executeStatement, endAddStatements); what an add evaluates in between
// is brought up to date before.
struct AddStatements {
    explicit AddStatements(FileInfo* sheet) : sheet(sheet), reads(sheet), lookups(sheet) {}
    FileInfo* sheet;
    ListTotalsBatch totals;
    DependantsLater dependants;
    BatchedReads reads;
    // The automatic items the adds bring take their ids, and are looked for in the sheet, without a
    // walk of the sheet each.
    AddRunLookups lookups;
};
std::unique_ptr<AddStatements> addStatements;

AddStatements& addStatementsFor(FileInfo* sheet) {
    if (!addStatements || addStatements->sheet != sheet) {
        addStatements.reset();
        addStatements = std::make_unique<AddStatements>(sheet);
    }
    return *addStatements;
}

}  // namespace

void endAddStatements() { addStatements.reset(); }

const char* addStatement(ScriptContext& context, const char* p, std::string& work) {
    std::string text;
    unsigned char terminator = 0;
    p = scanStatement(p, text, RunBufferBytes, ";=", &terminator);
    // The name's substitution and the value are evaluated with every value up to date.
    if (p && (terminator == '=' || text.find('$') != std::string::npos))
        endAddStatements();
    if (!p || !stripNameQuotes(text) || !substituteExpression(context, text, RunBufferBytes))
        return nullptr;
    AddTarget add;
    if (!resolveAddTarget(context, text, add))
        return nullptr;
    std::string valueText;
    OwnedValue value;
    bool hasValue = terminator == '=';
    if (hasValue) {
        if (!readValueText(context, p, terminator, valueText) || !evaluateAssignedValue(context, valueText, value.value))
            return nullptr;
        valueText = valueToText(value.value);
    }
    BatchedReads& reads = addStatementsFor(context.destination).reads;
    ListItem* item = patternCopy(add.master, add.itemName, add.newName);
    if (!item)
        return nullptr;
    detachCopy(item, context.destination);
    reads.before(*item);
    startingValue(context.destination, item, value, hasValue);
    if (hasValue)
        valueText = valueToText(value.value);
    float valueNumber = hasValue ? static_cast<float>(valueToDouble(value.value)) : 0.0f;
    if (!placeNewItem(context, add, item, hasValue, valueText, valueNumber, reads))
        return nullptr;
    bool option = false;
    p = followedBy(p, work, ScOption, option);
    if (!p || !option)
        return p;
    endAddStatements();
    return optionStatement(context, runState().lastAdded, p, work);
}

const char* optionStatement(ScriptContext& context, ListItem* item, const char* p, std::string& work) {
    if (!item)
        return nullptr;
    ListItem* held = item;
    ItemSlotGuard guard(held);
    OptionEffectsHold effects(context.destination ? context.destination : item->sheet, item);
    for (;;) {
        if (!oneOption(context, item, p) || !held)
            return nullptr;
        bool more = false;
        p = followedBy(p, work, ScOption, more);
        if (!p)
            return nullptr;
        if (!more)
            break;
    }
    // A refused level leaves the item as it was and the run goes on.
    effects.reapply();
    return p;
}

}  // namespace scrivan
