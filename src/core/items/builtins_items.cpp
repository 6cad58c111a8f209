// The built-ins over items, lists and options: item information, option values, counts and totals
// over lists, dialog field values, and the item formulas (cost, check, default).
#include "items/builtins_items.h"

#include <algorithm>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/builtins.h"
#include "formula/engine_limits.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/item_variables.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// The numbers under which installItemBuiltins registers the functions below. The gaps are ids that
// this table leaves alone, so a new entry needs a free number and a row in that function before it
// takes effect.
enum ItemBuiltinId : int {
    IdCountitems = 18,
    IdIteminfo = 24,
    IdOptpresent = 25,
    IdChilditeminfo = 26,
    IdParentiteminfo = 27,
    IdListentries = 28,
    IdListiteminfo = 29,
    IdOptvalue = 30,
    IdOpttextvalue = 32,
    IdListoptions = 37,
    IdDialogfieldvalue = 42,
    IdIncategory = 45,
    IdCategorybonus = 46,
    IdTotalitems = 49,
    IdFinditemvalue = 54,
    IdEvaluatedefault = 56,
    IdOptcount = 58,
    IdGetcategorylist = 60,
    IdItemcostfunction = 62,
    IdItemcheckexpression = 63,
    IdTotalitemvalues = 64,
};

// Null until setCategoryTallyArrays is called; getcategorylist answers ErrInternal while it is
// null.
CategoryTallyArrays theTally = nullptr;

// The options whose values are being computed by optvalue or opttextvalue: asking for one of them
// again fails instead of recursing.
std::vector<const ItemOption*> optionsBeingRead;

// Keeps optionsBeingRead a proper stack: the destructor pops on each way out of the caller, early
// error returns included. Open it only after guardOption has passed, because the guard would
// otherwise find the option itself on the stack and report a recursion.
struct OptionReadScope {
    explicit OptionReadScope(const ItemOption* option) { optionsBeingRead.push_back(option); }
    ~OptionReadScope() { optionsBeingRead.pop_back(); }
};

// If option A's value asks for option B and B's value asks for A again, the stack holds A and B
// when the second request for A arrives, and the search finds it. The pointers are only compared
// here, never followed.
int guardOption(const ItemOption* option) {
    if (std::find(optionsBeingRead.begin(), optionsBeingRead.end(), option) != optionsBeingRead.end())
        return setExprError(ErrRecursiveOptValue);
    // A long chain of different options never repeats an entry, so the search above cannot stop
    // it; the depth limit does.
    if (optionsBeingRead.size() >= static_cast<size_t>(MaxEvaluationNesting))
        return setExprError(ErrTooComplicated);
    return ErrNone;
}

// A failure without a code of its own: the code of the step that failed, else "Symbol undefined".
int failed(std::string_view what) {
    return ExprError < 0 ? ExprError : setExprError(ErrSymbolUndefined, what);
}

// An option whose value failed because it asked for itself (or nested too deep) fails the
// evaluation that asked for it too; any other failure of the value gives integer 0.
int passedOnFailure() {
    return ExprError == ErrRecursiveOptValue || ExprError == ErrTooComplicated ? ExprError : ErrNone;
}

FileInfo* sheetOf(const BuiltinCall& call) { return tableSheet(call.table); }

// The flag is read from the parent, not from the item: a parent decides whether its children see
// its options.
bool inheritsFrom(const ListItem* item) { return item->parent && (item->parent->flags & ItemInheritOpts); }
// One step up the chain of owners whose options count for the item. Loops that use it visit the
// item first, then its ancestors, and end at the first parent that does not pass its options on.
ListItem* nextOwner(ListItem* owner) { return inheritsFrom(owner) ? owner->parent : nullptr; }

// Text goes through setTextResult because the value may point into a string local to the caller,
// as finditemvalue's best does, which is gone once the built-in returns. Numbers are assigned
// directly.
int copyResult(BuiltinCall& call, const TypedValue& value) {
    if (value.type == TypeString)
        return builtins::setTextResult(call, textOf(value));
    call.result = value;
    return ErrNone;
}

// The n-th item (from 1) in item order: depth first, sublists not counted, their children are.
ListItem* nthItem(ListItem* chain, int n) {
    // With item A, a sublist holding B and C, then item D, position 3 is C. An n below 1 is never
    // reached, because the count starts at 1 with the first item, so the walk runs to its end
    // without a stop.
    int counted = 0;
    return walkItemTree(chain, [&](ListItem* item) {
        if (item->isSublist())
            return ItemWalk::Continue;
        return ++counted == n ? ItemWalk::Stop : ItemWalk::Continue;
    });
}

// Counts by the same rule as nthItem, so the number listentries gives is also the last valid
// position for listiteminfo and the three-argument optvalue.
int countInOrder(ListItem* chain) {
    int counted = 0;
    walkItemTree(chain, [&](ListItem* item) {
        counted += item->isSublist() ? 0 : 1;
        return ItemWalk::Continue;
    });
    return counted;
}

// A missing list and an empty one both return null; found is what tells them apart. A null sheet
// counts as a missing list.
ListItem* sheetListItems(FileInfo* sheet, std::string_view name, bool* found) {
    ListWindow* list = sheet ? findList(sheet, utf8Cut(name, MaxListArgumentNameChars)) : nullptr;
    *found = list != nullptr;
    return list ? list->items : nullptr;
}

