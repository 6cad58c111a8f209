// Modifier sums, total costs, rounding, the fraction notation and typed modifier values.
#include "items/item_costs.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/option_values.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// Turns an item's modifier options into numbers and those into its total cost.
// computeCostModifiers has sumOptionModifiers gather the options, inherited ones included, and
// stores multiplier, additions and auxiliary cost in the item; computeTotalCost reads those
// fields, so it has to run afterwards. recomputeChildCosts does both for the children of a
// sublist, then sets levels and totals through two hooks that start out null. One fraction parser
// serves the stored option values and the values typed in a dialog.
ItemLevelSetter theLevelSetter = nullptr;
SublistTotaller theSublistTotaller = nullptr;

// The items whose modifiers are being summed: an option formula that reads them back ("@m@")
// fails instead of summing forever.
std::vector<const ListItem*> itemsBeingSummed;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    return pos;
}

// The numerator and denominator of ¼ ½ ¾ at pos, with the byte length (0 when there is none).
size_t fractionCharParts(std::string_view text, size_t pos, double& numerator, double& denominator) {
    size_t length = fractionCharAt(text, pos);
    if (length == 0)
        return 0;
    double value = fractionValue(decodeUtf8(text, pos).code);
    numerator = value == 0.5 ? 1 : (value == 0.25 ? 1 : 3);
    denominator = value == 0.5 ? 2 : 4;
    return length;
}

// "n/d" at pos: the position after it, or npos (the outputs then untouched).
size_t parseRatio(std::string_view text, size_t pos, double& numerator, double& denominator) {
    double n = 0;
    double d = 0;
    size_t used = parseUnsignedDecimal(text.substr(pos), n);
    // npos is tested first, since adding it to pos would wrap around. The "/" must touch the
    // numerator, so "3 /4" is no ratio.
    if (used == std::string_view::npos || pos + used >= text.size() || text[pos + used] != '/')
        return std::string_view::npos;
    pos += used + 1;
    used = parseUnsignedDecimal(text.substr(pos), d);
    if (used == std::string_view::npos)
        return used;
    numerator = n;
    denominator = d;
    return pos + used;
}

// The fraction after the sign; the position after it, or npos.
size_t parseUnsignedFraction(std::string_view text, size_t pos, FractionParts& parts) {
    if (size_t length = fractionCharParts(text, pos, parts.numerator, parts.denominator))
        return pos + length;
    // The ratio is tried before the whole number, or "3/2" would be read as 3 with a rest. For "1
    // 1/2" it fails at the blank and leaves the parts alone; the whole number 1 is then read and
    // the ratio 1/2 found after the blank.
    if (size_t end = parseRatio(text, pos, parts.numerator, parts.denominator); end != std::string_view::npos)
        return end;
    size_t used = parseUnsignedDecimal(text.substr(pos), parts.whole);
    if (used == std::string_view::npos)
        return used;
    pos += used;
    if (size_t length = fractionCharParts(text, pos, parts.numerator, parts.denominator))
        return pos + length;
    size_t end = parseRatio(text, skipBlanks(text, pos), parts.numerator, parts.denominator);
    // Without a fraction the position just after the whole number is returned, so that
    // parseFraction can judge whatever follows.
    return end == std::string_view::npos ? pos : end;
}

std::string_view withoutMultiplySign(std::string_view value) {
    if (value.starts_with('*'))
        return value.substr(1);
    if (size_t length = multiplicationSignAt(value, 0))
        return value.substr(length);
    return value;
}

// The value of a modifier option of kinds 60 to 63, or the neutral value when it cannot be read.
double modifierValue(ListItem* item, const ItemOption& option, const std::string& decoded) {
    // Neutral means leaving the totals as they are: 1 for a factor, 0 for a summand.
    double neutral = option.kind == OptionMult ? 1.0 : 0.0;
    if (!option.text.empty()) {
        TypedValue result;
        if (!optionFormulaValue(item, option, decoded, &result))
            return neutral;
        return option.kind == OptionPercent ? valueToInt(result) : static_cast<float>(valueToDouble(result));
    }
    if (option.kind == OptionPercent)
        return leadingInteger(decoded);
    FractionParts parts;
    // Blanks go first, because the multiply sign is only recognised at the very start.
    std::string_view text = option.kind == OptionMult ? withoutMultiplySign(trimSpaces(decoded)) : decoded;
    return parseFraction(text, &parts) ? parts.value : neutral;
}

