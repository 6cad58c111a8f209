// Item and sublist edit sessions: applied values, OK and an exact Cancel.
#include "rules/item_edit_session.h"

#include <cmath>

#include "base/messages.h"
#include "base/numbers.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Runs the edits of an item or sublist directly on the live object, with a backup copy beside it
// for undoing them. A session opens by taking the backup. Typed levels, costs and switches then
// change the item at once and recompute what depends on them, and they set applied_ when they take
// effect. commit stores the name and, for an item, the level text, while cancel writes the
// backup's values back and repeats the computations if anything was applied. Both set finished_,
// and a destructor that finds it unset cancels first.
constexpr uint32_t EditedFlags = ItemUseDefault | ItemNotInTotal;
constexpr uint32_t EditedFlags2 = ItemDefBased;
constexpr uint32_t SublistEditedFlags = ItemNotInTotal | ItemInheritOpts;

SymbolTable* tableOf(FileInfo* sheet, ListItem* item) {
    FileInfo* owner = sheet ? sheet : item->sheet;
    return owner ? owner->symbolTable : nullptr;
}

// The text evaluated for the item; null after "Illegal value: %s".
std::optional<TypedValue> evaluateTyped(FileInfo* sheet, ListItem* item, std::string_view text) {
    std::string source = text.empty() ? std::string("0") : std::string(text);
    TypedValue result;
    // A negative return is the failure signal; zero and above count as evaluated, as in
    // openingLevelText.
    if (evaluateForItem(tableOf(sheet, item), item, item, source, &result) < 0) {
        showMessage("Illegal value: %s", source.c_str());
        return std::nullopt;
    }
    return result;
}

// Sets the level with ItemQuiet raised for the call, then gives that one bit its earlier value.
// The other flags keep whatever setItemLevel made of them, so the whole flags word must not be
// saved and restored here.
void setLevelQuietly(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view text) {
    uint32_t quiet = item->flags & ItemQuiet;
    item->flags |= ItemQuiet;
    setItemLevel(sheet, list, item, text, true, false);
    item->flags = (item->flags & ~ItemQuiet) | quiet;
}

// The item's effects applied again at its present level and total cost.
void reapplyEffects(FileInfo* sheet, ListWindow* list, ListItem* item) {
    applyItemAdjustments(sheet, list, item, true, item->level, item->totalCost, true);
}

}  // namespace

// Zero in the item's three bits means no type of its own, so an item cannot override its list with
// type 0: item 0 in a list of type 2 gives 2, item 3 in the same list gives 3.
int itemEditType(const ListItem& item, const ListWindow* list) {
    int own = static_cast<int>((item.flags >> ItemEditDialogShift) & 7u);
    if (own != 0 || !list)
        return own;
    return static_cast<int>((static_cast<uint32_t>(list->flags) >> ListEditDialogShift) & 7u);
}

std::string itemEditTemplate(const ListItem& item, const ListWindow* list) {
    if (item.isSublist())
        return (item.flags & ItemSetListCost) ? "SublistCostDlg" : "SublistDlg";
    switch (itemEditType(item, list)) {
    case 0: return "UnivarDlg";
    case 1: return "editNameOnly";
    case 2: return "itemEditOptOnly";
    case 3: return "itemEditLevOnly";
    case 4: return "itemEditCostOnly";
    default:
        showMessage("Internal error: file %s, line %d", "Edit", 1242);
        return {};
    }
}

ItemEditSession::ItemEditSession(FileInfo* sheet, ListWindow* list, ListItem* item)
    : sheet_(sheet ? sheet : item->sheet), list_(list), item_(item) {
    // The backup keeps the item's own values; a sublist's children are not its to copy.
    backup_ = item->isSublist() ? copySublist(item, false) : copyItem(item, item->name, item->levelText);
    if (!backup_) {
        showMessage("Can't duplicate original values");
    } else {
        backup_->notes = item->notes;
        // The item is being edited: a level the user typed and kept, even one out of its range, is
        // not moved to a valid level when its cost changes with it. OK and Cancel end the mark.
        item->flags |= ItemQuiet;
    }
    levelText_ = item->levelText;
}