// The item an argument names: a number (or a text that is one) by position, else a name.
ListItem* itemByArgument(ListItem* chain, TypedValue& argument, bool* byPosition) {
    *byPosition = true;
    // Numeric text is taken as a position before names are tried, so an item whose name is just
    // "3" cannot be reached by that name.
    if (argument.type == TypeString && isNumber(textOf(argument)))
        return nthItem(chain, valueToInt(argument));
    if (argument.type == TypeString) {
        *byPosition = false;
        // byPosition is false only on this path. optionOfListItem uses it to fail on a position
        // that does not exist while letting an unknown name pass without an error.
        return findItem(chain, textOf(argument));
    }
    return nthItem(chain, valueToInt(argument));
}

// ---- item information

// A text that begins like a value: a quote of either kind (as the lexer reads strings), "(", a sign, a
// digit or a fraction character.
bool readsAsValue(std::string_view text) {
    if (text.empty())
        return false;
    char c = text[0];
    // Only the length that fractionAt returns matters here; the fraction's value is dropped.
    float fraction = 0;
    return c == '"' || c == '\'' || c == '(' || c == '+' || c == '-' || (c >= '0' && c <= '9') ||
           fractionAt(text, &fraction) > 0;
}

// Common end of the item information built-ins. The context is the item on whose behalf option
// references and formulas in the text are worked out.
int infoResult(BuiltinCall& call, ListItem* item, ListItem* context, std::string_view text) {
    TypedValue value;
    if (!itemInfo(call.table, item, context, text, &value))
        return failed("iteminfo");
    // The old result is released only after itemInfo has succeeded, so a failure leaves
    // call.result as it was. The new value is then taken over without a copy, since itemInfo
    // stores its text in the value itself.
    freeValue(call.result);
    call.result = value;
    return ErrNone;
}

// Without an item, or with an argument that is not text, the result stays as it was on entry and
// no error is raised. The other built-ins here that return ErrNone early work the same way.
int builtinIteminfo(BuiltinCall& call) {
    ListItem* item = builtinItem(call.table);
    if (!item || call.args[0].type != TypeString)
        return ErrNone;
    return infoResult(call, item, tableContextItem(call.table), textOf(call.args[0]));
}

// Starts from the table's current item, not from builtinItem as its neighbours do, and fails when
// there is no such child.
int builtinChilditeminfo(BuiltinCall& call) {
    ListItem* item = tableCurrentItem(call.table);
    if (!item)
        return failed("childiteminfo");
    // Positions below 1 mean the first child. The loop then takes n - 1 steps along the siblings,
    // two for n = 3. Unlike nthItem it stays on one level and counts nested sublists as children.
    int n = std::max(valueToInt(call.args[0]), 1);
    ListItem* child = item->isSublist() ? item->children : nullptr;
    for (int i = 1; child && i < n; ++i)
        child = child->next;
    std::string_view text;
    if (!child)
        return failed("childiteminfo");
    if (int error = builtins::textArgument(call, 1, &text))
        return error;
    return infoResult(call, child, child, text);
}

// Having no item at all is an error, but an item at the top level, which has no parent, just gives
// no result.
int builtinParentiteminfo(BuiltinCall& call) {
    ListItem* item = builtinItem(call.table);
    if (!item)
        return failed("parentiteminfo");
    if (call.args[0].type != TypeString || !item->parent)
        return ErrNone;
    return infoResult(call, item->parent, item->parent, textOf(call.args[0]));
}

int builtinListiteminfo(BuiltinCall& call) {
    std::string_view listName, text;
    if (int error = builtins::textArgument(call, 0, &listName))
        return error;
    FileInfo* sheet = sheetOf(call);
    ListItem* chain = nullptr;
    // A leading "*" selects a master list of the sheet by the name after it; other names go to the
    // sheet's own lists.
    if (listName.starts_with('*')) {
        MasterList* master = sheet ? findSheetMasterList(sheet, listName.substr(1)) : nullptr;
        if (!master)
            return failed(listName);
        chain = master->items;
    } else {
        bool found = false;
        chain = sheetListItems(sheet, listName, &found);
        if (!found)
            return failed(listName);
    }
    bool byPosition = false;
    ListItem* item = itemByArgument(chain, call.args[1], &byPosition);
    // An unknown list is an error, an unknown item is not. The third argument is read only once
    // the item is known, so a bad one goes unnoticed when there is no item.
    if (!item)
        return ErrNone;
    if (int error = builtins::textArgument(call, 2, &text))
        return error;
    return infoResult(call, item, item, text);
}

// ---- options

const ItemOption* optionAtIndex(ListItem* item, std::string_view name, int position) {
    int wanted = std::max(position, 1);
    // The count runs on from owner to owner and is not reset. If the item has two options named
    // "Range" and its parent passes on a third, position 3 is the parent's. An empty name matches
    // each option, which makes the position a plain index.
    int counted = 0;
    for (ListItem* owner = item; owner; owner = nextOwner(owner))
        for (const ItemOption* option = owner->options; option; option = option->next)
            if ((name.empty() || equalsNoCase(option->name, name) || equalsNoCase(option->alias, name)) &&
                ++counted == wanted)
                return option;
    return nullptr;
}

// Shared end of the optvalue forms. A null option leaves the result alone, so callers can pass a
// lookup's outcome straight in. The item is the one asked about even when the option came from a
// parent.
int optionResult(BuiltinCall& call, ListItem* item, const ItemOption* option) {
    if (!option)
        return ErrNone;
    // Must come before the scope below, which puts the option on the stack that the guard
    // searches.
    if (int error = guardOption(option))
        return error;
    OptionReadScope scope(option);
    TypedValue value = integerValue(0);
    if (!getOptString(sheetOf(call), item, option, nullptr, 0, &value))
        return passedOnFailure();
    return copyResult(call, value);
}

