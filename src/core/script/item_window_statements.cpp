// insertitem, edititem, addautoitems, checkreq, checkallreq, showreq and showallreq.
#include "script/item_window_statements.h"

#include "base/text.h"
#include "base/text_utils.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "rules/auto_items.h"
#include "rules/list_item_edit.h"
#include "rules/requirement_eval.h"
#include "script/interaction_statements.h"
#include "script/interpreter.h"
#include "script/item_changes.h"
#include "sheet/master_items.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_interaction.h"
#include "script/script_limits.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Size limits for the raw statement text handed to scanStatement, except CheckListChars, which
// cuts a list name after substitution. Parts that go through substituteExpression get the larger
// limit RunBufferBytes there, so a short reference of a few bytes can still expand past its scan
// limit.
constexpr size_t FlagNameBytes = 128;
constexpr size_t AutoTextBytes = 5000;
constexpr size_t AutoFlagBytes = 65;
constexpr size_t CheckPartBytes = 256;
constexpr size_t CheckAllNameBytes = 64;
constexpr size_t CheckListChars = 32;

// Turns a window answer into the pointer convention of the statement functions: nullptr stops the
// run, and the error is already reported. The empty string is only a non-null success mark, never
// a script position, so callers test it and return their own p. A cancelled window also counts as
// success here; callers that care compare the answer with Done themselves.
const char* stopWithAnswer(WindowAnswer answer, const char* what) {
    if (answer == WindowAnswer::NotAvailable) {
        scriptError("%s", notAvailableMessage(what).c_str());
        return nullptr;
    }
    return "";
}

// A null sheet gives a null list, so a script without a destination ends in the caller's ordinary
// error for an unknown list name.
ListWindow* sheetListNamed(FileInfo* sheet, std::string_view name) { return sheet ? findList(sheet, name) : nullptr; }

// Opens or raises the window that shows the list: its dialog for a list field, else its list window.
bool openWindowOfList(FileInfo* sheet, ListWindow* list) {
    DialogField* field = nullptr;
    DialogWindow* dialog = nullptr;
    // One lookup does two jobs: it proves that the name leads back to this very list in this
    // sheet, and it fills field and dialog. For a list outside any dialog these stay null, which
    // selects the list window below.
    if (findList(sheet, list->name.view(), &field, &dialog) != list)
        return false;
    ScriptInteraction& interaction = scriptInteraction();
    // The interface takes the dialog's index, worked out by pointer subtraction, so dialog must
    // point into sheet->dialogs: the third element gives 2.
    if (field && dialog)
        return interaction.openDialogWindow(sheet, static_cast<int>(dialog - sheet->dialogs.data())) != WindowAnswer::NotAvailable;
    return interaction.openListWindow(sheet, list) != WindowAnswer::NotAvailable;
}

// The item's list, checked to be the destination sheet's, and the window that shows it: a list
// field's dialog is opened or raised; a list's own window is raised only when it is open.
ListWindow* openItemListWindow(FileInfo* sheet, ListItem* item) {
    ListWindow* list = nullptr;
    // An item inside a sublist may carry no list of its own, so the walk climbs the parents and
    // stops at the nearest one that has a list.
    for (ListItem* walk = item; walk && !list; walk = walk->parent)
        list = walk->list;
    if (!list) {
        scriptError("%s", "Unable to edit item -- can't find parent list window.");
        return nullptr;
    }
    // Comparing pointers, not just names, refuses an item whose list belongs to another sheet even
    // when the destination has a list with the same name.
    if (!sheet || findList(sheet, list->name.view()) != list) {
        scriptError("Cannot find list '%s' for item %s.", list->name.c_str(), item->name.c_str());
        return nullptr;
    }
    DialogField* field = nullptr;
    DialogWindow* dialog = nullptr;
    // The check above asked only for the list; this second lookup fetches the field and dialog
    // that decide which kind of window is needed.
    findList(sheet, list->name.view(), &field, &dialog);
    ScriptInteraction& interaction = scriptInteraction();
    if (field && dialog) {
        if (interaction.openDialogWindow(sheet, static_cast<int>(dialog - sheet->dialogs.data())) ==
            WindowAnswer::NotAvailable) {
            scriptError("Unable to open parent dialog window for %s", item->name.c_str());
            return nullptr;
        }
    } else if (interaction.raiseListWindow(sheet, list) == WindowAnswer::NotAvailable) {
        scriptError("%s", "Parent window not open.");
        return nullptr;
    }
    return list;
}

