// The item value engine: binding, setting and checking values, effects in pairs, totals.
#include "items/item_values.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/record_notice.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/help_files.h"
#include "formula/dependencies.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/adjustments.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/level_search.h"
#include "items/option_application.h"
#include "items/option_values.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"

namespace scrivan {
namespace {

ItemDisplayHooks theHooks;
ItemCheckServices theItemChecks;

// What the engine keeps for an item stands in its record: the level and cost its standing effects
// were applied at (trusted only while ItemEffectsApplied is set and the name matches).
using ItemState = ItemEngineState;

ItemState* keptState(const ListItem* item) { return item->engineState.kept ? &item->engineState : nullptr; }

ItemState& stateOf(ListItem* item) {
    ItemState& state = item->engineState;
    if (!state.kept) {
        state.kept = true;
        ++ItemEngineState::keptCount;
    }
    return state;
}

void dropState(const ListItem* item) {
    ItemState& state = item->engineState;
    if (!state.kept)
        return;
    state.kept = false;
    --ItemEngineState::keptCount;
    std::string().swap(state.name);
    std::string().swap(state.appliedLevelText);
    std::string().swap(state.boundText);
    state.appliedLevel = TypedValue{};
    state.appliedCost = 0;
    state.hasBoundText = false;
}

// The list whose levels the reader is setting: totals and referring items of its items wait for
// the end of the list, so that opening a sheet does no work per item that grows with the list.
const ListWindow* listBeingRead = nullptr;

// The items whose change is being passed on to the items that refer to them.
std::vector<const ListItem*> itemsBeingRefreshed;

// The texts accepted in the "Unacceptable Value" box, and the item they belong to.
struct AcceptedValues {
    const ListItem* item = nullptr;
    std::vector<std::string> texts;
};
AcceptedValues accepted;

// The busy cursor shows once for the outermost of nested settings and totals batches: raising it
// asks the settings and the window system, which work on many rows would do once per row.
int busyDepth = 0;
struct BusyCursor {
    BusyCursor() {
        if (busyDepth++ == 0)
            showBusyCursor(true);
    }
    ~BusyCursor() {
        if (--busyDepth == 0)
            showBusyCursor(false);
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A value with its text held apart (the item's level may share a text that a binding frees).
struct SavedValue {
    TypedValue value;
    std::string text;
    explicit SavedValue(const TypedValue& v) : value(v) {
        if (v.type == TypeString) {
            text = std::string(textOf(v));
            value.s = text.data();
        }
    }
    SavedValue(const SavedValue&) = delete;
};

SymbolTable* tableOf(FileInfo* sheet, const ListItem* item) {
    if (sheet && sheet->symbolTable)
        return sheet->symbolTable;
    return item && item->sheet ? item->sheet->symbolTable : nullptr;
}

// Evaluates for the item in the sheet's table (the spare table of constants without one).
int evaluateIn(SymbolTable* table, ListItem* item, ListItem* context, std::string_view text, TypedValue* result) {
    *result = integerValue(0);
    return evaluateForItem(table ? table : spareSymbolTable(), item, context, text, result);
}

bool isDeferred(const ListItem* item) { return listBeingRead && item && item->list == listBeingRead; }

bool sheetClosing(const ListItem* item) { return item->sheet && (item->sheet->flags & SheetClosing); }

bool truthOf(const TypedValue& value) {
    if (value.type == TypeFloat)
        return value.f != 0;
    if (value.type == TypeString)
        return value.s != nullptr;
    return value.i != 0;
}

void reportWithValue(std::string_view valueText) {
    std::string error = getExpressionError();
    std::string value(valueText);
    showMessageId(MsgIconWarning, StrExpressionError, error.c_str(), value.c_str());
}

// The given list, else the list that holds the item: its own, or that of its nearest ancestor
// that has one (the children of a sublist may have none).
ListWindow* holdingList(ListWindow* list, const ListItem* item) {
    for (const ListItem* at = item; !list && at; at = at->parent)
        list = at->list;
    return list;
}

ListItem* chainOf(ListWindow* list, const ListItem* item) {
    ListWindow* holder = holdingList(list, item);
    return holder ? holder->items : nullptr;
}

// The item whose cost formula failed last while a check expression was being prepared.
const ListItem* costFailedFor = nullptr;

// Where an item's formulas come from, for a message: the data sheet its master item was read from
// (with the line where it stands, when known), else the sheet that holds the copy.
std::string itemFormulaSource(FileInfo* sheet, const ListItem* item) {
    if (!sheet)
        sheet = item->sheet;
    if (item->dataSheetTag > 0 && sheet && sheet->gameSystem)
        for (const OpenDataSheet* data = sheet->gameSystem->dataSheets; data; data = data->next)
            if (data->dataSheetTag == item->dataSheetTag)
                return item->sourceLine > 0 ? formatText("%s, line %d", data->fileName.c_str(), item->sourceLine)
                                            : data->fileName;
    return sheet ? sheet->name.str() : std::string();
}

// A cost formula of the item that cannot be compiled or evaluated: one message with the item, the
// formula as it is written and where it comes from.
void reportItemFormulaError(FileInfo* sheet, const ListItem* item, std::string_view formula) {
    if (FileInfo* holder = sheet ? sheet : item->sheet; holder && failedDataSheetDefinition(*holder, formula))
        return;  // the data sheet's definition it calls is at fault, and its message said so
    std::string error = getExpressionError();
    std::string written(formula);
    std::string source = itemFormulaSource(sheet, item);
    if (source.empty())
        showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning,
                       "Expression error in the cost formula of %s: %s\r\n\r\n%s", item->name.c_str(),
                       error.c_str(), written.c_str());
    else
        showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning,
                       "Expression error in the cost formula of %s: %s\r\n\r\n%s\r\n\r\n(%s)", item->name.c_str(),
                       error.c_str(), written.c_str(), source.c_str());
}

// ---- binding

void deleteItemSymbols(SymbolTable* table, ListItem* item) {
    for (Symbol** symbol : {&item->costVariable, &item->levelVariable}) {
        if (!*symbol)
            continue;
        setSymbolCallback(*symbol, nullptr, nullptr);
        setSymbolOwner(*symbol, nullptr);
        removeItemSymbol(table, *symbol);
        *symbol = nullptr;
    }
}

bool takesOver(const Symbol* symbol, const ListItem* item) {
    if (isPlaceholderSymbol(symbol) || symbolOwner(symbol) == item)
        return true;
    TypedValue value = symbolValue(symbol);
    return !symbolOwner(symbol) && value.type == TypeInteger && value.i == 0;
}

// Steps 4 and 5 of binding: the level variable with the text as its formula.
bool bindLevelVariable(SymbolTable* table, ListItem* item, const std::string& text) {
    if (Symbol* symbol = item->levelVariable) {
        if (setSymbolFormula(table, symbol, text) != 0)
            return false;
        setSymbolCallback(symbol, itemVariableChanged, item);
        setSymbolOwner(symbol, item);
        return true;
    }
    bool defaultName = (item->flags & ItemUseDefault) && (item->flags2 & ItemUseDefVarName);
    std::string name = itemVariableBindingName(*item);
    Symbol* existing = findItemSymbol(table, name);
    if (existing && takesOver(existing, item)) {
        setSymbolCallback(existing, itemVariableChanged, item);
        setSymbolOwner(existing, item);
        if (setSymbolFormula(table, existing, text) != 0)
            return false;
        item->levelVariable = existing;
        return true;
    }
    if (existing) {
        std::string wanted = std::move(name);
        name = uniqueVariableName(table, wanted);
        if (name.empty())
            return false;
        if (item->flags & ItemUniqueVar)
            item->variableName = defaultName ? name.substr(9) : name;
        else if (item->sheet)
            item->sheet->sharedVariableNames.add(wanted);
    }
    item->levelVariable = defineItemSymbol(table, name, text, itemVariableChanged, item, item);
    return item->levelVariable != nullptr;
}

bool bindCostVariable(SymbolTable* table, ListItem* item) {
    const std::string& formula = itemCostFormula(*item);
    if (formula.empty())
        return true;
    std::string levelName(symbolName(item->levelVariable));
    std::string text = formula;
    replaceTokenInString(text, "x", levelName);
    if (item->costVariable && !symbolFormula(item->costVariable).empty() && symbolFormula(item->costVariable) != text) {
        // The item's formula changed since its cost was bound (a search and change of the formula, a
        // default form taken): the cost follows the formula the item now has, as a reopened sheet
        // binds it. The callback waits, so that the change is not taken as a move of the cost.
        setSymbolCallback(item->costVariable, nullptr, nullptr);
        if (setSymbolFormula(table, item->costVariable, text) != 0) {
            setSymbolCallback(item->costVariable, costVariableChanged, item);
            reportItemFormulaError(tableSheet(table), item, formula);
            return false;
        }
    }
    if (!item->costVariable) {
        std::string costName = "c_" + levelName;
        Symbol* before = findItemSymbol(table, costName);
        item->costVariable = defineItemSymbol(table, costName, text);
        if (!item->costVariable) {
            reportItemFormulaError(tableSheet(table), item, formula);
            // A failed definition leaves the name defined; it goes again, so that a later binding
            // of the item reports the formula, not the name.
            if (Symbol* left = findItemSymbol(table, costName); left && (!before || isPlaceholderSymbol(before)) &&
                !symbolOwner(left))
                removeItemSymbol(table, left);
            return false;
        }
    }
    setSymbolCallback(item->costVariable, costVariableChanged, item);
    setSymbolOwner(item->costVariable, item);
    item->cost = static_cast<float>(valueToDouble(symbolValue(item->costVariable)));
    return true;
}

// The cost of the default form: the value of the default formula, 0 without one.
bool defaultFormCost(SymbolTable* table, ListItem* item) {
    item->cost = 0;
    if (item->defaultFormula.empty())
        return true;
    TypedValue result;
    if (evaluateIn(table, item, nullptr, item->defaultFormula, &result) != 0) {
        reportExpressionError(item->defaultFormula);
        return false;
    }
    item->cost = static_cast<float>(valueToDouble(result));
    return true;
}

void setDefaultBound(ListItem* item, bool on) {
    item->flags2 = on ? (item->flags2 | ItemDefaultBound) : (item->flags2 & ~ItemDefaultBound);
}

// An item without a variable: the text is evaluated once, the cost formula with "x" as its value.
bool bindWithoutVariable(SymbolTable* table, ListItem* item, const std::string& text) {
    TypedValue result;
    if (evaluateIn(table, item, nullptr, text, &result) != 0) {
        reportExpressionError(text);
        return false;
    }
    setItemLevelValue(*item, result);
    setDefaultBound(item, false);
    if (item->flags & ItemUseDefault) {
        setDefaultBound(item, true);
        return defaultFormCost(table, item);
    }
    if (item->flags2 & ItemDefBaseable)
        setDefaultBound(item, (item->flags2 & ItemDefBased) != 0);
    const std::string& formula = itemCostFormula(*item);
    if (formula.empty())
        return true;
    std::string cost = formula;
    replaceTokenInString(cost, "x", valueToText(item->level));
    if (evaluateIn(table, item, nullptr, cost, &result) != 0) {
        reportItemFormulaError(tableSheet(table), item, formula);
        return false;
    }
    item->cost = static_cast<float>(valueToDouble(result));
    return true;
}

bool formChanges(const ListItem* item) {
    bool bound = (item->flags2 & ItemDefaultBound) != 0;
    if ((item->flags2 & ItemDefBaseable) && bound != ((item->flags2 & ItemDefBased) != 0))
        return true;
    return (item->flags2 & ItemUseDefVarName) && bound != ((item->flags & ItemUseDefault) != 0);
}

bool bindWithVariable(SymbolTable* table, ListItem* item, const std::string& text) {
    if (formChanges(item))
        deleteItemSymbols(table, item);
    if (item->levelVariable && !(item->flags & ItemUseDefault) && (item->flags2 & ItemUseDefVarName) &&
        compareNoCase(symbolName(item->levelVariable), "_default", 8) == 0)
        deleteItemSymbols(table, item);
    if (!bindLevelVariable(table, item, text)) {
        reportExpressionError(text);
        return false;
    }
    setDefaultBound(item, false);
    computeItemValue(item);
    if (item->flags & ItemUseDefault) {
        setDefaultBound(item, true);
        if (item->costVariable) {
            setSymbolCallback(item->costVariable, nullptr, nullptr);
            setSymbolOwner(item->costVariable, nullptr);
            removeItemSymbol(table, item->costVariable);
            item->costVariable = nullptr;
        }
        return defaultFormCost(table, item);
    }
    if (item->flags2 & ItemDefBaseable)
        setDefaultBound(item, (item->flags2 & ItemDefBased) != 0);
    return bindCostVariable(table, item);
}

// ---- effects

bool effectsStand(const ListItem* item) {
    if (!(item->flags2 & ItemEffectsApplied))
        return false;
    const ItemState* state = keptState(item);
    return state && state->name == item->name;
}

// Some effect of the item is applied at its cost: a cost token in its adjustment text or in the
// formula of an adjusting option, or an amount distributed over its cost.
bool effectsFollowCost(const ListItem* item) {
    auto readsCost = [](const std::string& text) {
        std::string probe = text;
        return replaceTokenInString(probe, "c", "0") > 0;
    };
    if (readsCost(item->adjustments))
        return true;
    for (const ItemOption* option = item->options; option; option = option->next)
        if (option->kind == OptionAdjDistCost || (isThreeStringOption(option->kind) && readsCost(option->text)))
            return true;
    return false;
}

void recordEffects(ListItem* item, const TypedValue& level, float cost) {
    ItemState& state = stateOf(item);
    state.name = item->name;
    state.appliedLevel = level;
    if (level.type == TypeString) {
        state.appliedLevelText = std::string(textOf(level));
        state.appliedLevel.s = state.appliedLevelText.data();
    }
    state.appliedCost = cost;
    item->flags2 |= ItemEffectsApplied;
}

// The list's category bonuses come before the item's own adjustments and go after them, so that an
// item that gives a bonus to its own category receives it once (through the list's present items).
void runEffects(FileInfo* sheet, ListWindow* list, ListItem* item, bool add, const TypedValue& level, float cost) {
    ListWindow* bonusList = holdingList(list, item);
    if (add && bonusList && bonusList->categoryBonuses)
        applyCategoryBonuses(sheet, bonusList, item, true);
    applyOptionsAndAdjustments(item, add, level, cost, false);
    if (!add && bonusList && bonusList->categoryBonuses)
        applyCategoryBonuses(sheet, bonusList, item, false);
}

void removeStandingEffects(FileInfo* sheet, ListWindow* list, ListItem* item) {
    if (!effectsStand(item)) {
        item->flags2 &= ~ItemEffectsApplied;
        return;
    }
    ItemState& state = stateOf(item);
    SavedValue level(state.appliedLevel);
    float cost = state.appliedCost;
    item->flags2 &= ~ItemEffectsApplied;
    runEffects(sheet, list, item, false, level.value, cost);
}

// ---- setting a value

struct DistributedChanges {
    bool adjustmentOption = false;
    bool levelOptions = false;
    bool costOptions = false;
    bool levelChanged = false;
    bool costChanged = false;
    bool any() const { return (levelOptions && levelChanged) || (costOptions && costChanged); }
};

DistributedChanges scanOptions(const ListItem* item, const TypedValue& oldLevel, int32_t oldTotal) {
    DistributedChanges changes;
    for (const ItemOption* option = item->options; option; option = option->next) {
        changes.adjustmentOption |= option->kind == OptionAdj;
        changes.levelOptions |= option->kind == OptionAdjDistLevel;
        changes.costOptions |= option->kind == OptionAdjDistCost;
    }
    changes.levelChanged = compareValues(oldLevel, item->level) != 0;
    changes.costChanged = oldTotal != floatToInt(item->totalCost);
    return changes;
}

// The distributed amounts rescaled: cost first, then level.
void rescaleDistributed(ListItem* item, const DistributedChanges& changes, int32_t oldTotal, int32_t oldLevel) {
    if (changes.costOptions && changes.costChanged)
        distAdj(nullptr, OptionAdjDistCost, item, -1, oldTotal, floatToInt(item->totalCost));
    if (changes.levelOptions && changes.levelChanged)
        distAdj(nullptr, OptionAdjDistLevel, item, -1, oldLevel, valueToInt(item->level));
}

// The values of the distributed options, put back exactly when a value is refused.
std::vector<std::pair<ItemOption*, std::string>> distributedValues(ListItem* item) {
    std::vector<std::pair<ItemOption*, std::string>> values;
    for (ItemOption* option = item->options; option; option = option->next)
        if (option->kind == OptionAdjDistLevel || option->kind == OptionAdjDistCost)
            values.emplace_back(option, option->value);
    return values;
}

// The text the item's variable was last bound with, for putting a refused value back.
std::string boundText(const ListItem* item, const TypedValue& oldLevel) {
    const ItemState* state = keptState(item);
    if (state && state->name == item->name && state->hasBoundText)
        return state->boundText;
    return valueToText(oldLevel);
}

struct SetLevelRun {
    FileInfo* sheet;
    ListWindow* list;
    ListItem* item;
    bool applyEffects;
    std::string text;
    std::string oldText;
    int32_t oldTotal;
};

// Step 8 refused: effects, distributed amounts and the old value are put back.
void rollBackValue(SetLevelRun& run, const std::vector<std::pair<ItemOption*, std::string>>& distributed) {
    ListItem* item = run.item;
    removeStandingEffects(run.sheet, run.list, item);
    for (const auto& [option, value] : distributed)
        option->value = value;
    bindItemVariables(run.sheet, run.list, item, run.oldText);
    applyItemAdjustments(run.sheet, run.list, item, true, item->level, item->totalCost, false);
    recheckItem(run.sheet, item);
}

}  // namespace

// ---- shared variable names

namespace {

bool settlingNames = false;
// The depth of the totals batches living now (see ListTotalsBatch).
int totalsBatchDepth = 0;

// The items of the sheet in the order its file keeps them: the list fields of its dialogs, then its
// lists, each item before its children.
template <class Visit>
ListItem* findInSheetOrder(FileInfo* sheet, Visit&& visit) {
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                if (ListItem* found = walkItemTree(field->list->items, visit))
                    return found;
    for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i)
        if (ListItem* found = walkItemTree(sheet->lists[static_cast<size_t>(i)].items, visit))
            return found;
    return nullptr;
}

void takeBackEffectsQuietly(FileInfo* sheet, ListItem* item) {
    uint32_t quiet = item->flags & ItemQuiet;
    item->flags |= ItemQuiet;
    removeStandingEffects(sheet, holdingList(nullptr, item), item);
    item->flags = (item->flags & ~ItemQuiet) | quiet;
}

// The item bound again under the name free to it (its own, or the next free one).
void rebindItem(FileInfo* sheet, ListItem* item) {
    uint32_t quiet = item->flags & ItemQuiet;
    item->flags |= ItemQuiet;
    item->flags2 &= ~ItemValueSet;  // the same value: nothing to rescale
    setItemLevel(sheet, holdingList(nullptr, item), item, item->levelText, true, false);
    item->flags = (item->flags & ~ItemQuiet) | quiet;
}

}  // namespace

std::string itemVariableBindingName(const ListItem& item) {
    bool defaultName = (item.flags & ItemUseDefault) && (item.flags2 & ItemUseDefVarName);
    return utf8Cut((defaultName ? "_default_" : "") + item.variableName, MaxVariableNameChars);
}

namespace {

// The first item takes the name from the item that holds it.
void settleNameOn(FileInfo* sheet, const std::string& name, ListItem* first) {
    if (!first || compareNoCaseText(symbolName(first->levelVariable), name) == 0)
        return;
    settlingNames = true;
    Symbol* named = findItemSymbol(sheet->symbolTable, name);
    ListItem* holder = named && !isPlaceholderSymbol(named) ? symbolOwner(named) : nullptr;
    // The holder lets the name go (a bonus on it stays with the name), the first item takes it, and
    // the holder takes the next free name. What each item's own effects put on its variable (its
    // list's category bonus) goes with the item: taken back while it holds its old variable, and
    // applied again as it is bound anew.
    if (holder && holder != first) {
        takeBackEffectsQuietly(sheet, holder);
        deleteItemSymbols(sheet->symbolTable, holder);
    }
    takeBackEffectsQuietly(sheet, first);
    deleteItemSymbols(sheet->symbolTable, first);
    rebindItem(sheet, first);
    if (holder && holder != first)
        rebindItem(sheet, holder);
    settlingNames = false;
}

bool settles(FileInfo* sheet, const std::string& name) {
    return sheet && sheet->symbolTable && !name.empty() && !settlingNames && sheet->sharedVariableNames.contains(name);
}

// While a totals batch lives, the names to settle wait for its end: then one walk of each sheet in
// its order finds the first item that wants each of them, instead of a walk for every item that
// came in under another name.
std::vector<std::pair<FileInfo*, std::string>> waitingNames;
// The names waiting, by sheet, to look them up at once.
std::unordered_map<const FileInfo*, std::unordered_set<std::string, NoCaseHash, NoCaseEqual>> waitingNameSets;

void forgetWaitingNamesOf(const FileInfo* sheet) {
    std::erase_if(waitingNames, [sheet](const auto& entry) { return entry.first == sheet; });
    waitingNameSets.erase(sheet);
}

void settleWaitingNames() {
    // Settling binds items anew, which may ask for more names to settle; each round settles all
    // that wait, and a name settled stays with its first item, so few rounds are ever needed.
    for (int round = 0; round < 8 && !waitingNames.empty(); ++round) {
        std::vector<std::pair<FileInfo*, std::string>> names;
        names.swap(waitingNames);
        waitingNameSets.clear();
        while (!names.empty()) {
            FileInfo* sheet = names.front().first;
            std::unordered_map<std::string, ListItem*, NoCaseHash, NoCaseEqual> firsts;
            for (const auto& [of, name] : names)
                if (of == sheet)
                    firsts.emplace(name, nullptr);
            std::erase_if(names, [sheet](const auto& entry) { return entry.first == sheet; });
            size_t left = firsts.size();
            findInSheetOrder(sheet, [&](ListItem* item) {
                if (!item->levelVariable)
                    return ItemWalk::Continue;
                auto wanted = firsts.find(itemVariableBindingName(*item));
                if (wanted != firsts.end() && !wanted->second) {
                    wanted->second = item;
                    --left;
                }
                return left == 0 ? ItemWalk::Stop : ItemWalk::Continue;
            });
            for (const auto& [name, first] : firsts)
                if (settles(sheet, name))
                    settleNameOn(sheet, name, first);
        }
    }
    waitingNames.clear();
    waitingNameSets.clear();
}

}  // namespace

void settleVariableName(FileInfo* sheet, const std::string& name) {
    if (!settles(sheet, name))
        return;
    if (totalsBatchDepth > 0) {
        static RecordWatch watch([](RecordKind kind, const void* record) {
            if (kind == RecordKind::Sheet)
                forgetWaitingNamesOf(static_cast<const FileInfo*>(record));
        });
        if (waitingNameSets[sheet].insert(name).second)
            waitingNames.emplace_back(sheet, name);
        return;
    }
    ListItem* first = findInSheetOrder(sheet, [&](ListItem* item) {
        return item->levelVariable && compareNoCaseText(itemVariableBindingName(*item), name) == 0 ? ItemWalk::Stop
                                                                                              : ItemWalk::Continue;
    });
    settleNameOn(sheet, name, first);
}

// ---- public

bool levelStands(const ListItem* item, std::string_view level) {
    const ItemState* state = item ? keptState(item) : nullptr;
    if (!state || !state->hasBoundText || state->boundText != level || item->levelText != level)
        return false;
    if ((item->flags & ItemUseDefault) || !(item->flags2 & ItemValueSet) || !effectsStand(item))
        return false;
    return !effectsFollowCost(item);
}

const std::string& itemCostFormula(const ListItem& item) {
    return (item.flags2 & ItemDefBased) ? item.defaultFormula : item.formula;
}

int bindItemVariables(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view text) {
    if (!item)
        return 0;
    (void)list;
    std::string formula = text.empty() ? std::string("0") : std::string(text);
    SymbolTable* table = tableOf(sheet, item);
    bool ok = item->variableName.empty() || !table ? bindWithoutVariable(table, item, formula)
                                                   : bindWithVariable(table, item, formula);
    if (!ok)
        return 0;
    computeCostModifiers(item);
    computeTotalCost(item);
    redrawItem(item);
    if (!(item->flags2 & ItemDefBased))
        item->defaultBase = 0;
    return 1;
}

int setItemLevel(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view text, bool applyEffects,
                 bool checkFirst) {
    if (!item)
        return 0;
    AdjustmentReportScope oneReport;  // the effects are taken back and applied again
    if (!sheet)
        sheet = item->sheet;
    BusyCursor busy;
    SavedValue oldLevel(item->level);
    SetLevelRun run{sheet, list, item, applyEffects, std::string(text), boundText(item, item->level),
                    floatToInt(item->totalCost)};
    float oldTotalCost = item->totalCost;
    bool hadValue = (item->flags2 & ItemValueSet) != 0;
    bool failedFirst = false;
    if (checkFirst && !(item->flags & ItemUseDefault) && !item->checkExpression.empty() && !run.text.empty() &&
        !confirmItemValue(sheet, list, item, run.text, &failedFirst))
        return 0;
    if ((item->flags & ItemUseDefault) && !item->defaultText.empty())
        run.text = item->defaultText;
    bool hadEffects = effectsStand(item);
    if (applyEffects)
        removeStandingEffects(sheet, list, item);
    if (!bindItemVariables(sheet, list, item, run.text)) {
        if (applyEffects && hadEffects)
            applyItemAdjustments(sheet, list, item, true, oldLevel.value, oldTotalCost, false);
        return 0;
    }
    DistributedChanges changes = scanOptions(item, oldLevel.value, run.oldTotal);
    auto distributed = distributedValues(item);
    // The distributed amounts follow a value that moves; an item's first value (the one a read
    // gives it) has no old value to move from, and its amounts stay as stored.
    if (hadValue)
        rescaleDistributed(item, changes, run.oldTotal, valueToInt(oldLevel.value));
    applyItemAdjustments(sheet, list, item, true, item->level, item->totalCost, false);
    bool mayMoveChecks = changes.any() || changes.adjustmentOption || !item->adjustments.empty();
    if (applyEffects && mayMoveChecks && !failedFirst && !confirmItemValue(sheet, list, item, run.text, nullptr)) {
        rollBackValue(run, distributed);
        return 0;
    }
    ItemState& state = stateOf(item);
    state.name = item->name;
    state.boundText = run.text;
    state.hasBoundText = true;
    refreshReferringItems(sheet, list, chainOf(list, item), item, false);
    updateItemTotals(item);
    item->flags2 |= ItemValueSet;
    // Bound under another name because the name was taken: the name may belong to this item, when
    // it stands first (a file read back binds in that order).
    if (sheet && !sheet->sharedVariableNames.empty() && !listBeingRead && item->levelVariable)
        if (std::string wanted = itemVariableBindingName(*item);
            compareNoCaseText(symbolName(item->levelVariable), wanted) != 0)
            settleVariableName(sheet, wanted);
    return 1;
}

int setItemLevelText(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view text, bool applyEffects,
                     bool checkFirst) {
    if (!item)
        return 0;
    std::string level(text);  // the text may be the item's own level text
    if (!setItemLevel(sheet, list, item, level, applyEffects, checkFirst))
        return 0;
    item->levelText = std::move(level);
    return 1;
}

// ---- checks

namespace {

bool inheritsFrom(const ListItem* item) { return item->parent && (item->parent->flags & ItemInheritOpts); }

std::string fileNamePart(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The message of a failing option check: the text after its first ";", "o" as the option's value.
std::string optionFailureMessage(const ItemOption& option, const std::string& decoded) {
    size_t semicolon = option.checkExpression.find(';');
    std::string message = semicolon == std::string::npos ? std::string() : option.checkExpression.substr(semicolon + 1);
    bool fileEdit = ((option.flags >> OptionEditDialogShift) & 7) == 1;
    replaceTokenInString(message, "o", fileEdit ? fileNamePart(decoded) : decoded);
    return message;
}

// One option's check: 1 passes (or skipped), 0 fails, -1 cannot be evaluated.
int runOptionCheck(FileInfo* sheet, ListItem* item, const ItemOption& option, const std::string& value,
                   std::string* message) {
    std::string_view check = option.checkExpression;
    bool againstItem = check.starts_with("?!");
    if (againstItem)
        check.remove_prefix(2);
    check = check.substr(0, check.find(';'));
    ListItem* context = againstItem ? findItemByVarName(chainOf(nullptr, item), option.itemRef) : nullptr;
    std::string text;
    if (!substituteItemFormula(sheet, item, text, value, check))
        return -1;
    std::string decoded;
    if (!decodeOptionValue(item, option.kind, option.itemRef, option.value, &decoded, NoLimit, nullptr, 0)) {
        showMessage("Error getting option value for checkexp");
        return 0;
    }
    replaceTokenInString(text, "o", decoded);
    if (!substituteOptionRefs(item, text, NoLimit, context, true, true)) {
        showMessage("Bad check expression in option %s of item %s", option.name.c_str(), item->name.c_str());
        return 1;
    }
    TypedValue result;
    if (evaluateIn(tableOf(sheet, item), item, context, text, &result) != 0) {
        reportWithValue(value);
        return -1;
    }
    if (truthOf(result))
        return 1;
    if (message)
        *message = optionFailureMessage(option, decoded);
    return 0;
}

// The message of the first option that has usemsg and a check with a message.
std::string optionCheckMessage(const ListItem* item) {
    for (const ItemOption* option = item->options; option; option = option->next) {
        size_t semicolon = option->checkExpression.find(';');
        if ((option->flags & OptionUseMsg) && semicolon != std::string::npos)
            return option->checkExpression.substr(semicolon + 1);
    }
    return {};
}

}  // namespace

int runCheckExpressions(FileInfo* sheet, ListItem* item, const std::string* valueText, std::string* message) {
    if (!item)
        return 1;
    item->flags2 &= ~ItemViolation;
    if (item->checkExpression.empty() || !valueText)
        return 1;
    std::string value = valueText->empty() ? std::string("0") : *valueText;
    std::string text;
    if (!substituteItemFormula(sheet, item, text, value, item->checkExpression))
        return -1;
    if (!substituteOptionRefs(item, text, NoLimit, nullptr, true, true))
        return -1;
    TypedValue result;
    if (evaluateIn(tableOf(sheet, item), item, item, text, &result) != 0) {
        reportWithValue(value);
        return -1;
    }
    if (!truthOf(result)) {
        item->flags2 |= ItemViolation;
        return 0;
    }
    for (ListItem* owner = item; owner; owner = inheritsFrom(owner) ? owner->parent : nullptr)
        for (const ItemOption* option = owner->options; option; option = option->next) {
            if (option->checkExpression.empty())
                continue;
            int passed = runOptionCheck(sheet, item, *option, value, message);
            if (passed < 0)
                return -1;
            if (passed == 0) {
                item->flags2 |= ItemViolation;
                return 0;
            }
        }
    return 1;
}

int confirmItemValue(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view valueText, bool* failed) {
    std::string value(valueText);
    std::string optionMessage;
    costFailedFor = nullptr;
    int passed = runCheckExpressions(sheet, item, &value, &optionMessage);
    if (passed > 0)
        return 1;
    if (failed)
        *failed = true;
    // An item whose cost cannot be computed cannot take any value; that was reported, and the value
    // is refused without asking whether it is allowed.
    if (passed < 0 && costFailedFor == item)
        return 0;
    bool noDialog = settingOn(setting::NoBadValueDlg);
    bool refused = badValueRefused(item);
    int answer = ResultOk;
    if (noDialog) {
        if (theHooks.warningBeep)
            theHooks.warningBeep();
    } else {
        std::string message = optionMessage;
        if (message.empty())
            message = item->checkMessage;
        if (message.empty() && list)
            message = list->defaultCheckMessage;
        if (message.empty())
            message = optionCheckMessage(item);
        if (message.empty())
            message = formatText("%s: The value '%s' is not allowed.", item->name.c_str(), value.c_str());
        message = evalMessageText(sheet, item, message, value);
        answer = askUnacceptableValue(nullptr, item, message, refused);
    }
    if (noDialog || refused || answer == ResultCancel) {
        recheckItem(sheet, item);
        redrawItem(item);
        return 0;
    }
    return 1;
}

int askUnacceptableValue(HostWindow* owner, ListItem* item, std::string_view message, bool refused) {
    (void)owner;
    bool remember = !refused && !(item && (item->flags2 & ItemNoViolation));
    if (remember) {
        if (accepted.item != item) {
            accepted.texts.clear();
            accepted.item = item;
        }
        if (std::find(accepted.texts.begin(), accepted.texts.end(), message) != accepted.texts.end())
            return ResultOk;
    }
    std::string text(message);
    int answer = showMessageBox("Unacceptable Value", (refused ? MsgOk : MsgOkCancel) | MsgIconInformation, "%s",
                                text.c_str());
    if (answer == ResultOk && remember)
        accepted.texts.push_back(text);
    return answer;
}

void resetAcceptedValues() {
    accepted.item = nullptr;
    accepted.texts.clear();
}

bool badValueRefused(const ListItem* item) {
    if (settingOn(setting::DisallowIfNotSatisfied))
        return true;
    return item && (!item->lookupArray.empty() || (item->flags2 & ItemNoViolation));
}

std::string evalMessageText(FileInfo* sheet, ListItem* item, std::string_view text, std::string_view valueText) {
    if (!text.starts_with('$'))
        return std::string(text);
    std::string formula(text.substr(1));  // grows with what is put in
    if (!item) {
        replaceTokenInString(formula, "x", valueText);
    } else {
        std::string substituted;
        if (!substituteItemFormula(sheet, item, substituted, valueText, formula))
            return std::string(text);
        formula = substituted;
    }
    if (!substituteOptionRefs(item, formula, NoLimit, nullptr, true, true))
        return std::string(text);
    TypedValue result;
    if (evaluateIn(tableOf(sheet, item), item, nullptr, formula, &result) != 0) {
        reportExpressionError(formula);
        return std::string(text);
    }
    return valueToText(result);
}

int substituteItemFormula(FileInfo* sheet, ListItem* item, std::string& output, std::string_view valueText,
                          std::string_view formula) {
    output = std::string(formula);
    if (!item)
        return 1;
    std::string value(valueText);
    float bonus = symbolBonus(item->levelVariable);
    if (item->levelVariable)
        replaceTokenInString(output, "&x", formatNumber(bonus));
    replaceTokenInString(output, "x", "(" + value + ")");
    if (!item->defaultText.empty())
        replaceTokenInString(output, "d", "(" + item->defaultText + ")");
    const std::string& costFormula = itemCostFormula(*item);
    if (costFormula.empty())
        return 1;
    std::string cost = costFormula;
    if (item->levelVariable)
        replaceTokenInString(cost, "&x", formatNumber(bonus));
    if (bonus != 0)
        replaceTokenInString(cost, "~x", "((" + value + ")-" + formatNumber(bonus) + ")");
    replaceTokenInString(cost, "x", "(" + value + ")");
    TypedValue result;
    if (evaluateIn(tableOf(sheet, item), item, nullptr, cost, &result) != 0) {
        output = getExpressionError();
        reportItemFormulaError(sheet, item, costFormula);
        costFailedFor = item;
        return 0;
    }
    std::string costText = result.type == TypeFloat ? formatFixed(result.f, 6) : formatInteger(valueToInt(result));
    replaceTokenInString(output, "c", costText);
    return 1;
}

// ---- values and totals

// The evaluated level is the level variable's value with its bonus added: the level text holds
// what was bought, effects raise it through the bonus.
void computeItemValue(ListItem* item) {
    if (!item || !item->levelVariable)
        return;
    TypedValue value = symbolValue(item->levelVariable);
    float bonus = symbolBonus(item->levelVariable);
    if (value.type == TypeFloat) {
        item->level = floatValue(value.f + bonus);
    } else if (value.type == TypeInteger) {
        int64_t sum = static_cast<int64_t>(value.i) + floatToInt(bonus);
        item->level = integerValue(clampedInt(sum));
    } else {
        setItemLevelValue(*item, value);
    }
}

double levelTextLevel(const ListItem* item) {
    if (!item)
        return 0;
    double level = valueToDouble(item->level);
    if (item->level.type == TypeInteger)
        return level - floatToInt(symbolBonus(item->levelVariable));
    if (item->level.type == TypeFloat)
        return level - symbolBonus(item->levelVariable);
    return level;
}

// True when the text names nothing but the value "x" (put in for it before evaluation) and the
// words and, or, not, mod: numbers and operators only, which read no variable and no total.
bool namesOnlyItsValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
            size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                ++i;
            std::string_view word = text.substr(start, i - start);
            if (word != "x" && !equalsNoCase(word, "and") && !equalsNoCase(word, "or") &&
                !equalsNoCase(word, "not") && !equalsNoCase(word, "mod"))
                return false;
            continue;
        }
        if (!(std::isdigit(c) || std::isspace(c) || std::string_view(".+-*/()<>=!").find(static_cast<char>(c)) !=
                                                          std::string_view::npos))
            return false;
        ++i;
    }
    return true;
}

