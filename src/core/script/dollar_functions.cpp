// The "$+" functions, one per row of the function table.
#include "script/dollar_functions.h"

#include <array>
#include <memory>
#include <string_view>

#include "base/short_date.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "gamesystem/game_systems.h"
#include "items/item_fields.h"
#include "rules/random_pick.h"
#include "rules/selection_rules.h"
#include "script/interpreter.h"
#include "sheet/master_items.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Lives for one function call only: the arguments are a view into the caller's string and result
// refers to the caller's variable, so neither may be kept. A function returns false when the
// substitution fails.
struct FunctionCall {
    ScriptContext& context;
    std::string_view arguments;
    std::string& result;
};

std::string_view trimmed(std::string_view text) { return trimSpaces(text); }

// The list of that name (at most 63 characters) of the sheet, or null after "'%s' is not a list name.".
ListWindow* namedList(FileInfo* sheet, std::string_view name) {
    std::string listName(trimmed(name).substr(0, NameBytes - 1));
    ListWindow* list = findList(sheet, listName);
    if (!list)
        scriptError(scriptmsg::NotAListName, listName.c_str());
    return list;
}

// The list's data-sheet list: its game system's master list of the list's category.
MasterList* dataSheetList(FileInfo* sheet, ListWindow* list) {
    MasterList* master = findSheetMasterList(sheet, list->category.view());
    if (!master)
        scriptError(scriptmsg::NoDataSheetList, list->category.c_str(), list->name.c_str());
    return master;
}

const char* flag(bool on) { return on ? "1" : "0"; }

// "list , item": the list and the item name; false after the function's message.
bool listAndItem(FunctionCall& call, FileInfo* sheet, const char* function, ListWindow*& list, std::string& item) {
    // Only the first comma splits, so an item name may contain commas: "Gear, Rope, long" means
    // the list "Gear" and the item "Rope, long".
    size_t comma = call.arguments.find(',');
    if (comma == std::string_view::npos) {
        scriptError(scriptmsg::CommaAfterList, function);
        return false;
    }
    // The list is checked before the item name, so a wrong list is reported first.
    list = namedList(sheet, call.arguments.substr(0, comma));
    if (!list)
        return false;
    item = std::string(trimmed(call.arguments.substr(comma + 1)));
    if (item.empty()) {
        scriptError(scriptmsg::ItemNameMissing, function);
        return false;
    }
    return true;
}

bool sheetListHolds(FunctionCall& call, FileInfo* sheet) {
    ListWindow* list = nullptr;
    std::string item;
    if (!listAndItem(call, sheet, "inlist", list, item))
        return false;
    // An item that is not found is an answer, "0", not a failure. The plain name is tried first,
    // then the wider search by any name.
    call.result = flag(findItem(list->items, item) || findItemByAnyName(list->items, item));
    return true;
}

bool functionInlist(FunctionCall& call) { return sheetListHolds(call, call.context.destination); }
bool functionInsourcelist(FunctionCall& call) { return sheetListHolds(call, call.context.source); }

// Uses the sheet's list only for its category; the item is searched in the data sheets' master
// list, so "1" does not mean that the sheet holds it.
bool functionAvailable(FunctionCall& call) {
    ListWindow* list = nullptr;
    std::string item;
    if (!listAndItem(call, call.context.destination, "available", list, item))
        return false;
    MasterList* master = dataSheetList(call.context.destination, list);
    if (!master)
        return false;
    call.result = flag(findMasterItem(master, item) || findItemByAnyName(master->items, item));
    return true;
}

// The list named by the whole argument text, which may not be empty.
ListWindow* wholeArgumentList(FunctionCall& call, const char* function) {
    if (trimmed(call.arguments).empty()) {
        scriptError(scriptmsg::ParenAfterList, function);
        return nullptr;
    }
    return namedList(call.context.destination, call.arguments);
}

// Scripts count rows from 1, the hook from 0: caret row 0 gives "1". No caret row, or no hook at
// all, gives "-1", so "0" does not occur.
bool functionSelectedIndex(FunctionCall& call) {
    ListWindow* list = wholeArgumentList(call, "selectedIndex");
    if (!list)
        return false;
    int row = -1;
    if (scriptHostHooks().listCaretRow)
        row = scriptHostHooks().listCaretRow(list);
    call.result = std::to_string(row < 0 ? -1 : row + 1);
    return true;
}

bool functionListCount(FunctionCall& call) {
    ListWindow* list = wholeArgumentList(call, "listCount");
    if (!list)
        return false;
    // Follows next only, so a sublist counts as one row and its contents are left out.
    int count = 0;
    for (const ListItem* item = list->items; item; item = item->next)
        ++count;
    call.result = std::to_string(count);
    return true;
}

// Takes "list.item, field". The first dot ends the list name and the first comma after it ends the
// item name, so "Gear.Rope no. 2, cost" reads the field "cost" of the item "Rope no. 2".
bool functionValue(FunctionCall& call) {
    size_t dot = call.arguments.find('.');
    if (dot == std::string_view::npos) {
        scriptError(scriptmsg::DotAfterList);
        return false;
    }
    ListWindow* list = namedList(call.context.destination, call.arguments.substr(0, dot));
    if (!list)
        return false;
    MasterList* master = dataSheetList(call.context.destination, list);
    if (!master)
        return false;
    std::string_view rest = call.arguments.substr(dot + 1);
    size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        scriptError(scriptmsg::ItemNameMissing, "value");
        return false;
    }
    std::string field(trimmed(rest.substr(comma + 1)));
    if (field.empty()) {
        scriptError(scriptmsg::FieldNameMissing);
        return false;
    }
    std::string itemName(trimmed(rest.substr(0, comma)));
    ListItem* item = findMasterItem(master, itemName);
    // Cleared first, so an item the master list lacks gives an empty text and still succeeds.
    call.result.clear();
    if (item)
        getItemField(item, field, call.result);
    return true;
}

