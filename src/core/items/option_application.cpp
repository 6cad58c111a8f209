// Option application, distributed adjustments, fill-ins and the option editing steps.
#include "items/option_application.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/adjustments.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// Applies an item's options and adjustment text or takes them off again, and changes the values of
// options. Both application paths fill the tokens of a formula text, resolve its option references
// and hand the result to applyAdjustments, where the add flag tells putting on from taking off.
// Distributed options split a total into whole shares, and redistributeCost must take the old
// shares off before distAdj overwrites them. Fill-ins are computed, checked and encoded in
// setFillInValue, which editing, stepping and the update of dependent fill-ins share. The edit
// buffer functions copy an option out for a dialog and back.
bool isAdjustmentKind(int32_t kind) {
    return kind == OptionAdj || kind == OptionAdjDistLevel || kind == OptionAdjDistCost;
}

// "?@" options take the value of their formula the first time their item is applied.
void evaluateOnceOptions(ListItem* item) {
    for (ItemOption* option = item->options; option; option = option->next) {
        if (optionValueForm(option->value) != OptionValueForm::EvaluatedOnce)
            continue;
        // Skips the two characters of the "?@" prefix.
        std::string formula = option->value.substr(2);
        TypedValue result;
        if (evaluateItemText(item, nullptr, formula, &result) != 0) {
            reportExpressionError(formula);
            // The option keeps its formula, so the next application tries it again.
            continue;
        }
        // The result takes the place of the formula, which is what makes this happen once: "?@2+3"
        // becomes "5" and has no "?@" form any more.
        option->value = valueToText(result);
    }
}

void applyOwnOptions(ListItem* item, bool add, const TypedValue& level, float cost) {
    // Has to come first: the loop below reads the option values, which may still be formulas until
    // this has run.
    evaluateOnceOptions(item);
    for (ItemOption* option = item->options; option; option = option->next)
        if (isAdjustmentKind(option->kind) && !option->text.empty() && !isSwitchedOff(option->value))
            applyOptionAdjustment(item, option->kind, option->itemRef, option->text, option->value,
                                  item->levelVariable, cost, add, &level);
}

void applyAdjustmentText(ListItem* item, bool add, const TypedValue& level, float cost) {
    if (item->adjustments.empty())
        return;
    // The text may grow by its room; the reference substitution refuses a text that outgrew it, whichever
    // step made it too long.
    size_t room = item->adjustments.size() + AdjustmentTextRoom;
    std::string text = item->adjustments;
    // Tokens are filled in before the option references are resolved, so a "v" or "c" in the text
    // of a referenced option is not taken for a token.
    if (!item->variableName.empty())
        replaceTokenInString(text, "v", item->variableName);
    replaceTokenInString(text, "c", formatNumber(cost));
    if (!substituteOptionRefs(item, text, room, nullptr, true, true)) {
        std::string message =
            formatText("There was an error replacing the options in the adjustments for %s", item->name.c_str());
        // Decides only whether the message is shown; the adjustments are left unapplied in either
        // case.
        if (adjustmentErrorToShow(item, message))
            showMessageBox("Error", MsgIconWarning, "%s", message.c_str());
        return;
    }
    applyAdjustments(item->sheet, item, add, text, valueToInt(level));
}

// The share of one option while a total is being split. Nothing is written to the option until
// distAdj has settled all the shares.
struct Distributed {
    ItemOption* option;
    // The index among all options of the item, not just those taking part, because it is also the
    // option's line in the list box.
    int position;
    int32_t oldAmount;
    // Wider than the amounts: a share may pass the integer range before the store cuts it to that range.
    int64_t newAmount = 0;
    // What truncation cut off the share; the largest fractions are first in line for the units
    // left over.
    double fraction = 0;
};

// The options of the kind that take part, or false when there are more than the limit.
bool collectDistributed(ListItem* item, int32_t kind, int skipPosition, std::vector<Distributed>& out) {
    int position = 0;
    // The position advances for skipped options as well, which keeps it equal to the list line.
    for (ItemOption* option = item->options; option; option = option->next, ++position) {
        if (option->kind != kind || position == skipPosition)
            continue;
        // Gives up the whole split rather than leaving some options out; no value has been changed
        // at this point.
        if (static_cast<int>(out.size()) == MaxDistributedAdjustments) {
            showMessage("distAdj: error -- too many distributed adjustments");
            return false;
        }
        out.push_back({option, position, leadingInteger(option->value)});
    }
    return true;
}