// The item of the one-part forms: the last added item (or the current one).
ListItem* itemToCheck(ScriptContext& context, const char* missing) {
    ScriptRunState& run = runState();
    // The last added item wins whenever there is one. Without one, the current item is used only
    // when source and destination are the same sheet; when they differ the result is null and the
    // caller's message is reported, because the current position need not belong to the
    // destination.
    ListItem* item = (context.source != context.destination || run.lastAdded) ? run.lastAdded : run.position.currentItem;
    if (!item)
        scriptError("%s", missing);
    return item;
}

// Reads the name of a result variable and trims it. An empty name is no error here, since
// setFlagVariable takes it as "store nothing". The terminator is needed only by callers that
// accept more parts after the name.
const char* readFlagName(const char* p, std::string& name, std::string_view stops, unsigned char* terminator = nullptr) {
    p = scanStatement(p, name, FlagNameBytes, stops, terminator);
    if (p)
        name = std::string(trimSpaces(name));
    return p;
}

// Matches without regard to case and only ever adds bits, so several flags in one statement add up
// and none clears another. The first two live in flags, the last two in flags2; a new flag must go
// to the field its constant belongs to.
bool setAutoFlag(ListItem* item, const std::string& flag) {
    if (equalsNoCase(flag, "autochargecost"))
        item->flags |= ItemAutoChargeCost;
    else if (equalsNoCase(flag, "dontmarkauto"))
        item->flags |= ItemDontMarkAuto;
    else if (equalsNoCase(flag, "deleteauto"))
        item->flags2 |= ItemDeleteAuto;
    else if (equalsNoCase(flag, "noautodup"))
        item->flags2 |= ItemNoAutoDup;
    else
        return false;
    return true;
}

}  // namespace

// Stores the 0 or 1 result of a statement. An empty name succeeds without touching the table,
// which is what makes the variable optional. An unknown variable is first defined as "0" and then
// set like an existing one; a null table with a non-empty name is reported as a definition error.
bool setFlagVariable(SymbolTable* table, const std::string& name, int value) {
    if (name.empty())
        return true;
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    if (!symbol)
        symbol = table ? defineVariable(table, name, "0") : nullptr;
    if (!symbol) {
        scriptError("Error defining '%s'", name.c_str());
        return false;
    }
    // Zero means success for setVariableValue, unlike the bool this function returns.
    if (setVariableValue(table, symbol, integerValue(value)) != 0) {
        scriptError("Error setting '%s'", name.c_str());
        return false;
    }
    return true;
}

// Expects a list name, optionally followed by a colon and a category, and a closing semicolon.
const char* insertItemStatement(ScriptContext& context, const char* p) {
    std::string text;
    unsigned char terminator = 0;
    p = scanStatement(p, text, RunBufferBytes, ";", &terminator);
    if (!p)
        return nullptr;
    if (terminator != ';') {
        scriptError("%s", "Missing ';' for insertitem");
        return nullptr;
    }
    // Substitution runs before the split at the colon, so a variable may supply the list name, the
    // category or both.
    if (!substituteExpression(context, text, RunBufferBytes) || !stripNameQuotes(text))
        return nullptr;
    std::string category;
    // Only the first colon splits. "Skills : Combat" has it at index 7, giving category "Combat"
    // and, after the trim below, list "Skills"; any later colon stays in the category. Without a
    // colon the category is passed on empty, while a colon with nothing behind it is an error.
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        category = std::string(trimSpaces(text.substr(colon + 1)));
        text = text.substr(0, colon);
        if (category.empty()) {
            scriptError("%s", "Missing category name after ':'");
            return nullptr;
        }
    }
    std::string name(trimSpaces(text));
    if (name.empty()) {
        scriptError("%s", "Missing list name for insertitem");
        return nullptr;
    }
    ListWindow* list = sheetListNamed(context.destination, name);
    if (!list) {
        scriptError("'%s' is not a list name.", name.c_str());
        return nullptr;
    }
    // The order matters: the list's window is opened first, and item selection is asked for only
    // if that worked.
    if (!openWindowOfList(context.destination, list) ||
        !stopWithAnswer(scriptInteraction().insertItem(context.destination, list, category), "item selection"))
        return nullptr;
    return p;
}

