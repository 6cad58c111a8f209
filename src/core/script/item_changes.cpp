// set, exclude, deleteitem, opensublist, closesublist and sortlist.
#include "script/item_changes.h"

#include <algorithm>
#include <iterator>

#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "rules/list_item_edit.h"
#include "rules/list_sort.h"
#include "script/dialog_fields.h"
#include "script/expression_cache.h"
#include "script/interpreter.h"
#include "script/item_statements.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "script/variables.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

constexpr size_t SetFieldBytes = 128;
// Counted in characters of the text as written, before substitution and with its quotes: 32 pass,
// 33 are refused.
constexpr size_t SortListNameChars = 32;
constexpr size_t SortWordChars = 63;

// Follows the loop rule of isTrueForLoop, not the if rule, so the text "0" turns a switch on.
bool truthOf(const TypedValue& value) {
    switch (value.type) {
    case TypeInteger: return value.i != 0;
    case TypeFloat: return value.f != 0.0f;
    case TypeString: return value.s && value.s[0] != '\0';
    default: return false;
    }
}

// constcost and $@@checkrequirements: the truth of the expression.
const char* setSwitch(ScriptContext& context, const char* p, const std::string& name) {
    std::string text;
    p = scanStatement(p, text, RunBufferBytes, ";");
    if (!p || !substituteExpression(context, text, RunBufferBytes))
        return nullptr;
    TypedValue value;
    // No item is handed to the evaluation, because both switches belong to the sheet or the
    // program and setStatement comes here before it has looked for a target.
    if (parseExp(context.table, text, &value) != 0) {
        scriptError(scriptmsg::ItemExpressionError, text.c_str());
        return nullptr;
    }
    bool on = truthOf(value);
    // constcost lives in the destination sheet's flags, so that sheet is marked modified. The
    // other switch touches no sheet.
    if (equalsNoCase(name, "constcost")) {
        FileInfo* sheet = context.destination;
        sheet->flags2 = on ? (sheet->flags2 | SheetConstCost) : (sheet->flags2 & ~SheetConstCost);
        markSheetModified(sheet);
        return p;
    }
    // Only two names are let in by setStatement, so this is $@@checkrequirements. It is stored as
    // the program setting 1 or 0, and the host is told afterwards if it has set the hook.
    auto key = openProgramKey();
    writeSetting(key.get(), setting::CheckReq, on ? 1 : 0);
    if (auto shown = scriptHostHooks().checkRequirementsChanged)
        shown(on);
    return p;
}

// The item a set names: "$@" the last added item, "$*" or no prefix the current item.
ListItem* setTarget(std::string& field) {
    // The prefix is cut from the caller's string, so setField sees the bare name: "$@level"
    // becomes "level" for the last added item, while "$*cost" and "cost" both become "cost" for
    // the current one. Null comes back after the message.
    ScriptRunState& run = runState();
    if (field.starts_with("$@")) {
        field.erase(0, 2);
        if (!run.lastAdded)
            scriptError(scriptmsg::SetNeedsAddedItem);
        return run.lastAdded;
    }
    if (field.starts_with("$*"))
        field.erase(0, 2);
    if (!run.position.currentItem)
        scriptError(scriptmsg::SetNeedsCurrentItem);
    return run.position.currentItem;
}

bool applyAgain(FileInfo* sheet, ListItem* item) {
    // The null text keeps the item's own level text. The pass through applyItemLevelText works out
    // cost modifiers, total cost and level again from it.
    return applyItemLevelText(sheet, listOfItem(item), item, nullptr, true) != 0;
}

bool setDefault(FileInfo* sheet, ListItem* item, const TypedValue& value) {
    // An item with neither a default text nor a default formula has nothing to switch. It is left
    // as it is and the run goes on.
    if (item->defaultText.empty() && item->defaultFormula.empty())
        return true;
    // A float counts as on when it is not zero, but other values go by the lowest bit of their
    // integer form. So 2.0 gives on, the integer 2 gives off and the integer 3 gives on.
    int32_t state = value.type == TypeFloat ? (value.f != 0.0f ? 1 : 0) : valueToInt(value);
    bool on = (state & 1) != 0;
    // Which flag holds the state depends on the item: ItemDefBased for items marked
    // ItemDefBaseable, ItemUseDefault for the others.
    if (item->flags2 & ItemDefBaseable)
        item->flags2 = on ? (item->flags2 | ItemDefBased) : (item->flags2 & ~ItemDefBased);
    else
        item->flags = on ? (item->flags | ItemUseDefault) : (item->flags & ~ItemUseDefault);
    // The flag is changed before the search, so the search sees the new state. If it finds 12
    // while the text says "10", the text becomes "12"; if it finds nothing, the text stays.
    int nearest = 0;
    if (findNearestValidLevel(sheet, item, &nearest) && std::to_string(nearest) != item->levelText)
        item->levelText = std::to_string(nearest);
    // The result is not looked at, so a refused level does not stop the run here, unlike for cost.
    applyAgain(sheet, item);
    return true;
}