// The sublist of that name at the level of the chain; null after its message.
ListItem* sublistAtLevel(ListItem* chain, std::string_view name) {
    // The first entry with that name decides: if it is a plain item, the search ends with a
    // message even when a sublist of the same name follows.
    for (ListItem* item = chain; item; item = item->next) {
        if (!equalsNoCase(item->name, name))
            continue;
        if (!item->isSublist()) {
            scriptError(scriptmsg::NotASublist, std::string(name).c_str());
            return nullptr;
        }
        return item;
    }
    scriptError(scriptmsg::SublistMissing, std::string(name).c_str());
    return nullptr;
}

// Takes a list name, optionally followed by sublist names separated by dots, and gives the name of
// a random item from the master list at that place.
bool functionRandselect(FunctionCall& call) {
    std::string_view path = call.arguments;
    size_t dot = path.find('.');
    ListWindow* list = namedList(call.context.destination, path.substr(0, dot));
    if (!list)
        return false;
    MasterList* master = dataSheetList(call.context.destination, list);
    if (!master)
        return false;
    ListItem* level = master->items;
    // Stays null when the path names no sublist, which leaves the pick to the whole master list.
    ListItem* start = nullptr;
    // Goes one level down per dot. For "Spells.Fire.Minor" the first turn finds Fire among the
    // master list's items, the second finds Minor among Fire's children, and with no dot left the
    // loop ends.
    while (dot != std::string_view::npos) {
        path = path.substr(dot + 1);
        dot = path.find('.');
        ListItem* sublist = sublistAtLevel(level, trimmed(path.substr(0, dot)));
        if (!sublist)
            return false;
        level = sublist->children;
        start = sublist->children;
    }
    // Built for the list's category and owned here, so the rules last until the pick is done.
    std::unique_ptr<ActiveRuleSet> rules = buildActiveRules(call.context.destination, list->category.view());
    // The test of level matters for an empty sublist: start is then null as well, and without the
    // test the call would look like a pick from the whole list.
    ListItem* picked = level ? pickRandomItem(master, start, rules.get(), false, nullptr) : nullptr;
    if (!picked) {
        scriptError(scriptmsg::NoRandomItem);
        return false;
    }
    call.result = picked->name;
    return true;
}

// The active window or field of the destination sheet; without one the substitution fails quietly.
bool functionCurrentWindow(FunctionCall& call) {
    auto ask = scriptHostHooks().currentWindowName;
    std::optional<std::string> name = ask ? ask(call.context.destination) : std::nullopt;
    if (!name)
        return false;
    call.result = *name;
    return true;
}

// A missing hook and a hook without an answer are treated alike, with no message, as for
// currentWindow.
bool functionCurrentField(FunctionCall& call) {
    auto ask = scriptHostHooks().currentFieldName;
    std::optional<std::string> name = ask ? ask(call.context.destination) : std::nullopt;
    if (!name)
        return false;
    call.result = *name;
    return true;
}

bool functionDate(FunctionCall& call) {
    call.result = formatToday();
    return true;
}

struct FunctionEntry {
    const char* name;
    bool (*run)(FunctionCall& call);
};

// Names are matched without case. The count must follow the rows: too many do not compile, while
// too few leave a null name at the end that the lookup would compare.
constexpr std::array<FunctionEntry, 10> Functions{{
    {"randselect", functionRandselect},
    {"inlist", functionInlist},
    {"insourcelist", functionInsourcelist},
    {"available", functionAvailable},
    {"selectedIndex", functionSelectedIndex},
    {"listCount", functionListCount},
    {"value", functionValue},
    {"currentWindow", functionCurrentWindow},
    {"currentField", functionCurrentField},
    {"date", functionDate},
}};

}  // namespace

// Handles a name written without parentheses. Only "canceled" is valid there; other names, those
// of the table included, get the message about the missing parenthesis.
bool dollarCanceled(const std::string& name, std::string& result) {
    if (!equalsNoCase(name, "canceled")) {
        scriptError(scriptmsg::FunctionParenMissing, name.c_str());
        return false;
    }
    result = runState().progressCanceled ? "1" : "0";
    return true;
}

bool runDollarFunction(ScriptContext& context, const std::string& name, const std::string& arguments,
                       std::string& result) {
    for (const FunctionEntry& entry : Functions) {
        if (!equalsNoCase(name, entry.name))
            continue;
        // Binds the caller's strings for this one call, so the function writes its result directly
        // into the caller's variable.
        FunctionCall call{context, arguments, result};
        return entry.run(call);
    }
    // Reached only when no row of the table matched; a function that fails returns from the loop
    // with its own result.
    scriptError(scriptmsg::UnknownFunction, name.c_str());
    return false;
}

}  // namespace scrivan