// Works on the last added item alone; unlike checkreq and showreq it never falls back to the
// current item.
const char* editItemStatement(ScriptContext& context, const char* p) {
    ListItem* item = runState().lastAdded;
    if (!item) {
        scriptError("%s", "No item to edit");
        return nullptr;
    }
    std::string name;
    // The variable name is read before any window opens, so a statement that cannot be scanned
    // fails without showing the user a dialog.
    p = readFlagName(p, name, ";");
    if (!p)
        return nullptr;
    ListWindow* list = openItemListWindow(context.destination, item);
    if (!list)
        return nullptr;
    WindowAnswer answer = scriptInteraction().editItem(context.destination, list, item);
    if (!stopWithAnswer(answer, "item edit dialog"))
        return nullptr;
    // NotAvailable has already stopped the statement, so 0 here means that the dialog was shown
    // but did not end with Done.
    return setFlagVariable(context.table, name, answer == WindowAnswer::Done ? 1 : 0) ? p : nullptr;
}

// Takes the automatic item text, then an optional result variable, then any number of flags. With
// "text, ok, noautodup, deleteauto;" the variable is ok, the loop runs twice, and the semicolon
// after deleteauto ends it.
const char* addAutoItemsStatement(ScriptContext& context, const char* p) {
    ListItem* item = runState().lastAdded;
    if (!item) {
        scriptError("%s", "No item to edit");
        return nullptr;
    }
    std::string text, name;
    unsigned char terminator = 0;
    p = scanStatement(p, text, AutoTextBytes, ";,", &terminator);
    if (!p || !substituteExpression(context, text, RunBufferBytes) || !stripNameQuotes(text))
        return nullptr;
    if (terminator == ',') {
        p = readFlagName(p, name, ";,", &terminator);
        if (!p)
            return nullptr;
    }
    // Each scan overwrites terminator, which drives the loop. The flags are put on the item here,
    // ahead of processAutoItems, so that they are in place when it runs.
    while (terminator == ',') {
        std::string flag;
        p = scanStatement(p, flag, AutoFlagBytes, ";,", &terminator);
        if (!p)
            return nullptr;
        flag = std::string(trimSpaces(flag));
        if (!setAutoFlag(item, flag)) {
            scriptError("Unknown flag for addautoitems: %s", flag.c_str());
            return nullptr;
        }
    }
    ListWindow* list = openItemListWindow(context.destination, item);
    if (!list)
        return nullptr;
    bool cancelled = false;
    ListCursor cursor{item};
    // A negative result is a failure and stops the run; errorReported is set by hand because no
    // scriptError is called on this path. Cancelling is not a failure: it comes back through
    // cancelled and ends as 0 in the variable.
    if (processAutoItems(context.destination, list, &cursor, item, text, nullptr, &cancelled) < 0) {
        runState().errorReported = true;
        return nullptr;
    }
    // The hook is optional, so a host without a row selection simply skips this. It also runs
    // after a cancel.
    if (auto select = scriptHostHooks().selectListRow)
        select(list, nullptr, item);
    return setFlagVariable(context.table, name, cancelled ? 0 : 1) ? p : nullptr;
}