bool checksReadOnlyTheirValue(const ListItem* item) {
    if (!item->checkExpression.empty() && !namesOnlyItsValue(item->checkExpression))
        return false;
    for (const ListItem* owner = item; owner; owner = owner->parent)
        for (const ItemOption* option = owner->options; option; option = option->next)
            if (!option->checkExpression.empty())
                return false;
    return true;
}

void recheckItem(FileInfo* sheet, ListItem* item) {
    if (!item)
        return;
    std::string text = item->isSublist() ? formatDouble(item->cost) : item->levelText;
    runCheckExpressions(sheet ? sheet : item->sheet, item, &text, nullptr);
}

void redrawItem(ListItem* item) {
    if (item && theHooks.redrawRow)
        theHooks.redrawRow(item);
}

namespace {

// The lists whose totals wait for the outermost totals batch to end, each with its sheet.
// While a totals batch lives (work on many rows at once), what was found about a chain is kept:
// whether any item of its tree could refer to another. A batch that puts in or changes a thousand
// items then walks each chain once, not once per item; an item coming in that could refer marks the
// chains around it.
struct ReferringScan {
    const void* holder;
    bool any;
};
std::vector<ReferringScan> referringScans;

std::vector<std::pair<ListWindow*, FileInfo*>> waitingTotals;

// While the reader sets an item's level, the totals of the other lists its change reaches: each is
// totalled once when the item is done, not once for every item of it that the change recomputes.
std::vector<std::pair<ListWindow*, FileInfo*>> readingTotals;
// Nesting of the reader's item levels scopes: while one lives, list totals wait in readingTotals too.
int itemLevelsDepth = 0;

void computeShownListTotal(FileInfo* sheet, ListWindow* list) {
    computeListTotal(sheet, list);
    if (theHooks.invalidateListFooter)
        theHooks.invalidateListFooter(list);
}

void addWaiting(std::vector<std::pair<ListWindow*, FileInfo*>>& waiting, FileInfo* sheet, ListWindow* list) {
    auto at = std::find_if(waiting.begin(), waiting.end(), [&](const auto& entry) { return entry.first == list; });
    if (at == waiting.end())
        waiting.emplace_back(list, sheet);
}

void flushReadingTotals() {
    // A total set here may reach other lists again: they are totalled in the same pass.
    while (!readingTotals.empty()) {
        std::vector<std::pair<ListWindow*, FileInfo*>> lists;
        lists.swap(readingTotals);
        for (auto [list, sheet] : lists)
            computeShownListTotal(sheet, list);
    }
}

}  // namespace

