// Level searches, found levels and the commit of typed levels and costs.
#include "items/level_search.h"

#include <cmath>
#include <cstdint>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/expression_compiler.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/option_application.h"
#include "items/option_values.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// Finds levels by trial and commits what the user typed as a level or a cost.
// applyEditedLevelOrCost sends a typed level to commitTypedLevel and a typed cost to
// commitTypedCost, which first has findLevelForCost look for a level with that cost; both put the
// old state back when the item's or the list's check refuses. Trial levels are priced by costAt
// and tested by checkLevel without being set on the item. snapToValidLevel instead joins
// findNearestValidLevel to setFoundLevel, which sets the level with the variable's callback
// detached.
ListCheckFunction theListCheck = nullptr;

// The sheet's own limit counts only when it is positive; an item without a sheet gets the
// fallback.
int attempts(const ListItem* item, int fallback) {
    return item->sheet && item->sheet->maxAttempts > 0 ? item->sheet->maxAttempts : fallback;
}

std::string levelText(double level) { return formatNumber(static_cast<float>(level)); }

// The check result of a level: 1 passes, 0 fails, -1 cannot be evaluated.
int checkLevel(FileInfo* sheet, ListItem* item, double level) {
    std::string text = levelText(level);
    return runCheckExpressions(sheet, item, &text, nullptr);
}

// Decides whether a search makes sense: with none of these placeholders in the cost formula,
// trying other levels would not lead to another cost.
bool usesLevel(std::string_view formula) {
    return findWholeWord(formula, "x") != std::string_view::npos ||
           findWholeWord(formula, "&x") != std::string_view::npos ||
           findWholeWord(formula, "~x") != std::string_view::npos;
}

// The cost formula at a level in the level text's terms, evaluated; false after "Can't parse
// formula!". The placeholders read as the item's cost variable reads its level variable: "x" the
// level (its bonus when the level is 0), "~x" the level less the bonus, "&x" the bonus. So the cost
// found for a level is the cost the item gets once that level is its level text.
bool costAt(ListItem* item, double level, float& cost) {
    // "&x" and "~x" go in before "x", so that the last replacement finds no "x" belonging to them.
    // At level 5 with a bonus of 2, "x" becomes (5), "~x" becomes 3 and "&x" becomes 2; at level 0
    // "x" becomes (2). The parentheses keep a negative level one operand: "10-x" at -3 reads
    // 10-(-3).
    std::string formula = itemCostFormula(*item);  // grows with what is put in
    float bonus = symbolBonus(item->levelVariable);
    replaceTokenInString(formula, "&x", formatInteger(floatToInt(bonus)));
    replaceTokenInString(formula, "~x", levelText(level - bonus));
    replaceTokenInString(formula, "x", "(" + levelText(level == 0 ? bonus : level) + ")");
    TypedValue result;
    if (evaluateItemText(item, nullptr, formula, &result) != 0) {
        showMessage("Can't parse formula!");
        return false;
    }
    cost = static_cast<float>(valueToDouble(result));
    return true;
}

// The state of one search by cost. lastCost is the cost at the last level that passed the checks,
// and costA and costB are the two costs offered to the user when no level fits; all three begin at
// the cost of the starting level.
struct CostSearch {
    ListItem* item;
    float wanted;
    int maxAttempts;
    double level;
    int step;
    float lastCost;
    float costA;
    float costB;
    bool firstDirection = true;
    bool invalidMet = false;
};

// Exhausted ends one direction, either because the wanted cost was passed or because the attempts
// ran out; Failed means the cost formula could not be evaluated and ends the whole search.
enum class SearchStep { Found, Continue, Exhausted, Failed };