// Shares of the new total in proportion to the old amounts; an all-zero set shares equally.
int64_t shareAmounts(std::vector<Distributed>& options, int oldSign, int64_t oldTotal, int64_t newTotal) {
    int64_t sum = 0;
    bool allZero = true;
    for (Distributed& d : options) {
        allZero = allZero && d.oldAmount == 0;
        // Amounts 3, 2 and 1 of an old total of 6 share a new 10 as 5, 3.33 and 1.67, truncated to
        // 5, 3 and 1. The old sign turns the amounts of a negative total positive, since both
        // totals come in as magnitudes.
        double share = oldTotal ? static_cast<double>(newTotal) * oldSign * d.oldAmount / oldTotal : 0.0;
        double whole = std::trunc(share);
        d.newAmount = truncatedInt<int64_t>(std::min<double>(whole, static_cast<double>(newTotal)));
        d.fraction = share - whole;
        sum += d.newAmount;
    }
    // Amounts of 0 give no proportion to go by, so the sum is started again with equal shares: 10
    // over four options is 2.5 each, stored as 2 with a fraction of 0.5.
    if (allZero && !options.empty()) {
        double share = static_cast<double>(newTotal) / static_cast<double>(options.size());
        sum = 0;
        for (Distributed& d : options) {
            d.newAmount = truncatedInt<int64_t>(share);
            d.fraction = share - std::trunc(share);
            sum += d.newAmount;
        }
    }
    return sum;
}

// An entry is shown by its label, or by its value when it has none; case is ignored.
bool choiceEntryShows(const ChoiceEntry& entry, std::string_view display) {
    return equalsNoCase(entry.label ? *entry.label : entry.value, display);
}

// Stores the selected entry number of a choice value.
void selectChoice(ItemOption& option, int selected) {
    // The number stands between "?:" and the first ";": selecting 2 in "?:1;red;blue" gives
    // "?:2;red;blue". A value without ";" has no entries and is left alone.
    size_t semicolon = option.value.find(';');
    if (semicolon == std::string::npos)
        return;
    option.value = "?:" + formatInteger(selected) + option.value.substr(semicolon);
}

// Selects the entry that matches the shown text or, failing that, the value text. A value that
// cannot be decoded, or has no entries, stays as it was.
void setChoiceOption(ListItem* item, ItemOption& option, std::string_view first, std::string_view second) {
    std::optional<std::vector<ChoiceEntry>> entries = decodeChoiceEntries(option.value);
    int current = 1;
    if (!entries || entries->empty() ||
        !decodeOptionValue(item, option.kind, option.itemRef, option.value, nullptr, 0, nullptr, 0, &current))
        return;
    int count = static_cast<int>(entries->size());
    // Starts at the current entry and wraps round, so among equal entries the current one stays
    // selected. With four entries and 3 current, the indexes tried are 2, 3, 0 and 1. The result
    // counts from 1, and 0 means no match.
    auto search = [&](auto matches) {
        for (int step = 0; step < count; ++step) {
            int index = (current - 1 + step) % count;
            // The stored number may be 0 or negative, which makes the remainder negative; adding
            // the count brings it back into range.
            if (index < 0)
                index += count;
            if (matches((*entries)[static_cast<size_t>(index)]))
                return index + 1;
        }
        return 0;
    };
    int found = search([&](const ChoiceEntry& e) { return choiceEntryShows(e, second); });
    // Values are compared only when no entry shows the text, and here case matters.
    if (!found)
        found = search([&](const ChoiceEntry& e) { return e.value == first; });
    if (found)
        selectChoice(option, found);
}

