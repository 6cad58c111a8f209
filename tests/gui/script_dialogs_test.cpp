// Script dialogs and progress windows in the running shell: a dialog of every control kind shows the
// script's values and hands the user's back, the match box exchanges values under the mouse, the
// progress window pauses and cancels a run, whichever of the run's polls meets the press, and a
// dialog or a pause opened from the run's pump takes its own Esc; and their pictures for the
// screenshot tour.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>

#include <functional>

#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "gui/dialogs/match_controls.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/script_dialog_window.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/qt_host.h"
#include "gui/shell/script_interaction_shell.h"
#include "script/match_controls.h"
#include "script/run_state.h"
#include "script/script_interaction.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "list_test_support.h"
#include "screenshot_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"
#include "sheet/sheet_records.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Runs short scripts in the real shell and plays the user's part while they wait. A run does not
// return until its script ends, so each test arms its handler, timer or host clock first, starts
// the run, and reads the script's variables from the symbol table afterwards. The handlers find
// controls by number: in the script below the input controls count up from 101 in script order,
// the text line taking no number, which makes the match list 110 and button 7 the next one, 111.
// The buttons with values 1 and 0 answer to 1 and 2 instead.
constexpr const char* EveryControl =
    "var name = \"Ann\"; var strong = 1; var pick = 2; var race = \"El\"; var count = 0; var tree = \"A1\";\n"
    "array chosen[1] = \"Bow\"; array names[3] = \"Ann\", \"\", \"Cid\"; array vals[3] = 10, 12, 14;\n"
    "dialog result, \"Make $$name\";\n"
    " text \"Choose the new character's name, build and skills.\";\n"
    " edittext name, \"Name:\";\n"
    " checkbox strong, \"Strong\";\n"
    " number count, \"Count:\";\n"
    " combobox pick, \"Pick:\", One, 1, Two, 2;\n"
    " dropdown race, \"Race:\", Dwarf, Elf;\n"
    " editcombo town, \"Town:\", Ash, Oak;\n"
    " listbox chosen, \"Skills:\", Axe, Bow, Cat;\n"
    " treelist tree, \"Tree:\", A, {, A1, A2, }, B;\n"
    " matchbox names, vals, \"Match:\";\n"
    " matchlist \"Candidates:\", Zed, Bob;\n"
    " button 7, \"Seven\";\n"
    " defbutton 1, \"Done\";\n"
    " button 0, \"Cancel\";\n"
    "end\n";

// Searches children at any depth and gives null when none carries the number. A widget without the
// property reads as 0, so 0 cannot be used to look up a control.
QWidget* controlWithId(QWidget* dialog, int id) {
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("ctlId").toInt() == id)
            return child;
    return nullptr;
}

// The point is in the viewport's coordinates, as visualItemRect gives them. The row must exist; x
// is left to the caller because in a match box it decides between the name and the value of the
// row.
QPoint rowPoint(QListWidget* list, int row, int x) {
    QRect rect = list->visualItemRect(list->item(row));
    return QPoint(x, rect.center().y());
}

// Item views take their mouse events on the viewport, so the events go there and not to the list.
// Press and release share one point, which keeps the pair a click and not a drag.
void clickRow(QListWidget* list, int row, int x) {
    QPoint point = rowPoint(list, row, x);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, point);
}

// Runs the text as a menu script on the sheet; the table stays for probing.
struct MenuRun {
    SymbolTable* table = nullptr;
    // The run fills this and the table through the arguments of runMenuScript; from then on this
    // struct owns both and frees them.
    ScriptSubroutine* chain = nullptr;
    int ok = 0;
    // Runs on an early return from a failed check too, so a failing test still frees its run. The
    // subroutines go first and the table after them; a table that was never made is skipped.
    ~MenuRun() {
        freeSubroutines(chain);
        if (table)
            freeSymbolTable(table);
    }
    // Gives a variable's final value as text, or the word none when the script has no such
    // variable, so a misspelt name shows up in the comparison.
    QString variable(const char* name) {
        Symbol* symbol = findSymbol(table, name);
        if (!symbol)
            return "none";
        // Elements are joined with commas and empty ones keep their place: Ann, an empty text and
        // Cid would read as Ann,,Cid.
        if (symbol->kind == KindArray) {
            QStringList parts;
            for (const TypedValue& element : symbol->elements)
                parts << QString::fromStdString(valueToText(element));
            return parts.join(",");
        }
        TypedValue value;
        getVariableValue(symbol, &value);
        return QString::fromStdString(valueToText(value));
    }
};

