// The list tool commands and opening associated sheets.
#include "gui/shell/list_tool_commands.h"

#include <QListWidget>
#include <QPointer>
#include <filesystem>

#include "base/messages.h"
#include "files/files.h"
#include "files/paths.h"
#include "gui/dialogs/associated_files_dialog.h"
#include "gui/dialogs/list_sort_dialog.h"
#include "gui/dialogs/list_summary_dialog.h"
#include "gui/dialogs/preferences_dialog.h"
#include "gui/dialogs/search_change_dialog.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/list_row_painter.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/frame_furniture.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/sheet_windows.h"
#include "files/path_parts.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// The focused list field of the command's window: its list and list box.
struct FocusedList {
    // Neither pointer is owned. They are set together or both stay null, so testing list is
    // enough.
    ListWindow* list = nullptr;
    QListWidget* widget = nullptr;
};

// Looks first for a list box that belongs to a list window, which needs no focus, and only then at
// the focused field of a dialog window. An empty result means there is no list to work on.
FocusedList focusedList(const CommandContext& context) {
    if (context.window)
        for (auto* widget : context.window->findChildren<QListWidget*>())
            if (ListView* view = ListView::of(widget); view && view->inListWindow())
                return {view->list(), widget};
    auto* child = qobject_cast<DialogChild*>(context.window);
    if (!child || !child->surface())
        return {};
    DialogField* field = child->surface()->focusedField();
    auto* widget = qobject_cast<QListWidget*>(child->surface()->focusControl());
    // The field and the focused control must agree: a focused text field, or a list field with no
    // list attached, gives an empty result.
    if (!field || field->kind != FieldList || !field->list || !widget)
        return {};
    return {field->list, widget};
}

// Compares the files on disk, not the spelling, so two different paths to one file match. With the
// error argument a missing file gives false instead of an exception.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(locateFile(a), locateFile(b), error);
}

bool runListTool(const CommandContext& context) {
    // Returning false reports the command as not handled when no list has the focus.
    FocusedList focused = focusedList(context);
    if (!focused.list)
        return false;
    ListToolView view = listFieldView(focused.widget, focused.list);
    QWidget* owner = context.window;
    switch (context.id) {
    case CmdSort: sortListCommand(owner, context.sheet, focused.list, view); break;
    // Search and Search Again share one function and differ only in the last flag.
    case CmdSearch: searchAndChange(owner, context.sheet, focused.list, view, true); break;
    case CmdSearchAgain: searchAndChange(owner, context.sheet, focused.list, view, false); break;
    case CmdListSummary: showListSummary(owner, context.sheet, focused.list); break;
    default: return false;
    }
    return true;
}

}  // namespace

ListToolView listFieldView(QListWidget* widget, ListWindow* list) {
    // The callbacks hold a guarded pointer, so if the list box is destroyed while a tool still
    // keeps the view, caretItem gives null and the other two do nothing.
    QPointer<QListWidget> box(widget);
    ListToolView view;
    view.caretItem = [box] { return box ? widgetRowItem(box, box->currentRow()) : nullptr; };
    view.refreshRows = [box] {
        if (ListView* shown = box ? ListView::of(box) : nullptr)
            shown->sync();
    };
    view.selectOnly = [box](ListItem* item) {
        if (!box)
            return;
        // The old selection goes first, so an item that has no row leaves nothing selected.
        // Otherwise the scan stops at its row: an item shown in row 2 makes row 2 current and
        // scrolls it into view.
        box->clearSelection();
        for (int row = 0; row < box->count(); ++row)
            if (widgetRowItem(box, row) == item) {
                box->setCurrentRow(row);
                box->scrollToItem(box->item(row));
                return;
            }
    };
    return view;
}

bool activateOrOpenSheet(const std::string& path) {
    // A sheet that is already open is raised, not opened twice, and counts as success even if its
    // first dialog has no window. Sheets with an empty path have no file to compare and are passed
    // over.
    for (FileInfo* sheet : openSheets())
        if (!sheet->path.empty() && samePath(sheet->path.str(), path)) {
            if (MdiChild* window = dialogWindowOf(sheet, 0))
                raiseChildWindow(window);
            return true;
        }
    // Messages show the file name alone, or the whole path when it can't be split.
    std::string shown = splitFileName(path, MaxPathChars + 1).value_or(path);
    int kind = getFileKind(fromFsPath(locateFile(path)), nullptr, 0, nullptr);
    if (kind == FileCannotOpen) {
        reportFileNotOpened(path, shown);
        return false;
    }
    // Only sheets and templates open from here: nothing is handed to another program or run.
    if (kind != FileCharacterSheet && kind != FileCharacterTemplate) {
        showMessage("The file '%s' is not a character sheet.", shown.c_str());
        return false;
    }
    MdiChild* made = nullptr;
    // Success needs both a true result and a window actually made.
    return openDocument(nullptr, path, shown, &made, false) && made;
}

void installListToolCommands() {
    // One handler serves all four commands; runListTool tells them apart by context.id, so an id
    // added here also needs a case there.
    CommandHandler listTool{runListTool, {}, true};
    for (int id : {CmdSort, CmdSearch, CmdSearchAgain, CmdListSummary})
        registerCommand(id, listTool);
    // The dialog gets activateOrOpenSheet as its callback for opening an associated file.
    registerCommand(CmdAssociatedFiles, {[](const CommandContext& context) {
                                             editAssociatedFiles(context.window, context.sheet, activateOrOpenSheet);
                                             return true;
                                         },
                                         {},
                                         true});
    registerCommand(CmdPreferences, {[](const CommandContext& context) {
                                         // Works without a sheet, and is owned by the frame when
                                         // there is one. The callback shows the bars again so that
                                         // changed preferences take effect on them.
                                         editPreferences(context.frame ? context.frame : context.window, [] {
                                             if (FrameFurniture* furniture = frameFurniture())
                                                 furniture->showBars();
                                         });
                                         return true;
                                     },
                                     {},
                                     false});
}

}  // namespace scrivan