// The form optvalue(list, item, option): the item is named by position or by name, and its option
// is then read as in the one-argument form.
int optionOfListItem(BuiltinCall& call) {
    std::string_view listName, optionName;
    if (int error = builtins::textArgument(call, 0, &listName))
        return error;
    bool found = false;
    ListItem* chain = sheetListItems(sheetOf(call), listName, &found);
    if (!found)
        return failed(listName);
    bool byPosition = false;
    ListItem* item = itemByArgument(chain, call.args[1], &byPosition);
    // A bad position fails the evaluation; a name that is not in the list only leaves the result
    // unset.
    if (!item)
        return byPosition ? failed("optvalue") : ErrNone;
    if (int error = builtins::textArgument(call, 2, &optionName))
        return error;
    return optionResult(call, item, findOptionByName(item, optionName, true));
}

int builtinOptvalue(BuiltinCall& call) {
    // The number of arguments selects the form: option name; name and position; or list, item and
    // option name. It has to be checked here because the code below reads the arguments on the
    // strength of it.
    if (call.argCount < 1 || call.argCount > 3)
        return setExprError(ErrStackUnderflow);
    if (call.argCount == 3)
        return optionOfListItem(call);
    ListItem* item = builtinItem(call.table);
    if (!item)
        return ErrNone;
    std::string_view name;
    if (int error = builtins::textArgument(call, 0, &name))
        return error;
    if (call.argCount == 1)
        return optionResult(call, item, findOptionByName(item, name, true));
    return optionResult(call, item, optionAtIndex(item, name, valueToInt(call.args[1])));
}

// Finds the option twice: first to have something for the recursion guard to compare, then through
// getOptionByName, whose return value becomes the answer.
int builtinOptpresent(BuiltinCall& call) {
    ListItem* item = builtinItem(call.table);
    if (!item || call.args[0].type != TypeString)
        return ErrNone;
    const ItemOption* option = findOptionByName(item, textOf(call.args[0]), true);
    if (!option)
        return ErrNone;
    if (int error = guardOption(option))
        return error;
    OptionReadScope scope(option);
    TypedValue value = integerValue(0);
    call.result = integerValue(getOptionByName(textOf(call.args[0]), sheetOf(call), item, nullptr, 0, &value, true));
    // A zero may mean that computing the value failed. Recursion and excessive nesting are then
    // passed on as errors; other failures stay a plain 0.
    return call.result.i ? ErrNone : passedOnFailure();
}

// Compares the name only, not the alias, and an empty name matches each option. optionAtIndex also
// accepts aliases, so the two can differ in what they match.
bool nameMatches(const ItemOption& option, std::string_view name) {
    return name.empty() || equalsNoCase(option.name, name);
}

int builtinOptcount(BuiltinCall& call) {
    ListItem* item = builtinItem(call.table);
    std::string_view name;
    if (!item)
        return ErrNone;
    if (int error = builtins::textArgument(call, 0, &name))
        return error;
    int count = 0;
    for (ListItem* owner = item; owner; owner = (owner->flags & ItemInheritOpts) ? owner->parent : nullptr)
        for (const ItemOption* option = owner->options; option; option = option->next)
            count += nameMatches(*option, name) ? 1 : 0;
    call.result = integerValue(count);
    return ErrNone;
}

// Takes the first option of that name, the item's own before inherited ones, and gives its decoded
// text. Unlike optvalue it turns any failure to decode into an error for the caller.
int builtinOpttextvalue(BuiltinCall& call) {
    ListItem* item = builtinItem(call.table);
    std::string_view name;
    if (!item)
        return ErrNone;
    if (int error = builtins::textArgument(call, 0, &name))
        return error;
    const ItemOption* found = nullptr;
    for (ListItem* owner = item; owner && !found; owner = nextOwner(owner))
        for (const ItemOption* option = owner->options; option && !found; option = option->next)
            if (equalsNoCase(option->name, name))
                found = option;
    if (!found)
        return ErrNone;
    if (int error = guardOption(found))
        return error;
    OptionReadScope scope(found);
    std::string display;
    if (!decodeOptionValue(item, found->kind, found->itemRef, found->value, nullptr, 0, &display, OptionValueChars))
        return failed(name);
    return builtins::setTextResult(call, display);
}

// The text listoptions gives for one option.
std::string listedOptionText(BuiltinCall& call, ListItem* item, const ItemOption& option, std::string_view field) {
    std::string text;
    if (equalsNoCase(field, "optname")) {
        text = option.name;
    } else if (equalsNoCase(field, "optvalue")) {
        getOptString(sheetOf(call), item, &option, &text, MaxListedOptionChars + 1, nullptr);
    } else if (equalsNoCase(field, "opttextvalue")) {
        decodeOptionValue(item, option.kind, option.itemRef, option.value, nullptr, 0, &text, OptionValueChars);
    } else if (equalsNoCase(field, "option")) {
        formatOptionText(item, option, option.value, text, MaxListedOptionChars + 1, false);
    } else if (equalsNoCase(field, "optqualifier")) {
        text = option.qualifier;
    } else {
        // Any other field is itself taken as an option name and looked up on the item. The text
        // therefore does not depend on the option being listed: it is repeated for each one that
        // matches.
        getOptionByName(field, sheetOf(call), item, &text, MaxListedOptionChars + 1, nullptr, false);
    }
    return utf8Cut(text, MaxListedOptionChars);
}

