// Undo on the sheet's stack, and the windows an undo opens to show what it put back.
#include "gui/shell/undo_commands.h"

#include "gui/platform/command_registry.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/sheet_windows.h"
#include "items/field_undo.h"
#include "rules/item_undo.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"
#include "sheet/undo_stack.h"

namespace scrivan {
namespace {

// Matches by address, not by content, so the dialog must be an element of the sheet's own array; a
// null or foreign dialog gives -1.
int dialogIndexOf(const FileInfo* sheet, const DialogWindow* dialog) {
    for (int i = 0; i < sheet->dialogCount; ++i)
        if (&sheet->dialogs[static_cast<size_t>(i)] == dialog)
            return i;
    return -1;
}

// The dialog window of the field, opened or raised; null when it cannot be.
DialogSurface* shownDialog(FileInfo* sheet, const DialogField* field) {
    // A null field takes the same way out as a dialog the sheet does not hold: index -1, nothing
    // opened.
    int index = field ? dialogIndexOf(sheet, field->dialog) : -1;
    if (index < 0)
        return nullptr;
    // Dialog 0 is not opened here: it is shown only if it already has a window, else the lookup
    // below ends the call with null.
    if (index > 0 && !openDialogWindow(sheet, index))
        return nullptr;
    MdiChild* window = dialogWindowOf(sheet, index);
    if (!window)
        return nullptr;
    raiseChildWindow(window);
    auto* dialog = qobject_cast<DialogChild*>(window);
    return dialog ? dialog->surface() : nullptr;
}

void showUndoneField(FileInfo* sheet, DialogField* field) {
    if (DialogSurface* surface = shownDialog(sheet, field))
        surface->showUndoneField(field);
}

// The first field that shows the list, in dialog order and then field order; null means that no
// dialog holds it.
DialogField* listFieldOf(FileInfo* sheet, const ListWindow* list) {
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list == list)
                return field;
    return nullptr;
}

ListBox* showUndoneList(FileInfo* sheet, ListWindow* list) {
    if (!sheet || !list)
        return nullptr;
    // A list inside a dialog is shown through that dialog; only one without a field gets a list
    // window of its own.
    if (DialogField* field = listFieldOf(sheet, list)) {
        if (!shownDialog(sheet, field))
            return nullptr;
    } else {
        // The list's distance from the start of the sheet's lists is its index: the third one
        // gives 2.
        int index = static_cast<int>(list - sheet->lists.data());
        if (index < 0 || index >= sheet->listCount || !openListWindow(sheet, index))
            return nullptr;
        raiseChildWindow(listWindowOf(sheet, index));
    }
    // Looked up only now, after either branch has brought up the window that shows the list.
    ListView* view = viewOfList(list);
    return view ? &view->box() : nullptr;
}

}  // namespace

void installUndoCommands() {
    CommandHandler undo;
    undo.run = [](const CommandContext& context) {
        undoLast(context.sheet);
        return true;
    };
    undo.state = [](const CommandContext& context) {
        CommandState state;
        // An edit still in the edit field enables Undo even when the sheet has nothing to undo.
        state.enabled = canUndo(context.sheet) || editFieldHasEdit();
        return state;
    };
    registerCommand(CmdUndo, undo);
    setFieldUndoShower(showUndoneField);
    setUndoListShower(showUndoneList);
}

}  // namespace scrivan
