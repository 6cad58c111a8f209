// Option values: decoding the value forms ("?:" choice, "?+" switch, "??" fill-in, "?!" item
// reference, "?@" evaluated once, plain), writing them back, stepping them; the substitution of
// option and item-property references into formula texts; Expression options; the display line
// of an option; the lookup of a predefined option in a game system's option-list tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/typed_value.h"

namespace scrivan {

struct ItemOption;
struct ListItem;
struct OptionListNode;

// The size of the option texts that are shown or read as fields: decoded values, displays and
// properties (the formulas they go into are substituted whole).
constexpr size_t OptionValueChars = 512;
// The longest text a substitution of references builds, whatever room it is given: references that
// expand without end (each option naming the next one twice, say) fail as out of memory instead of
// exhausting it.
constexpr size_t MaxSubstitutedChars = 1000000;
// A backquoted option name keeps this many characters; a property name fewer than the first in a
// "?!" expression and at most the second in a substitution.
constexpr size_t MaxOptionRefNameChars = 63;
constexpr size_t MaxItemRefPropertyChars = 31;
constexpr size_t MaxPropertyNameChars = 64;

enum class OptionValueForm {
    Plain,
    Choice,          // "?:"
    Switch,          // "?+"
    FillIn,          // "??"
    ItemReference,   // "?!"
    EvaluatedOnce,   // "?@"
};

OptionValueForm optionValueForm(std::string_view value);
// A switched-off option: its value begins "?+0".
bool isSwitchedOff(std::string_view value);

// Decodes a value text into its value part and display part (each cut to size - 1 characters),
// the selected entry and the number of choices; every output may be null. 1, or 0 for a
// malformed value (message shown). The item may be null (messages then do not name it).
int decodeOptionValue(ListItem* item, int32_t kind, std::string_view itemRef, std::string_view text,
                      std::string* value, size_t valueSize, std::string* display, size_t displaySize,
                      int* selected = nullptr, int* count = nullptr);
// The "?!" form: the whole expression with the referenced item's properties put in, evaluated for
// the item (only when a value is wanted); the display is the referenced item's name or "--".
int evalItemRefOption(ListItem* item, std::string_view itemRef, std::string_view expression, std::string* value,
                      size_t valueSize, std::string* display, size_t displaySize);
// A property of the item (v c bc fm fd m p a ao so mo d nc name cat exc bod), else a field by
// name (getItemField). 1, or 0 for no item or a name that is neither.
int itemPropertyValue(ListItem* item, std::string_view name, std::string& out, size_t size = OptionValueChars);

// Replaces the backquoted option references (passes repeated until nothing is left to replace),
// then with the properties flag the "@" property references outside quoted strings, then removes
// "##". 1, or 0 when a reference is malformed, a result does not fit, or an option refers to
// itself (message naming it); the text then stays as after the last complete pass.
int substituteOptionRefs(ListItem* item, std::string& text, size_t size, ListItem* other, bool parenthesise,
                         bool properties);
void removePasteMarks(std::string& text);
// The value of an Expression option: "c" and "x" put in, references substituted, evaluated for the
// item. An item without a sheet gives the integer 0. 1, or 0 on failure (reported).
int evalExpressionOption(ListItem* item, std::string_view expression, std::string* text, size_t size,
                         TypedValue* value);
// The display line of an option. 1, or 0 when it cannot be made (nothing written).
int formatOptionText(ListItem* item, const ItemOption& option, std::string_view valueText, std::string& out,
                     size_t size, bool useAlias);

// The option of the item (then of its ancestors while they inherit options) whose name or alias
// equals the name without case; null when there is none.
ItemOption* findItemOption(ListItem* item, std::string_view name);
// The first option node (not a folder) of the tree whose name equals the name without case,
// searching each folder's children where the folder stands, in chain order.
OptionListNode* findOptionInList(OptionListNode* tree, std::string_view name);

// Evaluates a text for the item (and context item) in the item's sheet's table, or in the spare
// table of constants when the item has none. 0 or a negative ExprError; a string result shares the
// engine's result text.
int evaluateItemText(ListItem* item, ListItem* context, std::string_view text, TypedValue* result);

// ---- writing value forms back (nothing when a part cannot be held: message shown)

struct ChoiceEntry {
    std::optional<std::string> label;  // none: the entry is its value alone
    std::string value;
};
struct FillInFields {
    std::string typed;
    std::string value;
    std::string expression;
    std::string check;
    std::string message;  // the last field: it may hold ";"
};

// The entries of a choice value, in order; nothing when it is malformed (message shown).
std::optional<std::vector<ChoiceEntry>> decodeChoiceEntries(std::string_view text);
// "?:N;" and the entries joined by ";" (label "," value). Refused: a part holding ";", a value
// holding "," or beginning with a blank, a label beginning with a blank, N outside 1..count.
std::optional<std::string> encodeChoiceValue(int selected, const std::vector<ChoiceEntry>& entries);
// "?+" state ";" text; any text can be held.
std::string encodeSwitchValue(bool on, std::string_view text);
// The five fill-in fields; one of the first four holding ";" is refused.
FillInFields decodeFillInFields(std::string_view text);
std::optional<std::string> encodeFillInValue(const FillInFields& fields);
// A plain value: refused when it would read as another form.
std::optional<std::string> encodePlainValue(std::string_view text);

// Steps a value up or down: a switch flips, a choice moves its selection (wrapping), any other
// value its first number (fractions by quarters for a step of 1, "+" kept). Nothing when the value
// holds no number or is malformed (message shown). A fill-in moves its typed number and, without
// an expression or check of its own, its value with it; one with either is refused (its value is
// recomputed by the option editor).
std::optional<std::string> stepOptionValue(int32_t kind, int step, std::string_view text);

}  // namespace scrivan