// Moves one step and judges the level there. With a cost of 3 per level, 10 wanted and level 3
// behind it, the step to 4 costs 12 and passes the target, so 9 and 12 are kept as the nearest
// costs.
SearchStep stepSearch(CostSearch& s) {
    s.level += s.step;
    float cost = 0;
    if (!costAt(s.item, s.level, cost))
        return SearchStep::Failed;
    // A level that fails the checks can neither be the answer nor end the direction, even when its
    // cost is the one wanted, and it leaves lastCost alone so that refused levels are not offered
    // as alternatives.
    if (checkLevel(s.item->sheet, s.item, s.level) != 1) {
        s.invalidMet = true;
        return SearchStep::Continue;
    }
    if (cost == s.wanted)
        return SearchStep::Found;
    bool passes = s.step < 0 ? cost < s.wanted : cost > s.wanted;
    float previous = s.lastCost;
    s.lastCost = cost;
    if (!passes)
        return SearchStep::Continue;
    // Only the first direction records the pair, so a crossing met after the turn does not replace
    // the costs already found on the starting side.
    if (s.firstDirection) {
        s.costA = previous;
        s.costB = cost;
    }
    return SearchStep::Exhausted;
}

// The two costs differ once the first direction has passed the target. If they are still equal and
// some level failed its checks, the search ends without a message and returns 1, which leaves the
// caller with the starting level as its output.
int giveUp(const CostSearch& s) {
    if (s.costA == s.costB && s.invalidMet)
        return 1;
    showMessageBox("Can't Adjust Level", MsgIconWarning, "Can't find level for %s at cost %s. Try %s or %s.",
                   s.item->name.c_str(), formatNumber(s.wanted).c_str(), formatNumber(s.costA).c_str(),
                   formatNumber(s.costB).c_str());
    return 0;
}

// Saves only the quiet bit, so other flags changed while the scope lives are kept, and an inner
// scope ending inside an outer one leaves the bit set.
struct QuietScope {
    ListItem* item;
    uint32_t saved;
    explicit QuietScope(ListItem* i) : item(i), saved(i->flags & ItemQuiet) { item->flags |= ItemQuiet; }
    ~QuietScope() { item->flags = (item->flags & ~ItemQuiet) | saved; }
};

// Judges the sheet as it stands, so the new level has to be in place before the call, and a caller
// that gets true must take it back. Under DisallowIfNotSatisfied the value is refused whatever the
// answer; otherwise only Cancel refuses it.
bool listCheckRefuses(FileInfo* sheet, ListWindow* list, ListItem* item) {
    if (!theListCheck || !settingOn(setting::CheckReq))
        return false;
    std::string message;
    if (theListCheck(sheet, list, &message))
        return false;
    bool refused = settingOn(setting::DisallowIfNotSatisfied);
    int answer = askUnacceptableValue(nullptr, item, message, refused);
    return refused || answer == ResultCancel;
}

void showCosts(LevelCostEdit& edit, const ListItem* item) {
    edit.costField = formatNumber(item->cost);
    edit.totalField = formatNumber(item->totalCost);
}

bool hasOptionOfKind(const ListItem* item, int32_t kind) {
    for (const ItemOption* option = item->options; option; option = option->next)
        if (option->kind == kind)
            return true;
    return false;
}

// The old cost and the old level back in the item and its fields.
void putBackCost(FileInfo* sheet, ListWindow* list, ListItem* item, LevelCostEdit& edit, float oldCost,
                 std::string_view oldLevelText, bool levelChanged) {
    // The cost goes back before the level, so that the level is set against the old cost, and once
    // more afterwards, because setting a level can recompute the cost from its formula.
    item->cost = oldCost;
    computeTotalCost(item);
    if (levelChanged)
        setItemLevelText(sheet, list, item, oldLevelText, true, false);
    item->cost = oldCost;
    computeTotalCost(item);
    updateItemTotals(item);
    edit.levelField = std::string(oldLevelText);
    showCosts(edit, item);
}