// Adds an auxiliary-cost option to the item; false after a failure is shown.
bool addAuxiliaryCost(ListItem* item, const ItemOption& option, const std::string& decoded) {
    std::string formula = option.text;  // grows with what is put in
    replaceTokenInString(formula, "x", decoded);
    TypedValue result;
    if (evaluateItemText(item, nullptr, formula, &result) != 0) {
        reportExpressionError(formula);
        return false;
    }
    // A string result is refused here, before it can reach the item's running sum.
    if (result.type != TypeFloat && result.type != TypeInteger) {
        showMessage("Bad value type");
        return false;
    }
    item->auxiliaryCost += static_cast<float>(valueToDouble(result));
    return true;
}

// Adds one option into the sums; false when an auxiliary cost failed.
bool addModifierOption(ListItem* item, const ItemOption& option, ModifierSums& sums) {
    // The range test relies on the kinds from OptionFrac to OptionPercent being numbered without a
    // gap; the auxiliary cost lies outside and is let through by name. Options of other kinds
    // count as success, so they do not stop the sum.
    if (option.kind < OptionFrac || (option.kind > OptionPercent && option.kind != OptionAuxCost))
        return true;
    if (isSwitchedOff(option.value))
        return true;
    std::string decoded;
    // A value that cannot be decoded goes on as empty text. Without a formula, a fraction,
    // multiplier or addition then gives its neutral value.
    if (!decodeOptionValue(item, option.kind, option.itemRef, option.value, &decoded, NoLimit, nullptr, 0))
        decoded.clear();
    if (option.kind == OptionAuxCost)
        return addAuxiliaryCost(item, option, decoded);
    double value = modifierValue(item, option, decoded);
    switch (option.kind) {
    // Both sums hold magnitudes: -1/2 adds 0.5 to negativeFractions, which totalMultiplier later
    // divides by.
    case OptionFrac:
        (value >= 0 ? sums.positiveFractions : sums.negativeFractions) += std::fabs(value);
        break;
    case OptionMult:
        sums.multipliersProduct *= value;
        break;
    case OptionAdd:
        sums.additions += value;
        (value >= 0 ? sums.positiveAdditions : sums.negativeAdditions) += value;
        break;
    default:
        sums.percentages += value;
    }
    return true;
}

// Percentages and fractions are summed within their group first, and the groups then multiply.
// With +50%, ×2, +1/2 and -1 the result is 1.5 × 2 × 1.5 / 2 = 2.25.
double totalMultiplier(const ModifierSums& sums) {
    double m = 1.0;
    if (sums.percentages != 0)
        m *= (sums.percentages + 100) / 100;
    if (sums.multipliersProduct != 1.0)
        m *= sums.multipliersProduct;
    if (sums.positiveFractions != 0)
        m *= 1 + sums.positiveFractions;
    // Dividing keeps this factor above zero however large the reductions are: -1 halves the cost
    // and does not cancel it.
    if (sums.negativeFractions != 0)
        m /= 1 + sums.negativeFractions;
    return m;
}

// The flag is read on the parent, so it is the parent that decides whether its options reach the
// item.
bool inheritsFrom(const ListItem* item) { return item->parent && (item->parent->flags & ItemInheritOpts); }

// Marks the item as busy for the length of a block. The destructor unmarks it on each way out,
// failures included; a mark left behind would make later sums of that item fail.
struct SummingScope {
    explicit SummingScope(const ListItem* item) { itemsBeingSummed.push_back(item); }
    ~SummingScope() { itemsBeingSummed.pop_back(); }
};

// An item without a sheet rounds to nearest.
float applyRounding(float value, const ListItem* item) {
    return roundCost(value, item->sheet ? item->sheet->rounding : RoundNearest);
}

}  // namespace

// ---- fractions

size_t parseUnsignedDecimal(std::string_view text, double& value) {
    size_t pos = 0;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
    }
    if (pos == 0)
        return std::string_view::npos;
    // Only the scanned characters are converted, so an exponent is not read: "1e5" gives 1 and
    // stops at the "e".
    value = parseLeadingDouble(text.substr(0, pos));
    return pos;
}