ListTotalsBatch::ListTotalsBatch() {
    if (totalsBatchDepth++ == 0 && busyDepth++ == 0)
        showBusyCursor(true);
}

ListTotalsBatch::~ListTotalsBatch() {
    // The names wait settled while the batch still stands, so that the totals of what they change
    // wait with the rest.
    if (totalsBatchDepth == 1) {
        // Settling rebinds many items, each changing the variables its adjustments name: their
        // dependants are recomputed once, after all.
        DependantsLater later;
        settleWaitingNames();
    }
    if (--totalsBatchDepth == 0) {
        referringScans.clear();
        flush();
        if (--busyDepth == 0)
            showBusyCursor(false);
    }
}

void ListTotalsBatch::flush() {
    std::vector<std::pair<ListWindow*, FileInfo*>> lists;
    lists.swap(waitingTotals);
    for (auto [list, sheet] : lists)
        computeShownListTotal(sheet, list);
}

void ListTotalsBatch::totalLater(FileInfo* sheet, ListWindow* list) {
    if (!list)
        return;
    if (totalsBatchDepth == 0) {
        computeShownListTotal(sheet, list);
        return;
    }
    addWaiting(waitingTotals, sheet, list);
}

void updateItemTotals(ListItem* item) {
    if (!item || isDeferred(item))
        return;
    if (item->parent) {
        computeSublistTotal(item->parent);
    } else if (item->list) {
        FileInfo* sheet = item->sheet ? item->sheet : item->list->sheet;
        if ((listBeingRead || itemLevelsDepth > 0) && totalsBatchDepth == 0)
            addWaiting(readingTotals, sheet, item->list);
        else
            ListTotalsBatch::totalLater(sheet, item->list);
    }
}