// The value of a fill-in for a typed text: its expression's result, or the typed text.
bool fillInValue(FileInfo* sheet, ListItem* item, const FillInFields& fields, std::string_view typed,
                 std::string& value) {
    // Without an expression, or without a sheet, the typed text itself is the value, cut to the
    // length limit.
    if (fields.expression.empty() || !sheet) {
        value = utf8Cut(typed, MaxFillInValueChars);
        return true;
    }
    std::string formula = fields.expression;  // grows with what is put in
    replaceTokenInString(formula, "x", typed);
    if (!substituteOptionRefs(item, formula, NoLimit, nullptr, true, true))
        return false;
    TypedValue result;
    if (evaluateItemText(item, nullptr, formula, &result) != 0) {
        reportExpressionError(formula);
        return false;
    }
    value = utf8Cut(valueToText(result), MaxFillInValueChars);
    return true;
}

// The check of a fill-in: 1 passes, 0 fails, -1 cannot be evaluated (reported).
int fillInCheck(FileInfo* sheet, ListItem* item, const FillInFields& fields, std::string_view typed,
                std::string_view value) {
    std::string check = fields.check;  // grows with what is put in
    // In a check, "x" stands for the typed text and "c" for the value computed from it.
    replaceTokenInString(check, "x", typed);
    replaceTokenInString(check, "c", value);
    if (!substituteOptionRefs(item, check, NoLimit, item, true, true))
        return -1;
    TypedValue result;
    if (evaluateItemText(item, nullptr, check, &result) != 0) {
        reportExpressionError(check);
        return -1;
    }
    // A string result passes when it is not empty, so a check giving the text "0" passes while the
    // number 0 fails.
    if (result.type == TypeString)
        return textOf(result).empty() ? 0 : 1;
    return valueToInt(result) != 0 ? 1 : 0;
}

// Returns true when the user lets the failing value stand. With the dialog switched off there is
// no question: a beep sounds if a hook is set, and the value is refused.
bool askBadFillIn(ListItem* item, HostWindow* owner, const FillInFields& fields) {
    if (settingOn(setting::NoBadValueDlg)) {
        if (itemDisplayHooks().warningBeep)
            itemDisplayHooks().warningBeep();
        return false;
    }
    // When the item refuses bad values, the box offers only OK and the answer is ignored;
    // otherwise OK keeps the value and Cancel rejects it.
    bool refused = badValueRefused(item);
    std::string caption = "Bad Value: " + (item ? item->name : std::string());
    const std::string& message = fields.message.empty() ? std::string("Value not allowed.") : fields.message;
    int answer = showMessageBox(caption.c_str(), (refused ? MsgOk : MsgOkCancel) | MsgIconInformation, "%s",
                                message.c_str());
    (void)owner;
    return !refused && answer != ResultCancel;
}

// Packs the four switches into bits 0 to 3 and the three-bit dialog number into bits 4 to 6.
// OptionNoEdit with dialog number 5 gives 2 + 80 = 82.
uint32_t bufferFlags(int32_t optionFlags) {
    uint32_t flags = 0;
    flags |= (optionFlags & OptionNoPrint) ? 1u : 0u;
    flags |= (optionFlags & OptionNoEdit) ? 2u : 0u;
    flags |= (optionFlags & OptionKeepOld) ? 4u : 0u;
    flags |= (optionFlags & OptionUseMsg) ? 8u : 0u;
    flags |= static_cast<uint32_t>((optionFlags >> OptionEditDialogShift) & 7) << 4;
    return flags;
}

// The inverse of bufferFlags: 82 gives OptionNoEdit and dialog number 5 again. The bit positions
// in the two functions have to change together.
int32_t optionFlags(uint32_t flags) {
    int32_t out = 0;
    out |= (flags & 1u) ? OptionNoPrint : 0;
    out |= (flags & 2u) ? OptionNoEdit : 0;
    out |= (flags & 4u) ? OptionKeepOld : 0;
    out |= (flags & 8u) ? OptionUseMsg : 0;
    out |= static_cast<int32_t>((flags >> 4) & 7u) << OptionEditDialogShift;
    return out;
}

int countOptionsOfKind(const ListItem* item, int32_t kind) {
    int count = 0;
    for (const ItemOption* option = item ? item->options : nullptr; option; option = option->next)
        count += option->kind == kind ? 1 : 0;
    return count;
}

}  // namespace

// ---- application

