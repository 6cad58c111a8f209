// Script runs in the shell: a sheet's load script runs as it opens; a button's script runs from its deferred post and another field shows
// what it set; a running script keeps its sheet's windows and the program from closing, and Esc
// ends it; Generate Character opens the chargen template as a new sheet and runs its script, and its
// progress window's Cancel stops it; what the user does during a run's long formula is kept and lands
// after the run where it was aimed, or nowhere.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

#include "base/message_style.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/message_dialog.h"
#include "gui/platform/qt_host.h"
#include "script/script_host.h"

#include "gui/platform/command_ids.h"
#include "formula/interpreter.h"
#include "script/run_state.h"
#include "script/script_runs.h"
#include "list_test_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

int answering = 0;  // the round of answers going on; 0: none

// Until stopAnswering, every message box of the program is read and answered: Yes where it asks
// (the interrupt question), else OK.
void answerMessages(QStringList* shown, int round = 0) {
    static int rounds = 0;
    if (round == 0)
        answering = round = ++rounds;
    QTimer::singleShot(10, [shown, round] {
        if (answering != round)
            return;
        if (auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            QString text;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                text += label->text();
            shown->append(text);
            QAbstractButton* press = dialog->button(ResultYes) ? dialog->button(ResultYes) : dialog->button(ResultOk);
            if (press)
                press->click();
        }
        answerMessages(shown, round);
    });
}

void stopAnswering() { answering = 0; }

// Runs the event loop, as the program's top-level loop, until it is about to wait for events: what
// was kept for then is delivered.
void waitUntilIdle() {
    TopLevelLoop top;
    QEventLoop idle;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &idle,
                     &QEventLoop::quit);
    idle.exec();
    QCoreApplication::processEvents();
}