// Reads sign, then the unsigned part, then demands that only blanks remain. "-1 1/2" gives sign
// -1, whole 1, numerator 1 and denominator 2, so the value is -1.5; "1/2x" is refused. The
// caller's parts are written only on success.
int parseFraction(std::string_view text, FractionParts* out) {
    FractionParts parts;
    size_t pos = skipBlanks(text, 0);
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        parts.sign = text[pos++] == '-' ? -1 : 1;
    pos = parseUnsignedFraction(text, pos, parts);
    if (pos == std::string_view::npos || skipBlanks(text, pos) != text.size())
        return 0;
    // A zero denominator stands for "no fraction part", which also keeps a typed "n/0" from
    // dividing by zero.
    double magnitude = parts.denominator != 0 ? parts.whole + parts.numerator / parts.denominator : parts.whole;
    parts.value = parts.sign * magnitude;
    if (out)
        *out = parts;
    return 1;
}

std::optional<TypedValue> modifierNumber(int32_t kind, std::string_view value) {
    if (kind != OptionFrac && kind != OptionMult)
        return std::nullopt;
    FractionParts parts;
    if (!parseFraction(kind == OptionMult ? withoutMultiplySign(trimSpaces(value)) : value, &parts))
        return std::nullopt;
    // The range is tested before the cast below, because converting a double outside the int32
    // range is undefined.
    bool whole = parts.value >= INT32_MIN && parts.value <= INT32_MAX && parts.value == std::trunc(parts.value);
    // The way it is written counts too: "2" becomes an integer, while "2.0" and "4/2" stay floats.
    if (whole && parts.denominator == 0 && value.find('.') == std::string_view::npos)
        return integerValue(static_cast<int32_t>(parts.value));
    return floatValue(static_cast<float>(parts.value));
}

// Builds sign, whole number and fraction in that order. Sign 1, whole 1 and 1/2 give "+1½"; with
// 3/8 the result is "+1 3/8", the blank keeping the digits apart. The fraction is written as
// given, neither reduced nor split, so 3/2 stays "3/2".
std::string formatFraction(int sign, double whole, double numerator, double denominator) {
    std::string out = sign < 0 ? "-" : (sign > 0 ? "+" : "");
    bool written = false;
    if (whole != 0) {
        out += formatDouble(whole);
        written = true;
    }
    std::string fraction;
    if (denominator == 2 && numerator == 1)
        fraction = HalfText;
    else if (denominator == 4 && numerator == 1)
        fraction = QuarterText;
    else if (denominator == 4 && numerator == 3)
        fraction = ThreeQuartersText;
    else if (denominator != 0)
        fraction = (written ? " " : "") + formatDouble(numerator) + "/" + formatDouble(denominator);
    out += fraction;
    if (!written && fraction.empty())
        out += "0";
    return out;
}

// ---- modifier sums

int sumOptionModifiers(ListItem* item, ModifierSums* out) {
    if (!item)
        return 0;
    // Evaluating an option's formula can lead back into this function for the same item. The list
    // of busy items ends that loop with a message and a 0.
    for (const ListItem* busy : itemsBeingSummed) {
        if (busy == item) {
            showMessage("The options of %s refer to their own modifiers", item->name.c_str());
            return 0;
        }
    }
    SummingScope scope(item);
    // Auxiliary costs accumulate in the item itself, so they must start from zero here; the other
    // sums are local and reach the caller only when no option failed.
    item->auxiliaryCost = 0;
    ModifierSums sums;
    // Climbs from the item through its parents as long as each parent passes its options on.
    // Inherited options are still evaluated for the starting item, not for the ancestor that holds
    // them.
    for (ListItem* owner = item; owner; owner = inheritsFrom(owner) ? owner->parent : nullptr)
        for (const ItemOption* option = owner->options; option; option = option->next)
            if (!addModifierOption(item, *option, sums))
                return 0;
    sums.multiplier = totalMultiplier(sums);
    if (out)
        *out = sums;
    return 1;
}

