// Check Requirements, Show Requirements and Selection Rules through the command registry.
#include "gui/dialogs/requirement_commands.h"

#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/selection_rules_dialog.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/list_row_painter.h"
#include "rules/list_item_edit.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The item of the focused list row of the window (a list field or a list window's rows).
ListItem* focusedListItem(const CommandContext& context) { return focusedRowItem(context.window); }

// The dialogs stand over the command's own window; the frame steps in when the command came
// without one.
QWidget* ownerOf(const CommandContext& context) { return context.window ? context.window : context.frame; }

bool checkRequirements(const CommandContext& context) {
    checkAllPrereqDlg(ownerOf(context), context.sheet);
    return true;
}

bool showItemRequirements(const CommandContext& context) {
    ListItem* item = focusedListItem(context);
    // The same test as in showRequirementsState() guards the call itself, so a row without
    // requirements opens nothing and the command reports false.
    if (!item || item->requirements.empty())
        return false;
    showRequirements(ownerOf(context), context.sheet, listOfItem(item), item, false, nullptr);
    return true;
}

CommandState showRequirementsState(const CommandContext& context) {
    CommandState state;
    ListItem* item = focusedListItem(context);
    state.enabled = item && !item->requirements.empty();
    return state;
}

bool selectionRules(const CommandContext& context) {
    // Without a sheet there is no game system to take, so the user chooses one first. Giving up
    // that choice still counts as handled.
    if (!context.sheet) {
        if (GameSystem* system = chooseRulesGameSystem(ownerOf(context)))
            showSelectionRules(ownerOf(context), system, "");
        return true;
    }
    // The rules start from the category of the list that holds the focused row. It stays empty
    // when no row has the focus or the item belongs to no list.
    std::string category;
    if (ListItem* item = focusedListItem(context))
        if (ListWindow* list = listOfItem(item))
            category = std::string(list->category.view());
    showSelectionRules(ownerOf(context), context.sheet->gameSystem, category);
    return true;
}

}  // namespace

void installRequirementCommands() {
    installRequirementDialogs();
    registerCommand(CmdCheckRequirements, {checkRequirements, {}, true});
    // Whether this command is enabled depends on the focused row, hence its state function; the
    // other two are registered with none.
    registerCommand(CmdShowRequirements, {showItemRequirements, showRequirementsState, true});
    registerCommand(CmdSelectionRules, {selectionRules, {}, false});
}

}  // namespace scrivan