namespace {

float sumChain(const ListItem* chain) {
    float total = 0;
    for (const ListItem* item = chain; item; item = item->next) {
        if (item->flags & ItemNotInTotal)
            continue;
        total += item->totalCost;
        if (item->isSublist() && (item->flags & ItemChildCostsSeparate))
            total += item->childrenTotal;
    }
    return total;
}

// The sublist's children total and cost, without carrying the change upward.
void sumSublist(ListItem* sublist) {
    sublist->childrenTotal = sumChain(sublist->children);
    if (!(sublist->flags & ItemSetListCost)) {
        if (sublist->formula.empty()) {
            sublist->cost = sublist->childrenTotal;
        } else {
            TypedValue result;
            if (evaluateIn(tableOf(sublist->sheet, sublist), sublist, nullptr, sublist->formula, &result) != 0)
                reportExpressionError(sublist->formula);
            else
                sublist->cost = static_cast<float>(valueToDouble(result));
        }
    }
    computeTotalCost(sublist);
    redrawItem(sublist);
}

}  // namespace

void computeListTotal(FileInfo* sheet, ListWindow* list) {
    if (!list)
        return;
    float before = list->total;
    list->total = sumChain(list->items);
    // A shown footer follows every change of the total, whatever recomputed it.
    if (list->total != before && theHooks.invalidateListFooter)
        theHooks.invalidateListFooter(list);
    if (!list->totalVariable)
        return;
    TypedValue present = symbolValue(list->totalVariable);
    if (present.type == TypeFloat && present.f == list->total)
        return;  // nothing that depends on it would change
    setSymbolValue(tableOf(sheet ? sheet : list->sheet, nullptr), list->totalVariable, floatValue(list->total));
}

