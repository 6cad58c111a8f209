// What the user can reach while a script runs or a data sheet is read: the windows that could free
// what that work holds take no input in any loop it waits in, the frame's furniture outlives the
// commands its own buttons and rows started, File > Exit waits for a read, and Pause pauses.
#include <QtTest>

#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include "formula/symbol_table.h"
#include "gamesystem/data_sheet_reader.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/options_area.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/input_rule.h"
#include "gui/shell/button_bar.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/execute_service.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/script_interaction_shell.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/windows/list_window.h"
#include "rules/list_operations.h"
#include "script/script_host.h"
#include "script/script_interaction.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "sheet/records.h"
#include "list_test_support.h"
#include "screenshot_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

const char* const kOsric = "Examples/Dravik/osric_fenmoor.chr";

int optionCount(const ListItem* item) {
    int n = 0;
    for (const ItemOption* option = item->options; option; option = option->next)
        ++n;
    return n;
}

// The sheet's first item with two options or more, and its list.
ListItem* itemWithOptions(FileInfo* sheet, ListWindow*& list) {
    for (int i = 0; i < sheet->listCount; ++i) {
        list = &sheet->lists[static_cast<size_t>(i)];
        for (ListItem* item = list->items; item; item = item->next)
            if (optionCount(item) >= 2)
                return item;
    }
    return nullptr;
}

UserProgressWindow* progressWindow() { return qobject_cast<UserProgressWindow*>(userProgressWindow()); }

// No sheet open: every loaded data sheet unloaded through the Load Data Sheet window.
void unloadEveryDataSheet(ShellFixture& shell) {
    showLoadDataSheetWindow(shell.frame.get());
    LoadDataSheetDialog* load = loadDataSheetWindow();
    QVERIFY(load);
    for (int pass = 0; pass < 20; ++pass) {
        QTreeWidget* table = load->dataSheets();
        int loaded = -1;
        for (int row = 0; row < table->topLevelItemCount() && loaded < 0; ++row)
            if (table->topLevelItem(row)->text(2) == QStringLiteral("Loaded"))
                loaded = row;
        if (loaded < 0)
            break;
        table->setCurrentItem(table->topLevelItem(loaded));
        controlWithId<QPushButton>(load, LoadDataSheetDialog::UnloadId)->click();
        ShellFixture::settle();
    }
    load->close();
    ShellFixture::settle();
}