// Inherited options are listed unless the game system's parameter begins with "0". A missing
// lookup, sheet or parameter, or an empty value, leaves them listed.
bool listsInheritedOptions(FileInfo* sheet) {
    auto lookup = builtinServices().gameSystemParam;
    if (!lookup || !sheet)
        return true;
    std::optional<std::string> value = lookup(sheet, "PrintInheritedOptions");
    return !(value && value->starts_with('0'));
}

int builtinListoptions(BuiltinCall& call) {
    std::string_view field, name, separator;
    // Reads the three arguments in order: the field to show, the option name to filter by, and the
    // separator.
    for (int i = 0; i < 3; ++i)
        if (int error = builtins::textArgument(call, i, i == 0 ? &field : (i == 1 ? &name : &separator)))
            return error;
    ListItem* item = builtinItem(call.table);
    if (!item)
        return builtins::setTextResult(call, "");
    // Copied before the loop, so that the views into the arguments are not needed while
    // listedOptionText computes option values.
    std::string fieldText(field), nameText(name), separatorText(separator);
    bool inherited = listsInheritedOptions(sheetOf(call));
    std::string out;
    bool first = true;
    for (ListItem* owner = item; owner; owner = inherited ? nextOwner(owner) : nullptr)
        for (const ItemOption* option = owner->options; option; option = option->next) {
            if (!nameMatches(*option, nameText))
                continue;
            // Uses a flag and not a test for an empty out, because a first option with empty text
            // still takes a place: "" and "a" joined with "," give ",a".
            if (!first)
                out += separatorText;
            out += listedOptionText(call, item, *option, fieldText);
            first = false;
        }
    return builtins::setTextResult(call, out);
}

// An item without a category text ends here with no result, even if the condition has the
// "@option=" form, which does not look at the category.
int builtinIncategory(BuiltinCall& call) {
    ListItem* item = builtinItem(call.table);
    if (!item || item->category.empty() || call.args[0].type != TypeString)
        return ErrNone;
    call.result = integerValue(itemMatchesCondition(item, item, textOf(call.args[0])) ? 1 : 0);
    return ErrNone;
}

// ---- lists

struct ListArgument {
    ListItem* chain = nullptr;
    bool found = false;
    std::string condition;
};

// Splits "Gear:@Type=2" into the list name "Gear" and the condition "@Type=2". Only the first
// colon divides, so a condition may contain more of them. If the argument cannot be read, found
// stays false, just as for an unknown list.
ListArgument readListArgument(BuiltinCall& call, int i) {
    ListArgument target;
    std::string_view text;
    if (builtins::textArgument(call, i, &text) != ErrNone)
        return target;
    size_t colon = text.find(':');
    std::string name(text.substr(0, colon));
    if (colon != std::string_view::npos)
        target.condition = std::string(text.substr(colon + 1));
    target.chain = sheetListItems(sheetOf(call), name, &target.found);
    return target;
}

// Calls visit(item, value) for each item of the list in order that meets the condition and has
// the item variable.
template <class Visit>
void forMatchingItems(BuiltinCall& call, const ListArgument& target, std::string_view variable, Visit visit) {
    // Conditions are evaluated with the built-in's own item as context, while their options are
    // read from the item being visited.
    ListItem* context = builtinItem(call.table);
    std::string name(variable);
    walkItemTree(target.chain, [&](ListItem* item) {
        if (item->isSublist())
            return ItemWalk::Continue;
        // The test for an empty condition is needed: itemMatchesCondition is false for empty text,
        // so without it a plain list name would match nothing.
        if (!target.condition.empty() && !itemMatchesCondition(context, item, target.condition))
            return ItemWalk::Continue;
        TypedValue value = integerValue(0);
        // An item that lacks the variable is passed over, not visited with 0, so it affects
        // neither counts nor a minimum.
        if (getItemVariable(item, name, &value))
            visit(item, value);
        return ItemWalk::Continue;
    });
}

// Only the sign of comparison matters: negative asks for values below wanted, 0 for equal ones,
// positive for values above. With value 3 and wanted 5, a comparison of -1 holds.
bool comparesAs(const TypedValue& value, const TypedValue& wanted, int comparison) {
    int order = compareValues(value, wanted);
    return comparison < 0 ? order < 0 : (comparison == 0 ? order == 0 : order > 0);
}

// The whole argument is the list name, with no condition part. An unknown list gives 0, as an
// empty one does.
int builtinListentries(BuiltinCall& call) {
    if (call.args[0].type != TypeString)
        return ErrNone;
    bool found = false;
    ListItem* chain = sheetListItems(sheetOf(call), textOf(call.args[0]), &found);
    call.result = integerValue(found ? countInOrder(chain) : 0);
    return ErrNone;
}

// Shared walk of countitems and totalitems. The arguments are list with optional condition, value
// to compare with, comparison, and variable name. When the list or the variable name is unusable
// accumulate is never called, so both built-ins answer 0.
template <class Accumulate>
int countOrTotal(BuiltinCall& call, Accumulate accumulate) {
    ListArgument target = readListArgument(call, 0);
    std::string_view variable;
    if (!target.found || builtins::textArgument(call, 3, &variable) != ErrNone)
        return ErrNone;
    TypedValue wanted = call.args[1];
    int comparison = valueToInt(call.args[2]);
    forMatchingItems(call, target, variable, [&](ListItem* item, const TypedValue& value) {
        if (comparesAs(value, wanted, comparison))
            accumulate(item);
    });
    return ErrNone;
}

int builtinCountitems(BuiltinCall& call) {
    int count = 0;
    int error = countOrTotal(call, [&](ListItem*) { ++count; });
    call.result = integerValue(count);
    return error;
}