void computeSublistTotal(ListItem* sublist) {
    if (!sublist)
        return;
    sumSublist(sublist);
    updateItemTotals(sublist);
}

// ---- callbacks

void itemVariableChanged(Symbol* symbol, void* data) {
    (void)symbol;
    ListItem* item = static_cast<ListItem*>(data);
    if (!item || sheetClosing(item))
        return;
    // The level follows its variable always (its text may be the variable's); only the row waits
    // for the cost callback when the item has a cost variable.
    computeItemValue(item);
    if (itemCostFormula(*item).empty() || (item->flags & ItemUseDefault))
        redrawItem(item);
}

namespace {

void snapOnCostChange(FileInfo* sheet, ListItem* item) {
    if (sheet && (sheet->flags2 & SheetConstCost)) {
        if (item->levelText.empty() && !item->checkExpression.empty()) {
            snapToValidLevel(item->levelVariable, item);
        } else if (!(item->flags & ItemUseDefault)) {
            std::string level;
            if (findLevelForCost(item, level))
                setFoundLevel(item->levelVariable, item, level);
        }
        return;
    }
    if (item->checkExpression.empty())
        return;
    bool snap = (item->flags & ItemSnapped) || item->levelText.empty() ||
                runCheckExpressions(sheet, item, &item->levelText, nullptr) <= 0;
    if (snap)
        snapToValidLevel(item->levelVariable, item);
}

}  // namespace