// A left click on the widget as the window system delivers it: posted to its window's window-system
// window, at the widget's centre, reaching the program in whichever event pump runs next.
void postClick(QWidget* widget) {
    // The window must have been shown before, since its windowHandle is null until the native
    // window exists. The point is needed twice, within the window and on the screen.
    QWidget* top = widget->window();
    QPointF at = widget->mapTo(top, widget->rect().center());
    QPointF global = widget->mapToGlobal(widget->rect().center());
    // The event queue owns posted events and deletes them after delivery, hence the plain new. The
    // press reports the left button as held and the release reports none.
    QCoreApplication::postEvent(top->windowHandle(), new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                                     Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(top->windowHandle(), new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Null both when no progress window is open and when the open one is of another class, so callers
// that poll must test it.
UserProgressWindow* progressWindow() { return qobject_cast<UserProgressWindow*>(userProgressWindow()); }

// Counts in a progress window until its Cancel; stop is the count it was cancelled at, 0 when it
// ran to its end.
constexpr const char* CountUntilCancel =
    "var n = 0; var stop = 0; showprogress \"Counting\", \"on\";"
    " while (n < 100000) n = n + 1; if ($+canceled) stop = n; n = 100000; endif endwhile";

}  // namespace

// Each slot builds its own ShellFixture and opens its own sheet. A check that fails inside a
// lambda returns from that lambda alone, which is why the slots also keep flags and test them
// after the run.
class ScriptDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void itemAndRequirementStatementsOpenTheProgramsWindows() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        QString shown;
        // Answers the window of showallreq. Its title is kept for the check after the run, and
        // rejecting it lets the script go on to insertitem.
        whenModalShows([&](QDialog* dialog) {
            shown = dialog->windowTitle();
            dialog->reject();
        });
        // The statements after insertitem run once Select Item has closed: the window stands while
        // the run waits in it.
        bool openDuringRun = false;
        // Looks again every 10 ms until Select Item is open. The lambda captures itself by
        // reference, which holds because the run it serves ends before this function does.
        std::function<void()> whenSelectItemShows = [&] {
            if (!selectItemWindow()) {
                QTimer::singleShot(10, whenSelectItemShows);
                return;
            }
            openDuringRun = isScriptRunning();
            closeSelectItem();
        };
        QTimer::singleShot(0, whenSelectItemShows);
        MenuRun run;
        // The last statement is the witness: after becomes 1 only if the script continued once
        // Select Item had closed.
        run.ok = runMenuScript(window->sheet(), "test.scp", "showallreq; insertitem Skills; after = 1;", run.chain,
                               run.table);
        QCOMPARE(run.ok, 1);
        QCOMPARE(shown, QStringLiteral("Unsatisfied Requirements"));
        QVERIFY2(openDuringRun, "insertitem opens Select Item on the list and waits for it");
        QVERIFY(!selectItemWindow());
        QCOMPARE(run.variable("after"), QStringLiteral("1"));
    }

    void everyControlTakesAndGivesItsValues() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        bool seen = false;
        whenModalShows([&](QDialog* dialog) {
            seen = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("scriptDialog"));
            // The script's title is Make $$name, and the variable's starting value has taken the
            // place of $$name.
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Make Ann"));
            auto* name = qobject_cast<QLineEdit*>(controlWithId(dialog, 101));
            auto* strong = qobject_cast<QCheckBox*>(controlWithId(dialog, 102));
            auto* count = qobject_cast<QLineEdit*>(controlWithId(dialog, 103));
            auto* pick = qobject_cast<QComboBox*>(controlWithId(dialog, 104));
            auto* race = qobject_cast<QComboBox*>(controlWithId(dialog, 105));
            auto* town = qobject_cast<QComboBox*>(controlWithId(dialog, 106));
            auto* skills = qobject_cast<QListWidget*>(controlWithId(dialog, 107));
            auto* tree = qobject_cast<QTreeWidget*>(controlWithId(dialog, 108));
            auto* box = qobject_cast<MatchBox*>(controlWithId(dialog, 109));
            auto* list = qobject_cast<MatchList*>(controlWithId(dialog, 110));
            QVERIFY(name && strong && count && pick && race && town && skills && tree && box && list);
            QCOMPARE(name->text(), QStringLiteral("Ann"));
            QVERIFY(strong->isChecked());
            // The combobox pairs each caption with a value, so the starting value 2 shows as Two,
            // and choosing One later hands back 1. The dropdown has captions alone: its starting
            // text El selects Elf, and it hands back the caption.
            QCOMPARE(pick->currentText(), QStringLiteral("Two"));
            QCOMPARE(race->currentText(), QStringLiteral("Elf"));
            QVERIFY(town->isEditable());
            QCOMPARE(skills->selectionMode(), QAbstractItemView::MultiSelection);
            QVERIFY(skills->item(1)->isSelected());
            QCOMPARE(tree->currentItem()->text(0), QStringLiteral("A1"));
            // The braces in the script nest A1 and A2 under A, which leaves A and B at the top
            // level.
            QCOMPARE(tree->topLevelItemCount(), 2);
            QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
            QCOMPARE(list->count(), 2);
            // Bob stands first although the script names Zed before him. The click on row 0
            // further down relies on that to pick Bob.
            QCOMPARE(list->item(0)->text(), QStringLiteral("Bob"));
            saveScreenshot(dialog, "script_dialog_every_control");

            name->setText("Bea");
            strong->setChecked(false);
            // A number field takes a formula: 2+3 comes back to the script as 5.
            count->setText("2+3");
            pick->setCurrentIndex(0);
            race->setCurrentIndex(0);
            town->setEditText("Elm");
            // In multi-selection mode selecting Axe leaves Bow selected, so Bow has to be taken
            // out separately for the array to come back as Axe alone.
            skills->item(0)->setSelected(true);
            skills->item(1)->setSelected(false);
            // The search has to be recursive because A2 is a child of A and not a top-level item.
            for (QTreeWidgetItem* item : tree->findItems("A2", Qt::MatchRecursive))
                tree->setCurrentItem(item);
            // Ann's value and Cid's exchanged; Bob into the empty second name.
            int valueX = box->nameColumnWidth() + 10;
            // The first click lands on the name in row 0, the second past the name column on the
            // value in row 2. That exchanges the values and leaves the names, so 10, 12, 14
            // becomes 14, 12, 10.
            clickRow(box, 0, 4);
            clickRow(box, 2, valueX);
            // A click in the candidate list fills the free name and takes the candidate out of the
            // list, so its count drops from 2 to 1.
            clickRow(list, 0, 4);
            QCOMPARE(box->model()->nameText(1), std::string("Bob"));
            QCOMPARE(list->count(), 1);
            qobject_cast<QPushButton*>(controlWithId(dialog, 1))->click();
        });
        MenuRun run;
        run.ok = runMenuScript(window->sheet(), "test.scp", EveryControl, run.chain, run.table);
        // Without this a dialog that never opened would show up only as wrong values further down.
        QVERIFY(seen);
        QCOMPARE(run.ok, 1);
        QCOMPARE(run.variable("result"), QStringLiteral("1"));
        QCOMPARE(run.variable("name"), QStringLiteral("Bea"));
        QCOMPARE(run.variable("strong"), QStringLiteral("0"));
        QCOMPARE(run.variable("count"), QStringLiteral("5"));
        QCOMPARE(run.variable("pick"), QStringLiteral("1"));
        QCOMPARE(run.variable("race"), QStringLiteral("Dwarf"));
        QCOMPARE(run.variable("town"), QStringLiteral("Elm"));
        QCOMPARE(run.variable("chosen"), QStringLiteral("Axe"));
        QCOMPARE(run.variable("tree"), QStringLiteral("A2"));
        QCOMPARE(run.variable("names"), QStringLiteral("Ann,Bob,Cid"));
        QCOMPARE(run.variable("vals"), QStringLiteral("14,12,10"));
    }

    void scriptButtonsShareTheWidestWidthAndSpreadOverTheDialog() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        // The two texts split the buttons into three runs, one for each layout case: three buttons
        // that fit at a common width, one button alone, and four that do not fit once all are as
        // wide as the longest.
        const char* script =
            "var name = \"\";\n"
            "dialog result, \"Buttons\";\n"
            " edittext name, \"The name the new character carries through the whole campaign:\";\n"
            " button 1, \"OK\";\n"
            " button 7, \"A much longer caption\";\n"
            " button 0, \"No\";\n"
            " text \"One button alone:\";\n"
            " button 8, \"Alone\";\n"
            " text \"A run too wide at one common width:\";\n"
            " button 9, \"a\";\n"
            " button 10, \"b\";\n"
            " button 11, \"c\";\n"
            " button 12, \"A caption so long that five buttons of its width cannot fit\";\n"
            "end\n";
        bool seen = false;
        whenModalShows([&](QDialog* dialog) {
            seen = true;
            // Forces the layout to place its widgets now, so that the geometry read below is final
            // and not left over from before the dialog was laid out.
            dialog->layout()->activate();
            QRect inside = dialog->layout()->contentsRect();
            auto button = [dialog](const char* text) {
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String(text))
                        return b;
                // The cast gives both returns the same type, which a lambda without a declared
                // return type needs.
                return static_cast<QPushButton*>(nullptr);
            };
            QList<QPushButton*> run{button("OK"), button("A much longer caption"), button("No")};
            QVERIFY(!run.contains(nullptr));
            int widest = run[1]->sizeHint().width();
            QVERIFY(widest > run[0]->sizeHint().width());
            for (QPushButton* b : run) {
                QCOMPARE(b->width(), widest);
                QCOMPARE(b->y(), run[0]->y());
            }
            QCOMPARE(run[0]->geometry().left(), inside.left());
            QCOMPARE(run[2]->geometry().right(), inside.right());
            // QRect's right() is the last pixel inside, so this is one more than the free space: a
            // button ending at 99 and the next starting at 110 give 11 for 10 free pixels. Both
            // gaps carry the same extra one, so they can still be compared.
            int firstGap = run[1]->x() - run[0]->geometry().right();
            int secondGap = run[2]->x() - run[1]->geometry().right();
            // One pixel of difference is allowed because an odd remainder cannot be halved: 101
            // free pixels split into 50 and 51.
            QVERIFY2(std::abs(firstGap - secondGap) <= 1, qPrintable(QStringLiteral("%1 %2").arg(firstGap).arg(secondGap)));
            QVERIFY(firstGap > 4);

            QPushButton* alone = button("Alone");
            QVERIFY(alone);
            QCOMPARE(alone->width(), alone->sizeHint().width());
            // Compares the free space on the left with that on the right, so a button by itself
            // keeps its natural width and stands in the middle.
            QVERIFY(std::abs((alone->x() - inside.left()) - (inside.right() - alone->geometry().right())) <= 1);

            QList<QPushButton*> wide{button("a"), button("b"), button("c"),
                                     button("A caption so long that five buttons of its width cannot fit")};
            QVERIFY(!wide.contains(nullptr));
            QCOMPARE(wide[0]->geometry().left(), inside.left());
            // The run that does not fit falls back to natural widths, packed from the left edge.
            // The minus one makes the gap exact: a button ending at 39 followed by one at 44
            // leaves 44 - 39 - 1 = 4 pixels.
            for (int i = 0; i < wide.size(); ++i) {
                QCOMPARE(wide[i]->width(), wide[i]->sizeHint().width());
                if (i > 0)
                    QCOMPARE(wide[i]->x() - wide[i - 1]->geometry().right() - 1, 4);
            }
            // The controls stand in the script's order: a text after a run stands below it and
            // above the run that follows it.
            auto label = [dialog](const char* text) {
                for (QLabel* l : dialog->findChildren<QLabel*>())
                    if (l->text() == QLatin1String(text))
                        return l;
                return static_cast<QLabel*>(nullptr);
            };
            QLabel* aloneText = label("One button alone:");
            QLabel* wideText = label("A run too wide at one common width:");
            QVERIFY(aloneText && wideText);
            QVERIFY(run[0]->geometry().bottom() < aloneText->y());
            QVERIFY(aloneText->geometry().bottom() < alone->y());
            QVERIFY(alone->geometry().bottom() < wideText->y());
            QVERIFY(wideText->geometry().bottom() < wide[0]->y());
            saveScreenshot(dialog, "script_dialog_buttons");
            // Presses the button with value 0, captioned No, to end the dialog so the script can
            // finish.
            qobject_cast<QPushButton*>(controlWithId(dialog, 2))->click();
        });
        MenuRun run;
        run.ok = runMenuScript(window->sheet(), "test.scp", script, run.chain, run.table);
        QVERIFY(seen);
    }

    void aNumberFaultKeepsTheDialogOpenAndAButtonGivesItsValue() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        int stage = 0;
        QString message;
        whenModalShows([&](QDialog* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("scriptDialog"));
            auto* count = qobject_cast<QLineEdit*>(controlWithId(dialog, 103));
            // This text gives no number, so the press of Done further down meets a fault instead
            // of closing the dialog.
            count->setText("abc");
            // The value fault's message shows over the dialog; the dialog stays for the next press.
            whenModalShows([&](QDialog* box) {
                for (QLabel* label : box->findChildren<QLabel*>())
                    message += label->text();
                stage = 1;
                box->accept();
            });
            qobject_cast<QPushButton*>(controlWithId(dialog, 1))->click();
            QVERIFY(dialog->isVisible());
            count->setText("4");
            // This is button 7. It closes the dialog with 7 as the result and hands the fields
            // back as well, which is why count reads 4 after the run.
            qobject_cast<QPushButton*>(controlWithId(dialog, 111))->click();
        });
        MenuRun run;
        run.ok = runMenuScript(window->sheet(), "test.scp", EveryControl, run.chain, run.table);
        QCOMPARE(run.ok, 1);
        QCOMPARE(run.variable("result"), QStringLiteral("7"));
        QCOMPARE(run.variable("count"), QStringLiteral("4"));
    }

    void theProgressWindowPausesAndCancels() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        bool pausedSeen = false;
        // The timer can fire only when the run handles events. By then the script is expected to
        // stand in pauseprogress, with both texts in the window, the appended one on a line of its
        // own.
        QTimer::singleShot(50, [&] {
            auto* progress = qobject_cast<UserProgressWindow*>(userProgressWindow());
            QVERIFY(progress && progress->isVisible());
            QVERIFY(progress->paused());
            QCOMPARE(progress->windowTitle(), QStringLiteral("Working"));
            QCOMPARE(progress->textEdit()->toPlainText(), QStringLiteral("Start\nsecond line"));
            pausedSeen = true;
            saveScreenshot(progress, "script_progress_window");
            // Esc ends the pause as a cancel, so the script reads $+canceled as 1.
            QTest::keyClick(progress, Qt::Key_Escape);
        });
        MenuRun run;
        run.ok = runMenuScript(window->sheet(), "test.scp",
                               "var c = 0; showprogress \"Working\", \"Start\"; appendprogress \"second line\";"
                               " pauseprogress; c = $+canceled;",
                               run.chain, run.table);
        QVERIFY(pausedSeen);
        QCOMPARE(run.ok, 1);
        QCOMPARE(run.variable("c"), QStringLiteral("1"));
        // After a menu script the window stays; a dialog statement closes it.
        QVERIFY(userProgressWindow());
        closeUserProgress();
        QVERIFY(!userProgressWindow());
    }

    // The pause ends cancelled on Esc and on Ctrl+Break in each form it arrives in: Ctrl+Pause, the
    // Break key with or without Ctrl (Ctrl+Pause under X11), the Break key symbol Qt has no key for.
    void escAndCtrlBreakCancelThePause() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        // One key press as it arrives. nativeKey goes into the event as its native virtual key; in
        // the last row it is what tells the key, since Qt's own code there is Key_unknown.
        struct Press {
            int key;
            Qt::KeyboardModifiers modifiers;
            quint32 nativeKey;
        };
        const Press presses[] = {{Qt::Key_Escape, Qt::NoModifier, 0},
                                 {Qt::Key_Pause, Qt::ControlModifier, 0},
                                 {Qt::Key_Cancel, Qt::ControlModifier, 0xff6b},
                                 {Qt::Key_Cancel, Qt::NoModifier, 0},
                                 {Qt::Key_unknown, Qt::ControlModifier, 0xff6b}};
        for (const Press& press : presses) {
            QDeadlineTimer limit = test::hangGuard();
            // Looks every 10 ms for a paused window and stops looking once the limit has passed.
            // The limit is made anew for each press, so a slow one does not eat into the next
            // one's time.
            std::function<void()> pressWhenPaused = [&] {
                auto* progress = qobject_cast<UserProgressWindow*>(userProgressWindow());
                if (!progress || !progress->paused()) {
                    if (!limit.hasExpired())
                        QTimer::singleShot(10, pressWhenPaused);
                    return;
                }
                // Sends the key where typing would go, but only if the focus lies inside the
                // progress window; otherwise the window takes it directly.
                QWidget* target = QApplication::focusWidget() && progress->isAncestorOf(QApplication::focusWidget())
                                      ? QApplication::focusWidget()
                                      : progress;
                QKeyEvent down(QEvent::KeyPress, press.key, press.modifiers, 0, press.nativeKey, 0);
                QCoreApplication::sendEvent(target, &down);
            };
            QTimer::singleShot(0, pressWhenPaused);
            MenuRun run;
            run.ok = runMenuScript(window->sheet(), "test.scp",
                                   "var c = 0; pauseprogress \"Wait\", \"Ready\"; c = $+canceled;", run.chain,
                                   run.table);
            QCOMPARE(run.ok, 1);
            QCOMPARE(run.variable("c"), QStringLiteral("1"));
            // The window outlives its script, so it is closed here to let the next press start
            // with a new one.
            closeUserProgress();
        }
    }

    // A click on the progress window's Cancel, or the window manager's close of the window, that
    // comes while a formula of the run evaluates: the formula engine's poll handles the events
    // then, and the press reaches the window in the run's next pump, which stops the run.
    // Return and Space go to the focused button: Cancel stops the run, Pause pauses it (and Cancel
    // in the pause then stops it).
    void aPressMetByTheFormulasPollStopsTheRun_data() {
        // way says how the press is made, focused is the number of the button it concerns (2 is
        // Cancel, 101 is Pause), and pauses says whether the run is expected to enter a pause.
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("focused");
        QTest::addColumn<bool>("pauses");
        QTest::newRow("Cancel clicked") << QStringLiteral("click") << 2 << false;
        QTest::newRow("window closed") << QStringLiteral("close") << 2 << false;
        QTest::newRow("Space on the focused Cancel") << QStringLiteral("space") << 2 << false;
        QTest::newRow("Return on the focused Pause") << QStringLiteral("return") << 101 << true;
        QTest::newRow("Space on the focused Pause") << QStringLiteral("space") << 101 << true;
    }
    void aPressMetByTheFormulasPollStopsTheRun() {
        QFETCH(QString, way);
        QFETCH(int, focused);
        QFETCH(bool, pauses);
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        // The program's own host for the run, on a clock the test steps: each look of the formula
        // engine's poll finds the run long and handles the events. The press is posted in the first
        // look after the progress window shows, so the formula's poll meets it before the script's
        // pump can.
        QtHost programHost;
        qint64 now = 0;
        bool pressed = false;
        // The clock doubles as a hook into the run. Each reading moves time on by the whole grace
        // period, so no real waiting is needed, and the first reading that finds the window
        // visible posts the press.
        programHost.setClock([&] {
            now += QtHost::CancelGraceMs;
            UserProgressWindow* progress = progressWindow();
            if (!pressed && progress && progress->isVisible()) {
                // Set before anything is posted, so later readings of the clock do not press
                // again.
                pressed = true;
                QWidget* button = controlWithId(progress, focused);
                if (way == QLatin1String("close")) {
                    postWindowSystemClose(progress);
                } else if (way == QLatin1String("click")) {
                    postClick(button);
                } else {
                    // Typed as the window system sends it, to the window with the button focused.
                    button->setFocus();
                    int key = way == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Space;
                    QString text = way == QLatin1String("return") ? QStringLiteral("\r") : QStringLiteral(" ");
                    // Both halves are needed: a push button acts on Space when the key is
                    // released, not when it goes down.
                    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                        QCoreApplication::postEvent(progress->windowHandle(),
                                                    new QKeyEvent(type, key, Qt::NoModifier, text));
                }
            }
            return now;
        });
        // A pause is ended with Cancel.
        bool paused = false;
        QTimer user;
        // Fires while a pause waits in its event loop. Cancel is clicked there because nothing
        // else would end the pause; rows without a pause leave the flag false, and it is compared
        // with the row's expectation.
        QObject::connect(&user, &QTimer::timeout, [&] {
            UserProgressWindow* progress = progressWindow();
            if (progress && progress->paused()) {
                paused = true;
                static_cast<QPushButton*>(controlWithId(progress, 2))->click();
            }
        });
        user.start(5);
        Host* previous = setHost(&programHost);
        QVERIFY(!programHost.interruptRequested());  // the run starts here
        MenuRun run;
        run.ok = runMenuScript(window->sheet(), "count.scp", CountUntilCancel, run.chain, run.table);
        // programHost is local to this test, so the earlier host goes back in place before the
        // checks on the run, which may return early.
        setHost(previous);
        user.stop();
        QVERIFY(pressed);
        QCOMPARE(paused, pauses);
        QCOMPARE(run.ok, 1);
        // The script adds 1 to n before it looks for the cancel, so a cancelled run stops at 1 or
        // more and a 0 can only mean that it counted to the end.
        QVERIFY2(run.variable("stop") != QStringLiteral("0"), "the run went on to its end");
        closeUserProgress();
    }

    // Pause clicked during the run is pressed at the run's next look at the events, and the pause
    // runs there: Esc and Ctrl+Break end it, cancelled. The run's host steps its clock at each
    // look, so the click is met inside the run however fast the count goes.
    void escEndsAPauseClickedDuringTheRun_data() {
        // The key and its modifiers travel as plain integers, and QFETCH must name the same type
        // as the column. The modifiers are turned back into Qt's flags when the event is built.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+Break") << int(Qt::Key_Pause) << int(Qt::ControlModifier);
    }
    void escEndsAPauseClickedDuringTheRun() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        // Counts the steps: 0 until the progress window shows, 1 once Pause has been clicked, 2
        // once the key has been sent. The clock makes the first step and the timer the second.
        int state = 0;
        bool keyEndedThePause = false;
        QtHost programHost;
        qint64 now = 0;
        programHost.setClock([&] {
            now += QtHost::CancelGraceMs;
            UserProgressWindow* progress = progressWindow();
            if (state == 0 && progress && progress->isVisible()) {
                state = 1;
                postClick(controlWithId(progress, 101));
            }
            return now;
        });
        // The pause waits in its own loop, where the user's key comes.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            UserProgressWindow* progress = progressWindow();
            if (!progress || !progress->isVisible())
                return;
            if (state == 1 && progress->paused()) {
                state = 2;
                QWidget* focus = QApplication::focusWidget();
                QKeyEvent down(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
                QCoreApplication::sendEvent(focus ? focus : progress, &down);
                // sendEvent delivers before it returns, so the pause must already be over here.
                keyEndedThePause = !progress->paused();
                // If the key did not end the pause, Continue (102) does, so the test fails on its
                // flag instead of waiting without end.
                if (progress->paused())
                    static_cast<QPushButton*>(controlWithId(progress, 102))->click();
            }
        });
        user.start(5);
        Host* previous = setHost(&programHost);
        QVERIFY(!programHost.interruptRequested());  // the run starts here
        MenuRun run;
        run.ok = runMenuScript(window->sheet(), "count.scp", CountUntilCancel, run.chain, run.table);
        setHost(previous);
        user.stop();
        QCOMPARE(state, 2);
        QVERIFY(keyEndedThePause);
        QCOMPARE(run.ok, 1);
        QVERIFY(run.variable("stop") != QStringLiteral("0"));
        closeUserProgress();
    }

    // A dialog that a click in the run's pump opens (Select Item's Find...) takes its own Esc: it
    // closes, and the run goes on, untouched, until its own Cancel.
    void escClosesADialogOpenedDuringTheRun() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        ListWindowChild* skills = openList(window->sheet(), "Skills");
        QVERIFY(skills);
        // Select Item is opened before the run starts, so that its Find button is there to be
        // clicked while the script counts.
        skills->onCommand(CmdSelectItem);
        ShellFixture::settle();
        // Turns null if the window is deleted, which the timer and the clean-up at the end both
        // test before using it.
        QPointer<SelectItemDialog> select = selectItemWindow();
        QVERIFY(select);
        // 0 clicks Find in Select Item, 1 waits for the Find dialog and sends it Esc, 2 waits
        // until no modal dialog is left and clicks the run's Cancel, 3 is done. The timer also
        // fires inside the dialog's own event loop, which lets one handler do all the steps.
        int state = 0;
        bool escClosedIt = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            UserProgressWindow* progress = progressWindow();
            if (!progress || !progress->isVisible() || !select)
                return;
            auto* find = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (state == 0) {
                state = 1;
                postClick(controlWithId(select, 109));
            } else if (state == 1 && find && find->objectName() == QStringLiteral("FindDialog")) {
                state = 2;
                // The dialog's own focus widget is asked for, and not the application's, so the
                // key reaches the dialog even when its window is not the active one.
                QWidget* focus = find->focusWidget();
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(focus ? focus : find, &down);
                escClosedIt = !find->isVisible();
                // If Esc did not close the dialog, it is closed here so that the run can go on and
                // the flag reports the failure.
                if (find->isVisible())
                    find->reject();
            } else if (state == 2 && !find) {
                state = 3;
                // Checked before Cancel is clicked: the Esc meant for the dialog must not have
                // been counted as a cancel of the run.
                QVERIFY(!runState().progressCanceled);
                postClick(controlWithId(progress, 2));
            }
        });
        user.start(5);
        // Cleared so that the later check for an empty list speaks of this run alone.
        shell.host.messages.clear();
        MenuRun run;
        // The loop has no end of its own; it stops when $+canceled is no longer 0, which the click
        // in step 2 brings about.
        run.ok = runMenuScript(window->sheet(), "walk.scp",
                               "var n = 0; showprogress \"Walking\", \"on\"; while ($+canceled = 0) n = n + 1; endwhile",
                               run.chain, run.table);
        user.stop();
        QCOMPARE(state, 3);
        QVERIFY(escClosedIt);
        QCOMPARE(run.ok, 1);
        QVERIFY(shell.host.messages.empty());
        closeUserProgress();
        if (select)
            closeSelectItem();
    }

    void continueEndsThePause() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        QTimer::singleShot(50, [&] {
            auto* progress = qobject_cast<UserProgressWindow*>(userProgressWindow());
            QVERIFY(progress);
            // 102 is Continue. As the default button it takes the Return sent to the window, which
            // ends the pause without a cancel and leaves c at 0.
            QCOMPARE(progress->defaultId(), 102);
            QTest::keyClick(progress, Qt::Key_Return);
        });
        MenuRun run;
        run.ok = runMenuScript(window->sheet(), "test.scp", "var c = 0; pauseprogress \"Wait\", \"Ready\"; c = $+canceled;",
                               run.chain, run.table);
        QCOMPARE(run.ok, 1);
        QCOMPARE(run.variable("c"), QStringLiteral("0"));
        closeUserProgress();
    }
};

// Makes the QApplication that the windows need and runs the slots, those with a _data partner once
// for each row. The moc file is included after it because the Q_OBJECT class is defined in this
// source and not in a header.
QTEST_MAIN(ScriptDialogsTest)
#include "script_dialogs_test.moc"