int builtinTotalitems(BuiltinCall& call) {
    double total = 0;
    // Adds the item's total cost, not the variable that was compared; the variable only selects
    // items. The sum is kept in double and narrowed once at the end, so rounding to float does not
    // build up item by item.
    int error = countOrTotal(call, [&](ListItem* item) { total += item->totalCost; });
    call.result = floatValue(static_cast<float>(total));
    return error;
}

int builtinTotalitemvalues(BuiltinCall& call) {
    ListArgument target = readListArgument(call, 0);
    std::string_view variable;
    double total = 0;
    if (target.found && builtins::textArgument(call, 1, &variable) == ErrNone)
        forMatchingItems(call, target, variable, [&](ListItem*, const TypedValue& value) {
            // Text values are read as numbers, so a variable that holds "2.5" as text adds 2.5.
            total += value.type == TypeString ? textToDouble(textOf(value)) : valueToDouble(value);
        });
    call.result = floatValue(static_cast<float>(total));
    return ErrNone;
}

int builtinFinditemvalue(BuiltinCall& call) {
    ListArgument target = readListArgument(call, 0);
    std::string_view mode, variable;
    if (!target.found || builtins::textArgument(call, 1, &mode) != ErrNone ||
        builtins::textArgument(call, 2, &variable) != ErrNone)
        return ErrNone;
    // Modes other than "max" and "min" leave keep at 0, which takes the first matching item.
    int keep = equalsNoCase(mode, "max") ? 1 : (equalsNoCase(mode, "min") ? -1 : 0);
    bool any = false;
    std::string bestText;
    TypedValue best = integerValue(0);
    forMatchingItems(call, target, variable, [&](ListItem*, const TypedValue& value) {
        // keep is compared with compareValues' exact 1 or -1, not only its sign. For "max" over 4,
        // 7, 7 the first value is taken, 7 replaces 4, and the second 7 compares as 0 and is
        // skipped, so ties keep the earlier item.
        if (any && (keep == 0 || compareValues(value, best) != keep))
            return;
        best = value;
        if (value.type == TypeString) {
            // The value lives only as long as this visit, so its text is copied. best.s has to be
            // set again after each copy because the assignment may move bestText's storage.
            bestText = std::string(textOf(value));
            best.s = bestText.data();
        }
        any = true;
    });
    return any ? copyResult(call, best) : ErrNone;
}

int builtinCategorybonus(BuiltinCall& call) {
    std::string_view list, category;
    if (int error = builtins::textArgument(call, 0, &list))
        return error;
    if (int error = builtins::textArgument(call, 1, &category))
        return error;
    call.result = floatValue(sheetOf(call) ? sumListValues(sheetOf(call), list, category) : 0.0f);
    return ErrNone;
}

// Takes a list and one to three arrays to be filled by the installed tally function, whose return
// value becomes the result. Arrays not given are passed as null.
int builtinGetcategorylist(BuiltinCall& call) {
    if (call.argCount < 2 || call.argCount > 4)
        return setExprError(ErrStackUnderflow);
    std::string_view list;
    if (int error = builtins::textArgument(call, 0, &list))
        return error;
    Symbol* arrays[3] = {nullptr, nullptr, nullptr};
    for (int i = 1; i < call.argCount; ++i)
        if (!(arrays[i - 1] = builtins::arrayArgument(call, i)))
            return setExprError(ErrWrongTypeForIndexing);
    if (!theTally)
        return setExprError(ErrInternal);
    call.result = integerValue(theTally(sheetOf(call), list, arrays[0], arrays[1], arrays[2]));
    return ErrNone;
}

int builtinDialogfieldvalue(BuiltinCall& call) {
    std::string_view dialog, field;
    if (int error = builtins::textArgument(call, 0, &dialog))
        return error;
    if (int error = builtins::textArgument(call, 1, &field))
        return error;
    bool found = false;
    TypedValue value = integerValue(0);
    // getDialogFieldValue returns 0 only when a text could not be stored, hence the memory error.
    // An unknown dialog or field is not an error: found is ignored and the result is integer 0.
    if (!getDialogFieldValue(sheetOf(call), dialog, field, &found, &value))
        return setExprError(ErrNoMemory);
    freeValue(call.result);
    call.result = value;
    return ErrNone;
}

// ---- item formulas

int itemFormula(BuiltinCall& call, bool cost) {
    // Works on the sheet of the item itself, not on the sheet of the calling table, since the
    // formula is evaluated in that sheet's symbol table.
    ListItem* item = builtinItem(call.table);
    FileInfo* sheet = item ? item->sheet : nullptr;
    if (!sheet || !sheet->symbolTable)
        return ErrNone;
    std::string argument = valueToText(call.args[0], ArgumentTextChars);
    const std::string& formula = cost ? item->formula : item->checkExpression;
    // Without a formula the cost is the item's stored cost, and the check passes with 1.
    if (formula.empty()) {
        call.result = cost ? floatValue(item->cost) : integerValue(1);
        return ErrNone;
    }
    std::string text;
    // A substitution or evaluation that fails is not passed on as an error; the result stays as it
    // was on entry.
    if (!substituteItemFormula(sheet, item, text, argument, formula))
        return ErrNone;
    TypedValue result = integerValue(0);
    if (evaluateForItem(sheet->symbolTable, item, nullptr, text, &result) != 0)
        return ErrNone;
    return copyResult(call, result);
}

int builtinItemcostfunction(BuiltinCall& call) { return itemFormula(call, true); }
int builtinItemcheckexpression(BuiltinCall& call) { return itemFormula(call, false); }

}  // namespace

