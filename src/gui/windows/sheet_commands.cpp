// The shared sheet commands and saving.
#include "gui/windows/sheet_commands.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <set>
#include <vector>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/files.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/run_dialog.h"
#include "gui/windows/details_window.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/notes_window.h"
#include "gui/windows/sheet_windows.h"
#include "rules/list_view.h"
#include "script/script_runs.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_state.h"
#include "sheet/sheet_writer.h"

namespace scrivan {
namespace {

// Runs the commands that a sheet's windows share, reports their menu state and saves the sheet. A
// command is tried against the fixed cases first, then the sheet's numbered dialogs, and last the
// command registry, whose answer decides whether it was handled. Menu state goes the other way
// round and asks the registry first. Saving collects text still held in windows, settles the path,
// writes the file and only then updates the sheet's record. Two pieces of state outlive a call:
// the installed generate command and the ids of converted sheets not yet saved.
void (*generateCharacterCommand)(FileInfo*) = nullptr;

// Every open window of the sheet shows what its records hold now: list rows, fields and totals.
void showSheetAgain(FileInfo* sheet) {
    refreshSheetListViews(sheet);
    showSheetFieldValues(sheet);
    for (MdiChild* window : windowsOfSheet(sheet))
        sendSheetMessage(window, SheetMessage::Repaint);
}

// Recalculate: every item of every list computed again, then shown.
void recalculate(FileInfo* sheet) {
    // The texts must be computed before the windows are refreshed, or the lists would show the old
    // ones.
    refreshListTexts(sheet);
    showSheetAgain(sheet);
}

// Reload Character Sheet Script: the load script read from its file and run again, then shown
// (unless the script closed the sheet).
void reloadSheetScript(FileInfo* sheet) {
    // The script can close the sheet, so from here the pointer is only compared with the open
    // sheets and not followed until it is found among them.
    initSheetScript(sheet);
    const std::vector<FileInfo*> open = openSheets();
    if (std::find(open.begin(), open.end(), sheet) != open.end())
        showSheetAgain(sheet);
}

// Cut, copy, paste and clear for the window that has the focus.
void editFocusWindow(int id) {
    QWidget* focus = QApplication::focusWidget();
    // qobject_cast gives null for a null or different widget, so with the focus elsewhere the
    // command does nothing.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (id == CmdCut) line->cut();
        else if (id == CmdCopy) line->copy();
        else if (id == CmdPaste) line->paste();
        else if (id == CmdClear) line->del();
        else if (id == CmdUndo) line->undo();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        // textCursor() returns a copy, but removing text through it still changes the document, so
        // Clear needs no setTextCursor.
        if (id == CmdCut) plain->cut();
        else if (id == CmdCopy) plain->copy();
        else if (id == CmdPaste) plain->paste();
        else if (id == CmdClear) plain->textCursor().removeSelectedText();
        else if (id == CmdUndo) plain->undo();
    }
}

// Every window of the sheet: its dialogs (dialog 0 is the sheet window, raised), lists, notes and
// details; then the window that asked comes to the front again.
void openAllWindows(FileInfo* sheet, MdiChild* window) {
    for (int i = 0; i < sheet->dialogCount; ++i)
        openDialogWindow(sheet, i);
    for (int i = 0; i < sheet->listCount; ++i)
        openListWindow(sheet, i);
    openNotesWindow(sheet);
    openDetailsWindow(sheet);
    // Opening the others may have covered the asking window, so this has to come last.
    raiseChildWindow(window);
}

// The Save dialog's answer for the sheet: the chosen path with the sheet extension when it has none.
bool askSavePath(FileInfo* sheet, std::string& path) {
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = loadString(StrSaveSheetTitle);
    request.defaultExtension = loadString(StrSheetExtension);
    // A sheet without a path is offered under its own name plus the extension; one with a path is
    // offered under its located file.
    request.fileName = sheet->path.empty() ? sheet->name.str() + "." + loadString(StrSheetExtension)
                                           : fromFsPath(locateFile(sheet->path.view()));
    // The Examples folder is suggested only while the sheet has no path of its own.
    if (sheet->path.empty())
        request.folder = joinPath(sourceDirectory(), "Examples");
    std::vector<std::string> parts;
    // The parts come in pairs that each make one filter: four parts give two filters, and an odd
    // last part is dropped.
    if (loadFilterString(StrSheetFilter, parts))
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            request.filters.push_back({parts[i], parts[i + 1]});
    FileChoice choice;
    int error = 0;
    // The message appears only when an error code was set; otherwise the function just returns
    // false and path keeps its value.
    if (!runSaveDialog(request, choice, error) || choice.paths.empty()) {
        if (error != 0)
            showMessage("Can't get file name (error %ld)", static_cast<long>(error));
        return false;
    }
    path = choice.paths.front();
    // Only the file name is searched for a dot, so "my.games/hero" still gets the extension
    // although its folder has a dot.
    std::string name = splitFileName(path, MaxPathChars + 1).value_or(path);
    if (name.find('.') == std::string::npos)
        path += "." + loadString(StrSheetExtension);
    return true;
}

// A converted sheet is named after the file it came from; before its first save replaces a file of
// that name, the user says so or picks another name.
std::set<int32_t>& convertedSheets() {
    static std::set<int32_t> ids;
    return ids;
}

bool keepConvertedTarget(FileInfo* sheet, std::string& path) {
    // Sheets that were not converted, and targets that don't exist yet, pass without a question.
    if (!convertedSheets().count(sheet->id) || !QFileInfo::exists(QString::fromStdString(path)))
        return true;
    // The second button, No, is the default, so a hasty Enter does not replace the file.
    int answer = showMessageBox("Save", MsgYesNo | MsgIconQuestion | MsgDefaultSecond,
                                "%s already exists.\r\nDo you want to replace it?", path.c_str());
    // No leads to the Save dialog, and cancelling that stops the whole save.
    return answer == ResultYes || askSavePath(sheet, path);
}

}  // namespace