int commitTypedCost(FileInfo* sheet, ListWindow* list, ListItem* item, LevelCostEdit& edit,
                    std::string_view oldLevelText, std::string& newLevelText, size_t size) {
    // Taken before the typed cost is written: the old cost serves the undo, and the old total and
    // level are the starting figures handed to distAdj.
    float oldCost = item->cost;
    int32_t oldTotal = floatToInt(item->totalCost);
    int32_t oldLevel = valueToInt(item->level);
    std::string typed = utf8Cut(edit.costField, MaxTypedCostChars);
    TypedValue result;
    if (evaluateItemText(item, nullptr, typed, &result) != 0 || result.type == TypeString) {
        showMessage("Illegal cost value: '%s'", typed.c_str());
        edit.costField = formatNumber(oldCost);
        return 0;
    }
    float cost = static_cast<float>(valueToDouble(result));
    edit.changed |= cost != oldCost;
    // Written before the search, because findLevelForCost takes the cost it looks for from the
    // item.
    item->cost = cost;
    computeTotalCost(item);
    std::string found;
    // Without a cost formula there is no level to look for: found stays empty, and the level text
    // already taken from the level field is used.
    if (!itemCostFormula(*item).empty() && !findLevelForCost(item, found)) {
        putBackCost(sheet, list, item, edit, oldCost, oldLevelText, false);
        return 0;
    }
    if (!found.empty())
        newLevelText = copyBounded(found, size);
    // The effects come off before distAdj runs and are applied again after it, so what it does to
    // the options happens while none of them is in force.
    applyItemAdjustments(sheet, list, item, false, item->level, item->totalCost, false);
    // Compared as whole numbers: a total going from 10 to 14 calls distAdj with 10 and 14, while
    // one going from 10.2 to 10.4 does not call it.
    if (hasOptionOfKind(item, OptionAdjDistCost) && floatToInt(item->totalCost) != oldTotal)
        distAdj(nullptr, OptionAdjDistCost, item, -1, oldTotal, floatToInt(item->totalCost));
    if (hasOptionOfKind(item, OptionAdjDistLevel) && leadingInteger(newLevelText) != oldLevel)
        distAdj(nullptr, OptionAdjDistLevel, item, -1, oldLevel, leadingInteger(newLevelText));
    applyItemAdjustments(sheet, list, item, true, item->level, item->totalCost, false);
    // The list check runs only if the item accepted the level. Either refusal leads to the same
    // full undo, since the typed cost is in the item by now.
    if (!setItemLevelText(sheet, list, item, newLevelText, true, true) || listCheckRefuses(sheet, list, item)) {
        putBackCost(sheet, list, item, edit, oldCost, oldLevelText, true);
        return 0;
    }
    edit.levelField = newLevelText;
    showCosts(edit, item);
    return 1;
}

// A typed level that is no formula at all is the user's input at fault, before any check or cost
// formula of the item takes it in: the message names the field and the cause.
bool typedLevelReadable(FileInfo* sheet, const ListWindow* list, const std::string& text) {
    // The text is only compiled, not evaluated, and the code is thrown away, so a readable formula
    // can still fail later when the level is set.
    CodeBuffer code;
    if (compileText(sheet ? sheet->symbolTable : nullptr, text, code) > 0)
        return true;
    std::string field = list && !list->levelPrompt.empty() ? list->levelPrompt.str() : std::string("Level");
    std::string cause = utf8Cut(getExpressionError(), 128);
    showMessageBox("Uninterpretable Value", MsgIconWarning,
                   "The value entered for %s (%s) cannot be interpreted. Enter a number or valid expression.\r\n\r\n"
                   "(Cause: %s)",
                   field.c_str(), text.c_str(), cause.c_str());
    return false;
}

int commitTypedLevel(FileInfo* sheet, ListWindow* list, ListItem* item, LevelCostEdit& edit,
                     std::string_view oldLevelText, const std::string& newLevelText) {
    // A lookup item's level comes from its combo, not from typing.
    if (item->lookupArray.empty() && !typedLevelReadable(sheet, list, newLevelText)) {
        // Nothing has touched the item yet, so putting the field back is the whole undo.
        edit.levelField = std::string(oldLevelText);
        return 0;
    }
    TypedValue before = item->level;
    std::string beforeText = valueToText(before);
    // A refused value leaves the item as it was, so only the combo and the field need restoring
    // here. A refusal by the list check further down comes after the level was set and therefore
    // has to set the old text again.
    if (!setItemLevelText(sheet, list, item, newLevelText, true, true)) {
        if (!item->lookupArray.empty() && edit.refillLookupCombo)
            edit.refillLookupCombo();
        edit.levelField = std::string(oldLevelText);
        return 0;
    }
    edit.changed |= valueToText(item->level) != beforeText;
    if (listCheckRefuses(sheet, list, item)) {
        setItemLevelText(sheet, list, item, oldLevelText, true, false);
        if (!item->lookupArray.empty() && edit.refillLookupCombo)
            edit.refillLookupCombo();
        edit.levelField = std::string(oldLevelText);
        showCosts(edit, item);
        return 0;
    }
    showCosts(edit, item);
    return 1;
}

}  // namespace