// ---- evaluatedefault

namespace {

// State of one search for the best default. best starts at integer 0 and is replaced only by
// something greater, so a candidate worth 0 or less never wins. For text, best.s points into
// bestText, so the struct must not be copied or moved during the search.
struct DefaultSearch {
    BuiltinCall& call;
    ListItem* item;
    std::string formula;
    TypedValue best = integerValue(0);
    std::string bestText;
    ListItem* bestItem = nullptr;
};

// True when following default links from the candidate leads back to the item.
bool linksBack(const ListItem* candidate, const ListItem* item) {
    // An id of 0 means that the item has none, so no other item can be linked to it.
    if (!candidate || item->autoId == 0)
        return false;
    ListItem* chain = item->list ? item->list->items : nullptr;
    // Guards against a ring of links that does not include the item: meeting a visited item again
    // ends the walk. As an example, for item 5 and a candidate 7 based on 9, where 9 is based on
    // 5, the walk goes from 7 to 9 and returns true.
    std::vector<const ListItem*> seen;
    for (const ListItem* at = candidate; at && at->defaultBase != 0;) {
        if (at->defaultBase == item->autoId)
            return true;
        if (std::find(seen.begin(), seen.end(), at) != seen.end())
            return false;
        seen.push_back(at);
        at = findItemById(chain, at->defaultBase);
    }
    return false;
}

// The candidate's value: the formula with "v" its variable's value and "x" the modifier's value,
// evaluated for the candidate's item. False when an evaluation fails.
bool candidateValue(DefaultSearch& s, Symbol* variable, ListItem* owner, std::string_view modifier,
                    TypedValue& value, std::string& valueText) {
    // The modifier is evaluated for the item that wants the default, the formula for the
    // candidate's owner. With the formula "v+x", a variable of 12 and the modifier "-4", the text
    // to evaluate is "12+-4". A blank modifier counts as 0.
    TypedValue modifierValue = integerValue(0);
    std::string modifierText = "0";
    if (!trimSpaces(modifier).empty()) {
        if (evaluateForItem(s.call.table, s.item, nullptr, modifier, &modifierValue) != 0)
            return false;
        modifierText = valueToText(modifierValue);
    }
    std::string text = s.formula;
    replaceTokenInString(text, "v", valueToText(symbolValue(variable)));
    replaceTokenInString(text, "x", modifierText);
    value = integerValue(0);
    if (evaluateForItem(s.call.table, owner, owner, text, &value) != 0)
        return false;
    // The value now points into valueText, so the caller must keep that string alive and unchanged
    // for as long as it uses the value.
    if (value.type == TypeString) {
        valueText = std::string(textOf(value));
        value.s = valueText.data();
    }
    return true;
}

void offerCandidate(DefaultSearch& s, ListItem* owner, const TypedValue& value, const std::string& valueText) {
    // Refuses a candidate that is not strictly better, so the earlier of two equal ones stays, and
    // one that already takes its default from this item, directly or through others. Accepting the
    // latter would make two defaults depend on each other in a circle.
    if (compareValues(value, s.best) <= 0 || (owner && (owner->defaultBase == s.item->autoId && s.item->autoId != 0)) ||
        linksBack(owner, s.item))
        return;
    s.best = value;
    if (value.type == TypeString) {
        s.bestText = valueText;
        s.best.s = s.bestText.data();
    }
    // Null for a variable without an owning item. Its value can still win, but linkBestCandidate
    // then has nothing to link to.
    s.bestItem = owner;
}

// Entry of the form cat:"Swords"-2. The character at index 4 is the quote and its next occurrence,
// here at 11, closes the name: the category is the 6 characters from index 5 and the modifier is
// "-2". Any character may serve as the quote.
int categoryCandidates(DefaultSearch& s, std::string_view entry) {
    char quote = entry.size() > 4 ? entry[4] : '\0';
    size_t close = quote ? entry.find(quote, 5) : std::string_view::npos;
    ListItem* chain = nullptr;
    // An item without a list that has items borrows the nearest ancestor's, so the search covers
    // that whole list.
    for (const ListItem* at = s.item; at && !chain; at = at->parent)
        chain = at->list ? at->list->items : nullptr;
    if (close == std::string_view::npos || !chain)
        return setExprError(ErrBadDefault);
    std::string category = utf8Cut(entry.substr(5, close - 5), 64);
    std::string_view modifier = entry.substr(close + 1);
    int error = ErrNone;
    walkItemTree(chain, [&](ListItem* candidate) {
        if (candidate->isSublist() || candidate == s.item || !candidate->levelVariable ||
            !itemMatchesCondition(s.item, candidate, category))
            return ItemWalk::Continue;
        TypedValue value;
        std::string text;
        if (!candidateValue(s, candidate->levelVariable, candidate, modifier, value, text)) {
            // One candidate that cannot be evaluated ends the walk and fails the whole default,
            // even if an earlier one had a usable value.
            error = setExprError(ErrBadDefault);
            return ItemWalk::Stop;
        }
        offerCandidate(s, candidate, value, text);
        return ItemWalk::Continue;
    });
    return error;
}

// Entry of the form Climb-3: the leading word characters and underscores are the variable name,
// and the rest, "-3", is the modifier.
int namedCandidate(DefaultSearch& s, std::string_view entry) {
    size_t end = 0;
    while (end < entry.size() && (isWordChar(static_cast<unsigned char>(entry[end])) || entry[end] == '_'))
        ++end;
    // An entry that does not start with a name is skipped, so a trailing semicolon does no harm.
    if (end == 0)
        return ErrNone;
    Symbol* variable = findItemSymbol(s.call.table, entry.substr(0, end));
    // An unknown variable is passed over without an error. The item's own variables are left out
    // so that it cannot take its default from itself.
    if (!variable || symbolOwner(variable) == s.item)
        return ErrNone;
    TypedValue value;
    std::string text;
    if (!candidateValue(s, variable, symbolOwner(variable), entry.substr(end), value, text))
        return failed(entry.substr(0, end));
    offerCandidate(s, symbolOwner(variable), value, text);
    return ErrNone;
}

void linkBestCandidate(DefaultSearch& s) {
    // Reached when nothing beat 0 or when the winner has no owning item. A link left from an
    // earlier evaluation is cleared.
    if (!s.bestItem) {
        s.item->defaultBase = 0;
        return;
    }
    // The link is stored as an id and 0 means no link, so a winner without an id is given one
    // first.
    if (s.bestItem->autoId == 0 && s.item->sheet)
        s.bestItem->autoId = takeNextAutoId(s.item->sheet);
    s.item->defaultBase = s.bestItem->autoId;
}

// An integer stays an integer, with the bonus converted before it is added. Without a bonus the
// value passes through untouched, text included; with one, text becomes a float.
TypedValue withBonus(const TypedValue& value, float bonus) {
    if (bonus == 0)
        return value;
    if (value.type == TypeInteger)
        return integerValue(value.i + floatToInt(bonus));
    return floatValue(static_cast<float>(valueToDouble(value) + bonus));
}

// The default text is a formula followed by candidate entries, such as v+x;cat:"Swords"-2;Climb-3.
// Apart from giving the best value it also updates the item's defaultBase.
int defaultFromCandidates(BuiltinCall& call, ListItem* item) {
    std::string text = item->defaultText;
    // Option references are replaced in a copy, so the item's own default text is kept for the
    // next evaluation.
    if (!substituteOptionRefs(item, text, item->defaultText.size() + DefaultTextRoom, nullptr, false, true))
        return setExprError(ErrBadDefault);
    size_t semicolon = text.find(';');
    if (semicolon == std::string::npos)
        return setExprError(ErrBadDefault);
    DefaultSearch s{call, item, utf8Cut(std::string_view(text).substr(0, semicolon), MaxDefaultPartChars),
                    integerValue(0), std::string(), nullptr};
    std::string_view rest = std::string_view(text).substr(semicolon + 1);
    // The loop ends inside, after an entry has been handled, so the last one, which has no
    // semicolon behind it, is not lost.
    for (;;) {
        size_t next = rest.find(';');
        std::string entry = utf8Cut(rest.substr(0, next), MaxDefaultPartChars);
        std::string_view trimmed = trimSpaces(entry);
        int error = compareNoCase(trimmed, "cat:", 4) == 0 && trimmed.size() >= 4 ? categoryCandidates(s, trimmed)
                                                                                    : namedCandidate(s, trimmed);
        // Leaves before linkBestCandidate, so after an error the item keeps its previous link.
        if (error)
            return error;
        if (next == std::string_view::npos)
            break;
        rest.remove_prefix(next + 1);
    }
    linkBestCandidate(s);
    // The bonus of the item's own level variable is added after the choice and has no influence on
    // which candidate wins. copyResult matters here because a text result still points into s.
    return copyResult(call, withBonus(s.best, symbolBonus(item->levelVariable)));
}

int builtinEvaluatedefault(BuiltinCall& call) {
    ListItem* item = builtinItem(call.table);
    if (!item || item->defaultText.empty())
        return ErrNone;
    // The flag decides how the same text is read: as a formula with candidates, or as one plain
    // expression for the item.
    if (item->flags2 & ItemDefBaseable)
        return defaultFromCandidates(call, item);
    TypedValue value = integerValue(0);
    if (evaluateForItem(call.table ? call.table : spareSymbolTable(), item, item, item->defaultText, &value) != 0)
        return failed(item->defaultText);
    return copyResult(call, value);
}

}  // namespace