bool setVariableName(FileInfo* sheet, ListItem* item, const TypedValue& value) {
    if (value.type != TypeString) {
        scriptError(scriptmsg::SetVarnameString);
        return false;
    }
    // The steps depend on their order. The old name is read while the item is still bound, the
    // symbols are released before the name changes, the level is bound under the new name, and
    // only then is the old name offered to other items. Without a level variable the held name is
    // empty.
    std::string heldName = item->levelVariable ? itemVariableBindingName(*item) : std::string();
    releaseItemSymbols(sheet, item);
    item->variableName = std::string(textOf(value));
    ListWindow* list = listWindowOfItem(item);
    if (!list)
        return false;
    applyItemLevelText(sheet, list, item, nullptr, true);
    // The name given up passes to the next item of the sheet that wants it.
    settleVariableName(sheet, heldName);
    return true;
}

// A list's category bonus reaches the items whose original name is the category's: the effects
// (the bonuses among them) go with the old name and come again with the new one.
bool setOriginalName(FileInfo* sheet, ListItem* item, const std::string& text) {
    // The hold must be made before the name changes, because its constructor takes the effects
    // away using the old name. If reapply fails, its destructor puts them back, by then under the
    // new name, and the false result stops the run.
    OptionEffectsHold hold(sheet, item);
    item->original = text;
    return hold.reapply() != 0;
}

// Writes the field and marks the item's sheet modified; false stops the run (an unknown field does
// not, and changes nothing).
bool setField(ScriptContext& context, ListItem* item, const std::string& field, const std::string& written,
              const TypedValue& value) {
    FileInfo* sheet = context.destination;
    // Made once for the fields that are stored as text; an integer 12 becomes "12". The numeric
    // fields below read the value itself.
    std::string text = valueToText(value);
    static constexpr const char* known[] = {"level", "cost", "default", "varname", "name", "alias", "origname",
                                            "autoParent", "autoID", "notes", "uniquevar"};
    // This list and the branches below must name the same fields. A field missing here is refused
    // before its branch is reached, and one listed here without a branch would fall into the last
    // else and change the uniquevar flag.
    if (std::none_of(std::begin(known), std::end(known), [&](const char* name) { return equalsNoCase(field, name); })) {
        scriptError(scriptmsg::UnknownSetValue, written.c_str());
        return true;
    }
    // Comes after the name check, so an unknown field leaves the sheet unmarked. From here on the
    // sheet counts as modified even when the change itself is refused.
    markSheetModified(item->sheet);
    if (equalsNoCase(field, "level"))
        return applyItemLevelText(sheet, listOfItem(item), item, &text, true) != 0;
    if (equalsNoCase(field, "cost")) {
        item->cost = static_cast<float>(valueToDouble(value));
        return applyAgain(sheet, item);
    }
    if (equalsNoCase(field, "default"))
        return setDefault(sheet, item, value);
    if (equalsNoCase(field, "varname"))
        return setVariableName(sheet, item, value);
    // These fields are stored without applying the level again, except origname. A value of the
    // wrong type for autoParent, autoID or notes keeps the old content without a message.
    // uniquevar goes by the lowest bit: 3 sets the flag and 2 clears it.
    if (equalsNoCase(field, "name"))
        item->name = text;
    else if (equalsNoCase(field, "alias"))
        item->alias = text;
    else if (equalsNoCase(field, "origname"))
        return setOriginalName(sheet, item, text);
    else if (equalsNoCase(field, "autoParent"))
        item->autoParentId = value.type == TypeInteger ? value.i : item->autoParentId;
    else if (equalsNoCase(field, "autoID"))
        item->autoId = value.type == TypeInteger ? value.i : item->autoId;
    else if (equalsNoCase(field, "notes"))
        item->notes = value.type == TypeString ? text : item->notes;
    else
        item->flags = (valueToInt(value) & 1) ? (item->flags | ItemUniqueVar) : (item->flags & ~ItemUniqueVar);
    return true;
}

// The word of a sortlist part; false after the parse message.
const char* sortWord(ScriptContext& context, const char* p, std::string& word, std::string_view stops,
                     const char* parseError, unsigned char& terminator) {
    p = scanStatement(p, word, RunBufferBytes, stops, &terminator);
    // Only a word that is too long gets the message here: 63 characters pass, 64 do not. The
    // length is taken before substitution, so a long result is not refused.
    if (!p || utf8Length(word) > SortWordChars) {
        if (p)
            scriptError("%s", parseError);
        return nullptr;
    }
    if (!substituteExpression(context, word, RunBufferBytes) || !stripNameQuotes(word))
        return nullptr;
    // An empty word is a valid result; the caller then keeps its default. The terminator passed
    // back tells whether another part follows.
    word = std::string(trimSpaces(word));
    return p;
}