// Closing without OK rolls the item back. The backup is freed last because cancel reads from it,
// and the item itself must still exist at this point.
ItemEditSession::~ItemEditSession() {
    if (!finished_ && backup_)
        cancel();
    if (backup_)
        freeItem(backup_, false);
}

bool ItemEditSession::hasValue() const { return !item_->variableName.empty() || !item_->formula.empty(); }

std::string ItemEditSession::openingLevelText() {
    if (item_->flags & ItemUseDefault)
        return valueToText(item_->level);
    if (!item_->levelText.empty()) {
        std::optional<TypedValue> result;
        {
            // suppressMessages is a counter, so the raise and the drop must stay paired; a return
            // between them would leave messages suppressed.
            ++suppressMessages;
            TypedValue value;
            if (evaluateForItem(tableOf(sheet_, item_), item_, item_, item_->levelText, &value) >= 0)
                result = value;
            --suppressMessages;
        }
        if (!result)
            return {};
        std::string text = valueToText(*result);
        // A level text that differs from its result, such as "2+3", is replaced by the result, and
        // the level is set again from it.
        if (text != item_->levelText) {
            item_->levelText = text;
            setItemLevel(sheet_, list_, item_, text, true, false);
        }
        levelText_ = text;
        return text;
    }
    int level = 0;
    if (hasValue() && !item_->formula.empty() && !item_->checkExpression.empty() &&
        findNearestValidLevel(sheet_, item_, &level)) {
        float cost = 0;
        // The cost and the stored level include the bonus, but the field shows the level without
        // it. With a nearest level of 12 and a bonus of 2, the cost is taken for 14, the level
        // becomes 14 and the field shows "12".
        int evaluated = level + floatToInt(symbolBonus(item_->levelVariable));
        if (costForLevel(sheet_, item_, evaluated, &cost))
            item_->cost = cost;
        item_->level = integerValue(evaluated);
        levelText_ = formatInteger(level);
        // applied_ stays false here, so this separate mark tells putBack that the cost and level
        // were changed by opening alone.
        openedAtNearest_ = true;
        return levelText_;
    }
    return {};
}

// A refusal returns 0 before levelText_ and applied_ change, so a later commit still stores the
// last accepted text.
int ItemEditSession::apply(LevelCostEdit& edit) {
    // A level typed by the user is no nearest valid level that a cost change would move again.
    item_->flags &= ~ItemSnapped;
    std::string newText;
    if (!applyEditedLevelOrCost(sheet_, list_, item_, edit, levelText_, newText))
        return 0;
    levelText_ = newText;
    applied_ = true;
    // While the default is in use, levelValue keeps the item's own earlier level, which setDefault
    // checks when the default is switched off.
    if (!(item_->flags & ItemUseDefault))
        item_->levelValue = static_cast<float>(levelTextLevel(item_));
    return 1;
}

// Works out the new text without touching the item; the caller has to apply it. The sublist's
// stepCost, in contrast, applies its result itself.
std::optional<std::string> ItemEditSession::stepLevel(std::string_view text, int step) {
    std::optional<TypedValue> value = evaluateTyped(sheet_, item_, text);
    if (!value)
        return std::nullopt;
    int level = floatToInt(valueToDouble(*value));
    return formatInteger(nextValidLevel(sheet_, item_, level, step));
}

void ItemEditSession::setExcluded(bool excluded) {
    item_->flags = excluded ? (item_->flags | ItemNotInTotal) : (item_->flags & ~ItemNotInTotal);
    redrawItem(item_);
    updateItemTotals(item_);
    applied_ = true;
}

