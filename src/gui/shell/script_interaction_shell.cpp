// The script interaction of the program: Qt dialogs and windows for the interactive statements.
#include "gui/shell/script_interaction_shell.h"

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>

#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/script_dialog_window.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/idle_requests.h"
#include "gui/windows/list_commands.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/notes_window.h"
#include "gui/windows/sheet_windows.h"
#include "script/script_interaction.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Carries out the interactive script statements with the program's own windows and reports the
// outcome as a WindowAnswer. Most list statements first go through viewShowing, which brings up
// the window holding the list and returns its view, or null when there is none. The two progress
// windows are held in file-wide guarded pointers, shared by the interaction object and the
// functions at the end. The owner of new dialogs is the active window, else the window around the
// document area, and may be null when neither exists.
QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QMdiArea* area = sheetMdiArea();
    return area ? area->window() : nullptr;
}

// The view that shows the list, its window opened or raised first: the list window of a sheet
// list, the dialog window of a list field.
ListView* viewShowing(FileInfo* sheet, ListWindow* list) {
    if (!sheet || !list)
        return nullptr;
    // A sheet list is recognised by its address, so the pointer must point into sheet->lists; an
    // equal copy would not match.
    for (int i = 0; i < sheet->listCount; ++i)
        if (&sheet->lists[static_cast<size_t>(i)] == list && !scrivan::openListWindow(sheet, i))
            return nullptr;
    // The search does not stop at the first match: a list shown by fields in several dialogs gets
    // each of them opened. The results of opening are not checked, since the lookup below decides
    // and gives null when no view shows the list.
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list == list)
                scrivan::openDialogWindow(sheet, d);
    return viewOfList(list);
}

// These pointers turn null by themselves when the window is destroyed, also when its owner takes
// it down, so the tests below never see a stale address.
QPointer<UserProgressWindow> progressWindow;
QPointer<GenerationProgressWindow> generationWindow;

class ShellInteraction final : public ScriptInteraction {
public:
    int runDialog(ScriptDialog& dialog) override { return ScriptDialogWindow::run(dialog, ownerWindow()); }

    bool showProgress(const UserProgress& progress) override {
        if (!progressWindow)
            progressWindow = new UserProgressWindow(ownerWindow());
        progressWindow->showProgress(progress);
        return true;
    }
    bool pauseProgress(const UserProgress& progress) override {
        // Shows the window first, so a pause without an earlier progress statement still has a
        // window to wait on.
        if (!showProgress(progress))
            return false;
        return progressWindow->pause();
    }
    void closeProgress() override {
        // Deleting also clears the pointer, so the next progress statement builds a fresh window.
        if (progressWindow)
            delete progressWindow.data();
    }
    void showGenerationProgress(bool show, const std::string& text) override {
        // The text is used only when the window is created; a second request to show it while it
        // stands changes nothing, and hiding it when none stands does nothing.
        if (show && !generationWindow) {
            generationWindow = new GenerationProgressWindow(ownerWindow(), QString::fromStdString(text));
            generationWindow->show();
        } else if (!show && generationWindow) {
            delete generationWindow.data();
        }
    }
    WindowAnswer openDialogWindow(FileInfo* sheet, int index) override {
        // The scrivan:: prefix is needed: the unqualified name would find this member, which takes
        // the same arguments, and call itself without end.
        return scrivan::openDialogWindow(sheet, index) ? WindowAnswer::Done : WindowAnswer::NotAvailable;
    }
    WindowAnswer openListWindow(FileInfo* sheet, ListWindow* list) override {
        return viewShowing(sheet, list) ? WindowAnswer::Done : WindowAnswer::NotAvailable;
    }
    WindowAnswer raiseListWindow(FileInfo* sheet, ListWindow* list) override {
        // Raises a window that is already open and opens none, unlike openListWindow. A null sheet
        // ends the loop at once and gives NotAvailable.
        for (int i = 0; sheet && i < sheet->listCount; ++i)
            if (&sheet->lists[static_cast<size_t>(i)] == list)
                if (ListWindowChild* window = listWindowOf(sheet, i)) {
                    raiseChildWindow(window);
                    return WindowAnswer::Done;
                }
        return WindowAnswer::NotAvailable;
    }
    WindowAnswer insertItem(FileInfo* sheet, ListWindow* list, const std::string& category) override {
        ListView* view = viewShowing(sheet, list);
        if (!view)
            return WindowAnswer::NotAvailable;
        selectItemsInView(*view, CmdSelectItem, category);
        // The statement goes on when the selection ends: the run waits while Select Item stands.
        if (QPointer<SelectItemDialog> window = selectItemWindow(); window && window->isVisible()) {
            QEventLoop wait;
            // Connected before the loop starts, so the end of the window cannot be missed. The
            // loop waits for its destruction; hiding it would not let the script go on.
            QObject::connect(window.data(), &QObject::destroyed, &wait, &QEventLoop::quit);
            WaitOnWindow answeredByClosing(window.data());
            wait.exec();
        }
        return WindowAnswer::Done;
    }
    WindowAnswer editItem(FileInfo* sheet, ListWindow* list, ListItem* item) override {
        ListView* view = viewShowing(sheet, list);
        if (!view)
            return WindowAnswer::NotAvailable;
        // Cancelled means the view was there but the edit was not completed; NotAvailable above
        // means there was no view to edit in.
        return editItemInView(*view, item) ? WindowAnswer::Done : WindowAnswer::Cancelled;
    }
    WindowAnswer showRequirements(FileInfo* sheet, ListWindow* list, ListItem* item) override {
        return scrivan::showRequirements(ownerWindow(), sheet, list, item, false, nullptr) ? WindowAnswer::Done
                                                                                            : WindowAnswer::Cancelled;
    }
    WindowAnswer showAllRequirements(FileInfo* sheet) override {
        checkAllPrereqDlg(ownerWindow(), sheet);
        return WindowAnswer::Done;
    }
    void notesChanged(FileInfo* sheet) override {
        // Without an open notes window the cast gives null and nothing is done; the text stays in
        // the sheet, from which an open window is refreshed here.
        if (auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet)))
            notes->setNotesText(QString::fromStdString(sheet->notes));
    }
};

}  // namespace

void installScriptInteraction() {
    // A static object, because the pointer handed over below must stay valid after this function
    // returns. A repeated call registers the same object again.
    static ShellInteraction interaction;
    setScriptInteraction(&interaction);
}

GenerationProgress::GenerationProgress(const std::string& text) { scriptInteraction().showGenerationProgress(true, text); }

// Runs on each way out of the scope, early returns included. There is one window for all such
// objects, so if two overlapped, the end of the first would close it for both.
GenerationProgress::~GenerationProgress() { scriptInteraction().showGenerationProgress(false, ""); }

// Null before the first progress statement and again after the window is closed.
QWidget* userProgressWindow() { return progressWindow.data(); }

}  // namespace scrivan