void costVariableChanged(Symbol* symbol, void* data) {
    ListItem* item = static_cast<ListItem*>(data);
    if (!item || sheetClosing(item))
        return;
    if (!(item->flags & ItemQuiet))
        snapOnCostChange(item->sheet, item);
    if (item->costVariable != symbol && symbol)
        return;  // the snap rebound the item
    float oldTotal = item->totalCost;
    item->cost = static_cast<float>(valueToDouble(symbolValue(symbol)));
    computeTotalCost(item);
    redrawItem(item);
    if (item->totalCost != oldTotal)
        updateItemTotals(item);
}

// ---- referring items

bool defaultRefersTo(const ListItem* changed, ListItem* item) {
    if (!changed || !item || item->defaultText.empty())
        return false;
    std::string text = item->defaultText;
    if (!substituteOptionRefs(item, text, item->defaultText.size() + 1000, nullptr, false, true)) {
        showMessage("Error replacing options in defaultValue: %s", item->defaultText.c_str());
        return false;
    }
    std::string_view rest = text;
    const std::string& name = changed->variableName;
    for (size_t semicolon = rest.find(';'); semicolon != std::string_view::npos; semicolon = rest.find(';')) {
        rest.remove_prefix(semicolon + 1);
        std::string_view entry = trimSpaces(rest.substr(0, rest.find(';')));
        if (!name.empty() && entry.size() >= name.size() && compareNoCase(entry, name, name.size()) == 0) {
            unsigned char next = entry.size() > name.size() ? static_cast<unsigned char>(entry[name.size()]) : 0;
            bool wordGoesOn = (next >= '0' && next <= '9') || (next >= 'a' && next <= 'z') ||
                              (next >= 'A' && next <= 'Z') || next == '_';
            if (!wordGoesOn)
                return true;
        }
        if (entry.size() > 5 && compareNoCase(entry, "cat:", 4) == 0) {
            char quote = entry[4];
            size_t close = entry.find(quote, 5);
            if (close != std::string_view::npos &&
                itemInCategory(changed, utf8Cut(entry.substr(5, close - 5), 63)))
                return true;
        }
    }
    return false;
}