std::string ItemEditSession::setDefault(bool on, LevelCostEdit& edit) {
    if (item_->defaultText.empty() && item_->defaultFormula.empty())
        return valueToText(item_->level);
    int level = 0;
    if (item_->flags2 & ItemDefBaseable) {
        // The flag changes before the search and apply, so both work on the item in its new state.
        item_->flags2 = on ? (item_->flags2 | ItemDefBased) : (item_->flags2 & ~ItemDefBased);
        if (findNearestValidLevel(sheet_, item_, &level)) {
            edit.editedControl = LevelField;
            edit.levelField = formatInteger(level);
            apply(edit);
        }
    } else {
        item_->flags = on ? (item_->flags | ItemUseDefault) : (item_->flags & ~ItemUseDefault);
        if (!on) {
            // With a levelValue of 0 the search is skipped and the item's own level text goes into
            // the field, as it also does when no valid level is found.
            bool nearest = item_->levelValue != 0 && findNearestValidLevel(sheet_, item_, &level);
            edit.levelField = nearest ? formatInteger(level) : item_->levelText;
        }
        edit.editedControl = LevelField;
        apply(edit);
        computeItemValue(item_);
    }
    // Set even if apply refused the level, because the flag has already changed and cancel must
    // then do its full recomputation.
    applied_ = true;
    return valueToText(item_->level);
}

int ItemEditSession::commit(std::string_view name) {
    item_->name = std::string(name);
    if (item_->flags & ItemUseDefault)
        item_->levelText.clear();
    else
        item_->levelText = levelText_;
    // Comes after the level text is stored, since levelTextLevel is given nothing but the item to
    // work from.
    if (!(item_->flags & ItemUseDefault))
        item_->levelValue = static_cast<float>(levelTextLevel(item_));
    item_->flags &= ~(ItemApplyingLevel | ItemSnapped);
    finished_ = true;
    return 1;
}

void ItemEditSession::cancel() {
    finished_ = true;
    if (!backup_)
        return;
    putBack();
    // Runs after putBack, so the level is put back while the item is still quiet. The backup was
    // copied before the constructor raised ItemQuiet, so it holds the earlier state of that bit.
    item_->flags = (item_->flags & ~ItemQuiet) | (backup_->flags & ItemQuiet);
}

void ItemEditSession::putBack() {
    item_->name = backup_->name;
    item_->notes = backup_->notes;
    item_->levelText = backup_->levelText;
    item_->levelValue = backup_->levelValue;
    // Takes just the edited bits from the backup; flags outside the mask keep their present
    // values. A newly editable flag must be added to the mask, or Cancel will not undo it.
    item_->flags = (item_->flags & ~EditedFlags) | (backup_->flags & EditedFlags);
    item_->flags2 = (item_->flags2 & ~EditedFlags2) | (backup_->flags2 & EditedFlags2);
    if (!applied_) {
        // Opening at the nearest valid level set only the cost and the level, nothing that follows them.
        if (openedAtNearest_) {
            item_->cost = backup_->cost;
            setItemLevelValue(*item_, backup_->level);
        }
        return;
    }
    item_->cost = backup_->cost;
    if (hasValue())
        setLevelQuietly(sheet_, list_, item_, item_->levelText);
    // Written a second time so that the computations below start from the backup's cost, whatever
    // setting the level did to it.
    item_->cost = backup_->cost;
    computeCostModifiers(item_);
    // Must precede reapplyEffects, which passes the item's totalCost on.
    computeTotalCost(item_);
    reapplyEffects(sheet_, list_, item_);
    updateItemTotals(item_);
    redrawItem(item_);
}

// ---- sublists

void recomputeSublistChildren(ListItem* sublist) {
    // Visits direct children and does not descend into nested sublists itself.
    for (ListItem* child = sublist->children; child; child = child->next) {
        if (child->costVariable)
            snapToValidLevel(child->levelVariable, child);
        else
            setItemLevel(child->sheet, listOfItem(child), child, child->levelText, true, false);
    }
}