int optionFormulaValue(ListItem* item, const ItemOption& option, std::string_view valueText, TypedValue* result) {
    if (option.text.empty())
        return 0;
    std::string formula = option.text;  // grows with what is put in
    // The value goes in before the references are resolved, so references that come in with the
    // value text are resolved as well.
    replaceTokenInString(formula, "o", valueText);
    if (!substituteOptionRefs(item, formula, NoLimit, nullptr, true, true)) {
        reportExpressionError(option.text);
        return 0;
    }
    if (evaluateItemText(item, nullptr, formula, result) != 0) {
        reportExpressionError(option.text);
        return 0;
    }
    return 1;
}

void computeCostModifiers(ListItem* item) {
    if (!item)
        return;
    // The neutral values are set first, because the early returns below and a failed sum rely on
    // them being in place.
    item->multiplier = 1.0f;
    item->additions = 0;
    item->auxiliaryCost = 0;
    bool inherits = (item->flags & ItemInheritOpts) != 0;
    // A sublist that passes its options on changes its children's costs, so they are recomputed
    // from here, but only once the sheet is completely read and the sublist's value is set. Unless
    // ItemSetListCost is set, the sublist itself then keeps the neutral values.
    if (item->isSublist() && inherits) {
        const FileInfo* sheet = item->sheet;
        if (sheet && (sheet->flags2 & SheetCompletelyRead) && (item->flags2 & ItemValueSet))
            recomputeChildCosts(item);
        if (!(item->flags & ItemSetListCost))
            return;
    }
    // With no options of its own, no parent to inherit from and no inherit flag there is nothing
    // to sum.
    if (!item->options && !item->parent && !inherits)
        return;
    ModifierSums sums;
    if (sumOptionModifiers(item, &sums)) {
        item->multiplier = static_cast<float>(sums.multiplier);
        item->additions = static_cast<float>(sums.additions);
    }
}

// ---- total cost

float roundCost(double x, int mode) {
    // Rounding works on the magnitude and the sign returns at the end, so -2.5 to nearest gives
    // -3, just as 2.5 gives 3.
    double a = std::fabs(x);
    double whole = std::floor(a);
    double r;
    switch (mode) {
    case RoundHalfDown:
        // Exactly one half stays down: 2.5 gives 2, 2.51 gives 3.
        r = whole + (a - whole > 0.5 ? 1 : 0);
        break;
    case RoundDown:
        r = whole;
        break;
    case RoundUpPastTiny:
        // An excess below 0.001 is ignored: 2.0005 gives 2, while 2.01 gives 3.
        r = a - whole < 0.001 ? whole : std::ceil(a);
        break;
    default:
        r = std::floor(a + 0.5);
    }
    return static_cast<float>(x < 0 ? -r : r);
}

float evalTotalCostFormula(ListItem* item, float cost) {
    const std::string* formula = &item->totalCostFormula;
    if (formula->empty() && item->sheet)
        formula = &item->sheet->totalCostFormula;
    if (formula->empty())
        return cost;
    std::string text = *formula;  // grows with what is put in
    // The values go in as text with six decimals, so a cost of 5 enters the formula as 5.000000.
    // The cost comes from the argument, the other three from the item, which must already hold its
    // computed modifiers.
    const std::pair<const char*, double> placeholders[] = {
        {"c", cost}, {"a", item->additions}, {"m", item->multiplier}, {"aux", item->auxiliaryCost}};
    for (const auto& [name, value] : placeholders)
        replaceTokenInString(text, name, formatFixed(value, 6));
    TypedValue result;
    if (!substituteOptionRefs(item, text, NoLimit, nullptr, true, true) ||
        evaluateItemText(item, nullptr, text, &result) != 0) {
        reportExpressionError(text);
        return cost;
    }
    // A formula may yield text; the number is then read from that text.
    if (result.type == TypeString)
        return static_cast<float>(textToDouble(textOf(result)));
    return static_cast<float>(valueToDouble(result));
}

void computeTotalCost(ListItem* item) {
    if (!item)
        return;
    float c = item->cost;
    float a = item->additions;
    float m = item->multiplier;
    float aux = item->auxiliaryCost;
    bool hasFormula = !item->totalCostFormula.empty() || (item->sheet && !item->sheet->totalCostFormula.empty());
    // A formula takes over completely, and its result is not rounded. Otherwise, with cost 10,
    // additions 2 and multiplier 1.5, the total is 1.5 × 12 = 18. With an auxiliary cost of 4 as
    // well, only 1.5 × (4 + 2) = 9 is modified and rounded, and the cost is added untouched: 19.
    // An unmodified cost is not rounded either.
    if (hasFormula)
        item->totalCost = evalTotalCostFormula(item, c);
    else if (aux != 0)
        item->totalCost = applyRounding(m * (aux + a), item) + c;
    else if (a != 0 || m != 1.0f)
        item->totalCost = applyRounding(m * (c + a), item);
    else
        item->totalCost = c;
}

