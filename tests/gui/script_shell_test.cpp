// Script runs in the shell: a sheet's load script runs as it opens; a button's script runs from its deferred post and another field shows
// what it set; a running script keeps its sheet's windows and the program from closing, and Esc
// ends it; Generate Character opens the chargen template as a new sheet and runs its script.
#include <QtTest>

#include <QKeyEvent>
#include <QLineEdit>

#include "gui/platform/command_ids.h"
#include "script/run_state.h"
#include "script/script_runs.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

class ScriptShellTest : public QObject {
    Q_OBJECT
private slots:
    void aButtonScriptChangesAnotherFieldOnScreen() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        // The load script ran as the sheet opened: the subroutines it includes stay for the button.
        QVERIFY(window->sheet()->scriptSubroutines);
        auto* player = controlNamed<QLineEdit>(window, "PlayerName");
        QVERIFY(player);
        QWidget* button = controlNamed<QWidget>(window, "LampButton");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(player->text(), QStringLiteral("Lamps lit: 1"), test::HangGuardMs);
        QVERIFY(isModified(window->sheet()));
        QVERIFY(window->isWindowModified());
        QVERIFY(shell.host.messages.empty());
        QVERIFY(!isBusy());
    }

    void aRunningScriptKeepsItsSheetOpenAndEscEndsIt() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        SheetWindow* other = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window && other);
        QVERIFY(openDialogWindow(window->sheet(), 1));
        QPointer<MdiChild> dialog = dialogWindowOf(window->sheet(), 1);
        QPointer<SheetWindow> held = window;
        QPointer<SheetWindow> free = other;
        bool frameClosed = true;
        // While the loop runs, the pump handles this: every close of the held sheet is refused, the
        // other sheet closes, and Esc then ends the run.
        QTimer::singleShot(0, [&] {
            held->close();
            dialog->close();
            shell.frame->closeAllChildren();
            frameClosed = shell.frame->close();
            QCoreApplication::postEvent(held->widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        int ok = runSheetScript(window->sheet(), nullptr, "loop", "n = 0; while (1) n = n + 1; endwhile");
        QCOMPARE(ok, 0);
        QVERIFY(runState().userCanceled);
        QCOMPARE(shell.host.lastText().substr(0, 20), std::string("Conversion canceled."));
        ShellFixture::settle();
        QVERIFY(held && !held->isDestroyed());
        QVERIFY(dialog && !dialog->isDestroyed());
        QVERIFY(!free);
        QVERIFY(!frameClosed);
        // Once the run is over the sheet closes as usual.
        QVERIFY(held->closeIfAgreed());
    }

    void selectedIndexIsTheCaretRowOfTheOpenListWindow() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        auto selected = [&] {
            runSheetScript(sheet, nullptr, "probe", "warn \"$+selectedIndex(Skills)\";");
            return shell.host.lastText();
        };
        ListWindowChild* list = openList(sheet, "Skills");
        QVERIFY(list && list->listWidget()->count() > 2);
        list->view()->box().setCurSel(2);
        QCOMPARE(selected(), std::string("3"));
        list->view()->box().setCurSel(-1);
        QCOMPARE(selected(), std::string("-1"));
        // A list field of a dialog is no list window: once the window is closed there is no caret.
        list->view()->box().setCurSel(1);
        QCOMPARE(selected(), std::string("2"));
        QVERIFY(list->close());
        ShellFixture::settle();
        QVERIFY(!listWindowOf(sheet, static_cast<int>(findList(sheet, "Skills") - &sheet->lists[0])));
        QCOMPARE(selected(), std::string("-1"));
    }

    void generateCharacterOpensANewSheetFromTheChargenTemplate() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        QVERIFY(!shell.frame->commandState(CmdGenerateCharacter).enabled);
        // Grey, it runs from no menu, key or bar; the command itself says what it needs.
        size_t said = shell.host.messages.size();
        shell.frame->onCommand(CmdGenerateCharacter);
        QCOMPARE(shell.host.messages.size(), said);
        QVERIFY(window->onCommand(CmdGenerateCharacter));
        QCOMPARE(shell.host.lastText(), std::string("Chargen template and script must be set in character sheet "
                                                    "info before character generation can be done."));
        QCOMPARE(openSheets().size(), size_t(1));

        sheet->generationTemplate = "dravik.cst";
        sheet->generationScript = "Scripts/dravik_chargen.scp";
        size_t before = shell.host.messages.size();
        QVERIFY(shell.frame->onCommand(CmdGenerateCharacter));
        QCOMPARE(shell.host.messages.size(), before);
        QCOMPARE(openSheets().size(), size_t(2));
        FileInfo* made = openSheets().back();
        QVERIFY(QString::fromStdString(made->name.str()).startsWith(QStringLiteral("Untitled")));
        QVERIFY(made->flags & SheetNew);
        QVERIFY(isModified(made));
        QCOMPARE(fieldNamed(made, 0, "PlayerName")->text, std::string("New marcher"));
        auto* player = controlNamed<QLineEdit>(dialogWindowOf(made, 0), "PlayerName");
        QVERIFY(player);
        QCOMPARE(player->text(), QStringLiteral("New marcher"));
        QVERIFY(sheetMdiArea()->isEnabled());

        // A script that fails discards the new sheet, its message the only one.
        sheet->generationScript = "Scripts/dravik_lib.inc";
        raiseChildWindow(window);  // the new sheet's window is the active one now
        before = shell.host.messages.size();
        QVERIFY(shell.frame->onCommand(CmdGenerateCharacter));
        ShellFixture::settle();
        QCOMPARE(openSheets().size(), size_t(2));
        QCOMPARE(shell.host.messages.size(), before + 1);
        QVERIFY(shell.host.lastText().find("Chargen template") == std::string::npos);
    }
};

QTEST_MAIN(ScriptShellTest)
#include "script_shell_test.moc"
