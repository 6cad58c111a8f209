// Requests from outside that arrive while a command runs a nested event loop of its own (a popup
// menu, a print's page loop): they wait for the command, whatever opened the loop, and run once the
// program is back in its top-level loop. So does the window system's close of a top-level window,
// but of the window that answers the loop. Run under the sanitizers, a command that resumed on a
// window or record freed inside its loop fails here.
#include <QtTest>

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

#include "base/registry_settings.h"
#include "formula/symbol_table.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/media/die_roller.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/idle_requests.h"
#include "gui/print/printer_access.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/drag_drop.h"
#include "gui/shell/execute_service.h"
#include "gui/shell/script_interaction_shell.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_views.h"
#include "gui/print/print_preview.h"
#include "gui/windows/list_window.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/sheet_windows.h"
#include "script/run_state.h"
#include "script/script_interaction.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "close_box.h"
#include "list_test_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

const char* const kOsric = "Examples/Dravik/osric_fenmoor.chr";

// The popup menu that stands: its entry picked with the keyboard, or (entry < 0) dismissed.
void answerPopup(int entry) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu, "no popup menu stands");
    if (entry < 0) {
        QTest::keyClick(menu, Qt::Key_Escape);
        return;
    }
    QList<QAction*> actions = menu->actions();
    QVERIFY(entry < actions.size());
    menu->setActiveAction(actions.at(entry));
    QTest::keyClick(menu, Qt::Key_Return);
}

// [FileClose] arrives from a second start while `run` stands in its nested loop; `end` (when given)
// ends that loop a while later. The active window stays while the loop stands and until `run`
// returns; then the request runs and closes it.
void closeRequestDuring(ShellFixture& shell, const std::function<void()>& run, const std::function<void()>& end,
                        int sendAfterMs = 50) {
    QPointer<MdiChild> target = shell.frame->activeChild();
    QVERIFY(target);
    bool stoodInLoop = !end;
    QTimer::singleShot(sendAfterMs, [&] { QVERIFY(runFrameExecuteString(shell.frame.get(), "[FileClose]")); });
    if (end)
        QTimer::singleShot(sendAfterMs + 250, [&] {
            stoodInLoop = bool(target);
            end();
        });
    run();
    QVERIFY(stoodInLoop);
    QVERIFY2(target, "the window closed inside the command's nested loop");
    QTRY_VERIFY(!target);
    QCOMPARE(waitingRequests(), 0);
}

void setSettingOff(const IntSetting& setting) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    writeSetting(key.get(), setting, 0);
}

PrintDialogRunner answerPrintDialogsOk() {
    return setPrintDialogRunner([](QWidget*, QPrinter&, int, PrintDialogChoice&) { return true; });
}

// Opens osric_fenmoor.chr and its Skills window, and Select Item from it (Ins).
SelectItemDialog* selectItemFromOsricsSkills() {
    SheetWindow* window = openSample(kOsric);
    ListWindowChild* skills = window ? openList(window->sheet(), "Skills") : nullptr;
    if (!skills)
        return nullptr;
    skills->listWidget()->setFocus();
    QTest::keyClick(skills->listWidget(), Qt::Key_Insert);
    ShellFixture::settle();
    return selectItemWindow();
}

// The press that opens the picture pane's menu (the menu runs inside it).
void pressPicturePane(PicturePane* pane) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pane->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &press);
}

// File > Print through the template of `from` to a PDF file, the printer dialog answered OK.
void printThroughTemplate(ShellFixture& shell, MdiChild* from, const QTemporaryDir& folder) {
    setSettingOff(setting::AskForFilters);
    PrintDialogRunner previous = answerPrintDialogsOk();
    shell.host.queueFileChoice({{folder.filePath(QStringLiteral("printed.pdf")).toStdString()}, 0, 0});
    from->onCommand(CmdPrintThroughTemplate);
    setPrintDialogRunner(std::move(previous));
}

// A key as the window system hands it on: to the focus of the frame's window, else to the frame.
void keyToFrame(QWidget* frame, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = frame->focusWidget();
    QTest::keyClick(focus ? focus : frame, key, modifiers);
}