void applyOptionsAndAdjustments(ListItem* item, bool add, const TypedValue& level, float cost, bool recurse) {
    if (!item)
        return;
    applyOwnOptions(item, add, level, cost);
    applyAdjustmentText(item, add, level, cost);
    // Goes one level down only, as the children are applied directly and not through this
    // function. Each child uses its own level and total cost, not the ones passed in.
    if (recurse && item->isSublist())
        for (ListItem* child = item->children; child; child = child->next) {
            applyOwnOptions(child, add, child->level, child->totalCost);
            applyAdjustmentText(child, add, child->level, child->totalCost);
        }
}

void applyOptionAdjustment(ListItem* item, int32_t kind, std::string_view itemRef, std::string_view formula,
                           std::string_view valueText, Symbol* levelVariable, float cost, bool add,
                           const TypedValue* level) {
    std::string decoded;
    // An option value that cannot be decoded applies nothing, whether adding or removing.
    if (!decodeOptionValue(item, kind, itemRef, valueText, &decoded, NoLimit, nullptr, 0))
        return;
    std::string text(formula);  // grows with what is put in
    replaceTokenInString(text, "x", decoded);
    replaceTokenInString(text, "c", formatNumber(cost));
    // Comes before the plain "v" below, whose replacement could otherwise reach into "@v@" and
    // destroy the marker.
    if (level)
        replaceTokenInString(text, "@v@", valueToText(*level));
    if (levelVariable)
        replaceTokenInString(text, "v", symbolName(levelVariable));
    if (!substituteOptionRefs(item, text, NoLimit, nullptr, true, true))
        return;
    applyAdjustments(item ? item->sheet : nullptr, item, add, text, 0);
}

// ---- distributed adjustments

int distAdj(OptionListBox* box, int32_t kind, ListItem* item, int skipPosition, int32_t oldTotal, int32_t newTotal) {
    if (!item)
        return 0;
    // The split works on magnitudes, and the new sign is put back when the amounts are stored. A
    // total of 0 counts as positive.
    int oldSign = oldTotal < 0 ? -1 : 1;
    int newSign = newTotal < 0 ? -1 : 1;
    // Widened first, because the magnitude of the smallest 32-bit integer does not fit into 32
    // bits.
    int64_t oldMagnitude = std::llabs(static_cast<int64_t>(oldTotal));
    int64_t newMagnitude = std::llabs(static_cast<int64_t>(newTotal));
    // Treats an old total of 0 as equal to the new one, which avoids a division by zero: the
    // options start from their old amounts, capped at the new total. If both are 0, shareAmounts
    // gives shares of 0.
    if (oldMagnitude == 0)
        oldMagnitude = newMagnitude;
    std::vector<Distributed> options;
    if (!collectDistributed(item, kind, skipPosition, options))
        return 0;
    int64_t sum = shareAmounts(options, oldSign, oldMagnitude, newMagnitude);
    std::vector<Distributed*> order;
    for (Distributed& d : options)
        order.push_back(&d);
    // Stable, so among equal fractions the options earlier in the list receive a leftover unit
    // first.
    std::stable_sort(order.begin(), order.end(),
                     [](const Distributed* a, const Distributed* b) { return a->fraction > b->fraction; });
    // Hands out what truncation left, one unit per option. Shares of 5, 3 and 1 for a total of 10
    // leave 1, which goes to the option with fraction 0.67 and gives 5, 3 and 2.
    for (Distributed* d : order)
        if (sum < newMagnitude) {
            ++d->newAmount;
            ++sum;
        }
    for (Distributed& d : options) {
        int32_t amount = clampedInt(d.newAmount * newSign);
        // An unchanged amount keeps its stored text, which may hold more than the leading number
        // that was read from it.
        if (amount == d.oldAmount)
            continue;
        d.option->value = formatInteger(amount);
        if (box)
            box->setOptionListLine(d.position, *d.option);
    }
    return 1;
}

// Expects item->totalCost to hold the new total already and gets the previous one as an argument.
// Nothing happens when the two are equal or no option of the item shares the cost.
void redistributeCost(OptionListBox* box, ListItem* item, float oldTotal, bool reapply) {
    if (!item || item->totalCost == oldTotal || countOptionsOfKind(item, OptionAdjDistCost) == 0)
        return;
    auto adjust = [&](bool add) {
        for (ItemOption* option = item->options; option; option = option->next)
            if (option->kind == OptionAdjDistCost)
                applyOptionAdjustment(item, option->kind, option->itemRef, option->text, option->value,
                                      item->levelVariable, oldTotal, add, nullptr);
    };
    // The old shares must come off while the option values still hold them; after distAdj, other
    // amounts would be removed than were applied.
    if (reapply)
        adjust(false);
    distAdj(box, OptionAdjDistCost, item, -1, floatToInt(oldTotal), floatToInt(item->totalCost));
    if (reapply)
        adjust(true);
}

