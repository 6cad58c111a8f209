// Command routing, menus and their state, and the keyboard: the frame's table, then the active
// child, then nothing; the menu bar follows the active window; accelerators are looked up before
// a line edit can take the key, a grey command's key does nothing, nothing translates inside
// modal dialogs; Esc and Enter in dialog windows; Ctrl+F6 between windows.
#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "gamesystem/game_systems.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/command_registry.h"
#include "gui/shell/feature_commands.h"
#include "gui/windows/details_window.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/list_window.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Titles come back in bar order with their ampersands kept, so a comparison checks order and
// mnemonics as well as which menus are there.
QStringList menuTitles(FrameWindow& frame) {
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    return titles;
}

// Matches on the command id stored as the action's data. An entry without data reads as 0, so a
// separator cannot match a real id. Gives null when no entry carries the id.
QAction* actionOf(QMenu* menu, int id) {
    for (QAction* action : menu->actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

// The title must be given as the menu holds it, ampersand included: "&Data", not "Data". Gives
// null when no menu has it.
QMenu* barMenu(FrameWindow& frame, const char* title) {
    for (QMenu* menu : frame.barMenus())
        if (menu->title() == QLatin1String(title))
            return menu;
    return nullptr;
}

// Focuses a field's line edit in its window the way a click would.
QLineEdit* focusEdit(QWidget* window, const char* name) {
    auto* edit = controlNamed<QLineEdit>(window, name);
    if (edit) {
        // Events are processed before returning, so that the focus change has been delivered by
        // the time the caller asks for a command state or sends a key. A null result means the
        // window has no line edit of that name.
        edit->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    return edit;
}

}  // namespace

// Each slot builds its own ShellFixture and opens the sample again, so the values start afresh:
// Budget is 90 at the start of every test that uses it. A failed QVERIFY or QCOMPARE leaves the
// slot at once, so the steps after it can rely on what was checked.
class ShellCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void theMenuBarFollowsTheActiveWindow() {
        ShellFixture shell;
        QCOMPARE(menuTitles(*shell.frame),
                 (QStringList{"&File", "&Edit", "&Utilities", "&Window", "&Help"}));
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QCOMPARE(menuTitles(*shell.frame),
                 (QStringList{"&File", "&Edit", "&Utilities", "&Data", "&Tools", "&Window", "&Help"}));

        QMenu* data = barMenu(*shell.frame, "&Data");
        // No menu is popped up here, so the test asks for the update itself before it reads the
        // entries.
        shell.frame->updateMenu(data);
        // Each entry is flattened to "id text" and a separator to "|", so one list comparison
        // covers ids, labels and order together.
        QStringList entries;
        for (QAction* action : data->actions())
            entries << (action->isSeparator() ? QStringLiteral("|") : QStringLiteral("%1 %2").arg(action->data().toInt()).arg(action->text()));
        QCOMPARE(entries.mid(0, 4), (QStringList{"1700 &Lantern Sheet", "1701 &Purse and Load", "1702 &Background", "|"}));
        QVERIFY(entries.contains(QStringLiteral("1800 &Advantages")));

        // The Data entry opens the dialog in its window; the menu bar stays the sheet's.
        actionOf(data, 1701)->trigger();
        // Data entries number the sheet's dialogs from 1700, so 1701 is the dialog with index 1,
        // Purse and Load.
        MdiChild* purse = dialogWindowOf(sheet->sheet(), 1);
        QVERIFY(purse);
        QCOMPARE(purse->objectName(), QStringLiteral("SCRDlgClass"));
        QCOMPARE(purse->windowTitle(), QStringLiteral("osric_fenmoor.chr: Purse and Load"));
        QVERIFY(shell.frame->showsSheetMenu());

        // The Window menu lists every child, the active one checked.
        QMenu* window = barMenu(*shell.frame, "&Window");
        shell.frame->updateMenu(window);
        // Only ids from CmdMdiWindow0 upwards are collected, which leaves out separators and the
        // menu's lower-numbered commands.
        QStringList children;
        for (QAction* action : window->actions())
            if (action->data().toInt() >= CmdMdiWindow0)
                children << action->text();
        QCOMPARE(children.size(), 5);  // the sheet window, the notes and two lists it was stored with, Purse and Load
        QVERIFY(children.contains(QStringLiteral("&1 osric_fenmoor.chr")));

        // With the sheet gone, the bar must drop Data and Tools again, from seven titles back to
        // five. It is read only after settle().
        sheet->destroyWindow();
        ShellFixture::settle();
        QCOMPARE(menuTitles(*shell.frame).size(), 5);
    }

    void commandsGoFrameThenChildThenNowhere() {
        ShellFixture shell;
        // The result of onCommand says whether anyone took the command, not whether it had an
        // effect; false means it went nowhere.
        QVERIFY2(!shell.frame->onCommand(CmdSave), "no child: nobody saves");
        QString opened;
        // The callback has to be set before the command is sent, because a modal dialog holds up
        // onCommand until it is closed. Rejecting the dialog lets the call return.
        whenModalShows([&opened](QDialog* dialog) {
            opened = dialog->objectName();
            dialog->reject();
        });
        QVERIFY2(shell.frame->onCommand(CmdNameFinder), "the frame serves Name Finder without a child");
        QCOMPARE(opened, QStringLiteral("NamesDlg"));

        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QVERIFY(shell.frame->onCommand(CmdNotes));
        QVERIFY(notesWindowOf(sheet->sheet()));
        // Open All from the notes window: every dialog, list, the notes and the details window,
        // and the notes window in front again.
        MdiChild* notes = shell.frame->activeChild();
        QCOMPARE(notes, notesWindowOf(sheet->sheet()));
        QVERIFY(shell.frame->onCommand(CmdOpenAll));
        FileInfo* info = sheet->sheet();
        // The two single windows in the sum are the notes and the details window. The loops below
        // look up each dialog and list by index, because a count alone would let a duplicate stand
        // in for a missing one.
        QCOMPARE(windowsOfSheet(info).size(), 1 + info->dialogCount + info->listCount + 1);
        for (int i = 0; i < info->dialogCount; ++i)
            QVERIFY2(dialogWindowOf(info, i), qPrintable(QString::number(i)));
        for (int i = 0; i < info->listCount; ++i)
            QVERIFY2(listWindowOf(info, i), info->lists[static_cast<size_t>(i)].name.c_str());
        QVERIFY(detailsWindowOf(info));
        QCOMPARE(shell.frame->activeChild(), notes);
        size_t before = shell.host.messages.size();
        // Start Drag reaches the sheet's commands; with no list asking for a drag it does nothing.
        QVERIFY(shell.frame->onCommand(CmdStartDrag));
        QCOMPARE(shell.host.messages.size(), before);

        // Unload All Data Sheets does nothing while a sheet is open.
        QVERIFY(!shell.frame->commandState(CmdUnloadAllDataSheets).enabled);
        // The command is sent although it is grey; the proof is that the game system and its
        // Skills list can still be found afterwards.
        shell.frame->onCommand(CmdUnloadAllDataSheets);
        QVERIFY(findGameSystem("Dravik"));
        QVERIFY(findMasterList(findGameSystem("Dravik"), "Skills"));
    }

    void registeredCommandsRunWhereTheyApply() {
        ShellFixture shell;
        std::vector<CommandContext> runs;
        // Keeps a copy of every context it is run with, so the size of runs counts the executions
        // and its last element shows what the latest one was given.
        auto record = [&runs](const CommandContext& context) {
            runs.push_back(context);
            return true;
        };
        bool grey = false;
        // The state function reads grey by reference, so flipping the variable later greys the
        // command without registering it again. It reports checked throughout, to show that
        // enabled and checked are independent.
        registerCommand(CmdFilterCopy, {record, [&grey](const CommandContext&) { return CommandState{!grey, true}; }});
        // Passing false as the last value lets this command run without a sheet. The filter
        // command leaves that value at its default and needs one.
        registerCommand(CmdDieRoller, {record, {}, false});

        QVERIFY(shell.frame->onCommand(CmdDieRoller));
        QCOMPARE(runs.size(), size_t(1));
        QVERIFY(!runs.back().sheet);
        QCOMPARE(runs.back().frame, shell.frame.get());
        size_t before = shell.host.messages.size();
        QVERIFY2(!shell.frame->onCommand(CmdFilterCopy), "a sheet command without a sheet goes nowhere");
        QCOMPARE(shell.host.messages.size(), before);

        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QVERIFY(shell.frame->onCommand(CmdFilterCopy));
        QCOMPARE(runs.size(), size_t(2));
        QCOMPARE(runs.back().sheet, sheet->sheet());
        QCOMPARE(runs.back().window, static_cast<QWidget*>(sheet));
        grey = true;
        CommandState state = shell.frame->commandState(CmdFilterCopy);
        QVERIFY(!state.enabled && state.checked);
        // Grey, it does not run, whoever sends it.
        QVERIFY(shell.frame->onCommand(CmdFilterCopy));
        QCOMPARE(runs.size(), size_t(2));
        QVERIFY(shell.frame->onCommand(CmdDieRoller));
        // A command that can do without a sheet is still given the active one when there is one.
        QCOMPARE(runs.back().sheet, sheet->sheet());
        QCOMPARE(shell.host.messages.size(), before);
        // The recorders hold references to this function's locals, which end with it, so the
        // feature commands are installed again as the last step.
        installFeatureCommands();
    }

    void menuStateFollowsTheFocusedField() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QVERIFY(focusEdit(sheet, "Budget"));
        QVERIFY(shell.frame->commandState(CmdResetField).enabled);
        QVERIFY(shell.frame->commandState(CmdAddOne).enabled);
        QVERIFY2(!shell.frame->commandState(CmdUndo).enabled, "nothing typed yet");
        QVERIFY2(!shell.frame->commandState(CmdGenerateCharacter).enabled, "the sheet names no generation script");
        QVERIFY2(!shell.frame->commandState(CmdSelectItem).enabled, "no list field has the focus");
        QVERIFY(focusEdit(sheet, "CharName"));
        QVERIFY(!shell.frame->commandState(CmdResetField).enabled);
        QVERIFY(!shell.frame->commandState(CmdAddOne).enabled);
        QTest::keyClicks(QApplication::focusWidget(), "x");
        QVERIFY(shell.frame->commandState(CmdUndo).enabled);

        QMenu* tools = barMenu(*shell.frame, "&Tools");
        shell.frame->updateMenu(tools);
        QVERIFY(!actionOf(tools, CmdResetField)->isEnabled());
        // Resetting all fields does not depend on which field has the focus, so it stays enabled
        // while the single reset is grey.
        QVERIFY(actionOf(tools, CmdResetAllFields)->isEnabled());
    }

    void acceleratorsComeBeforeTheLineEdit() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QLineEdit* budget = focusEdit(sheet, "Budget");
        QVERIFY(budget);
        // The key is sent to the line edit, yet it must change the sheet's value: 90 goes to 91,
        // then down 5 to 86. The control's text is compared too, since it has to follow.
        QTest::keyClick(budget, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("91"));
        QCOMPARE(budget->text(), QStringLiteral("91"));
        QTest::keyClick(budget, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("86"));  // "Shift steps by 5"
        // Unspent follows Budget at a fixed distance of 79 here: 86 gives 7, and 100 gives 21 in
        // the Enter test below.
        QCOMPARE(valueOf(sheet->sheet(), 0, "Unspent"), QStringLiteral("7"));
        QTest::keyClick(budget, Qt::Key_F7);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("120"));  // "F7 resets the field to its default"

        // Ctrl+Z with an uncommitted edit undoes it in the control; without one it is grey and
        // the key does nothing at all.
        QLineEdit* name = focusEdit(sheet, "CharName");
        QTest::keyClick(name, Qt::Key_End);  // the focus selected the whole text
        QTest::keyClicks(name, "!");
        QCOMPARE(name->text(), QStringLiteral("Osric Fenmoor!"));
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("Osric Fenmoor"));
        // QLineEdit::setText clears the undo history, so the next Ctrl+Z must leave "Osric" alone
        // and not bring the longer name back.
        name->setText(QStringLiteral("Osric"));  // a program change: no edit to undo
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("Osric"));
        QVERIFY2(shell.host.messages.empty(), shell.host.lastText().c_str());
    }

    void nothingTranslatesInsideModalDialogs() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        bool keyReachedTheDialog = false;
        // Runs while modal.exec() is blocking below, so its result is kept in a flag and checked
        // after the dialog has closed.
        whenModalShows([&](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Up, Qt::ControlModifier);
            QTest::keyClicks(edit, "ab");
            // The typed letters show that keys do arrive in the dialog. Without this, an unchanged
            // Budget could just mean that no key was delivered.
            keyReachedTheDialog = edit->text() == QLatin1String("ab");
            dialog->reject();
        });
        QDialog modal(shell.frame.get());
        new QLineEdit(&modal);
        modal.exec();
        QVERIFY(keyReachedTheDialog);
        // Had Ctrl+Up been translated, Budget would now be 91.
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("90"));
    }

    void escRevertsAndEnterCommitsInADialogWindow() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QLineEdit* budget = focusEdit(sheet, "Budget");
        // Everything is selected first so that the typed 100 replaces the 90 and is not inserted
        // into it.
        budget->selectAll();
        QTest::keyClicks(budget, "100");
        QTest::keyClick(budget, Qt::Key_Escape);
        QCOMPARE(budget->text(), QStringLiteral("90"));
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("90"));
        // Must be checked before the Enter half, since committing there marks the sheet as
        // modified.
        QVERIFY(!isModified(sheet->sheet()));
        budget->selectAll();
        QTest::keyClicks(budget, "100");
        QTest::keyClick(budget, Qt::Key_Return);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("100"));
        QCOMPARE(valueOf(sheet->sheet(), 0, "Unspent"), QStringLiteral("21"));
        QVERIFY(isModified(sheet->sheet()));
        QVERIFY2(budget->hasSelectedText(), "Enter selects the committed text");
    }

    void ctrlF6MovesBetweenTheWindows() {
        ShellFixture shell;
        SheetWindow* first = openSample("Examples/Dravik/osric_fenmoor.chr");
        SheetWindow* second = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(first && second);
        raiseChildWindow(second);
        QCOMPARE(shell.frame->activeChild(), second);
        QLineEdit* name = focusEdit(second, "CharName");
        // The expected neighbour is worked out from creation order, not assumed to be the other
        // sheet, because a sheet also opens the notes and lists stored with it.
        QList<QMdiSubWindow*> order = shell.frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        int at = static_cast<int>(order.indexOf(second));
        QTest::keyClick(name, Qt::Key_F6, Qt::ControlModifier);
        // The modulo wraps round: from the last of n windows, at + 1 equals n and gives index 0.
        QMdiSubWindow* next = order.value((at + 1) % order.size());
        QCOMPARE(shell.frame->activeChild(), qobject_cast<MdiChild*>(next));
        // Sent to whatever has the focus now, as the name field's window is no longer the active
        // one. Shift reverses the direction, so one step back must land on the second sheet again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shell.frame->activeChild(), second);
    }
};

QTEST_MAIN(ShellCommandsTest)
#include "shell_commands_test.moc"
