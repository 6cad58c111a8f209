// The shell's side of script runs, and Generate Character.
#include "gui/shell/script_shell.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>
#include <optional>

#include "base/messages.h"
#include "base/string_table.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gui/platform/active_window_keeper.h"
#include "gui/platform/input_rule.h"
#include "gui/platform/qt_host.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/script_interaction_shell.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/sheet_windows.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_messages.h"
#include "script/script_runs.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The shell's side of the input rule. While a script runs: in the frame, the windows of the sheets
// it holds and the furniture whose rows and buttons run commands take no input; other windows
// (dialogs, Select Item, the progress window, other sheets) take it. While a data sheet is read, only
// the dialogs and popups it may show take input (a read can free the master items a modeless window
// shows). The menu bar always opens: its entries grey by the command state.
bool refusesInput(QWidget* widget, HeldWork work) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<QMenuBar*>(w))
            return false;
    QWidget* window = widget->window();
    if (work == HeldWork::DataSheetRead)
        return !window->isModal() && window->windowType() != Qt::Popup;
    QMdiArea* area = sheetMdiArea();
    if (!area || window != area->window())
        return false;
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* child = qobject_cast<MdiChild*>(w))
            return scriptHoldsSheet(child->sheet());
    return true;
}

void holdChanged(HeldWork work) {
    if (FrameFurniture* furniture = frameFurniture())
        furniture->showHeldWork(work);
}

// The document windows held for a script run; after it the window in front and its field are
// given back (disabling took the focus out of them).
void enableDocuments(bool enable) {
    static std::optional<ActiveWindowKeeper> inFront;
    QMdiArea* area = sheetMdiArea();
    if (!area)
        return;
    if (!enable && !inFront)
        inFront.emplace();
    area->setEnabled(enable);
    if (!enable)
        return;
    bool restored = inFront && inFront->restore();
    inFront.reset();
    if (!restored)
        area->setFocus(Qt::OtherFocusReason);
}

// The current document window when it shows a dialog of the sheet, looked up at each call.
DialogChild* currentDialogOf(const FileInfo* sheet) {
    QMdiArea* area = sheetMdiArea();
    auto* child = area ? qobject_cast<DialogChild*>(area->currentSubWindow()) : nullptr;
    if (!child || child->isDestroyed() || !sheet || child->sheet() != sheet)
        return nullptr;
    return child;
}

std::optional<std::string> currentWindowName(FileInfo* sheet) {
    DialogChild* child = currentDialogOf(sheet);
    if (!child || child->index() < 0 || child->index() >= sheet->dialogCount)
        return std::nullopt;
    return sheet->dialogs[static_cast<size_t>(child->index())].name.str();
}

std::optional<std::string> currentFieldName(FileInfo* sheet) {
    DialogChild* child = currentDialogOf(sheet);
    DialogField* field = child && child->surface() ? child->surface()->focusedField() : nullptr;
    if (!field)
        return std::nullopt;
    return field->name;
}

// The caret row of the list's open window, or -1 without a window or a caret.
int listCaretRow(ListWindow* list) {
    ListView* view = listWindowViewOf(list);
    return view ? view->box().curSel() : -1;
}

void dialogFieldChanged(FileInfo* sheet, DialogField* field) {
    if (!field)
        return;
    DialogSurface* surface = surfaceOfDialog(field->dialog);
    if (surface && surface->sheet() == sheet)
        surface->showFieldValue(field);
}

void sheetModified(FileInfo* sheet) {
    for (MdiChild* child : windowsOfSheet(sheet))
        child->setWindowModified(isModified(sheet));
}

// The chargen template opened as a new untitled sheet, or null after its message.
SheetWindow* openChargenTemplate(const FileInfo* sheet) {
    std::string name = sheet->generationTemplate.str();
    std::string located = fromFsPath(locateFile(joinPath(sourceDirectory(), name)));
    if (!QFileInfo(QString::fromStdString(located)).isFile()) {
        showMessageId(MsgIconWarning, StrCantOpenSheet, name.c_str());
        return nullptr;
    }
    SheetWindow* window = openSheetWindow(located, makeUntitledName(), true, FileCharacterSheet);
    raiseChildWindow(window);  // the new sheet in front, whatever window was active
    return window;
}

}  // namespace

void generateCharacter(FileInfo* sheet) {
    if (!sheet)
        return;
    if (sheet->generationTemplate.empty() || sheet->generationScript.empty()) {
        showMessage("%s", scriptmsg::ChargenNotSet);
        return;
    }
    SheetWindow* window = openChargenTemplate(sheet);
    if (!window)
        return;
    FileInfo* made = window->sheet();
    showBusyCursor(true);
    enableDocuments(false);
    int ok = 0;
    {
        GenerationProgress progress(scriptmsg::GeneratingSheet);
        ok = runConversionScript(sheet, made, sheet->generationScript.str(), false, nullptr, 0);
    }
    enableDocuments(true);
    if (ok) {
        markModified(made, 1);
        sheetModified(made);
    } else {
        window->destroyWindow();
        if (!runState().errorReported)
            showMessage("%s", scriptmsg::GenerationFailed);
    }
    showBusyCursor(false);
}

void installScriptShell() {
    ScriptHostHooks& hooks = scriptHostHooks();
    hooks.pumpEvents = pumpScriptEvents;
    hooks.enableDocuments = enableDocuments;
    hooks.currentWindowName = currentWindowName;
    hooks.currentFieldName = currentFieldName;
    hooks.listCaretRow = listCaretRow;
    hooks.dialogFieldChanged = dialogFieldChanged;
    hooks.sheetModified = sheetModified;
    setGenerateCharacterCommand(generateCharacter);
    installScriptInteraction();
    installInputRule({refusesInput, holdChanged});
}

}  // namespace scrivan
