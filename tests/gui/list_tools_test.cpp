// The list tools in the running shell on the sample character: Sort, Search and Change, the List
// Summary from the sheet window's list field, the Associated Files dialog opening a party member,
// and Preferences written and shown at once; with their pictures for the screenshot tour.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "base/registry_settings.h"
#include "formula/value_conversion.h"
#include "gui/dialogs/associated_files_dialog.h"
#include "gui/dialogs/list_summary_dialog.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/search_change_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/list_tool_commands.h"
#include "gui/windows/list_window.h"
#include "rules/search_change.h"
#include "screenshot_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Searches all descendants of the dialog and takes the first T whose ctlId property equals id. A
// widget without that property reads as 0, so id 0 would match such a widget. A base class works
// as T: QAbstractButton finds push buttons, check boxes and radio buttons alike. The result is
// null when nothing matches, and most callers use it unchecked, so a wrong id there crashes the
// test instead of failing it.
template <typename T>
T* control(QWidget* dialog, int id) {
    for (T* widget : dialog->findChildren<T*>())
        if (widget->property("ctlId").toInt() == id)
            return widget;
    return nullptr;
}

// An unknown id is passed over silently, and click() does nothing on a disabled button, so a press
// that had no effect shows up only in the checks that follow it. On a check box each press
// toggles, so two presses put it back. A modal dialog opened by the button runs inside this call.
void press(QWidget* dialog, int id) {
    if (auto* button = control<QAbstractButton>(dialog, id))
        button->click();
}

// Reads the text each row shows, up to the first tab and without the spaces around it, so the
// tests compare what the user sees and not the item behind the row.
QStringList rowNames(QListWidget* list) {
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text().section(QLatin1Char('\t'), 0, 0).trimmed();
    return names;
}

// The sheet window of the sample character with its list field focused on the first row.
struct ListFieldShell {
    // Declared first so that it is built before the sheet is opened in the constructor body and
    // destroyed after the two plain pointers below, which own nothing.
    ShellFixture shell;
    SheetWindow* window = nullptr;
    QListWidget* list = nullptr;

    // A QVERIFY here would leave only the constructor and let the test run on, so a failed step
    // just leaves list null. Each test checks list or window before it goes on.
    ListFieldShell() {
        window = openSample("Examples/Dravik/osric_fenmoor.chr");
        if (!window)
            return;
        list = controlNamed<QListWidget>(window, "Attributes");
        if (!list)
            return;
        // The tests send their commands to the sheet window without naming a list and expect them
        // to work on this field, so it needs the focus before any command. Handling the pending
        // events lets the focus change take effect first.
        list->setFocus();
        list->setCurrentRow(0);
        QCoreApplication::processEvents();
    }
};

}  // namespace