// Both hooks are replaced together; passing null for either makes recomputeChildCosts return 0
// again.
void setItemValueEngine(ItemLevelSetter setLevel, SublistTotaller total) {
    theLevelSetter = setLevel;
    theSublistTotaller = total;
}

int recomputeChildCosts(ListItem* sublist) {
    if (!sublist)
        return 0;
    for (ListItem* child = sublist->children; child; child = child->next) {
        // For a child that is itself a sublist passing on its options, this can come back into
        // recomputeChildCosts, so nested lists are handled before their own total cost is
        // computed.
        computeCostModifiers(child);
        computeTotalCost(child);
        if (!theLevelSetter)
            continue;
        // Remembers whether the flag was already set, so that the restore below does not clear a
        // mark made by an outer caller.
        uint32_t quiet = child->flags & ItemApplyingLevel;
        child->flags |= ItemApplyingLevel;
        ListWindow* list = child->list;
        // The setter takes the text by reference, so it gets a copy that stays the same even if
        // the child's levelText changes during the call.
        std::string level = child->levelText;
        theLevelSetter(child->sheet, list, child, level, true, false);
        child->flags = (child->flags & ~ItemApplyingLevel) | quiet;
    }
    if (!theLevelSetter || !theSublistTotaller)
        return 0;
    // Comes after the loop, since the total is summed from children whose costs and levels must be
    // up to date.
    theSublistTotaller(sublist);
    return 1;
}

// ---- typed modifier values

int reformatModifier(int32_t kind, std::string& value, std::string_view formula, ListItem* item) {
    // Values opening with one of these forms are accepted unchanged whatever the kind, before any
    // attempt to read them as a number.
    for (std::string_view form : {"?:", "??", "?+", "?!"})
        if (value.starts_with(form))
            return 1;
    FractionParts parts;
    switch (kind) {
    case OptionAdj: case OptionText: case OptionExp: case OptionAdjDistLevel: case OptionAdjDistCost:
        return 1;
    case OptionFrac:
        if (!parseFraction(value, &parts))
            break;
        // An unsigned value has sign 1 and so gains a plus: "1/2" becomes "+½".
        value = formatFraction(parts.sign, parts.whole, parts.numerator, parts.denominator);
        return 1;
    case OptionMult:
        if (!parseFraction(withoutMultiplySign(trimSpaces(value)), &parts))
            break;
        // Sign 0 keeps a plus from appearing after the multiply sign: "*1 1/2" becomes "×1½".
        value = std::string(MultiplicationText) + formatFraction(0, parts.whole, parts.numerator, parts.denominator);
        return 1;
    case OptionAdd:
    case OptionPercent: {
        int32_t number = 0;
        if (scanInt(value, number) == std::string::npos)
            break;
        // Only the plus has to be added, as a negative number brings its own minus: 5 becomes
        // "+5", or "+5%" for a percentage.
        value = (number >= 0 ? "+" : "") + formatInteger(number) + (kind == OptionPercent ? "%" : "");
        return 1;
    }
    // This is only a trial run: the result must be a number, as addAuxiliaryCost demands later,
    // but neither the value nor the item's auxiliary cost is changed here.
    case OptionAuxCost: {
        std::string text(formula);
        replaceTokenInString(text, "x", value);
        TypedValue result;
        if (evaluateItemText(item, nullptr, text, &result) != 0) {
            reportExpressionError(text);
            return 0;
        }
        if (result.type != TypeInteger && result.type != TypeFloat) {
            showMessage("Bad value type");
            return 0;
        }
        return 1;
    }
    default:
        showMessage("Case missing in reformatModifier");
        return 0;
    }
    // Reached by the kinds that broke out of the switch because their text could not be read as a
    // number.
    showMessage("Value required");
    return 0;
}

}  // namespace scrivan