// The character after the first part picks the form. In "Skills, Climbing, ok;" the comma means
// list, item and variable, and the item is looked up in the master list; in "ok;" the semicolon
// means that the part is the variable and an item already at hand is checked.
const char* checkReqStatement(ScriptContext& context, const char* p) {
    std::string first;
    unsigned char terminator = 0;
    p = scanStatement(p, first, CheckPartBytes, ",;", &terminator);
    if (!p || !substituteExpression(context, first, RunBufferBytes))
        return nullptr;
    FileInfo* sheet = context.destination;
    int met = 0;
    std::string variable;
    if (terminator == ',') {
        std::string itemName;
        if (!stripNameQuotes(first))
            return nullptr;
        // The list name is cut to CheckListChars before the lookup, so the error message below
        // shows the cut name too.
        std::string listName = utf8Cut(trimSpaces(first), CheckListChars);
        p = scanStatement(p, itemName, RunBufferBytes, ",;", &terminator);
        if (!p || !substituteExpression(context, itemName, RunBufferBytes) || !stripNameQuotes(itemName))
            return nullptr;
        p = scanStatement(p, variable, RunBufferBytes, ";");
        if (!p || !substituteExpression(context, variable, RunBufferBytes) || !stripNameQuotes(variable))
            return nullptr;
        variable = std::string(trimSpaces(variable));
        ListWindow* list = sheetListNamed(sheet, listName);
        if (!list) {
            scriptError("Unable to find a list named %s for the checkreq command.", listName.c_str());
            return nullptr;
        }
        // The master list is found by the list's category, not by its name, so lists sharing a
        // category check against the same master items.
        MasterList* master = findSheetMasterList(sheet, list->category.view());
        if (!master) {
            scriptError("Can't find data sheet list %s for %s.", list->category.c_str(), list->name.c_str());
            return nullptr;
        }
        // An item name missing from the master list is not an error: met stays 0 and the script
        // goes on, just as for unmet requirements.
        if (ListItem* item = findMasterItem(master, trimSpaces(itemName)))
            met = requirementsMet(sheet, list, item, true, true) ? 1 : 0;
    } else {
        variable = std::string(trimSpaces(first));
        ListItem* item = itemToCheck(context, "No item to check requirements on.");
        // A missing item was already reported by itemToCheck; the null list then stops the
        // statement.
        ListWindow* list = item ? listWindowOfItem(item) : nullptr;
        if (!list)
            return nullptr;
        met = requirementsMet(sheet, list, item, false, false) ? 1 : 0;
    }
    return setFlagVariable(context.table, variable, met) ? p : nullptr;
}

const char* checkAllReq(ScriptContext& context, const char* p) {
    std::string name;
    p = scanStatement(p, name, CheckAllNameBytes, ";");
    if (!p)
        return nullptr;
    name = std::string(trimSpaces(name));
    // Here the variable is required, since the result has no other outlet; an empty name would
    // otherwise pass silently through setFlagVariable.
    if (name.empty()) {
        scriptError("%s", "Unable to read variable name for checkAllReq");
        return nullptr;
    }
    int met = allRequirementsMet(context.destination) ? 1 : 0;
    return setFlagVariable(context.table, name, met) ? p : nullptr;
}

// Has no arguments to read, so p is handed back unchanged once the window has been shown.
const char* showAllReqStatement(ScriptContext& context, const char* p) {
    if (!stopWithAnswer(scriptInteraction().showAllRequirements(context.destination), "requirement check"))
        return nullptr;
    return p;
}

// Item and list are settled before the name is read, so a missing item is reported ahead of any
// problem in the rest of the statement. The variable gets 1 only for Done.
const char* showReqStatement(ScriptContext& context, const char* p) {
    ListItem* item = itemToCheck(context, "No item to show requirements for.");
    ListWindow* list = item ? listWindowOfItem(item) : nullptr;
    if (!list)
        return nullptr;
    std::string name;
    p = readFlagName(p, name, ";");
    if (!p)
        return nullptr;
    WindowAnswer answer = scriptInteraction().showRequirements(context.destination, list, item);
    if (!stopWithAnswer(answer, "requirement dialog"))
        return nullptr;
    return setFlagVariable(context.table, name, answer == WindowAnswer::Done ? 1 : 0) ? p : nullptr;
}

}  // namespace scrivan