// Returns 1 with a level text in the output, or 0 for a null item, a failing cost formula or a
// cost that no tried level gives. The output starts as the present level, which is what stands
// when the formula does not use the level or when the present level already fits.
int findLevelForCost(ListItem* item, std::string& output, size_t size) {
    if (!item)
        return 0;
    // The search runs in the level text's terms, so that the level found, put back as the level
    // text, gives the item the cost searched for and a second search finds the same level.
    double start = levelTextLevel(item);
    output = copyBounded(item->level.type == TypeString ? valueToText(item->level) : levelText(start), size);
    if (!usesLevel(itemCostFormula(*item)))
        return 1;
    float startCost = 0;
    if (!costAt(item, start, startCost))
        return 0;
    // The search goes up first when the starting cost is not above the wanted one, otherwise down.
    // With a formula of x*2, a start at level 3 and 10 wanted, it tries 4 (cost 8) and then finds
    // 5 (cost 10).
    CostSearch s{item, item->cost, attempts(item, DefaultCostSearchAttempts), start,
                 startCost <= item->cost ? 1 : -1, startCost, startCost, startCost};
    // The present level must pass the checks as well as have the cost; with the right cost but a
    // failed check the search still looks for another level.
    bool startValid = checkLevel(item->sheet, item, start) == 1;
    s.invalidMet = !startValid;
    if (startValid && startCost == s.wanted)
        return 1;
    for (int count = 1;; ++count) {
        SearchStep step = count > s.maxAttempts ? SearchStep::Exhausted : stepSearch(s);
        if (step == SearchStep::Found) {
            output = copyBounded(levelText(s.level), size);
            return 1;
        }
        if (step == SearchStep::Failed)
            return 0;
        if (step != SearchStep::Exhausted)
            continue;
        if (!s.firstDirection)
            return giveUp(s);
        // Turns round once, from the starting level again. Setting count to 0 lets the loop's
        // increment begin at 1, so the second direction has the full number of attempts too.
        s.firstDirection = false;
        s.level = start;
        s.step = -s.step;
        s.lastCost = startCost;
        count = 0;
    }
}

// Tries whole multiples of the step from the given level: from 4 by 2, with a check that accepts
// only multiples of 5, it tries 6 and 8 and returns 10. If nothing passes, the plain single step,
// 6, is returned unchecked.
int nextValidLevel(FileInfo* sheet, ListItem* item, int level, int step) {
    // A level at the integer limits stays there.
    auto stepped = [level, step](int i) { return clampedInt(int64_t{level} + int64_t{step} * i); };
    if (!item || item->checkExpression.empty())
        return stepped(1);
    int maxAttempts = sheet && sheet->maxAttempts > 0 ? sheet->maxAttempts : DefaultNextLevelAttempts;
    for (int i = 1; i <= maxAttempts; ++i) {
        int candidate = stepped(i);
        int passed = checkLevel(sheet, item, candidate);
        if (passed == 1)
            return candidate;
        // A check that cannot be evaluated ends the tries, and the single step is the result.
        if (passed < 0)
            break;
    }
    return stepped(1);
}

