// The script interaction of the program: Qt dialogs and windows for the interactive statements.
#include "gui/shell/script_interaction_shell.h"

#include <QApplication>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>

#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/script_dialog_window.h"
#include "gui/windows/notes_window.h"
#include "gui/windows/sheet_windows.h"
#include "script/script_interaction.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QMdiArea* area = sheetMdiArea();
    return area ? area->window() : nullptr;
}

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
        if (!showProgress(progress))
            return false;
        return progressWindow->pause();
    }
    void closeProgress() override {
        if (progressWindow)
            delete progressWindow.data();
    }
    void showGenerationProgress(bool show, const std::string& text) override {
        if (show && !generationWindow) {
            generationWindow = new GenerationProgressWindow(ownerWindow(), QString::fromStdString(text));
            generationWindow->show();
        } else if (!show && generationWindow) {
            delete generationWindow.data();
        }
    }
    WindowAnswer openDialogWindow(FileInfo* sheet, int index) override {
        return scrivan::openDialogWindow(sheet, index) ? WindowAnswer::Done : WindowAnswer::NotAvailable;
    }
    WindowAnswer openListWindow(FileInfo*, ListWindow*) override { return WindowAnswer::NotAvailable; }
    void notesChanged(FileInfo* sheet) override {
        if (auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet)))
            notes->edit()->setPlainText(QString::fromStdString(sheet->notes));
    }
};

}  // namespace

void installScriptInteraction() {
    static ShellInteraction interaction;
    setScriptInteraction(&interaction);
}

GenerationProgress::GenerationProgress(const std::string& text) { scriptInteraction().showGenerationProgress(true, text); }

GenerationProgress::~GenerationProgress() { scriptInteraction().showGenerationProgress(false, ""); }

QWidget* userProgressWindow() { return progressWindow.data(); }

}  // namespace scrivan