namespace {

bool refersTo(const ListItem* changed, ListItem* item) {
    for (const ItemOption* option = item->options; option; option = option->next)
        if (option->value.starts_with("?!") && option->itemRef == changed->variableName)
            return true;
    return (item->flags2 & ItemDefBased) && defaultRefersTo(changed, item);
}

// Whether an item could refer to another: an option that takes its value from an item ("?!"), or a
// default it is based on.
bool mayRefer(const ListItem* item) {
    for (const ItemOption* option = item->options; option; option = option->next)
        if (option->value.starts_with("?!"))
            return true;
    return (item->flags2 & ItemDefBased) != 0;
}

bool treeMayRefer(ListItem* item) {
    if (mayRefer(item))
        return true;
    return item->isSublist() &&
           walkItemTree(item->children, [](ListItem* node) { return mayRefer(node) ? ItemWalk::Stop : ItemWalk::Continue; });
}

// The record whose items form the chain: the sublist of its items, or their list.
const void* chainHolder(const ListItem* item) {
    return item->parent ? static_cast<const void*>(item->parent) : static_cast<const void*>(item->list);
}

ReferringScan* scanOf(const void* holder) {
    auto found = std::find_if(referringScans.begin(), referringScans.end(),
                              [holder](const ReferringScan& scan) { return scan.holder == holder; });
    return found == referringScans.end() ? nullptr : &*found;
}

bool chainMayRefer(ListItem* chain, ListItem* changed) {
    const void* holder = chainHolder(chain);
    if (totalsBatchDepth == 0 || !holder)
        return true;
    static RecordWatch watch([](RecordKind kind, const void* record) {
        if (kind == RecordKind::Item || kind == RecordKind::List)
            std::erase_if(referringScans, [record](const ReferringScan& scan) { return scan.holder == record; });
    });
    if (treeMayRefer(changed))
        for (const ListItem* node = changed; node; node = node->parent)
            if (ReferringScan* scan = chainHolder(node) ? scanOf(chainHolder(node)) : nullptr)
                scan->any = true;
    if (ReferringScan* scan = scanOf(holder))
        return scan->any;
    bool any = walkItemTree(chain, [](ListItem* node) { return mayRefer(node) ? ItemWalk::Stop : ItemWalk::Continue; });
    referringScans.push_back({holder, any});
    return any;
}

bool beingRefreshed(const ListItem* item) {
    return std::find(itemsBeingRefreshed.begin(), itemsBeingRefreshed.end(), item) != itemsBeingRefreshed.end();
}

// Sets a referring item again: its level text, or the level its cost gives when that text fails.
void setReferringItem(FileInfo* sheet, ListWindow* list, ListItem* item, bool applyEffects) {
    std::string text = item->levelText;
    if (runCheckExpressions(sheet, item, &text, nullptr) != 1) {
        std::string found;
        if (findLevelForCost(item, found))
            text = found;
    }
    setItemLevel(sheet, list, item, text, applyEffects, false);
}

}  // namespace

void refreshReferringItems(FileInfo* sheet, ListWindow* list, ListItem* chain, ListItem* changed, bool flag) {
    (void)flag;
    if (!chain || !changed || changed->variableName.empty() || isDeferred(changed))
        return;
    if (!chainMayRefer(chain, changed))
        return;
    std::vector<ListItem*> referring;
    walkItemTree(chain, [&](ListItem* item) {
        if (item != changed && !beingRefreshed(item) && refersTo(changed, item))
            referring.push_back(item);
        return ItemWalk::Continue;
    });
    if (referring.empty())
        return;
    itemsBeingRefreshed.push_back(changed);
    for (ListItem* item : referring)
        if (!beingRefreshed(item))
            setReferringItem(sheet, list, item, true);
    itemsBeingRefreshed.pop_back();
}

std::string uniqueVariableName(SymbolTable* table, std::string_view name, size_t size) {
    auto isFree = [&](std::string_view candidate) {
        Symbol* symbol = findItemSymbol(table, candidate);
        return !symbol || isPlaceholderSymbol(symbol);
    };
    if (name.size() + 1 > size)
        return {};
    if (isFree(name))
        return std::string(name);
    // The numbers a search of the name found taken are not tried again while no name was freed.
    int first = 0;
    if (table)
        if (auto known = table->takenSuffixes.find(name); known != table->takenSuffixes.end())
            first = known->second;
    for (int i = first; i <= MaxUniqueVariableSuffix; ++i) {
        std::string candidate = std::string(name) + formatInteger(i);
        if (candidate.size() + 1 > size)
            return {};
        if (isFree(candidate)) {
            if (table)
                table->takenSuffixes.insert_or_assign(std::string(name), i);
            return candidate;
        }
    }
    return {};
}

// ---- effects

void applyItemAdjustments(FileInfo* sheet, ListWindow* list, ListItem* item, bool add, const TypedValue& level,
                          float cost, bool quiet) {
    if (!item)
        return;
    if (!sheet)
        sheet = item->sheet;
    uint32_t wasQuiet = item->flags & ItemQuiet;
    if (quiet)
        item->flags |= ItemQuiet;
    SavedValue applied(level);
    removeStandingEffects(sheet, list, item);
    if (add) {
        recordEffects(item, applied.value, cost);
        runEffects(sheet, list, item, true, applied.value, cost);
    }
    item->flags = (item->flags & ~ItemQuiet) | wasQuiet;
}

void forgetItemEffects(ListItem* item) {
    if (!item)
        return;
    item->flags2 &= ~ItemEffectsApplied;
    if (ItemState* state = keptState(item)) {
        state->boundText.clear();
        state->hasBoundText = false;
    }
}

size_t itemValueRecordCount() { return ItemEngineState::keptCount; }

// ---- installation

ItemDisplayHooks setItemDisplayHooks(const ItemDisplayHooks& hooks) {
    ItemDisplayHooks previous = theHooks;
    theHooks = hooks;
    return previous;
}

const ItemDisplayHooks& itemDisplayHooks() { return theHooks; }

void setItemCheckServices(const ItemCheckServices& services) { theItemChecks = services; }

const ItemCheckServices& itemCheckServices() { return theItemChecks; }

