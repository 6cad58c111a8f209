// The shell's side of script runs, and Generate Character.
#include "gui/shell/script_shell.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>

#include "base/messages.h"
#include "base/string_table.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gui/platform/qt_host.h"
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

// While a script's event pump runs, the windows of the sheets the run holds take no input, nor do
// the frame's menus and bars that command them: what the user did there could free what the run
// walks (an item's options). Other windows, and the cancel key, still take it.
class HeldSheetsInput final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::Wheel: case QEvent::ContextMenu:
        case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
            break;
        case QEvent::ShortcutOverride:
            // Taken here, the key triggers no shortcut of the frame.
            if (shut(watched)) {
                event->accept();
                return true;
            }
            return false;
        default: return false;
        }
        return shut(watched);
    }

private:
    static bool shut(QObject* watched) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QMdiArea* area = sheetMdiArea();
        if (!widget || !area || widget->window() != area->window())
            return false;
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (auto* child = qobject_cast<MdiChild*>(w))
                return scriptHoldsSheet(child->sheet());
        return true;
    }
};

bool pumpWithHeldSheetsShut() {
    HeldSheetsInput shut;
    qApp->installEventFilter(&shut);
    bool cancel = pumpScriptEvents();
    qApp->removeEventFilter(&shut);
    return cancel;
}

void enableDocuments(bool enable) {
    QMdiArea* area = sheetMdiArea();
    if (!area)
        return;
    area->setEnabled(enable);
    if (enable)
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
    return openSheetWindow(located, makeUntitledName(), true, FileCharacterSheet);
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
    hooks.pumpEvents = pumpWithHeldSheetsShut;
    hooks.enableDocuments = enableDocuments;
    hooks.currentWindowName = currentWindowName;
    hooks.currentFieldName = currentFieldName;
    hooks.listCaretRow = listCaretRow;
    hooks.dialogFieldChanged = dialogFieldChanged;
    hooks.sheetModified = sheetModified;
    setGenerateCharacterCommand(generateCharacter);
    installScriptInteraction();
}

}  // namespace scrivan