// A left click given as the window system gives it, through the application's filters.
void click(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

int rowNamed(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

// The read's event pump as the program's host runs it (the tests' host pumps nothing), with the
// user's action at its third call.
void actAtTheThirdPump(ShellFixture& shell, int& pumps, std::function<void()> action) {
    shell.host.onPendingEvents = [&pumps, action] {
        pumpEvents();
        if (++pumps == 3)
            action();
    };
}

// How many times a script's event pump has run.
int scriptPumps = 0;
bool (*shellPump)() = nullptr;
bool countedPump() {
    ++scriptPumps;
    return shellPump();
}

// A menu of the frame's menu bar, by its name.
QMenu* barMenu(ShellFixture& shell, const char* name) {
    for (QAction* action : shell.frame->menuBar()->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String(name))
            return action->menu();
    return nullptr;
}

// Unloads one data sheet through the Load Data Sheet window, Yes to its question.
void unloadNamed(ShellFixture& shell, const QString& name) {
    showLoadDataSheetWindow(shell.frame.get());
    LoadDataSheetDialog* load = loadDataSheetWindow();
    QVERIFY(load);
    QList<QTreeWidgetItem*> rows = load->dataSheets()->findItems(name, Qt::MatchExactly);
    QVERIFY(!rows.isEmpty());
    load->dataSheets()->setCurrentItem(rows.front());
    shell.host.queueAnswer(ResultYes);
    load->onCommand(LoadDataSheetDialog::UnloadId);
    ShellFixture::settle();
    load->close();
    ShellFixture::settle();
}

int dialogNamed(FileInfo* sheet, const char* name) {
    for (int d = 0; d < sheet->dialogCount; ++d)
        if (sheet->dialogs[static_cast<size_t>(d)].name.str() == name)
            return d;
    return -1;
}

}  // namespace

class HeldWorkInputTest : public QObject {
    Q_OBJECT
private slots:
    // A script walks an item's options and waits for the user inside the walk (Select Item, a
    // paused progress window). There the item's list window takes no key: Return would open the
    // Modify dialog that deletes the options the walk holds. The frame's commands are grey but the
    // harmless ones, and the status bar says why.
    void aWaitingScriptsSheetTakesNoInput_data() {
        QTest::addColumn<QString>("member");
        QTest::newRow("insertitem") << QStringLiteral("insertitem Skills;");
        QTest::newRow("pauseprogress") << QStringLiteral("pauseprogress Walk, paused;");
    }
    void aWaitingScriptsSheetTakesNoInput() {
        QFETCH(QString, member);
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        FileInfo* osric = window->sheet();
        ListWindow* list = nullptr;
        ListItem* walked = itemWithOptions(osric, list);
        QVERIFY(walked);
        int options = optionCount(walked);
        ListWindowChild* owner = openList(osric, list->name.str().c_str());
        QVERIFY(owner);
        QPointer<QListWidget> rows = owner->listWidget();
        bool insert = member.startsWith(QLatin1String("insertitem"));
        int state = 0;
        bool modifyOpened = false, menusGrey = false, helpOpen = false, reasonShown = false, barGrey = false;
        int ticksForReason = 0;
        // The user's keys come as the window system's do, posted, and reach the wait's own loop.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            bool waiting = insert ? selectItemWindow() && selectItemWindow()->isVisible()
                                  : progressWindow() && progressWindow()->paused();
            if (state == 0 && waiting) {
                state = 1;
                rows->setCurrentRow(rowOf(rows, walked->name.c_str()));
                QCoreApplication::postEvent(rows, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
                QCoreApplication::postEvent(rows, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
                return;
            }
            if (state == 1) {
                // The keys were delivered before this tick: a Modify dialog would stand now.
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    modifyOpened = true;
                    if (auto* area = dialog->findChild<OptionsArea*>()) {
                        area->list()->selectAll();
                        area->runCommand(203);
                    }
                    dialog->accept();
                    return;
                }
                menusGrey = !shell.frame->commandState(CmdReloadAllDataSheets).enabled &&
                            !shell.frame->commandState(CmdClose).enabled && !shell.frame->commandState(CmdExit).enabled;
                helpOpen = shell.frame->commandState(CmdHelpContents).enabled &&
                           shell.frame->commandState(CmdShortcuts).enabled;
                state = 2;
                return;
            }
            if (state == 2) {
                // The status bar says why once the rule's own timer (twice this one's period) came.
                StatusBar* status = shell.frame->furniture()->statusBar();
                reasonShown = status && status->text() == heldWorkReason(HeldWork::Script);
                if (!reasonShown && ++ticksForReason < 100)
                    return;
                // The bar greys its buttons with the reason, not at its own next look.
                ButtonBar* bar = shell.frame->furniture()->mainBar();
                barGrey = bar && bar->isGreyed(CmdSave) && bar->isGreyed(CmdOpen);
                saveScreenshot(shell.frame.get(), insert ? QStringLiteral("frame_while_a_script_waits")
                                                         : QStringLiteral("frame_while_a_script_pauses"));
                state = 3;
            }
            // Each option of the walk waits again: each wait ends.
            if (state == 3 && waiting) {
                if (insert)
                    closeSelectItem();
                else if (auto* go = controlWithId<QPushButton>(progressWindow(), 102))
                    go->click();
            }
        });
        user.start(10);
        SymbolTable* table = nullptr;
        ScriptSubroutine* chain = nullptr;
        std::string script = "foreach (" + list->name.str() + ") if (\"$n\" = \"" + walked->name +
                             "\") options default ~ " + member.toStdString() + " end endoptions endif endforeach";
        int ok = runMenuScript(osric, "walk.scp", script, chain, table);
        user.stop();
        freeSubroutines(chain);
        freeSymbolTable(table);
        ShellFixture::settle();
        QCOMPARE(state, 3);
        QCOMPARE(ok, 1);
        QVERIFY(!modifyOpened);
        QCOMPARE(optionCount(walked), options);
        QVERIFY(menusGrey);
        QVERIFY(helpOpen);
        QVERIFY(reasonShown);
        QVERIFY(barGrey);
        // Back at the top the sheet's window takes its keys again, and the status bar its help.
        QTRY_VERIFY(shell.frame->furniture()->statusBar()->text() != heldWorkReason(HeldWork::Script));
        QVERIFY(shell.frame->commandState(CmdReloadAllDataSheets).enabled);
        whenModalShows([&](QDialog* dialog) {
            modifyOpened = true;
            dialog->reject();
        });
        rows->setCurrentRow(rowOf(rows, walked->name.c_str()));
        QTest::keyClick(rows, Qt::Key_Return);
        QVERIFY(modifyOpened);
    }

    // The shortcuts panel's "Open a File" opens a sheet whose data sheet must be read; during the
    // read the user hides the panel (Utilities > Show Shortcuts stays open) and clicks it. The
    // click is refused, the panel goes, and the row's handler returns without touching it.
    void theShortcutsPanelOutlivesItsEntry() {
        ShellFixture shell;
        unloadEveryDataSheet(shell);
        ShortcutPanel* panel = shell.frame->furniture()->shortcutPanel();
        QVERIFY(panel);
        int row = rowNamed(panel->list(), QStringLiteral("Open a File"));
        QVERIFY(row >= 0);
        QPointer<ShortcutPanel> guard(panel);
        QListWidget* list = panel->list();
        QPoint at = list->visualItemRect(list->item(row)).center();
        int pumps = 0;
        bool inRead = false, stillThere = false, frameCommandOpen = true;
        actAtTheThirdPump(shell, pumps, [&] {
            inRead = dataSheetReadInProgress();
            frameCommandOpen = shell.frame->commandState(CmdOpen).enabled;
            // A second click on the row is refused: it would open another file inside the read.
            size_t requests = shell.host.fileDialogs.size();
            click(list->viewport(), at);
            stillThere = guard && shell.host.fileDialogs.size() == requests;
            QVERIFY(shell.frame->commandState(CmdShortcuts).enabled);
            shell.frame->onCommand(CmdShortcuts);
        });
        shell.host.queueFileChoice({{sampleFile(kOsric).toStdString()}, 0, 0});
        click(list->viewport(), at);
        shell.host.onPendingEvents = nullptr;
        ShellFixture::settle();
        QVERIFY(pumps >= 3);
        QVERIFY(inRead);
        QVERIFY(stillThere);
        QVERIFY(!frameCommandOpen);
        QVERIFY(!guard);
        QVERIFY(!shell.frame->furniture()->shortcutPanel());
        QVERIFY(!mdiChildren().isEmpty());
    }

    // The button bar's Open File opens a sheet whose data sheet must be read; during the read the
    // user turns the button bar off. The bar goes once its button's command has returned.
    void theButtonBarOutlivesItsButton() {
        ShellFixture shell;
        unloadEveryDataSheet(shell);
        ButtonBar* bar = shell.frame->furniture()->mainBar();
        QVERIFY(bar);
        QRect open = bar->buttonRect(CmdOpen);
        QVERIFY(!open.isEmpty());
        QPointer<ButtonBar> guard(bar);
        int pumps = 0;
        bool inRead = false;
        actAtTheThirdPump(shell, pumps, [&] {
            inRead = dataSheetReadInProgress();
            shell.frame->onCommand(CmdButtonBar);
        });
        shell.host.queueFileChoice({{sampleFile(kOsric).toStdString()}, 0, 0});
        click(bar, open.center());
        shell.host.onPendingEvents = nullptr;
        ShellFixture::settle();
        QVERIFY(inRead);
        QVERIFY(!guard);
        QVERIFY(!shell.frame->furniture()->mainBar());
        QVERIFY(!mdiChildren().isEmpty());
        shell.frame->onCommand(CmdButtonBar);
        QVERIFY(shell.frame->furniture()->mainBar());
    }

    // File > Exit inside a data sheet's read does nothing: the frame stays, and the sheet opens in it.
    void exitWaitsForTheRead() {
        ShellFixture shell;
        unloadEveryDataSheet(shell);
        int pumps = 0;
        bool inRead = false, stayed = false;
        actAtTheThirdPump(shell, pumps, [&] {
            inRead = dataSheetReadInProgress();
            QVERIFY(!shell.frame->commandState(CmdExit).enabled);
            shell.frame->onCommand(CmdExit);
            stayed = shell.frame->isVisible();
        });
        shell.host.queueFileChoice({{sampleFile(kOsric).toStdString()}, 0, 0});
        shell.frame->onCommand(CmdOpen);
        shell.host.onPendingEvents = nullptr;
        ShellFixture::settle();
        QVERIFY(inRead);
        QVERIFY(stayed);
        QVERIFY(shell.frame->isVisible());
        QVERIFY(!mdiChildren().isEmpty());
        QVERIFY(shell.frame->commandState(CmdExit).enabled);
    }

    // The File menu stands open when a second start's File Open begins a data sheet's read. The
    // menu's entries grey as the hold starts, before the read's first event pump, and Close shown
    // as it was when the menu opened and clicked in the read closes nothing: a command runs only as
    // its state allows when it runs.
    void aMenuOpenWhenAReadStartsRunsNothingInIt() {
        ShellFixture shell;
        SheetWindow* wenna = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(wenna);
        QPointer<SheetWindow> wennaGuard(wenna);
        unloadNamed(shell, QStringLiteral("dravik.mds"));
        unloadNamed(shell, QStringLiteral("dravik_gear.cds"));
        raiseChildWindow(wenna);
        QApplication::setActiveWindow(shell.frame.get());
        QMenu* file = barMenu(shell, "File");
        QVERIFY(file);
        file->popup(QPoint(10, 30));
        QTRY_VERIFY(file->isVisible());
        QAction* close = nullptr;
        for (QAction* action : file->actions())
            if (action->data().toInt() == CmdClose)
                close = action;
        QVERIFY(close && close->isEnabled());
        int pumps = 0;
        bool inRead = false, closedInRead = false, greyedInRead = false;
        shell.host.onPendingEvents = [&] {
            if (++pumps == 1)
                greyedInRead = !close->isEnabled() && dataSheetReadInProgress();
            pumpEvents();
            if (pumps != 3)
                return;
            inRead = dataSheetReadInProgress();
            // The entry as the menu showed it when it opened, clicked in the read.
            close->setEnabled(true);
            close->trigger();
            closedInRead = !wennaGuard || wennaGuard->isDestroyed();
        };
        QVERIFY(runFrameExecuteString(shell.frame.get(), "[FileOpen(\"" + sampleFile(kOsric).toStdString() + "\")]"));
        shell.host.onPendingEvents = nullptr;
        ShellFixture::settle();
        QVERIFY(inRead);
        QVERIFY2(!closedInRead, "File > Close ran inside the read");
        QVERIFY(greyedInRead);
        // After the read the entries are worked out again too.
        QTRY_VERIFY(close->isEnabled());
        file->hide();
        QVERIFY(wennaGuard);
    }

    // A data file's script submenu (Data > Purse > Fill the Purse) during a data sheet's read: its
    // entry shows grey, and its command sent all the same runs no script.
    void aDataSubmenuScriptWaitsForTheRead() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        FileInfo* osric = window->sheet();
        raiseChildWindow(window);
        QApplication::setActiveWindow(shell.frame.get());
        QMenu* data = barMenu(shell, "Data");
        QVERIFY(data);
        int purseDialog = dialogNamed(osric, "Purse and Load");
        QVERIFY(purseDialog >= 0);
        QString before = valueOf(osric, purseDialog, "Purse");
        int pumps = 0;
        bool inRead = false, entryGrey = false, ranInRead = false;
        actAtTheThirdPump(shell, pumps, [&] {
            inRead = dataSheetReadInProgress();
            data->popup(QPoint(200, 30));
            QAction* fill = nullptr;
            for (QAction* action : data->actions())
                if (QMenu* submenu = action->menu(); submenu && submenu->title().remove(QLatin1Char('&')) == "Purse")
                    for (QAction* entry : submenu->actions())
                        if (entry->text().contains(QLatin1String("Fill the Purse")))
                            fill = entry;
            QVERIFY(fill);
            entryGrey = !fill->isEnabled();
            shell.frame->onCommand(fill->data().toInt());
            ranInRead = valueOf(osric, purseDialog, "Purse") != before;
            data->hide();
        });
        showLoadDataSheetWindow(shell.frame.get());
        LoadDataSheetDialog* load = loadDataSheetWindow();
        QVERIFY(load);
        QList<QTreeWidgetItem*> rows = load->dataSheets()->findItems(QStringLiteral("dravik_gear.cds"), Qt::MatchExactly);
        QVERIFY(!rows.isEmpty());
        load->dataSheets()->setCurrentItem(rows.front());
        shell.host.queueAnswer(ResultYes);
        shell.host.queueAnswer(ResultNo);  // a template update offered after the reload
        load->onCommand(LoadDataSheetDialog::LoadId);
        shell.host.onPendingEvents = nullptr;
        ShellFixture::settle();
        QVERIFY(inRead);
        QVERIFY(entryGrey);
        QVERIFY2(!ranInRead, "the Data menu's script ran inside the read");
    }

    // Pause in the progress window stops the running script until Continue: no statement runs,
    // and the windows of another sheet take their input while those of the paused run's do not.
    void pauseStopsTheScriptUntilContinue() {
        ShellFixture shell;
        SheetWindow* other = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(other);
        ListWindowChild* otherSkills = openList(other->sheet(), "Skills");
        QVERIFY(otherSkills);
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        FileInfo* osric = window->sheet();
        ListWindowChild* skills = openList(osric, "Skills");
        QVERIFY(skills);
        ScriptHostHooks& hooks = scriptHostHooks();
        shellPump = hooks.pumpEvents;
        hooks.pumpEvents = countedPump;
        scriptPumps = 0;
        int state = 0, pumpsAtPause = -1, ticksPaused = 0;
        bool ranWhilePaused = false, sheetRefused = false, othersWork = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            UserProgressWindow* progress = progressWindow();
            if (!progress)
                return;
            if (state == 0) {
                // Pressed as the window system delivers it: in the run's next event pump.
                state = 1;
                QMetaObject::invokeMethod(controlWithId<QPushButton>(progress, 101), &QPushButton::click,
                                          Qt::QueuedConnection);
                return;
            }
            if (state == 1 && !progress->paused())
                return;
            if (state == 1) {
                if (pumpsAtPause < 0)
                    pumpsAtPause = scriptPumps;
                ranWhilePaused = ranWhilePaused || scriptPumps != pumpsAtPause;
                if (++ticksPaused < 5)
                    return;
                state = 2;
                QVERIFY(progress->paused());
                // Ins in the paused run's sheet opens nothing; in the other sheet it opens Select Item.
                QApplication::setActiveWindow(shell.frame.get());
                raiseChildWindow(skills);
                skills->listWidget()->setFocus();
                QTest::keyClick(skills->listWidget(), Qt::Key_Insert);
                sheetRefused = !selectItemWindow();
                raiseChildWindow(otherSkills);
                otherSkills->listWidget()->setFocus();
                QTest::keyClick(otherSkills->listWidget(), Qt::Key_Insert);
                othersWork = selectItemWindow() && selectItemContext().sheet == other->sheet();
                if (selectItemWindow())
                    closeSelectItem();
                QTest::mouseClick(controlWithId<QPushButton>(progress, 102), Qt::LeftButton);
                return;
            }
            if (state == 2 && scriptPumps > pumpsAtPause + 1) {
                state = 3;
                QTest::mouseClick(controlWithId<QPushButton>(progress, 2), Qt::LeftButton);
            }
        });
        user.start(10);
        SymbolTable* table = nullptr;
        ScriptSubroutine* chain = nullptr;
        int ok = runMenuScript(osric, "count.scp",
                               "var n = 0; showprogress \"Counting\", \"on\"; while ($+canceled = 0) n = n + 1; endwhile",
                               chain, table);
        user.stop();
        hooks.pumpEvents = shellPump;
        freeSubroutines(chain);
        freeSymbolTable(table);
        closeUserProgress();
        ShellFixture::settle();
        QCOMPARE(ok, 1);
        QCOMPARE(state, 3);
        QVERIFY(!ranWhilePaused);
        QVERIFY(sheetRefused);
        QVERIFY(othersWork);
    }
};

QTEST_MAIN(HeldWorkInputTest)
#include "held_work_input_test.moc"