namespace {

struct ReadingList {
    const ListWindow* saved;
    explicit ReadingList(const ListWindow* list) : saved(listBeingRead) { listBeingRead = list; }
    ~ReadingList() {
        listBeingRead = saved;
        if (!saved)
            flushReadingTotals();
    }
};

int readItemLevel(FileInfo& sheet, ListItem& item) {
    ReadingList reading(item.list);
    return setItemLevel(&sheet, item.list, &item, item.levelText, false, false);
}

// While the reader sets an item, a change of its cost is its own level's: the item is quiet to it, as
// it was before its dependants waited. Recomputed later, not quiet, the cost change would move a
// level held out of range as it was stored into range (see snapOnCostChange).
struct QuietItem {
    ListItem& item;
    uint32_t saved;
    explicit QuietItem(ListItem& item) : item(item), saved(item.flags & ItemQuiet) { item.flags |= ItemQuiet; }
    ~QuietItem() { item.flags = (item.flags & ~ItemQuiet) | saved; }
    QuietItem(const QuietItem&) = delete;
    QuietItem& operator=(const QuietItem&) = delete;
};

// True when a change of the item's cost, not quiet, would move its level: its check (just run on
// its level text) failed, or its level is empty or was found by a search.
bool costChangeWouldSnap(const ListItem& item) {
    if (!item.costVariable || item.checkExpression.empty())
        return false;
    return item.isSublist() || (item.flags & ItemSnapped) || item.levelText.empty() ||
           (item.flags2 & ItemViolation);
}

void recheckReadItem(FileInfo& sheet, ListItem& item) {
    if (itemLevelsDepth == 0) {
        recheckItem(&sheet, &item);
        return;
    }
    // The dependants of what the levels changed wait: a check that may read one sees it as it stands.
    if (!checksReadOnlyTheirValue(&item)) {
        QuietItem quiet(item);
        DependantsLater::catchUp();
        flushReadingTotals();
    }
    recheckItem(&sheet, &item);
    if (costChangeWouldSnap(item)) {
        QuietItem quiet(item);
        Symbol* cost = item.costVariable;
        if (!DependantsLater::catchUpInputsOf(std::span<Symbol* const>(&cost, 1),
                                              [](const Symbol*) { return false; }))
            DependantsLater::catchUp();
    }
}

// The end of a list's levels: the items that refer to others are set again once, now that every
// item has its value, then the sublists' totals (innermost first) and the list's total.
void finishListLevels(FileInfo& sheet, ListWindow& list) {
    // What the list's levels changed is recomputed before the referring items read it.
    DependantsLater::catchUp();
    flushReadingTotals();
    std::vector<ListItem*> referring;
    std::vector<ListItem*> sublists;
    walkItemTree(list.items, [&](ListItem* item) {
        if (item->isSublist())
            sublists.push_back(item);
        bool itemReference = false;
        for (const ItemOption* option = item->options; option && !itemReference; option = option->next)
            itemReference = option->value.starts_with("?!") && !option->itemRef.empty() &&
                            findItemByVarName(list.items, option->itemRef);
        if (itemReference || ((item->flags2 & ItemDefBased) && !item->defaultText.empty()))
            referring.push_back(item);
        return ItemWalk::Continue;
    });
    {
        ReadingList reading(&list);
        for (ListItem* item : referring) {
            uint32_t quiet = item->flags & ItemQuiet;
            item->flags |= ItemQuiet;
            setReferringItem(&sheet, &list, item, false);
            item->flags = (item->flags & ~ItemQuiet) | quiet;
        }
        for (auto it = sublists.rbegin(); it != sublists.rend(); ++it)
            sumSublist(*it);
    }
    computeListTotal(&sheet, &list);
}

// An item without a variable has no links to what its texts read: its value is the one they gave
// when it was set, before the items after it had theirs (a later item's value, an adjustment).
bool mayReadLaterValues(const ListItem* item) {
    if (item->isSublist() || !item->variableName.empty() || !(item->flags2 & ItemValueSet))
        return false;
    if ((item->flags & ItemUseDefault) && !item->defaultText.empty())
        return true;
    return !namesOnlyItsValue(item->levelText) || !namesOnlyItsValue(itemCostFormula(*item));
}

// Once every item of the sheet has its value, the items without a variable whose texts read
// others are set again, and the lists holding them closed again, so that the sheet as read shows
// what setting every item again shows.
void setUnlinkedItemsIn(FileInfo& sheet) {
    DependantsLater later;
    auto again = [&sheet](ListWindow& list) {
        std::vector<ListItem*> unlinked;
        walkItemTree(list.items, [&](ListItem* item) {
            if (mayReadLaterValues(item))
                unlinked.push_back(item);
            return ItemWalk::Continue;
        });
        if (unlinked.empty())
            return;
        {
            ReadingList reading(&list);
            for (ListItem* item : unlinked) {
                double level = valueToDouble(item->level);
                float cost = item->totalCost;
                uint32_t quiet = item->flags & ItemQuiet;
                item->flags |= ItemQuiet;
                setItemLevel(&sheet, &list, item, item->levelText, false, false);
                item->flags = (item->flags & ~ItemQuiet) | quiet;
                // What the read keeps of a value that moved: the level asked for and the checks.
                if (valueToDouble(item->level) != level || item->totalCost != cost) {
                    item->levelValue = static_cast<float>(valueToDouble(item->level));
                    recheckItem(&sheet, item);
                }
            }
        }
        finishListLevels(sheet, list);
    };
    for (int i = 0; i < sheet.listCount; ++i)
        again(sheet.lists[static_cast<size_t>(i)]);
    for (int i = 0; i < sheet.dialogCount; ++i)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(i)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                again(*field->list);
}

void setUnlinkedItemsAgain(FileInfo& sheet) {
    // As while the lists were read: a constant cost does not move the levels set again.
    int32_t constCost = sheet.flags2 & SheetConstCost;
    sheet.flags2 &= ~SheetConstCost;
    setUnlinkedItemsIn(sheet);
    sheet.flags2 |= constCost;
}

int setLevelForCosts(FileInfo* sheet, ListWindow* list, ListItem* item, const std::string& text, bool applyEffects,
                     bool checkFirst) {
    return setItemLevel(sheet, list, item, text, applyEffects, checkFirst);
}

}  // namespace

void installItemValueEngine() {
    static ItemReleaseHook previousRelease = nullptr;
    static bool releaseInstalled = false;
    if (!releaseInstalled) {
        releaseInstalled = true;
        previousRelease = setItemReleaseHook([](const ListItem* item) {
            dropState(item);
            if (previousRelease)
                previousRelease(item);
        });
    }
    SheetReadHooks& hooks = sheetReadHooks();
    hooks.setItemLevel = readItemLevel;
    hooks.recheckItem = recheckReadItem;
    hooks.computeListTotal = finishListLevels;
    hooks.itemLevelsScope = [](FileInfo& sheet, bool entering) {
        if (entering) {
            ++itemLevelsDepth;
        } else {
            if (itemLevelsDepth == 1)
                setUnlinkedItemsAgain(sheet);
            if (--itemLevelsDepth == 0)
                flushReadingTotals();
        }
    };
    hooks.computeItemCosts = [](FileInfo&, ListItem& item) {
        computeCostModifiers(&item);
        computeTotalCost(&item);
    };
    setItemValueEngine(setLevelForCosts, computeSublistTotal);
    // Requirements run an item's own check expressions and evaluate "$" list messages through here.
    ItemCheckServices checks;
    checks.runCheckExpressions = [](FileInfo* sheet, ListItem* item, std::string_view valueText) {
        std::string text(valueText);
        return runCheckExpressions(sheet, item, &text, nullptr);
    };
    checks.evalMessageText = evalMessageText;
    setItemCheckServices(checks);
}

}  // namespace scrivan