// The visible "Printing..." window.
PrintProgressDialog* printingWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<PrintProgressDialog*>(w); progress && progress->isVisible())
            return progress;
    return nullptr;
}

// Accepts the update's report once it shows (the update's progress window comes before it).
void acceptUpdateReport() {
    whenModalShows([](QDialog* dialog) {
        if (dialog->objectName() == QLatin1String("FilesProgress"))
            acceptUpdateReport();
        else
            dialog->accept();
    });
}

}  // namespace

class NestedLoopsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { rememberedPrinter() = {"PDF", "PDF", "file"}; }

    void aCloseRequestWaitsForTheListFormatPopup() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        ListWindowChild* skills = openList(window->sheet(), "Skills");
        QVERIFY(skills && !skills->list()->altFormats.empty());
        closeRequestDuring(shell, [&] { skills->onCommand(CmdListFormatPopup); }, [] { answerPopup(1); });
    }

    void aCloseRequestWaitsForThePicturePanesMenu() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        auto* pane = controlNamed<PicturePane>(window, "Portrait");
        QVERIFY(pane);
        // Only the press: the menu runs inside it.
        closeRequestDuring(shell, [&] {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), pane->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pane, &press);
        }, [] { answerPopup(-1); });
    }

    // Select Item's context menu, opened from a list window (the request closes that window, and
    // Select Item with it) and from the sheet window's list field (the request closes the sheet).
    void aCloseRequestWaitsForSelectItemsContextMenu_data() {
        QTest::addColumn<bool>("fromField");
        QTest::newRow("list window") << false;
        QTest::newRow("sheet window's field") << true;
    }
    void aCloseRequestWaitsForSelectItemsContextMenu() {
        QFETCH(bool, fromField);
        {
            ShellFixture shell;
            QPointer<SelectItemDialog> select;
            if (fromField) {
                SheetWindow* window = openSample(kOsric);
                QVERIFY(window);
                auto* attributes = controlNamed<QListWidget>(window, "Attributes");
                QVERIFY(attributes && ListView::of(attributes));
                ListView::of(attributes)->list()->maxItems = 0;  // the sample's attributes are full
                attributes->setFocus(Qt::MouseFocusReason);
                QCoreApplication::processEvents();
                shell.frame->onCommand(CmdSelectItem);
                ShellFixture::settle();
                select = selectItemWindow();
            } else {
                select = selectItemFromOsricsSkills();
            }
            QVERIFY(select);
            // From the list window an entry is picked (Select Item adds the item); from the field
            // the menu is dismissed, so that the sheet closes without asking.
            closeRequestDuring(shell, [&] { emit select->itemList()->customContextMenuRequested(QPoint(5, 5)); },
                               [fromField] { answerPopup(fromField ? -1 : 0); });
            QTRY_VERIFY(!select);
        }
    }

    void aCloseRequestWaitsForTheDetailsWindowsMenu() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        QVERIFY(openDetailsWindow(window->sheet()));
        auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(window->sheet()));
        QVERIFY(details);
        raiseChildWindow(details);
        QCOMPARE(shell.frame->activeChild(), details);
        auto* edit = details->findChild<QTextEdit*>();
        QVERIFY(edit);
        closeRequestDuring(shell, [&] { emit edit->customContextMenuRequested(QPoint(5, 5)); }, [] { answerPopup(-1); });
        QVERIFY(window);
    }

    // File > Print through the template, from the sheet window and from the template editor: the
    // request arrives in the page loop.
    void aCloseRequestWaitsForAPrintThroughTheTemplate_data() {
        QTest::addColumn<bool>("fromEditor");
        QTest::newRow("sheet window") << false;
        QTest::newRow("template editor") << true;
    }
    void aCloseRequestWaitsForAPrintThroughTheTemplate() {
        QFETCH(bool, fromEditor);
        {
            ShellFixture shell;
            setSettingOff(setting::AskForFilters);
            QTemporaryDir folder;
            SheetWindow* window = openSample(kOsric);
            QVERIFY(window);
            MdiChild* active = window;
            if (fromEditor) {
                MdiChild* made = nullptr;
                QString prt = copySample("dravik.prt", folder);
                openDocument(nullptr, prt.toStdString(), "dravik.prt", &made, false);
                active = qobject_cast<PrintTemplateWindow*>(made);
                QVERIFY(active);
            }
            QCOMPARE(shell.frame->activeChild(), active);
            QString pdf = folder.filePath(QStringLiteral("printed.pdf"));
            PrintDialogRunner previous = answerPrintDialogsOk();
            shell.host.queueFileChoice({{pdf.toStdString()}, 0, 0});
            closeRequestDuring(shell, [&] { active->onCommand(CmdPrintThroughTemplate); }, {}, 0);
            setPrintDialogRunner(std::move(previous));
            QVERIFY(QFileInfo(pdf).size() > 0);
        }
    }

    // An update over files handles the waiting events between them: a request that comes there
    // waits for the update and its report.
    void aCloseRequestWaitsForAnUpdate() {
        ShellFixture shell;
        QTemporaryDir folder;
        QVERIFY(openSample(kOsric));
        QString other = copySample("Examples/Dravik/wenna_ash.chr", folder);
        acceptUpdateReport();
        closeRequestDuring(shell, [&] { updateCharacterSheets(shell.frame.get(), {}, {other.toStdString()}); }, {}, 0);
    }

    // The window system closes a top-level window (the window manager, a tool, the end of the
    // session) while a command stands in a nested loop that the window does not answer: the close
    // is refused there, the window stands and the command goes on; back at the top the same close
    // is taken. Each row: the window closed and the loop it arrives in.
    void aWindowSystemCloseWaitsForTheNestedLoop_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("loop");
        QTest::newRow("frame, List Format popup") << "frame" << "list format";
        QTest::newRow("frame, details window's menu") << "frame" << "details";
        QTest::newRow("frame, Select Item's menu") << "frame" << "select item menu";
        QTest::newRow("frame, picture pane's menu") << "frame" << "picture";
        QTest::newRow("frame, print's page loop") << "frame" << "print";
        QTest::newRow("frame, template editor's print") << "frame" << "editor print";
        QTest::newRow("frame, a drag of list rows") << "frame" << "drag";
        QTest::newRow("Select Item, its own menu") << "select item" << "select item menu";
        QTest::newRow("Select Item, a drag of list rows") << "select item" << "drag";
        QTest::newRow("die roller, List Format popup") << "die roller" << "list format";
        QTest::newRow("Load Data Sheet window, print's page loop") << "load data sheet" << "print";
        QTest::newRow("frame, an update's pump between files") << "frame" << "update";
        QTest::newRow("Load Data Sheet window, an update's pump between files") << "load data sheet" << "update";
    }
    void aWindowSystemCloseWaitsForTheNestedLoop() {
        QFETCH(QString, window);
        QFETCH(QString, loop);
        ShellFixture shell;
        QTemporaryDir folder;
        SheetWindow* sheet = openSample(kOsric);
        QVERIFY(sheet);
        ListWindowChild* skills = openList(sheet->sheet(), "Skills");
        QVERIFY(skills);
        QPointer<SelectItemDialog> select;
        if (loop == QLatin1String("select item menu") || window == QLatin1String("select item")) {
            skills->listWidget()->setFocus();
            QTest::keyClick(skills->listWidget(), Qt::Key_Insert);
            ShellFixture::settle();
            select = selectItemWindow();
            QVERIFY(select);
        }
        QPointer<QWidget> target;
        if (window == QLatin1String("frame"))
            target = shell.frame.get();
        else if (window == QLatin1String("select item"))
            target = select.data();
        else if (window == QLatin1String("die roller")) {
            showDieRoller();
            target = dieRollerWindow();
        } else {
            showLoadDataSheetWindow(shell.frame.get());
            target = loadDataSheetWindow();
        }
        QVERIFY(target && target->isWindow() && target->isVisible());
        QList<QPointer<MdiChild>> children = guardedWindows(mdiChildren());

        bool sent = false, taken = true, stood = false, inLoop = false;
        auto closeNow = [&] {
            sent = true;
            inLoop = nestedLoopRunning() || dragInProgress();
            taken = windowSystemClose(target);
            ShellFixture::settle();
            stood = target && target->isVisible();
        };
        std::function<void()> run;
        if (loop == QLatin1String("print") || loop == QLatin1String("editor print")) {
            MdiChild* from = sheet;
            if (loop == QLatin1String("editor print")) {
                MdiChild* made = nullptr;
                QString prt = copySample("dravik.prt", folder);
                openDocument(nullptr, prt.toStdString(), "dravik.prt", &made, false);
                from = qobject_cast<PrintTemplateWindow*>(made);
                QVERIFY(from);
                children = guardedWindows(mdiChildren());
            }
            // The first pump of the page loop delivers it.
            QTimer::singleShot(0, closeNow);
            run = [&shell, from, &folder] { printThroughTemplate(shell, from, folder); };
        } else if (loop == QLatin1String("update")) {
            QString other = copySample("Examples/Dravik/wenna_ash.chr", folder);
            // The pump before the first file delivers it.
            QTimer::singleShot(0, closeNow);
            acceptUpdateReport();
            run = [&shell, other] { updateCharacterSheets(shell.frame.get(), {}, {other.toStdString()}); };
        } else if (loop == QLatin1String("drag")) {
            // A drag runs in the top-level loop; the close comes between the press and the drop.
            run = [&] {
                QListWidget* rows = skills->listWidget();
                raiseChildWindow(skills);
                rows->setCurrentRow(0);
                QPoint start = rows->visualItemRect(rows->item(0)).center();
                QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
                QTest::mouseMove(rows->viewport(), start + QPoint(0, 3));
                QVERIFY(QTest::qWaitFor([] { return dragInProgress(); }));
                closeNow();
                QWidget* grabber = QWidget::mouseGrabber();
                QVERIFY(grabber);
                QPoint at = grabber->mapFromGlobal(rows->viewport()->mapToGlobal(start + QPoint(0, 3)));
                QTest::mouseRelease(grabber, Qt::LeftButton, {}, at);
            };
        } else {
            QTimer::singleShot(50, closeNow);
            QTimer::singleShot(300, [loop] { answerPopup(loop == QLatin1String("list format") ? 1 : -1); });
            if (loop == QLatin1String("list format")) {
                QVERIFY(!skills->list()->altFormats.empty());
                run = [&] { skills->onCommand(CmdListFormatPopup); };
            } else if (loop == QLatin1String("details")) {
                QVERIFY(openDetailsWindow(sheet->sheet()));
                auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet->sheet()));
                QVERIFY(details);
                raiseChildWindow(details);
                children = guardedWindows(mdiChildren());
                auto* edit = details->findChild<QTextEdit*>();
                QVERIFY(edit);
                run = [edit] { emit edit->customContextMenuRequested(QPoint(5, 5)); };
            } else if (loop == QLatin1String("select item menu")) {
                run = [&] { emit select->itemList()->customContextMenuRequested(QPoint(5, 5)); };
            } else {
                auto* pane = controlNamed<PicturePane>(sheet, "Portrait");
                QVERIFY(pane);
                run = [pane] { pressPicturePane(pane); };
            }
        }
        run();
        ShellFixture::settle();
        QVERIFY(sent && inLoop);
        // Under the update's window, modal to the whole program, Qt's own modality drops the close
        // before any window sees it, and answers the window system as if it had been delivered.
        QVERIFY2((!taken || loop == QLatin1String("update")) && stood, "the window closed inside the nested loop");
        for (const QPointer<MdiChild>& child : children)
            QVERIFY2(child && !child->isDestroyed(), "a document window closed inside the nested loop");
        QVERIFY(target && target->isVisible());
        if (window != QLatin1String("frame")) {
            // At the top the window system's close is the window's own again.
            windowSystemClose(target);
            ShellFixture::settle();
            QVERIFY(!target || !target->isVisible());
        }
    }

    // A print through the template to PDF files (osric's associated file, tamsin, prints after him).
    // In the page loop's first pump the user cancels it, by the Cancel button or by the window
    // system's close of "Printing...", or lets it run; and in the same pump goes on to close the
    // sheet's window (its close box, Ctrl+F4) or to print again (Ctrl+P). Nothing of that runs
    // inside the print: the window stands, one print runs at a time, and the frame is enabled only
    // once the print is over.
    void whatTheUserDoesInAPrintsPumpWaitsForThePrint_data() {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("files");
        QTest::newRow("Cancel, then the close box") << "cancel" << "close box" << 2;
        QTest::newRow("Cancel, then Ctrl+F4") << "cancel" << "ctrl+f4" << 2;
        QTest::newRow("Cancel, then Ctrl+P") << "cancel" << "ctrl+p" << 2;
        QTest::newRow("window system's close of Printing..., then the close box") << "close" << "close box" << 2;
        QTest::newRow("window system's close of Printing..., then Ctrl+F4") << "close" << "ctrl+f4" << 2;
        QTest::newRow("no Cancel, Ctrl+F4") << "none" << "ctrl+f4" << 2;
        QTest::newRow("no Cancel, Ctrl+P") << "none" << "ctrl+p" << 2;
        // Not the user's: whatever closed the window, the print reads nothing of its sheet after.
        QTest::newRow("Cancel, then the window closed by the program") << "cancel" << "closed" << 1;
    }
    void whatTheUserDoesInAPrintsPumpWaitsForThePrint() {
        QFETCH(QString, stop);
        QFETCH(QString, then);
        QFETCH(int, files);
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        QTemporaryDir folder;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        QPointer<SheetWindow> sheet(window);
        PrintDialogRunner previous = answerPrintDialogsOk();
        for (int i = 0; i < 4; ++i)
            shell.host.queueFileChoice({{folder.filePath(QStringLiteral("printed%1.pdf").arg(i)).toStdString()}, 0, 0});
        bool acted = false, frameEnabledInLoop = true, stoodInLoop = false;
        QTimer::singleShot(0, [&] {
            PrintProgressDialog* progress = printingWindow();
            if (!progress)
                return;
            acted = true;
            if (stop == QLatin1String("cancel"))
                controlWithId<QPushButton>(progress, 2)->click();
            else if (stop == QLatin1String("close"))
                windowSystemClose(progress);
            if (then == QLatin1String("close box") && sheet)
                clickCloseBox(sheet);
            else if (then == QLatin1String("closed") && sheet)
                sheet->close();
            else if (then == QLatin1String("ctrl+f4"))
                keyToFrame(shell.frame.get(), Qt::Key_F4, Qt::ControlModifier);
            else
                keyToFrame(shell.frame.get(), Qt::Key_P, Qt::ControlModifier);
            ShellFixture::settle();
            frameEnabledInLoop = shell.frame->isEnabled();
            stoodInLoop = sheet && !sheet->isDestroyed();
        });
        window->onCommand(CmdPrintThroughTemplate);
        setPrintDialogRunner(std::move(previous));
        QVERIFY(acted);
        QVERIFY2(!frameEnabledInLoop, "the frame took input again inside the print");
        ShellFixture::settle();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), files);
        QVERIFY(shell.frame->isEnabled());
        QVERIFY(!printingWindow());
        if (then == QLatin1String("closed"))
            return;
        QVERIFY2(stoodInLoop, "the sheet's window closed inside the print");
        // At the top the same close box closes the window.
        QVERIFY(sheet && !sheet->isDestroyed());
        clickCloseBox(sheet);
        ShellFixture::settle();
        QVERIFY(!sheet || sheet->isDestroyed());
    }

    // The progress windows of script runs: a script's own (showprogress) and Generate Character's.
    // Their Cancel only asks the run to stop, and what the user does next in the same pump (the
    // close box of the sheet the run started on, Ctrl+F4) reaches nothing the run holds, as all
    // input to its windows while it runs.
    void whatTheUserDoesAfterAScriptsCancelWaitsForTheRun_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("then");
        QTest::newRow("script's progress, Cancel, then the close box") << "script" << "close box";
        QTest::newRow("script's progress, Cancel, then Ctrl+F4") << "script" << "ctrl+f4";
        QTest::newRow("Generate Character, Cancel, then the close box") << "generate" << "close box";
        QTest::newRow("Generate Character, Cancel, then Ctrl+F4") << "generate" << "ctrl+f4";
    }
    void whatTheUserDoesAfterAScriptsCancelWaitsForTheRun() {
        QFETCH(QString, work);
        QFETCH(QString, then);
        bool generate = work == QLatin1String("generate");
        // Generate Character runs a generator that goes on until it is cancelled, from a copy of the sample.
        QTemporaryDir source;
        QString sample = source.filePath(QStringLiteral("sample"));
        ShellSetup setup;
        if (generate) {
            QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample));
            QFile script(QDir(sample).filePath(QStringLiteral("Scripts/endless_chargen.scp")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("\"Conversion script v. 1\"\ngamesystem Dravik Dravik\ntitle \"Endless\"\n"
                         "var n = 0;\nwhile (1 = 1) n = n + 1; endwhile\n");
            script.close();
            setup.sourceDirectory = sample;
        }
        ShellFixture shell(setup);
        SheetWindow* window = generate ? openPath(QDir(sample).filePath(QLatin1String(kOsric))) : openSample(kOsric);
        QVERIFY(window);
        QPointer<SheetWindow> sheet(window);
        int windows = static_cast<int>(mdiChildren().size());
        bool acted = false, running = false, stood = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* progress = userProgressWindow();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (generate && w->objectName() == QLatin1String("GenerationProgress"))
                    progress = w;
            if (acted || !progress || !progress->isVisible() || !sheet)
                return;
            acted = true;
            windows = static_cast<int>(mdiChildren().size());
            QTest::mouseClick(controlWithId<QPushButton>(progress, 2), Qt::LeftButton);
            if (then == QLatin1String("close box"))
                clickCloseBox(sheet);
            else
                keyToFrame(shell.frame.get(), Qt::Key_F4, Qt::ControlModifier);
            running = isScriptRunning();
            stood = sheet && !sheet->isDestroyed() && static_cast<int>(mdiChildren().size()) == windows;
        });
        user.start(10);
        if (generate) {
            window->sheet()->generationTemplate = "dravik.cst";
            window->sheet()->generationScript = "Scripts/endless_chargen.scp";
            shell.frame->onCommand(CmdGenerateCharacter);
        } else {
            SymbolTable* table = nullptr;
            ScriptSubroutine* chain = nullptr;
            QCOMPARE(runMenuScript(window->sheet(), "count.scp",
                                   "var n = 0; showprogress \"Counting\", \"on\"; while ($+canceled = 0) n = n + 1; "
                                   "endwhile; n = 0;",
                                   chain, table),
                     1);
            freeSubroutines(chain);
            freeSymbolTable(table);
            closeUserProgress();
        }
        user.stop();
        ShellFixture::settle();
        QVERIFY(acted && running);
        QVERIFY2(stood, "a window closed inside the run");
        QVERIFY(sheet && !sheet->isDestroyed());
    }

    // A second start hands over a file while rows of osric's Skills are dragged: a sheet, whose
    // window would come up under the pointer and take the drop, or the data sheet the rows' items
    // come from. The request waits for the drop, as in a nested loop, and runs after it.
    void aRequestWaitsForADragOfRows_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("a sheet") << "Examples/Dravik/wenna_ash.chr";
        QTest::newRow("the data sheet") << "dravik.mds";
    }
    void aRequestWaitsForADragOfRows() {
        QFETCH(QString, file);
        ShellFixture shell;
        SheetWindow* sheet = openSample(kOsric);
        QVERIFY(sheet);
        ListWindowChild* skills = openList(sheet->sheet(), "Skills");
        QVERIFY(skills);
        raiseChildWindow(skills);
        QListWidget* rows = skills->listWidget();
        rows->setCurrentRow(0);
        QPoint start = rows->visualItemRect(rows->item(0)).center();
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(rows->viewport(), start + QPoint(0, 3));
        QVERIFY(QTest::qWaitFor([] { return dragInProgress(); }));
        int children = static_cast<int>(mdiChildren().size());
        std::string request = "[FileOpen(\"" + sampleFile(file.toUtf8().constData()).toStdString() + "\")]";
        QVERIFY(runFrameExecuteString(shell.frame.get(), request));
        ShellFixture::settle();
        QVERIFY2(waitingRequests() == 1, "the request ran inside the drag");
        QVERIFY(dragInProgress());
        QCOMPARE(static_cast<int>(mdiChildren().size()), children);
        // The drop on the dragged row itself does nothing; then the request runs.
        QWidget* grabber = QWidget::mouseGrabber();
        QVERIFY(grabber);
        QTest::mouseRelease(grabber, Qt::LeftButton, {}, grabber->mapFromGlobal(rows->viewport()->mapToGlobal(start)));
        QVERIFY(!dragInProgress());
        QTRY_COMPARE(waitingRequests(), 0);
        if (file.endsWith(QLatin1String(".chr"))) {
            QCOMPARE(openSheets().size(), size_t(2));
            QCOMPARE(QString::fromStdString(openSheets().back()->name.str()), QStringLiteral("wenna_ash.chr"));
        }
    }

    // A drag on the print template editor's page (moving the objects under the pointer) holds a
    // second start's file as a drag of rows does; it runs at the button's release.
    void aRequestWaitsForADragInTheTemplateEditor() {
        ShellFixture shell;
        QTemporaryDir folder;
        QVERIFY(openSample(kOsric));
        MdiChild* made = nullptr;
        QString prt = copySample("dravik.prt", folder);
        openDocument(nullptr, prt.toStdString(), "dravik.prt", &made, false);
        QVERIFY(made);
        auto* view = made->findChild<QAbstractScrollArea*>(QStringLiteral("templateView"));
        QVERIFY(view);
        QWidget* page = view->viewport();
        QPoint start(page->width() / 3, page->height() / 3);
        QTest::mousePress(page, Qt::LeftButton, {}, start);
        QTest::mouseMove(page, start + QPoint(20, 15));
        int children = static_cast<int>(mdiChildren().size());
        std::string request = "[FileOpen(\"" + sampleFile("Examples/Dravik/wenna_ash.chr").toStdString() + "\")]";
        QVERIFY(runFrameExecuteString(shell.frame.get(), request));
        ShellFixture::settle();
        QVERIFY2(waitingRequests() == 1, "the request ran inside the drag");
        QCOMPARE(static_cast<int>(mdiChildren().size()), children);
        QTest::mouseRelease(page, Qt::LeftButton, {}, start + QPoint(20, 15));
        QTRY_COMPARE(waitingRequests(), 0);
        QCOMPARE(QString::fromStdString(openSheets().back()->name.str()), QStringLiteral("wenna_ash.chr"));
    }

    // The roads to a print beside Ctrl+P on the sheet: the preview's Print button, and the print
    // template editor's print (which prints through the editor's own template). In the page loop's
    // first pump the user cancels and goes on to the close box of the window the print came from,
    // or to Ctrl+P, or right-clicks the sheet without cancelling: nothing of it runs inside the
    // print, and the window stands after it.
    void aPrintFromThePreviewOrTheEditorTakesNoInputInItsLoop_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("act");
        QTest::newRow("preview's Print, Cancel, then the close box") << "preview" << "cancel, close box";
        QTest::newRow("preview's Print, right-click on the sheet") << "preview" << "right-click";
        QTest::newRow("editor's print, Cancel, then the close box") << "editor" << "cancel, close box";
        QTest::newRow("editor's print, Cancel, then Ctrl+P") << "editor" << "cancel, ctrl+p";
    }
    void aPrintFromThePreviewOrTheEditorTakesNoInputInItsLoop() {
        QFETCH(QString, from);
        QFETCH(QString, act);
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        QTemporaryDir folder;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        QPointer<MdiChild> target(window);
        if (from == QLatin1String("editor")) {
            MdiChild* made = nullptr;
            QString prt = copySample("dravik.prt", folder);
            openDocument(nullptr, prt.toStdString(), "dravik.prt", &made, false);
            target = made;
            QVERIFY(target);
        }
        PrintDialogRunner previous = answerPrintDialogsOk();
        for (int i = 0; i < 4; ++i)
            shell.host.queueFileChoice({{folder.filePath(QStringLiteral("printed%1.pdf").arg(i)).toStdString()}, 0, 0});
        bool acted = false, frameEnabledInLoop = true, stoodInLoop = false, menuInLoop = true;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<PrintPreviewDialog*>(w); preview && preview->isVisible()) {
                    controlWithId<QPushButton>(preview, PreviewPrintResult)->click();
                    return;
                }
            PrintProgressDialog* progress = printingWindow();
            if (!progress || acted)
                return;
            acted = true;
            if (act.startsWith(QLatin1String("cancel")))
                controlWithId<QPushButton>(progress, 2)->click();
            QWidget* sheetView = window->focusWidget() ? window->focusWidget() : window;
            if (act.endsWith(QLatin1String("close box")))
                clickCloseBox(target);
            else if (act.endsWith(QLatin1String("ctrl+p")))
                keyToFrame(shell.frame.get(), Qt::Key_P, Qt::ControlModifier);
            else
                QTest::mouseClick(sheetView, Qt::RightButton, {}, QPoint(10, 10));
            ShellFixture::settle();
            menuInLoop = QApplication::activePopupWidget() != nullptr;
            frameEnabledInLoop = shell.frame->isEnabled();
            stoodInLoop = target && !target->isDestroyed();
        });
        user.start(5);
        if (from == QLatin1String("preview"))
            window->onCommand(CmdPreviewThroughTemplate);
        else
            target->onCommand(CmdPrintThroughTemplate);
        user.stop();
        setPrintDialogRunner(std::move(previous));
        ShellFixture::settle();
        QVERIFY(acted);
        QVERIFY2(!frameEnabledInLoop, "the frame took input again inside the print");
        QVERIFY2(!menuInLoop, "a menu came up inside the print");
        QVERIFY2(stoodInLoop, "the window closed inside the print");
        QVERIFY(target && !target->isDestroyed());
        QVERIFY(shell.frame->isEnabled());
        QVERIFY(!printingWindow());
    }

    // The window that answers the loop closes inside it: the modal dialog the loop runs, Select
    // Item that a script's insertitem waits on, the progress window of a paused script.
    void theLoopsOwnWindowClosesInIt_data() {
        QTest::addColumn<QString>("loop");
        QTest::newRow("modal dialog") << "modal";
        QTest::newRow("insertitem's Select Item") << "insertitem";
        QTest::newRow("paused progress window") << "pauseprogress";
    }
    void theLoopsOwnWindowClosesInIt() {
        QFETCH(QString, loop);
        ShellFixture shell;
        SheetWindow* sheet = openSample(kOsric);
        QVERIFY(sheet);
        bool closedInLoop = false;
        if (loop == QLatin1String("modal")) {
            whenModalShows([&](QDialog* dialog) {
                QPointer<QDialog> alive = dialog;
                windowSystemClose(dialog);
                closedInLoop = !alive || !alive->isVisible();
                if (alive && alive->isVisible())
                    dialog->reject();
            });
            shell.frame->onCommand(CmdUpdateCharacterSheets);
            ShellFixture::settle();
            QVERIFY(sheet && !sheet->isDestroyed());
        } else {
            bool byInsert = loop == QLatin1String("insertitem");
            QVERIFY(!byInsert || openList(sheet->sheet(), "Skills"));
            QTimer user;
            QObject::connect(&user, &QTimer::timeout, [&] {
                QWidget* owner = byInsert ? static_cast<QWidget*>(selectItemWindow()) : userProgressWindow();
                auto* progress = qobject_cast<UserProgressWindow*>(owner);
                if (closedInLoop || !owner || !owner->isVisible() || (progress && !progress->paused()))
                    return;
                QPointer<QWidget> alive = owner;
                windowSystemClose(owner);
                ShellFixture::settle();
                closedInLoop = !alive || !alive->isVisible() || (progress && !progress->paused());
                user.stop();
            });
            user.start(10);
            SymbolTable* table = nullptr;
            ScriptSubroutine* chain = nullptr;
            runMenuScript(sheet->sheet(), "wait.scp", byInsert ? "insertitem Skills;" : "pauseprogress Walk, paused;", chain,
                          table);
            user.stop();
            freeSubroutines(chain);
            freeSymbolTable(table);
            closeUserProgress();
            ShellFixture::settle();
        }
        QVERIFY2(closedInLoop, "the loop's own window did not take the window system's close");
    }
};

QTEST_MAIN(NestedLoopsTest)
#include "nested_loops_test.moc"