// Every test builds its own shell, so none depends on the sheet another one changed. searchState()
// outlives a command, so the tests that search reset it first. A command that opens a modal dialog
// returns only once the dialog closes, which is why the whenModalShows handler is set before the
// command is sent. A QVERIFY inside a handler leaves only the handler, not the test.
class ListToolsTest : public QObject {
    Q_OBJECT
private slots:
    void sortOrdersTheFocusedListByLevelReversed() {
        ListFieldShell s;
        QVERIFY(s.list);
        QCOMPARE(rowNames(s.list), (QStringList{"Heft", "Knack", "Wit", "Mettle", "Glimmer"}));
        // Cleared so that the flag checked after the sort can come only from the sort.
        s.window->sheet()->flags &= ~SheetModified;
        whenModalShows([](QDialog* dialog) {
            // The dialog opens with the order by name chosen, which aListWindowSortsItsOwnList
            // relies on when it presses 106 alone. Here 104 switches to the level and 106 reverses
            // it.
            QVERIFY(control<QRadioButton>(dialog, 101)->isChecked());
            press(dialog, 104);
            press(dialog, 106);
            saveScreenshot(dialog, QStringLiteral("list-sort-dialog"));
            press(dialog, 1);
        });
        QVERIFY(s.window->onCommand(CmdSort));
        // Wit and Mettle tie on 12: the names settle it, reversed too.
        QCOMPARE(rowNames(s.list), (QStringList{"Glimmer", "Wit", "Mettle", "Knack", "Heft"}));
        QVERIFY(s.window->sheet()->flags & SheetModified);
        // The current row stays a position and does not follow its item: Heft was current in row 0
        // and is now in row 4, while row 0 holds Glimmer.
        QCOMPARE(s.list->currentRow(), 0);

        // The list already in that order: OK changes nothing and records nothing.
        s.window->sheet()->flags &= ~SheetModified;
        // Both presses are needed again because the dialog must open with its defaults each time.
        // Had the reversal been remembered, pressing 106 would switch it off and Heft would come
        // first.
        whenModalShows([](QDialog* dialog) {
            press(dialog, 104);
            press(dialog, 106);
            press(dialog, 1);
        });
        s.window->onCommand(CmdSort);
        QCOMPARE(rowNames(s.list), (QStringList{"Glimmer", "Wit", "Mettle", "Knack", "Heft"}));
        QVERIFY2(!(s.window->sheet()->flags & SheetModified), "a sort that moved nothing marks nothing");

        // Cancel still counts as a handled command, so onCommand returns true although the order
        // stays as it was.
        whenModalShows([](QDialog* dialog) { press(dialog, 2); });
        QVERIFY(s.window->onCommand(CmdSort));
        QCOMPARE(rowNames(s.list).front(), QStringLiteral("Glimmer"));
    }