// Goes through the present level and the whole range above it before trying anything lower: from
// 7, with only 5 and 12 valid and at least five attempts allowed, it gives 12.
int findNearestValidLevel(FileInfo* sheet, ListItem* item, int* out) {
    if (!item)
        return 0;
    int maxAttempts = sheet && sheet->maxAttempts > 0 ? sheet->maxAttempts : DefaultNearestLevelAttempts;
    int base = floatToInt(item->levelValue);
    auto tryLevel = [&](int level) {
        int passed = checkLevel(sheet, item, level);
        if (passed == 1) {
            item->flags |= ItemSnapped;
            if (out)
                *out = level;
        }
        return passed;
    };
    // Zero means the level failed and the loop goes on; anything else ends the search. A check
    // that cannot be evaluated returns 0 and leaves out unwritten, whereas a search that simply
    // finds nothing writes the starting level there.
    for (int i = 0; i <= maxAttempts; ++i)
        if (int passed = tryLevel(base + i); passed != 0)
            return passed > 0 ? 1 : 0;
    for (int i = 1; i <= maxAttempts; ++i)
        if (int passed = tryLevel(base - i); passed != 0)
            return passed > 0 ? 1 : 0;
    if (out)
        *out = base;
    return 0;
}

int snapToValidLevel(Symbol* levelVariable, ListItem* item) {
    if (!item || item->checkExpression.empty())
        return 1;
    // Remembered because the checks run by the search may change the violation flag; the row is
    // redrawn after a failed search only when the flag differs.
    uint32_t violation = item->flags2 & ItemViolation;
    int found = 0;
    if (!findNearestValidLevel(item->sheet, item, &found)) {
        if ((item->flags2 & ItemViolation) != violation)
            redrawItem(item);
        return 0;
    }
    // A level found where the item stands is left as it is, as an item never snapped is.
    std::string level = formatInteger(found);
    if (levelStands(item, level))
        return 1;
    return setFoundLevel(levelVariable, item, level);
}

int setFoundLevel(Symbol* levelVariable, ListItem* item, std::string_view level) {
    if (!item)
        return 0;
    // The symbol is kept by handle because setting the level can redefine the item's variable and
    // free the old symbol, which leaves the raw pointer unusable.
    SymbolHandle handle = symbolHandle(levelVariable);
    ChangeCallback callback = symbolCallback(levelVariable);
    // Detached so that setting the level does not call back into the code that asked for it.
    if (levelVariable)
        setSymbolCallback(levelVariable, nullptr, nullptr);
    {
        QuietScope quiet(item);
        setItemLevelText(item->sheet, item->list, item, level, true, false);
    }
    // The callback returns only to a symbol that still exists and is still the item's level
    // variable; one that replaced it is left as it was bound.
    if (Symbol* alive = symbolOfHandle(handle); alive && alive == item->levelVariable)
        setSymbolCallback(alive, callback, item);
    redrawItem(item);
    return 1;
}

int costForLevel(FileInfo* sheet, ListItem* item, int level, float* cost) {
    (void)sheet;
    if (!item || itemCostFormula(*item).empty())
        return 0;
    // The level is an evaluated level: the level text that gives it is the level less the bonus.
    float found = 0;
    // An evaluated level of 7 with a bonus of 2 is priced as level text 5, so a formula of x*3
    // gives 15.
    int levelText = level - floatToInt(symbolBonus(item->levelVariable));
    if (!costAt(item, levelText, found))
        return 0;
    if (cost)
        *cost = found;
    return 1;
}

// The earlier check is returned so that a caller can put it back later.
ListCheckFunction setListCheckFunction(ListCheckFunction check) {
    ListCheckFunction previous = theListCheck;
    theListCheck = check;
    return previous;
}

int applyEditedLevelOrCost(FileInfo* sheet, ListWindow* list, ListItem* item, LevelCostEdit& edit,
                           std::string_view oldLevelText, std::string& newLevelText, size_t size) {
    if (!item)
        return 0;
    if (!sheet)
        sheet = item->sheet;
    // An empty level field counts as "0". On the cost path this text is only the starting value,
    // replaced when the search finds a level.
    newLevelText = copyBounded(edit.levelField.empty() ? std::string_view("0") : std::string_view(edit.levelField),
                               size);
    if (edit.editedControl == CostField)
        return commitTypedCost(sheet, list, item, edit, oldLevelText, newLevelText, size);
    return commitTypedLevel(sheet, list, item, edit, oldLevelText, newLevelText);
}

}  // namespace scrivan