void updateOptionCountText(int32_t kind, int32_t total, ListItem* item, OptionEditBuffer& buffer) {
    int32_t number = leadingInteger(buffer.value.view());
    // A number whose sign differs from the total's cannot be part of it and is set to 0. A total
    // of 0 counts as positive here.
    if ((total < 0) != (number < 0)) {
        buffer.value = "0";
        return;
    }
    // A lone option takes the whole total, and among several an amount larger than the total is
    // cut to it: with a total of 5, an entered 8 becomes 5 and a 3 stays.
    if (countOptionsOfKind(item, kind) < 2 || std::llabs(static_cast<int64_t>(total)) < std::llabs(static_cast<int64_t>(number)))
        buffer.value = formatInteger(total);
}

// ---- fill-ins

int setFillInValue(FileInfo* sheet, ListItem* item, HostWindow* owner, std::string_view fillIn,
                   std::string_view typed, std::string& newFillIn, size_t newFillInSize, std::string& value,
                   size_t valueSize) {
    FillInFields fields = decodeFillInFields(utf8Cut(fillIn, MaxFillInChars));
    std::string computed;
    if (!fillInValue(sheet, item, fields, typed, computed))
        return 0;
    // The check runs only with a sheet and with requirement checking switched on; otherwise the
    // computed value is taken unchecked.
    if (!fields.check.empty() && sheet && settingOn(setting::CheckReq)) {
        int passed = fillInCheck(sheet, item, fields, typed, computed);
        // A check that cannot be evaluated refuses the value without a question, as its error has
        // been reported already; a plain failure leaves the decision to the user.
        if (passed < 0 || (passed == 0 && !askBadFillIn(item, owner, fields)))
            return 0;
    }
    // A typed or computed text holding ";" would shift the fields that follow it: refused.
    FillInFields stored = fields;
    stored.typed = std::string(typed);
    stored.value = computed;
    std::optional<std::string> encoded = encodeFillInValue(stored);
    if (!encoded)
        return 0;
    // The outputs are first touched here, so after a return of 0 the caller's texts are as they
    // were.
    newFillIn.clear();
    appendBounded(newFillIn, *encoded, newFillInSize);
    value = copyBounded(computed, valueSize);
    return 1;
}

int updateDependentFillIns(FileInfo* sheet, ListItem* item, const ItemOption* changed) {
    if (!item || !changed)
        return 1;
    // Fill-ins refer to an option by its name in backquotes; the search below is a plain,
    // case-sensitive one for that text.
    std::string reference = "`" + changed->name + "`";
    for (ItemOption* option = item->options; option; option = option->next) {
        if (option == changed || optionValueForm(option->value) != OptionValueForm::FillIn ||
            option->value.find(reference) == std::string::npos)
            continue;
        // The typed text is run through the fill-in again, so the value is computed anew from what
        // the user entered, not from the earlier result.
        std::string typed = utf8Cut(decodeFillInFields(option->value).typed, MaxFillInChars);
        std::string text;
        std::string value;
        // When the new value is refused, the option keeps its old one and the loop goes on with
        // the next.
        if (setFillInValue(sheet, item, nullptr, option->value, typed, text, MaxFillInChars + 1, value,
                           MaxFillInValueChars + 1))
            option->value = text;
    }
    return 1;
}

// ---- editing