    void aListWindowSortsItsOwnList() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        // The window functions take the index of a list, not its name. The -1 lets the check below
        // stop the test before the index is used when the sheet has no such list.
        int skills = -1;
        for (int i = 0; i < sheet->listCount; ++i)
            if (sheet->lists[static_cast<size_t>(i)].name == "Skills")
                skills = i;
        QVERIFY(skills >= 0);
        QVERIFY(openListWindow(sheet, skills));
        ListWindowChild* list = listWindowOf(sheet, skills);
        QVERIFY(list);
        auto* rows = list->findChild<QListWidget*>();
        QVERIFY(rows);
        QStringList before = rowNames(rows);
        whenModalShows([](QDialog* dialog) {
            press(dialog, 106);  // reversed, by name
            press(dialog, 1);
        });
        QVERIFY(list->onCommand(CmdSort));
        QStringList after = rowNames(rows);
        QCOMPARE(after.size(), before.size());
        QStringList expected = before;
        // The expected order is worked out from the rows as they stood before, so the test does
        // not depend on which skills the sample holds. The comparison is strictly greater, as
        // std::sort requires; names that differ only in case count as equal.
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) > 0;
        });
        QCOMPARE(after, expected);
    }

    void listSummaryShowsTheCategories() {
        ListFieldShell s;
        QVERIFY(s.list);
        QStringList lines;
        QString count;
        QString title;
        // The texts are copied out while the dialog is open, since the checks after the command
        // must not reach into a dialog that has ended.
        whenModalShows([&](QDialog* dialog) {
            auto* summary = qobject_cast<ListSummaryDialog*>(dialog);
            QVERIFY(summary);
            lines = summary->lines();
            count = summary->countLine();
            title = summary->windowTitle();
            saveScreenshot(dialog, QStringLiteral("list-summary-dialog"));
            auto* lists = control<QComboBox>(dialog, 103);
            QVERIFY(lists->count() >= 2);
            QCOMPARE(lists->currentText(), QStringLiteral("Attributes"));
            int skills = lists->findText(QStringLiteral("Skills"));
            QVERIFY(skills >= 0);
            lists->setCurrentIndex(skills);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the test emits it to make the dialog react. The other combo boxes in these
            // tests are driven the same way.
            emit lists->activated(skills);
            QCOMPARE(summary->windowTitle(), QStringLiteral("Skills"));
            QVERIFY(summary->lines() != lines);
            press(dialog, 1);
        });
        QVERIFY(s.window->onCommand(CmdListSummary));
        QCOMPARE(title, QStringLiteral("Attributes"));
        // Each line is the item count, a tab and the category: 2 in Body and 3 in Mind make the 5
        // items in 2 categories of the count line.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("2\tBody (")));
        QVERIFY(lines[1].startsWith(QStringLiteral("3\tMind (")));
        QCOMPARE(count, QStringLiteral("5 items in 2 categories"));
    }

    void searchOptionButtonsRunTheOptionDialogs() {
        ListFieldShell s;
        QVERIFY(s.list);
        // The dialog takes its starting state from searchState(), so the option target and the Add
        // action are set before the command. With them, button 126 must be enabled as soon as the
        // dialog shows.
        searchState() = SearchState();
        searchState().targetField = TargetOption;
        searchState().action = ActionAdd;
        QString chooser;
        size_t messages = s.shell.host.messages.size();
        whenModalShows([&](QDialog* dialog) {
            QVERIFY(control<QPushButton>(dialog, 126)->isEnabled());
            // Set before 126 is pressed, because the press does not return until the option dialog
            // has closed. Rejecting that dialog must leave the search without an option and show
            // no message box, as the checks at the end confirm.
            whenModalShows([&](QDialog* kinds) {
                chooser = kinds->objectName();
                kinds->reject();
            });
            press(dialog, 126);
            press(dialog, 2);
        });
        QVERIFY(s.window->onCommand(CmdSearch));
        QCOMPARE(chooser, QStringLiteral("EditOptionNew"));
        QCOMPARE(s.shell.host.messages.size(), messages);
        QVERIFY(!searchState().option);
    }

    void searchAndChangeFindsAndChangesAll() {
        ListFieldShell s;
        QVERIFY(s.list);
        searchState() = SearchState();
        QStringList found;
        whenModalShows([&](QDialog* dialog) {
            auto* search = qobject_cast<SearchChangeDialog*>(dialog);
            QVERIFY(search);
            QVERIFY(!control<QPushButton>(dialog, 113)->isEnabled());
            // Replace keeps the target at "Same Field"; Match Anything disables the find text.
            QVERIFY(!control<QComboBox>(dialog, 117)->isEnabled());
            // Pressed twice, as 115 is below, so that the switch is tested and then put back. The
            // search further down needs the find text in use again.
            press(dialog, 106);
            QVERIFY(!control<QLineEdit>(dialog, 105)->isEnabled());
            press(dialog, 106);
            press(dialog, 115);
            QVERIFY(!control<QCheckBox>(dialog, 122)->isEnabled());
            press(dialog, 115);
            press(dialog, 112);
            QVERIFY(!control<QLineEdit>(dialog, 118)->isEnabled());
            press(dialog, 111);
            auto* target = control<QComboBox>(dialog, 117);
            QVERIFY(target->isEnabled());
            target->setCurrentIndex(target->count() - 1);
            emit target->activated(target->count() - 1);
            QVERIFY(control<QPushButton>(dialog, 128)->isEnabled());
            QVERIFY(!control<QPushButton>(dialog, 127)->isEnabled());
            QVERIFY(!control<QLineEdit>(dialog, 118)->isEnabled());
            target->setCurrentIndex(4);  // "Class"
            emit target->activated(4);

            auto* field = control<QComboBox>(dialog, 101);
            // The search box has one entry ahead of the item fields, so a field sits at index 1 +
            // its number. searchState().searchField counts the same way in
            // eachChangeShowsAFaultyAdjustmentOnce.
            field->setCurrentIndex(1 + FieldCategory);
            emit field->activated(1 + FieldCategory);
            control<QLineEdit>(dialog, 105)->setText(QStringLiteral("mind"));
            control<QLineEdit>(dialog, 118)->setText(QStringLiteral("Thought"));
            press(dialog, 1);
            // Read before Change All, which replaces the found texts with "(None found)".
            found = search->foundTexts();
            QVERIFY(control<QPushButton>(dialog, 114)->isEnabled());
            saveScreenshot(dialog, QStringLiteral("search-change-dialog"));
            press(dialog, 114);
            QCOMPARE(search->foundTexts().front(), QStringLiteral("(None found)"));
            QVERIFY(!control<QPushButton>(dialog, 114)->isEnabled());
            press(dialog, 2);
        });
        QVERIFY(s.window->onCommand(CmdSearch));
        // Item, field and matching text of the first hit. The search ignores case, as "mind" finds
        // "Mind". Heft and Knack are in Body, so Wit is the first hit, and with Mettle and Glimmer
        // it makes the 3 changes.
        QCOMPARE(found, (QStringList{"Wit", "Category", "Mind"}));
        QCOMPARE(s.shell.host.lastText(), std::string("3 change(s) made."));
        ListWindow* list = fieldNamed(s.window->sheet(), 0, "Attributes")->list;
        int changed = 0;
        // Counts in the sheet's own items, so the number in the message is checked against the
        // data and not against the rows shown.
        for (ListItem* item = list->items; item; item = item->next)
            changed += item->itemClass == "Thought";
        QCOMPARE(changed, 3);

        // Search Again finds the next without the dialog.
        searchState().action = ActionReplace;
        // The field and the find text are still those the dialog left. The changes touched the
        // class and not the category, so from row 0 the search passes Knack and stops at Wit
        // again.
        searchState().targetField = TargetSameField;
        s.list->setCurrentRow(0);
        QVERIFY(s.window->onCommand(CmdSearchAgain));
        QCOMPARE(s.list->currentItem()->text().section(QLatin1Char('\t'), 0, 0).trimmed(), QStringLiteral("Wit"));
    }

    // Change All past a second shows the progress window, whose Cancel or Esc stops the run after
    // the change in hand; a shorter run shows nothing. The run's clock is the test's: each look at
    // it is 600 ms later (1 ms for the short run).
    void changeAll_data() {
        // An empty way means that no progress window may appear; step is what the clock gains at
        // each look, in milliseconds. The short run changes all 5 attributes. The stopped runs end
        // at 3: the window reads 2 when it is cancelled, and the change in hand is still finished.
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("changes");
        QTest::newRow("short") << QString() << 1 << 5;
        QTest::newRow("cancel clicked") << QStringLiteral("click") << 600 << 3;
        QTest::newRow("esc") << QStringLiteral("esc") << 600 << 3;
    }
    void changeAll() {
        QFETCH(QString, way);
        QFETCH(int, step);
        QFETCH(int, changes);
        ListFieldShell s;
        QVERIFY(s.list);
        searchState() = SearchState();
        auto progressWindow = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("FilesProgress") && widget->isVisible())
                    return widget;
            // The cast gives both returns the type QWidget*, without which the lambda's return
            // type could not be deduced.
            return static_cast<QWidget*>(nullptr);
        };
        qint64 now = 0;
        int pressed = 0;
        QString status;
        // The clock doubles as the way into the running change, since the run itself calls it. It
        // waits for the progress window to be visible and then cancels once.
        auto previous = LongRunProgress::setClock([&] {
            QWidget* progress = progressWindow();
            if (progress && pressed == 0) {
                // Counted before anything else, so that a look at the clock made while the picture
                // is taken or the click is handled does not cancel a second time.
                ++pressed;
                status = progress->findChild<QLabel*>()->text();
                if (way == QLatin1String("click")) {
                    saveScreenshot(progress, QStringLiteral("change-all-progress"));
                    QTest::mouseClick(control<QPushButton>(progress, 2), Qt::LeftButton);
                } else {
                    // Posted to the native window, as keys from the platform arrive, so they take
                    // effect only when the run handles its events. postEvent takes ownership of
                    // the events, so they are not deleted here.
                    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                        QCoreApplication::postEvent(progress->windowHandle(),
                                                    new QKeyEvent(type, Qt::Key_Escape, Qt::NoModifier));
                }
            }
            return now += step;
        });
        // The clock refers to local variables of this test, so the old one must be back before
        // they go out of scope, also when a check returns early. Being declared after them, the
        // guard runs first.
        auto restore = qScopeGuard([&] { LongRunProgress::setClock(previous); });
        whenModalShows([&](QDialog* dialog) {
            auto* field = control<QComboBox>(dialog, 101);
            field->setCurrentIndex(1 + FieldClass);
            emit field->activated(1 + FieldClass);
            press(dialog, 106);  // Match Anything
            press(dialog, 111);  // Set
            control<QLineEdit>(dialog, 118)->setText(QStringLiteral("Done"));
            press(dialog, 1);
            // The find before it supplies the first hit that enables this button. With Match
            // Anything every item matches, so only the cancel can keep the count below 5.
            press(dialog, 114);
            press(dialog, 2);
        });
        QVERIFY(s.window->onCommand(CmdSearch));
        QCOMPARE(s.shell.host.lastText(), QStringLiteral("%1 change(s) made.").arg(changes).toStdString());
        QCOMPARE(pressed, way.isEmpty() ? 0 : 1);
        if (!way.isEmpty())
            QCOMPARE(status, QStringLiteral("2 change(s) made..."));
        QVERIFY(!progressWindow());
        ListWindow* list = fieldNamed(s.window->sheet(), 0, "Attributes")->list;
        int changed = 0;
        for (ListItem* item = list->items; item; item = item->next)
            changed += item->itemClass == "Done";
        QCOMPARE(changed, changes);
    }

    // Search and Change is one modal dialog but each Change is a command of its own: a faulty
    // adjustment text of the item whose level it sets shows its box once at every Change.
    void eachChangeShowsAFaultyAdjustmentOnce() {
        ListFieldShell s;
        QVERIFY(s.list);
        ListItem* wit = nullptr;
        for (ListItem* item = fieldNamed(s.window->sheet(), 0, "Attributes")->list->items; item; item = item->next)
            if (item->name == "Wit")
                wit = item;
        QVERIFY(wit);
        // Three parts separated by semicolons, of which only the middle one is faulty. The message
        // puts the bad text in parentheses, so a lone "(" appears as "(()".
        wit->adjustments = "Probe+1;Probe+(;Probe+1";
        searchState() = SearchState();
        searchState().findText = "Wit";
        searchState().searchField = 1 + FieldName;
        searchState().targetField = FieldValue;
        searchState().action = ActionSet;
        auto faultBoxes = [&] {
            int n = 0;
            for (const auto& message : s.shell.host.messages)
                n += message.text == "Error in adjustment expression (()";
            // Emptied after each count, so the next count covers just the following Change.
            s.shell.host.messages.clear();
            return n;
        };
        s.shell.host.messages.clear();
        QList<int> shown;
        QStringList levels;
        whenModalShows([&](QDialog* dialog) {
            for (const char* level : {"7", "8"}) {
                control<QLineEdit>(dialog, 118)->setText(QString::fromLatin1(level));
                // Each round finds Wit anew before 113 changes it. The item is altered in place,
                // so the pointer taken above still reads the new level.
                press(dialog, 1);
                press(dialog, 113);
                shown << faultBoxes();
                levels << QString::fromStdString(valueToText(wit->level));
            }
            press(dialog, 2);
        });
        s.shell.frame->onCommand(CmdSearch);  // as the menu sends it, inside the frame's command
        QCOMPARE(levels, (QStringList{"7", "8"}));
        // A result of 1 and 0 would mean that the whole dialog counted as one command; 2 and 2
        // would mean more than one box for a single Change.
        QCOMPARE(shown, (QList<int>{1, 1}));
    }

    void associatedFilesOpenOnlySheets() {
        ListFieldShell s;
        QVERIFY(s.window);
        FileInfo* sheet = s.window->sheet();
        size_t before = openSheets().size();
        QStringList rows;
        whenModalShows([&](QDialog* dialog) {
            auto* files = qobject_cast<AssociatedFilesDialog*>(dialog);
            QVERIFY(files);
            for (int row = 0; row < files->list()->count(); ++row)
                rows << files->list()->item(row)->toolTip();
            QCOMPARE(files->list()->item(0)->data(Qt::UserRole).toInt(), 1);
            saveScreenshot(dialog, QStringLiteral("associated-files-dialog"));
            press(dialog, 105);
        });
        QVERIFY(s.window->onCommand(CmdAssociatedFiles));
        QCOMPARE(rows, QStringList{QStringLiteral("tamsin_reedwater.chr")});
        QCOMPARE(openSheets().size(), before + 1);
        // Opening the member's sheet adds nothing to the list of associated files.
        QCOMPARE(sheet->associatedFiles.count(), size_t(1));

        // A file whose header makes it no sheet is neither opened nor handed to the desktop.
        size_t shown = s.shell.host.messages.size();
        QVERIFY(!activateOrOpenSheet(sampleFile("dravik_page.flt").toStdString()));
        QCOMPARE(s.shell.host.messages.size(), shown + 1);
        QVERIFY(s.shell.host.opened.empty());
        QCOMPARE(openSheets().size(), before + 1);
        // An open sheet is raised, not opened twice.
        QVERIFY(activateOrOpenSheet(sampleFile("Examples/Dravik/tamsin_reedwater.chr").toStdString()));
        // This relies on the dialog above having already opened tamsin_reedwater.chr; otherwise
        // the count would grow by one.
        QCOMPARE(openSheets().size(), before + 1);
    }

    void preferencesAreCheckedWrittenAndShownAtOnce() {
        ShellFixture shell;
        QVERIFY(shell.frame->furniture()->statusBar());
        QString refused;
        whenModalShows([&](QDialog* dialog) {
            QVERIFY(control<QCheckBox>(dialog, 108)->isChecked());
            // Reads as an implication: 111 may be enabled only when 112 is checked, whichever way
            // the settings start.
            QVERIFY(!control<QPushButton>(dialog, 111)->isEnabled() || control<QCheckBox>(dialog, 112)->isChecked());
            saveScreenshot(dialog, QStringLiteral("preferences-dialog"));
            control<QCheckBox>(dialog, 108)->click();
            control<QLineEdit>(dialog, 123)->setText(QStringLiteral("2.5"));
            auto* source = control<QLineEdit>(dialog, 120);
            // Kept so that the second OK passes. The first one must be refused because of the
            // missing folder, with the dialog left open and the message read before anything else
            // can replace it.
            QString kept = source->text();
            source->setText(QStringLiteral("/no/such/folder"));
            press(dialog, 1);
            QVERIFY(dialog->isVisible());
            refused = QString::fromStdString(shell.host.lastText());
            source->setText(kept);
            press(dialog, 1);
        });
        QVERIFY(shell.frame->onCommand(CmdPreferences));
        QCOMPARE(refused, QStringLiteral("The source directory /no/such/folder does not exist."));
        QCOMPARE(shell.store->read("Preferences", "showStatusBar"), std::optional<std::string>("0"));
        // The dialog takes seconds and the store keeps milliseconds, so 2.5 becomes 2500.
        QCOMPARE(shell.store->read("scrivan", "CopyrightDelay"), std::optional<std::string>("2500"));
        QVERIFY(!shell.frame->furniture()->statusBar());  // gone at once

        // Cancel after switching the background colour on leaves it off.
        whenModalShows([&](QDialog* dialog) {
            // Cancel once the colour chooser the switch opens has been dismissed.
            whenModalShows([dialog](QDialog* colours) {
                colours->reject();
                // Cancel waits for the next turn of the event loop, so that the colour chooser has
                // ended and the click that opened it can return. With the dialog as context, the
                // call is dropped if the dialog is destroyed first.
                QTimer::singleShot(0, dialog, [dialog] { press(dialog, 2); });
            });
            control<QCheckBox>(dialog, 112)->click();
        });
        QVERIFY(shell.frame->onCommand(CmdPreferences));
        QVERIFY(!settingOn(setting::SetDlgBGColor));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ListToolsTest)
#include "list_tools_test.moc"