// The id is stored rather than the pointer, so the mark never refers to a sheet's memory.
void markConvertedSheet(const FileInfo* sheet) { convertedSheets().insert(sheet->id); }

void setGenerateCharacterCommand(void (*command)(FileInfo* sheet)) { generateCharacterCommand = command; }

bool saveSheetAs(FileInfo* sheet, QWidget*, bool askName) {
    if (!sheet)
        return false;
    // Text typed in the notes and details windows has to reach the sheet before it is written, or
    // the file would lack it.
    if (auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet)))
        notes->saveNotesText();
    keepDetailsText(sheet);
    std::string path = sheet->path.str();
    // A new sheet or one without a path asks for a name even on a plain Save.
    if (askName || (sheet->flags & SheetNew) || path.empty())
        if (!askSavePath(sheet, path))
            return false;
    if (!askName && !keepConvertedTarget(sheet, path))
        return false;
    // Checked after the dialogs, since they may have changed the path.
    if (utf8Length(path) > MaxPathChars) {
        showMessage("Names too long");
        return false;
    }
    // On failure the path, name, new flag and converted mark stay as they were, so the next save
    // asks the same questions again.
    if (!saveSheet(*sheet, path))
        return false;
    // From here the file exists under this path, so later saves go to it without asking, and the
    // windows are retitled last to show the new name.
    sheet->path = path;
    sheet->name = splitFileName(path, MaxPathChars + 1).value_or(path);
    sheet->flags &= ~SheetNew;
    convertedSheets().erase(sheet->id);
    retitleSheetWindows(sheet);
    return true;
}

// True means the command was recognised, not that it succeeded: a cancelled save also returns
// true.
bool sheetProcCommand(FileInfo* sheet, MdiChild* window, int id) {
    if (!sheet)
        return false;
    switch (id) {
    case CmdSave: saveSheetAs(sheet, window, false); return true;
    case CmdSaveAs: saveSheetAs(sheet, window, true); return true;
    case CmdUndo: case CmdCut: case CmdCopy: case CmdPaste: case CmdClear: editFocusWindow(id); return true;
    case CmdNotes: openNotesWindow(sheet); return true;
    case CmdOnlineSupport: showOnlineSupport(); return true;
    case CmdOpenAll: openAllWindows(sheet, window); return true;
    case CmdRecalculate: recalculate(sheet); return true;
    case CmdReloadSheetScript: reloadSheetScript(sheet); return true;
    case CmdNotImplemented: showCommandNotImplemented(); return true;
    case CmdGenerateCharacter:
        // With no command installed, the id falls through to the registry below.
        if (!generateCharacterCommand)
            break;
        generateCharacterCommand(sheet);
        return true;
    case CmdOverlapWindows: {
        auto key = openProgramKey();
        // Flips the stored setting: nonzero becomes 0, and 0 becomes 1.
        writeSetting(key.get(), setting::OverlappingWindows, readSetting(key.get(), setting::OverlappingWindows) ? 0 : 1);
        return true;
    }
    default: break;
    }
    // With a dialogCount of 3, indexes 0 to 2 are handled here; a higher dialog number goes on to
    // the registry.
    if (isDialogCommand(id) && id - CmdDialogWindow0 < sheet->dialogCount) {
        int index = id - CmdDialogWindow0;
        // Dialog 0 is the sheet window, so it is raised if present and not opened here.
        if (index == 0) {
            if (MdiChild* sheetWindow = dialogWindowOf(sheet, 0))
                raiseChildWindow(sheetWindow);
        } else {
            openDialogWindow(sheet, index);
        }
        return true;
    }
    return runRegisteredCommand({id, sheet, window, window ? window->window() : nullptr});
}

CommandState sheetCommandState(const FileInfo* sheet, int id) {
    CommandState state;
    if (!sheet)
        return state;
    // A registered state wins over the cases below. It is asked without a window, so state
    // handlers must cope with null ones; the const_cast is there because the context takes a
    // non-const sheet.
    if (registeredCommandState({id, const_cast<FileInfo*>(sheet), nullptr, nullptr}, state))
        return state;
    switch (id) {
    // Both the script and the template must be named; one alone leaves the command grey.
    case CmdGenerateCharacter: state.enabled = !sheet->generationScript.empty() && !sheet->generationTemplate.empty(); break;
    case CmdReloadSheetScript: state.enabled = !sheet->loadScript.empty(); break;
    case CmdGameSystemPreferences: state.enabled = sheet->gameSystem && sheet->gameSystem->preferences; break;
    case CmdGameSystemContents:
    case CmdGameSystemTutorial:
    case CmdGameSystemInfo: state.enabled = !sheet->help.empty(); break;
    case CmdOverlapWindows: state.checked = settingOn(setting::OverlappingWindows); break;
    default: break;
    }
    return state;
}

}  // namespace scrivan
