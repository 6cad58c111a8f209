// Requests from outside that arrive while a command runs a nested event loop of its own (a popup
// menu, a print's page loop): they wait for the command, whatever opened the loop, and run once the
// program is back in its top-level loop. Run under the sanitizers, a command that resumed on a
// window or record freed inside its loop fails here.
#include <QtTest>

#include <QMenu>
#include <QTextEdit>

#include "base/registry_settings.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/idle_requests.h"
#include "gui/print/printer_access.h"
#include "gui/shell/execute_service.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/sheet_windows.h"
#include "list_test_support.h"
#include "shell_test_support.h"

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
};

QTEST_MAIN(NestedLoopsTest)
#include "nested_loops_test.moc"