void stepOptionValue(FileInfo* sheet, ListItem* item, HostWindow* owner, int32_t kind, std::string_view itemRef,
                     int step, std::string_view valueText, std::string& output, size_t size) {
    (void)itemRef;
    // Starts as the unchanged value, so each early return and each refused step leaves it
    // standing.
    output = copyBounded(valueText, size);
    if (optionValueForm(valueText) != OptionValueForm::FillIn) {
        if (std::optional<std::string> stepped = scrivan::stepOptionValue(kind, step, valueText))
            output = copyBounded(*stepped, size);
        return;
    }
    std::string typed = decodeFillInFields(valueText).typed;
    size_t digit = typed.find_first_of("0123456789");
    if (digit == std::string::npos) {
        showMessageBox("Cannot Increment Value", MsgIconWarning,
                       "The value is empty or contains no number, so you cannot increment or decrement it.");
        return;
    }
    // A minus directly before the first digit belongs to the number, so "-5" stepped by 1 gives
    // "-4".
    size_t start = digit > 0 && typed[digit - 1] == '-' ? digit - 1 : digit;
    // Held in a wider type so that adding the step cannot overflow. Text around the number is not
    // carried over: "5 ft" stepped by 1 is typed as "6".
    long long whole = static_cast<long long>(floatToInt(parseLeadingDouble(std::string_view(typed).substr(start))));
    std::string newText;
    std::string value;
    // The stepped number passes through the same expression and check as a typed one and may be
    // refused there.
    if (setFillInValue(sheet, item, owner, valueText, formatInteger(whole + step), newText, size, value,
                       MaxFillInValueChars + 1))
        output = newText;
}

int setOptionValue(FileInfo* sheet, ListItem* item, ItemOption* option, std::string_view first,
                   std::string_view second) {
    if (!option)
        return 1;
    switch (optionValueForm(option->value)) {
    case OptionValueForm::Switch: {
        // Only a leading "0" gives state 0; other texts, the empty one included, give 1.
        const char state = first.starts_with('0') ? '0' : '1';
        // The state is the character behind the two-character prefix, and whatever follows it is
        // kept.
        if (option->value.size() > 2)
            option->value[2] = state;
        else
            option->value += state;  // a bare "?+" gains its state character
        break;
    }
    // The second text counts as what the user typed; if it is refused, the old value remains.
    case OptionValueForm::FillIn: {
        std::string text;
        std::string value;
        if (setFillInValue(sheet, item, nullptr, option->value, second, text, MaxFillInChars + 1, value,
                           MaxFillInValueChars + 1))
            option->value = text;
        break;
    }
    case OptionValueForm::Choice:
        setChoiceOption(item, *option, first, second);
        break;
    default:
        option->value = std::string(second);
    }
    return 1;
}

void optionToEditBuffer(const ItemOption& option, OptionEditBuffer& buffer) {
    // Cleared first, so nothing of an option edited earlier remains in the buffer.
    buffer = OptionEditBuffer{};
    buffer.kind = option.kind;
    buffer.flags = bufferFlags(option.flags);
    buffer.value = option.value;
    buffer.name = option.name;
    buffer.text = option.text;
    buffer.checkExpression = option.checkExpression;
    buffer.itemRef = option.itemRef;
    buffer.itemRefCategory = option.itemRefCategory;
    buffer.qualifier = option.qualifier;
    buffer.category = option.category;
    buffer.alias = option.alias;
    buffer.displayExpression = option.displayExpression;
}

int editBufferToOption(const OptionEditBuffer& buffer, ItemOption& option) {
    option.kind = buffer.kind;
    option.flags = optionFlags(buffer.flags);
    option.value = buffer.value.str();
    option.name = buffer.name.str();
    // Copies only texts that are not empty, so emptying such a field in the buffer leaves the
    // option's text as it was. The value and the name above are stored even when empty.
    auto keep = [](const auto& text, std::string& field) {
        if (!text.empty())
            field = text.str();
    };
    keep(buffer.text, option.text);
    keep(buffer.checkExpression, option.checkExpression);
    keep(buffer.displayExpression, option.displayExpression);
    keep(buffer.itemRef, option.itemRef);
    keep(buffer.itemRefCategory, option.itemRefCategory);
    keep(buffer.qualifier, option.qualifier);
    keep(buffer.category, option.category);
    keep(buffer.alias, option.alias);
    return 1;
}

int replaceHeapString(std::string_view text, std::string& field) {
    // A new string is built before the field is assigned, so a text that points into the field
    // itself stays valid while it is copied.
    if (field != text)
        field = std::string(text);
    return 1;
}

}  // namespace scrivan