// ---- shared

bool itemMatchesCondition(ListItem* context, ListItem* item, std::string_view condition) {
    // An empty condition matches nothing, so callers for whom it means no restriction must test
    // for it first.
    if (condition.empty() || !item)
        return false;
    // Two forms: a plain category, or "@name=formula", which compares an option of the item with
    // the formula's value.
    if (!condition.starts_with('@'))
        return itemInCategory(item, condition);
    size_t equals = condition.find('=');
    if (equals == std::string_view::npos)
        return false;
    // For "@Type=1+1" the "=" is at index 5, so the name is the 4 characters "Type" and the
    // formula is "1+1". Only the first "=" divides; later ones belong to the formula.
    std::string name = utf8Cut(condition.substr(1, equals - 1), MaxConditionOptionChars);
    if (!item->sheet || !item->sheet->symbolTable) {
        showMessage("Unable to make aggregate comparison: item has no file information.");
        return false;
    }
    std::string formula(condition.substr(equals + 1));
    TypedValue wanted = integerValue(0);
    // Evaluated once, before the options are read, with the context item that the caller supplied.
    // A failure is shown to the user and counts as no match.
    if (evaluateForItem(item->sheet->symbolTable, item, context, formula, &wanted) != 0) {
        reportExpressionError(formula);
        return false;
    }
    std::string wantedText;
    if (wanted.type == TypeString) {
        // The text is copied so that wanted stays valid while getOptString computes option values
        // in the loop below.
        wantedText = std::string(textOf(wanted));
        wanted.s = wantedText.data();
    }
    // Looks at the item's own options only, not inherited ones. Several may share the name, and
    // one equal value is enough.
    for (const ItemOption* option = item->options; option; option = option->next) {
        // The test for an empty alias keeps an empty name, as in "@=5", from matching an option
        // merely because it has no alias.
        if (!equalsNoCase(option->name, name) && !(!option->alias.empty() && equalsNoCase(option->alias, name)))
            continue;
        TypedValue value = integerValue(0);
        // An option whose value cannot be read ends the search with false, without trying later
        // options of the same name.
        if (!getOptString(item->sheet, item, option, nullptr, 0, &value)) {
            showMessage("Unable to get option value: %s", name.c_str());
            return false;
        }
        if (compareValues(value, wanted) == 0)
            return true;
    }
    return false;
}