bool sortKeyOf(const std::string& word, int& key) {
    struct Named {
        const char* name;
        int key;
    };
    // "category" sorts by the category text (the dialog's Category key).
    static constexpr Named keys[] = {{"name", SortKeyName}, {"category", SortKeyCategory}, {"cost", SortKeyCost},
                                     {"level", SortKeyLevel}};
    // When no name matches, key keeps the value it had, so the caller's default is not disturbed.
    for (const Named& named : keys)
        if (equalsNoCase(word, named.name)) {
            key = named.key;
            return true;
        }
    return false;
}

}  // namespace

ListWindow* listWindowOfItem(ListItem* item) {
    ListWindow* list = listOfItem(item);
    if (!list)
        scriptError(scriptmsg::NoParentListWindow, item ? item->name.c_str() : "");
    return list;
}

const char* setStatement(ScriptContext& context, const char* p, std::string&) {
    std::string field;
    unsigned char terminator = 0;
    // The scan stops at the first "=", so any later one belongs to the expression. A ";" met first
    // means that the statement has no "=".
    p = scanStatement(p, field, SetFieldBytes, ";=", &terminator);
    if (!p)
        return nullptr;
    if (terminator == ';') {
        scriptError(scriptmsg::SetEqualsMissing);
        return nullptr;
    }
    field = std::string(trimSpaces(field));
    // Must come before setTarget: these names need no item, and "$@@checkrequirements" starts with
    // "$@", so it would be taken as the field "@checkrequirements" of the last added item.
    if (equalsNoCase(field, "constcost") || equalsNoCase(field, "$@@checkrequirements"))
        return setSwitch(context, p, field);
    // Keeps the name with its prefix for the message about an unknown field, since setTarget cuts
    // the prefix off.
    std::string written = field;
    ListItem* item = setTarget(field);
    if (!item)
        return nullptr;
    // The guard is tied to this local pointer for the rest of the statement. That is why item is
    // tested again after the substitution and before the redraw; do not replace it with an
    // unguarded copy.
    ItemSlotGuard guard(item);
    std::string expression;
    p = scanStatement(p, expression, RunBufferBytes, ";");
    if (!p)
        return nullptr;
    if (expression.empty()) {
        scriptError(scriptmsg::SetExpressionMissing);
        return nullptr;
    }
    if (!substituteExpression(context, expression, RunBufferBytes) || !item)
        return nullptr;
    OwnedValue value;
    // The expression is evaluated for the target, not always for the current item: after "$@" it
    // works on the last added one.
    if (evaluateCached(context.table, item, expression, value.value) != 0) {
        scriptError(scriptmsg::SetExpressionError, expression.c_str());
        return nullptr;
    }
    // The result is kept until after the redraw, because a field can have been changed in part
    // before setField fails.
    bool done = setField(context, item, field, written, value.value);
    if (item)
        redrawItem(item);
    return done ? p : nullptr;
}

const char* excludeStatement(const char* p) {
    ListItem* item = runState().lastAdded;
    // Without an added item the statement does nothing and the run goes on.
    if (item) {
        // The flag has to be set before the totals are brought up to date, or they would still be
        // worked out for an included item.
        item->flags |= ItemNotInTotal;
        updateItemTotals(item);
        markSheetModified(item->sheet);
    }
    return p;
}

const char* deleteItemStatement(ScriptContext& context, const char* p) {
    ScriptRunState& run = runState();
    // With two different sheets only the last added item can be deleted. With one sheet the last
    // added item still goes first, and the current item is taken only when nothing has been added.
    bool added = context.source != context.destination || run.lastAdded;
    ListItem* item = added ? run.lastAdded : run.position.currentItem;
    if (!item) {
        scriptError(scriptmsg::NoItemToDelete);
        return nullptr;
    }
    // Keeps the source sheet untouched: an item of any sheet but the destination is refused.
    if (item->sheet != context.destination) {
        scriptError(scriptmsg::DeleteOnlyAdded);
        return nullptr;
    }
    ListWindow* home = listWindowOfItem(item);
    if (!home) {
        scriptError(scriptmsg::NoListWindowForItem, item->name.c_str());
        return nullptr;
    }
    ListTarget target;
    // The list is looked up again by name to learn its dialog field too, which listRowsChanged
    // needs. This happens before the deletion, so a failed lookup stops the run with the item
    // still in place.
    std::string name(home->name.view());
    if (!findTargetList(context.destination, name, target))
        return nullptr;
    if (!deleteListItem(context.destination, home, item, nullptr, true, true)) {
        run.errorReported = true;
        return nullptr;
    }
    // The pointer would otherwise still name the deleted item, and a later option, exclude or "$@"
    // would use it.
    run.lastAdded = nullptr;
    markSheetModified(context.destination);
    listRowsChanged(target);
    return p;
}