// A file holding the text, in the folder.
QString writeFile(const QTemporaryDir& folder, const char* name, const char* text) {
    QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

// The long step of a run: one formula that loops, so that only the formula's own poll sees what the
// user does meanwhile, and keeps it for after the run.
const char* const SpinFunction = "func spin(k) { local i; while (i < k) i := i + 1; endwhile return i; }\n";

}  // namespace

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

    // With the program's own host the script's formulas poll the keyboard too: Esc still ends the
    // run (or, with the progress window open, sets the flag the script reads), and the formula
    // engine's interrupt question, which belongs to Ctrl+Pause, does not come.
    void escInAScriptsLoopCancelsItWithoutTheInterruptQuestion() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        QtHost qtHost;
        qtHost.setFrameWindow(shell.frame.get());
        // Each look at the clock is 10 ms on: the formulas poll far more often than the script's
        // pump, however fast the machine, so they are the ones that meet the key.
        qint64 now = 0;
        qtHost.setClock([&now] { return now += 10; });
        Host* previous = setHost(&qtHost);
        auto restore = qScopeGuard([&] { setHost(previous); });
        struct Case {
            bool progress;
            const char* script;
            int result;
            const char* message;  // the start of the last message
        };
        const Case cases[] = {
            {false, "n = 0; while (1) n = n + 1; endwhile", 0, "Conversion canceled."},
            {true, "n = 0; while ($+canceled = 0) n = n + 1; endwhile warn \"stopped\";", 1, "stopped"},
        };
        ScriptHostHooks& hooks = scriptHostHooks();
        const auto savedProgress = hooks.progressWindowOpen;
        QStringList shown;
        for (const Case& c : cases) {
            hooks.progressWindowOpen = c.progress ? +[] { return true; } : savedProgress;
            shown.clear();
            answerMessages(&shown);
            // The key comes while the loop runs: the script's pump handles the timer that posts it.
            QPointer<QWidget> target = window->widget();
            QTimer::singleShot(0, [target] {
                if (target)
                    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            });
            int ok = runSheetScript(window->sheet(), nullptr, "loop", c.script);
            stopAnswering();
            QCOMPARE(ok, c.result);
            QVERIFY2(!shown.join(QLatin1Char('|')).contains(QStringLiteral("interrupted")), qPrintable(shown.join('|')));
            QVERIFY2(!shown.isEmpty() && shown.last().startsWith(QLatin1String(c.message)), qPrintable(shown.join('|')));
        }
        hooks.progressWindowOpen = savedProgress;
    }

    // edititem works in the open list window of its item's list; with the window closed the run
    // stops there and no window opens.
    void editItemNeedsTheListWindowOpen() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        const int skills = static_cast<int>(findList(sheet, "Skills") - &sheet->lists[0]);
        if (ListWindowChild* open = listWindowOf(sheet, skills)) {
            QVERIFY(open->close());
            ShellFixture::settle();
        }
        QVERIFY(!listWindowOf(sheet, skills));
        const char* script = "add Skills.Swimming = 2; edititem ok; warn \"ok=$$ok\";";
        // An edit dialog of the first run is a fault: it is closed, so that the run ends. The watch
        // may still wait after this test (no dialog came): what it reads outlives the test.
        auto firstRun = std::make_shared<bool>(true);
        auto unexpected = std::make_shared<QString>();
        whenModalShows([firstRun, unexpected](QDialog* dialog) {
            if (*firstRun) {
                *unexpected = dialog->windowTitle();
                dialog->reject();
            }
        });
        QCOMPARE(runSheetScript(sheet, nullptr, "edit", script), 0);
        *firstRun = false;
        QCOMPARE(*unexpected, QString());
        QCOMPARE(shell.host.lastText().substr(0, 23), std::string("Parent window not open."));
        QVERIFY(!listWindowOf(sheet, skills));
        QVERIFY(openList(sheet, "Skills"));
        QString edited;
        whenModalShows([&](QDialog* dialog) {
            edited = dialog->windowTitle();
            dialog->reject();
        });
        QCOMPARE(runSheetScript(sheet, nullptr, "edit", script), 1);
        QCOMPARE(edited, QStringLiteral("Swimming"));
        QCOMPARE(shell.host.lastText(), std::string("ok=0"));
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

    // Generate Character's progress window: a click on its Cancel, or the window manager's close
    // of it, that comes while a formula of the generator evaluates (the formula engine's poll
    // handles the events then) stops the run at its next statement: "Conversion canceled.", and no
    // new sheet.
    void cancelInGenerateCharactersWindowStopsTheRun_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel clicked") << QStringLiteral("click");
        QTest::newRow("window closed") << QStringLiteral("close");
        QTest::newRow("Return on the focused Cancel") << QStringLiteral("return");
        QTest::newRow("Space on the focused Cancel") << QStringLiteral("space");
    }
    void cancelInGenerateCharactersWindowStopsTheRun() {
        QFETCH(QString, way);
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        QTemporaryDir folder;
        QString script = folder.filePath(QStringLiteral("slow_chargen.scp"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\"Conversion script v. 1\"\ngamesystem Dravik Dravik\ntitle \"Slow generator\"\n\n"
                       "var n = 0;\nwhile (n < 100000) n = n + 1; endwhile\nLantern Sheet.PlayerName = \"Made\";\n");
        }
        window->sheet()->generationTemplate = "dravik.cst";
        window->sheet()->generationScript = script.toStdString();
        QtHost qtHost;
        qtHost.setFrameWindow(shell.frame.get());
        // Each look of the formulas' poll handles the events; the press is posted in its first look
        // once the progress window shows.
        qint64 now = 0;
        bool pressed = false;
        qtHost.setClock([&] {
            now += QtHost::CancelGraceMs;
            QWidget* progress = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("GenerationProgress") && widget->isVisible())
                    progress = widget;
            if (!pressed && progress) {
                pressed = true;
                auto* cancel = progress->findChild<QPushButton*>();
                if (way == QLatin1String("close")) {
                    postWindowSystemClose(progress);
                } else if (way != QLatin1String("click")) {
                    // Typed as the window system sends it, to the window with Cancel focused.
                    cancel->setFocus();
                    int key = way == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Space;
                    QString text = way == QLatin1String("return") ? QStringLiteral("\r") : QStringLiteral(" ");
                    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                        QCoreApplication::postEvent(progress->windowHandle(),
                                                    new QKeyEvent(type, key, Qt::NoModifier, text));
                } else {
                    QPointF at = cancel->mapTo(progress, cancel->rect().center());
                    QPointF global = cancel->mapToGlobal(cancel->rect().center());
                    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                        QCoreApplication::postEvent(progress->windowHandle(),
                                                    new QMouseEvent(type, at, global, Qt::LeftButton,
                                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                     : Qt::NoButton,
                                                                    Qt::NoModifier));
                }
            }
            return now;
        });
        Host* previous = setHost(&qtHost);
        auto restore = qScopeGuard([&] { setHost(previous); });
        QVERIFY(!qtHost.interruptRequested());  // the run starts here
        QStringList shown;
        answerMessages(&shown);
        QVERIFY(window->onCommand(CmdGenerateCharacter));
        stopAnswering();
        ShellFixture::settle();
        QVERIFY(pressed);
        QVERIFY2(!shown.isEmpty() && shown.last().startsWith(QLatin1String("Conversion canceled.")),
                 qPrintable(shown.join('|')));
        QCOMPARE(openSheets().size(), size_t(1));
    }

    // Two window-system closes of the frame during a run's long formula are kept for after the run;
    // the first asks "Save Changes?" for the changed sheet, and the second, arriving while that
    // question stands (a modal loop over the frame, the frame already closing), acts nowhere: the
    // question waits for its answer, and after Cancel the frame and the changed sheet stay.
    void twoKeptClosesOfTheFrameAskOnceAndWaitForTheAnswer() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        QPointer<SheetWindow> sheetWindow = window;
        markModified(window->sheet(), 1);
        QtHost qtHost;
        qtHost.setFrameWindow(shell.frame.get());
        qint64 now = 0;
        bool closed = false;
        qtHost.setClock([&] {
            now += QtHost::CancelGraceMs;
            if (!closed && isScriptRunning() && evaluationDepth() > 0) {
                closed = true;
                postWindowSystemClose(shell.frame.get());
                postWindowSystemClose(shell.frame.get());
            }
            return now;
        });
        Host* previous = setHost(&qtHost);
        auto restore = qScopeGuard([&] { setHost(previous); });
        QVERIFY(!qtHost.interruptRequested());  // the run starts here
        QString script = QStringLiteral("var n = 0;\n%1n = spin(400);\nLantern Sheet.PlayerName = concat('Spun ', n);\n")
                             .arg(QString::fromLatin1(SpinFunction));
        QVERIFY(runSheetScript(window->sheet(), nullptr, "spin", script.toStdString()));
        QVERIFY(closed);
        QVERIFY(shell.frame->isVisible());
        // The question: seen with the frame still there once the kept input has come, then Cancel.
        int asked = 0;
        int framesAtAnswer = 0;
        // The looks for the question end with the test: none is left to fire in the next one.
        QObject answering;
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                if (asked == 0)
                    QTimer::singleShot(10, &answering, answer);
                return;
            }
            ++asked;
            // What was kept comes as the question's loop waits for events: the answer comes after.
            auto waited = std::make_shared<QMetaObject::Connection>();
            *waited = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                       dialog, [&, dialog, waited] {
                                           QObject::disconnect(*waited);
                                           QMetaObject::invokeMethod(dialog, [&, dialog] {
                                               framesAtAnswer += shell.frame->isVisible() && shell.frame->windowHandle();
                                               dialog->button(ResultCancel)->click();
                                               QTimer::singleShot(10, &answering, answer);
                                           }, Qt::QueuedConnection);
                                       });
        };
        QTimer::singleShot(0, &answering, answer);
        waitUntilIdle();
        ShellFixture::settle();
        QCOMPARE(asked, 1);
        QCOMPARE(framesAtAnswer, 1);
        QVERIFY(shell.frame->isVisible());
        QVERIFY(sheetWindow && !sheetWindow->isDestroyed());
        QVERIFY(isModified(sheetWindow->sheet()));
        DialogField* player = fieldNamed(sheetWindow->sheet(), 0, "PlayerName");
        QVERIFY(player);
        QCOMPARE(QString::fromStdString(player->text), QStringLiteral("Spun 400"));
    }

    // A click aimed at Generate Character's new sheet during the generator's last formula is kept
    // for after the run: it lands in that sheet when the generator makes it, and nowhere when the
    // generator ends with `exit` and the new sheet goes (not in the sheet then standing there) or
    // when another window has come up over the point.
    void aKeptClickLandsInTheWindowItWasAimedAtOrNowhere_data() {
        QTest::addColumn<bool>("exits");
        QTest::addColumn<bool>("covered");
        QTest::newRow("the new sheet is made") << false << false;
        QTest::newRow("exit discards the new sheet") << true << false;
        QTest::newRow("another window stands over the box now") << false << true;
    }
    void aKeptClickLandsInTheWindowItWasAimedAtOrNowhere() {
        QFETCH(bool, exits);
        QFETCH(bool, covered);
        QWidget cover;
        ShellFixture shell;
        SheetWindow* source = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(source);
        FileInfo* sheet = source->sheet();
        QTemporaryDir folder;
        QString generator = QStringLiteral("\"Conversion script v. 1\"\ngamesystem Dravik Dravik\ntitle \"Spinning\"\n"
                                           "var n = 0;\n%1Lantern Sheet.PlayerName = \"New marcher\";\nn = spin(400);\n%2")
                                .arg(QString::fromLatin1(SpinFunction), exits ? QStringLiteral("exit\n") : QString());
        sheet->generationTemplate = "dravik.cst";
        sheet->generationScript = writeFile(folder, "spin_chargen.scp", generator.toUtf8().constData()).toStdString();
        const QString swornBefore = valueOf(sheet, 0, "Sworn");
        QCOMPARE(swornBefore, QStringLiteral("0"));
        QtHost qtHost;
        qtHost.setFrameWindow(shell.frame.get());
        qint64 now = 0;
        QPointer<SheetWindow> made;
        QPoint aimedAt;
        qtHost.setClock([&] {
            now += QtHost::CancelGraceMs;
            // In the generator's formula: its progress window stands (the template's own load script
            // ran before it).
            bool generating = false;
            for (QWidget* widget : QApplication::topLevelWidgets())
                generating = generating || (widget->objectName() == QLatin1String("GenerationProgress") && widget->isVisible());
            if (made || !generating || evaluationDepth() == 0)
                return now;
            for (FileInfo* open : openSheets())
                if (open != sheet)
                    made = qobject_cast<SheetWindow*>(dialogWindowOf(open, 0));
            if (!made)
                return now;
            // The new sheet stands where the user's own sheet stands; its box is clicked.
            made->move(source->pos());
            auto* box = controlNamed<QCheckBox>(made, "Sworn");
            QWidget* frame = shell.frame.get();
            aimedAt = box->mapTo(frame, box->rect().center());
            postWindowSystemClick(box, box->rect().center());
            if (covered) {
                // A window of its own comes up over the box before the click is delivered.
                cover.setGeometry(QRect(frame->mapToGlobal(aimedAt) - QPoint(30, 30), QSize(60, 60)));
                cover.show();
            }
            return now;
        });
        Host* previous = setHost(&qtHost);
        auto restore = qScopeGuard([&] { setHost(previous); });
        QVERIFY(!qtHost.interruptRequested());  // the run starts here
        QStringList shown;
        answerMessages(&shown);
        QVERIFY(shell.frame->onCommand(CmdGenerateCharacter));
        waitUntilIdle();
        ShellFixture::settle();
        stopAnswering();
        QVERIFY2(!aimedAt.isNull(), "the click was given during the generator's formula");
        auto* sourceBox = controlNamed<QCheckBox>(source, "Sworn");
        QCOMPARE(sourceBox->mapTo(shell.frame.get(), sourceBox->rect().center()), aimedAt);
        QCOMPARE(valueOf(sheet, 0, "Sworn"), swornBefore);
        QVERIFY(!sourceBox->isChecked());
        if (exits) {
            QVERIFY(!made || made->isDestroyed());
            QCOMPARE(openSheets().size(), size_t(1));
        } else {
            QVERIFY(made && !made->isDestroyed());
            QCOMPARE(valueOf(made->sheet(), 0, "Sworn"), covered ? QStringLiteral("0") : QStringLiteral("1"));
        }
    }

    // A script file run on the sheet in front, and Generate Character, hold the document windows
    // while they run; after, the window in front keeps its place and its field the focus (the new
    // sheet's, after Generate), whatever sheet was opened before it.
    void theWindowInFrontKeepsTheFocusAfterAScriptRun() {
        ShellFixture shell;
        SheetWindow* behind = openSample("Examples/Dravik/tamsin_reedwater.chr");
        SheetWindow* front = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(behind && front);
        front->sheet()->generationTemplate = "dravik.cst";
        front->sheet()->generationScript = "Scripts/dravik_chargen.scp";
        ShellFixture::settle();
        auto* name = controlNamed<QLineEdit>(front, "CharName");
        QCOMPARE(QApplication::focusWidget(), name);
        QVERIFY(runScriptFile(front->sheet(), "Scripts/dravik_chargen.scp", 0));
        shell.frame->activateWindow();
        ShellFixture::settle();
        QCOMPARE(shell.frame->activeChild(), front);
        QCOMPARE(QApplication::focusWidget(), name);

        QVERIFY(shell.frame->onCommand(CmdGenerateCharacter));
        shell.frame->activateWindow();
        ShellFixture::settle();
        MdiChild* made = dialogWindowOf(openSheets().back(), 0);
        QVERIFY(made && made != front && made != behind);
        QCOMPARE(shell.frame->activeChild(), made);
        QCOMPARE(QApplication::focusWidget(), controlNamed<QLineEdit>(made, "CharName"));
    }
};

QTEST_MAIN(ScriptShellTest)
#include "script_shell_test.moc"