// Replaces option references first and evaluates second, so an option's value can take part in the
// expression. Returns 0 if the substitution fails or the text cannot be stored.
int itemInfo(SymbolTable* table, ListItem* item, ListItem* context, std::string_view text, TypedValue* result) {
    std::string substituted(text);
    if (!substituteOptionRefs(item, substituted, text.size() + ItemInfoRoom, context, true, true))
        return 0;
    TypedValue value = integerValue(0);
    // Text that does not look like a value is returned as it stands. So is text that does look
    // like one but fails to evaluate, for example a remark that opens with a parenthesis.
    if (readsAsValue(substituted) &&
        evaluateForItem(table ? table : spareSymbolTable(), item, context, substituted, &value) == 0) {
        if (value.type != TypeString) {
            *result = value;
            return 1;
        }
        // A text result replaces the substituted text and goes on to the shared storing step
        // below, so the caller receives a value with its own copy.
        substituted = std::string(textOf(value));
    }
    *result = integerValue(0);
    if (!setTextValue(*result, substituted)) {
        setExprError(ErrNoMemory);
        return 0;
    }
    return 1;
}

// Two separate answers: the return value is 0 only when a text could not be stored, while found,
// which may be null, says whether the field exists and has a readable kind. A missing field
// returns 1 with integer 0.
int getDialogFieldValue(FileInfo* sheet, std::string_view dialog, std::string_view field, bool* found,
                        TypedValue* value) {
    *value = integerValue(0);
    if (found)
        *found = false;
    DialogField* entry = sheet ? getDialogField(sheet, dialog, field) : nullptr;
    if (!entry)
        return 1;
    bool known = true;
    bool ok = true;
    switch (entry->kind) {
    case FieldCheckbox:
        *value = integerValue(entry->checkState);
        break;
    case FieldEditText:
        ok = setTextValue(*value, entry->text);
        break;
    case FieldEditVar: {
        TypedValue shared = symbolValue(entry->variable);
        // Text is copied because shared refers to the variable's own value, while the caller of
        // this function frees what it receives. A number skips the copy and is assigned below.
        ok = shared.type != TypeString || setTextValue(*value, textOf(shared));
        if (shared.type != TypeString)
            *value = shared;
        break;
    }
    case FieldComboBox:
        // With no valid selection the value stays integer 0, though the field still counts as
        // found.
        if (std::optional<std::string> chosen = comboValueAt(entry->comboEntries, entry->comboSelection))
            ok = setTextValue(*value, *chosen);
        break;
    case FieldPicture:
        // A picture is described by its size, for example "640x480".
        ok = setTextValue(*value, formatText("%dx%d", entry->picture.width, entry->picture.height));
        break;
    default:
        // A field of another kind exists but has no value to give, so it is reported like a
        // missing one.
        known = false;
    }
    if (found)
        *found = known;
    return ok ? 1 : 0;
}

// Returns the function that was installed before, so a caller can put it back later. There is one
// for the whole program, not one for each sheet.
CategoryTallyArrays setCategoryTallyArrays(CategoryTallyArrays tally) {
    CategoryTallyArrays previous = theTally;
    theTally = tally;
    return previous;
}

// Has to run before formulas use these built-ins, since they are reached only through the ids
// registered here. The getcategorylist built-in also needs setCategoryTallyArrays; the order of
// the two calls does not matter.
void installItemBuiltins() {
    const std::pair<int, BuiltinFunction> functions[] = {
        {IdIteminfo, builtinIteminfo},
        {IdChilditeminfo, builtinChilditeminfo},
        {IdParentiteminfo, builtinParentiteminfo},
        {IdListiteminfo, builtinListiteminfo},
        {IdOptvalue, builtinOptvalue},
        {IdOptpresent, builtinOptpresent},
        {IdOptcount, builtinOptcount},
        {IdOpttextvalue, builtinOpttextvalue},
        {IdListoptions, builtinListoptions},
        {IdIncategory, builtinIncategory},
        {IdListentries, builtinListentries},
        {IdCountitems, builtinCountitems},
        {IdTotalitems, builtinTotalitems},
        {IdTotalitemvalues, builtinTotalitemvalues},
        {IdFinditemvalue, builtinFinditemvalue},
        {IdCategorybonus, builtinCategorybonus},
        {IdGetcategorylist, builtinGetcategorylist},
        {IdDialogfieldvalue, builtinDialogfieldvalue},
        {IdItemcostfunction, builtinItemcostfunction},
        {IdItemcheckexpression, builtinItemcheckexpression},
        {IdEvaluatedefault, builtinEvaluatedefault},
    };
    for (const auto& [id, function] : functions)
        setBuiltinFunction(id, function);
}

}  // namespace scrivan