const char* sublistStatement(ScriptContext& context, const char* p, int code) {
    std::string text;
    p = scanStatement(p, text, RunBufferBytes, ";");
    if (!p || !stripNameQuotes(text) || !substituteExpression(context, text, RunBufferBytes))
        return nullptr;
    // The first dot divides the names, so a list's name cannot hold one but a sublist's can:
    // "Spells.Fire.Low" means the sublist "Fire.Low" of the list "Spells".
    size_t dot = text.find('.');
    if (dot == std::string::npos) {
        scriptError(scriptmsg::MissingSublistName);
        return nullptr;
    }
    ListTarget target;
    if (!findTargetList(context.destination, std::string(trimSpaces(std::string_view(text).substr(0, dot))), target))
        return nullptr;
    std::string name(trimSpaces(std::string_view(text).substr(dot + 1)));
    if (name.empty()) {
        scriptError(scriptmsg::SublistNameMissing);
        return nullptr;
    }
    // Without a list box there is nothing to open or close. The run goes on, and the sublist's
    // name is not even looked up.
    if (!hasListBox(target))
        return p;
    ListItem* sublist = findSublistByName(target.list->items, name);
    if (!sublist) {
        scriptError(scriptmsg::SublistNotFound, name.c_str(), target.list->name.c_str());
        return nullptr;
    }
    // Tested after the search, so in a dialog's list a wrong name is reported as not found and
    // only an existing sublist gets this message.
    if (target.field) {
        scriptError(scriptmsg::SublistInDialogList);
        return nullptr;
    }
    bool open = code == ScOpenSublist;
    // The flag and the rows change only when the state differs. The row is selected either way, if
    // the host has set the hook.
    if (((sublist->flags & ItemOpen) != 0) != open) {
        sublist->flags = open ? (sublist->flags | ItemOpen) : (sublist->flags & ~ItemOpen);
        listRowsChanged(target);
    }
    if (auto select = scriptHostHooks().selectListRow)
        select(target.list, target.field, sublist);
    return p;
}

const char* sortListStatement(ScriptContext& context, const char* p) {
    std::string name;
    unsigned char terminator = 0;
    p = scanStatement(p, name, RunBufferBytes, ",;", &terminator);
    if (!p)
        return nullptr;
    if (utf8Length(name) > SortListNameChars) {
        scriptError(scriptmsg::SortlistParse);
        return nullptr;
    }
    if (!substituteExpression(context, name, RunBufferBytes) || !stripNameQuotes(name))
        return nullptr;
    name = std::string(trimSpaces(name));
    ListTarget target;
    // findList is called directly rather than through findTargetList, because this statement has
    // its own message for a missing list.
    target.list = findList(context.destination, name, &target.field);
    if (!target.list) {
        scriptError(scriptmsg::NoListInNewSheet, name.c_str());
        return nullptr;
    }
    // Both further parts may be left out: `sortlist Spells;` sorts by name, forward.
    int key = SortKeyName;
    bool reverse = false;
    // A comma as terminator announces another part, and sortWord replaces it with the one that
    // ended its word. In `sortlist Spells, cost, reverse;` the order "cost" ends at a comma, so
    // the direction is read too. In `sortlist Spells,,reverse;` the empty order keeps the name
    // key.
    if (terminator == ',') {
        std::string order;
        p = sortWord(context, p, order, ",;", scriptmsg::SortOrderParse, terminator);
        if (!p)
            return nullptr;
        if (!order.empty() && !sortKeyOf(order, key)) {
            scriptError(scriptmsg::UnknownSortOrder, order.c_str());
            return nullptr;
        }
    }
    if (terminator == ',') {
        std::string direction;
        // Only ";" ends this part, so a further comma becomes part of the word, which is then
        // refused as an unknown direction.
        p = sortWord(context, p, direction, ";", scriptmsg::SortDirectionParse, terminator);
        if (!p)
            return nullptr;
        if (equalsNoCase(direction, "reverse")) {
            reverse = true;
        } else if (!direction.empty() && !equalsNoCase(direction, "forward")) {
            scriptError(scriptmsg::UnknownSortDirection, direction.c_str());
            return nullptr;
        }
    }
    bool shown = hasListBox(target);
    // The items are sorted whether or not the list is on show. The rows are refreshed first and
    // the first item selected after that, only for a list box and a result above 0; otherwise the
    // selection is left alone.
    if (sortItems(context.destination, target.list->items, key, reverse, shown) > 0 && shown) {
        listRowsChanged(target);
        if (auto select = scriptHostHooks().selectListRow)
            select(target.list, target.field, target.list->items);
    }
    return p;
}

}  // namespace scrivan
