// Item costs: the modifier options of an item summed into its multiplier, additions and
// auxiliary cost; the total cost by the sheet's rounding rule or a total-cost formula; the fraction
// notation of modifier values and the normalising of a typed modifier value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct ItemOption;
struct ListItem;
struct ListWindow;

// The sheet's rounding rule of modified costs. Another mode rounds as RoundNearest.
enum CostRounding : int {
    RoundNearest = 0,      // halves away from zero
    RoundHalfDown = 1,     // only above .5 rounds up
    RoundDown = 2,         // toward zero
    RoundUpPastTiny = 3,   // up unless less than 0.001 above a whole number
};

// What sumOptionModifiers adds up.
struct ModifierSums {
    double multiplier = 1.0;  // the total multiplier
    double additions = 0;
    double percentages = 0;
    double positiveFractions = 0;
    double negativeFractions = 0;  // magnitudes
    double positiveAdditions = 0;
    double negativeAdditions = 0;
    double multipliersProduct = 1.0;
};

// The parts of a fraction: value = sign × (whole + numerator / denominator), or sign × whole when
// the denominator is 0.
struct FractionParts {
    double value = 0;
    int sign = 1;
    double whole = 0;
    double numerator = 0;
    double denominator = 0;
};

// Reads one unsigned decimal number (digits, an optional "." and digits; it may begin with ".") at
// the start of the text. The byte position where it stopped, or npos when the text does not begin
// with a digit or ".". (The formula lexer's parseDecimal reads a signed literal and gives its value.)
size_t parseUnsignedDecimal(std::string_view text, double& value);
// 1 when the whole text (blanks around it allowed) is a fraction: an optional sign, then a whole
// number, "n/d", a whole number and "n/d", a whole number and ¼ ½ ¾, or one of those alone.
int parseFraction(std::string_view text, FractionParts* parts = nullptr);
// The number a fraction (60) or multiplier (61) option value reads as in the notation above ("1 1/2",
// "+½", "×2", "3/2"): an integer when it is whole and written without a point, else a float. None
// for other kinds and for values that are no such number (formulas).
std::optional<TypedValue> modifierNumber(int32_t kind, std::string_view value);
// The program's notation: "-" or "+" by sign (none for 0), the whole number when not 0, then ½ ¼ ¾
// or "n/d" (after a blank when a whole number precedes it); "0" when nothing else was written.
std::string formatFraction(int sign, double whole, double numerator, double denominator);

// Sums the modifier options of the item and of its ancestors while they inherit options. The
// auxiliary cost is summed into the item directly. 1, or 0 when an auxiliary-cost formula fails
// (reported) or the item's options refer back to its own modifiers.
int sumOptionModifiers(ListItem* item, ModifierSums* sums = nullptr);
// The value of an option's formula text with "o" as the decoded value and option references
// substituted, evaluated for the item. 1, or 0 without a formula text or when it fails (reported).
// A string result shares the engine's result text.
int optionFormulaValue(ListItem* item, const ItemOption& option, std::string_view valueText, TypedValue* result);
// Resets and recomputes the item's multiplier, additions and auxiliary cost.
void computeCostModifiers(ListItem* item);

// Rounds the magnitude by the mode and gives it the sign of x.
float roundCost(double x, int mode);
// The total-cost formula (the item's, else the sheet's) with c, a, m and aux put in, evaluated for
// the item; the cost when there is none or it fails (reported).
float evalTotalCostFormula(ListItem* item, float cost);
// Sets the item's total cost from its cost, multiplier, additions and auxiliary cost.
void computeTotalCost(ListItem* item);

// The item value engine's part of recomputeChildCosts: setting a child's level from its text
// (quietly, effects on, no first check) and summing a sublist's children into its total.
using ItemLevelSetter = int (*)(FileInfo* sheet, ListWindow* list, ListItem* item, const std::string& text,
                                bool applyEffects, bool checkFirst);
using SublistTotaller = void (*)(ListItem* sublist);
void setItemValueEngine(ItemLevelSetter setLevel, SublistTotaller total);
// Each child's modifiers and total cost, then its level again, then the sublist's total. 1, or 0
// when the item value engine is not installed (the costs are recomputed all the same).
int recomputeChildCosts(ListItem* sublist);

// Normalises a modifier value typed in an option dialog: a fraction by formatFraction, a
// multiplier as "×" and a fraction, additions as "%+d", percentages as "%+d%%"; an auxiliary
// cost formula is tried with the value. 1 accepted (value rewritten), 0 refused with a message.
// The auxiliary cost is tried for the item being edited (constants only without a sheet).
int reformatModifier(int32_t kind, std::string& value, std::string_view formula, ListItem* item = nullptr);

}  // namespace scrivan