SublistEditSession::SublistEditSession(FileInfo* sheet, ListWindow* list, ListItem* sublist)
    : sheet_(sheet ? sheet : sublist->sheet), list_(list), sublist_(sublist) {
    backup_ = copySublist(sublist, false);
    if (!backup_)
        showMessage("Can't duplicate original values");
    else
        backup_->notes = sublist->notes;
}

SublistEditSession::~SublistEditSession() {
    if (!finished_ && backup_)
        cancel();
    if (backup_)
        freeItem(backup_, false);
}

int SublistEditSession::applyCost(std::string_view text) {
    std::string source = text.empty() ? std::string("0") : std::string(text);
    // The check runs before anything is written, so a refusal leaves the cost, the children and
    // the totals untouched.
    if (!sublist_->checkExpression.empty() && !confirmItemValue(sheet_, list_, sublist_, source, nullptr))
        return 0;
    std::optional<TypedValue> value = evaluateTyped(sheet_, sublist_, source);
    if (!value)
        return 0;
    sublist_->cost = static_cast<float>(valueToDouble(*value));
    applied_ = true;
    computeTotalCost(sublist_);
    // The children are moved after the new cost is stored and before the sublist's total is
    // computed, so that the total follows their new levels.
    recomputeSublistChildren(sublist_);
    computeSublistTotal(sublist_);
    return 1;
}

std::optional<std::string> SublistEditSession::stepCost(std::string_view text, int step) {
    std::optional<TypedValue> value = evaluateTyped(sheet_, sublist_, text);
    if (!value)
        return std::nullopt;
    std::string next = formatInteger(nextValidLevel(sheet_, sublist_, floatToInt(valueToDouble(*value)), step));
    // Null can therefore mean a text that did not evaluate or a stepped cost that was refused; in
    // both cases the old cost stands.
    if (!applyCost(next))
        return std::nullopt;
    return next;
}

void SublistEditSession::setExcluded(bool excluded) {
    sublist_->flags = excluded ? (sublist_->flags | ItemNotInTotal) : (sublist_->flags & ~ItemNotInTotal);
    redrawItem(sublist_);
    updateItemTotals(sublist_);
    applied_ = true;
}

void SublistEditSession::setInheritOptions(bool inherit) {
    applied_ = true;
    sublist_->flags = inherit ? (sublist_->flags | ItemInheritOpts) : (sublist_->flags & ~ItemInheritOpts);
    computeCostModifiers(sublist_);
    if (!inherit)
        recomputeChildCosts(sublist_);
    computeTotalCost(sublist_);
    updateItemTotals(sublist_);
}

// The cost and flags were written when they were applied, so the name is all that is left to
// store.
int SublistEditSession::commit(std::string_view name) {
    sublist_->name = std::string(name);
    finished_ = true;
    return 1;
}

void SublistEditSession::cancel() {
    finished_ = true;
    if (!backup_)
        return;
    sublist_->name = backup_->name;
    sublist_->notes = backup_->notes;
    // The cost and flags are restored only past this point, so any new method that changes them
    // must set applied_.
    if (!applied_)
        return;
    sublist_->cost = backup_->cost;
    // Restored before the steps below, which branch on ItemInheritOpts and repeat for the old
    // setting what setInheritOptions did for the new one.
    sublist_->flags = (sublist_->flags & ~SublistEditedFlags) | (backup_->flags & SublistEditedFlags);
    computeCostModifiers(sublist_);
    if (!(sublist_->flags & ItemInheritOpts))
        recomputeChildCosts(sublist_);
    if (sublist_->flags & ItemSetListCost)
        recomputeSublistChildren(sublist_);
    computeTotalCost(sublist_);
    computeSublistTotal(sublist_);
    reapplyEffects(sheet_, list_, sublist_);
    updateItemTotals(sublist_);
    redrawItem(sublist_);
}

}  // namespace scrivan
