// Dragging list rows with the mouse on the example characters: a quick click into a selection,
// the drag started by holding the button or by moving, the cursor following Ctrl, the insertion line
// in the target list, a move and a copy onto another list window, a drop onto nothing, the
// associated-items question between sheets, and windows closing while a drag runs. The tour's
// pictures of a drag in progress and of the question are taken here.
#include <QtTest>

#include <QGuiApplication>
#include <QListWidget>

#include "base/message_style.h"
#include "gui/platform/message_dialog.h"
#include "gui/platform/list_row_painter.h"
#include "gui/shell/drag_drop.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "screenshot_support.h"
#include "sheet/sheet_lookup.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// The row names, their order and the counts expected in the tests come from these two sample
// sheets, so changing the items in them breaks the comparisons below.
constexpr const char* kOsric = "Examples/Dravik/osric_fenmoor.chr";
constexpr const char* kWenna = "Examples/Dravik/wenna_ash.chr";

// The rows by name, the selected ones marked with "*".
QString rows(QListWidget* widget) {
    // Joining in widget order lets one string comparison check membership, order and selection
    // together: "Kindle*, Herb Lore" means two rows, Kindle first and selected.
    QStringList names;
    for (int row = 0; row < widget->count(); ++row)
        names << QString::fromStdString(widgetRowItem(widget, row)->name) + (widget->item(row)->isSelected() ? "*" : "");
    return names.join(", ");
}

// The rows selected in the list as the user selects them (the list has the focus).
void selectRows(QListWidget* widget, std::initializer_list<const char*> names) {
    // The names must not be empty, because the first one is dereferenced below, and each must be
    // in the list: rowOf gives -1 for a missing name, and there is no item at -1 to select.
    widget->setFocus();
    widget->clearSelection();
    for (const char* name : names)
        widget->item(rowOf(widget, name))->setSelected(true);
    // NoUpdate moves only the current row. A plain setCurrentRow may change the selection as well,
    // which would undo a selection of several rows just built.
    widget->setCurrentRow(rowOf(widget, *names.begin()), QItemSelectionModel::NoUpdate);
}

QPoint rowCentre(QListWidget* widget, const char* name) {
    // The rectangle is in viewport coordinates, so the point has to be sent to viewport() or
    // mapped from it, not from the list widget itself.
    return widget->visualItemRect(widget->item(rowOf(widget, name))).center();
}

// A point of a widget in the coordinates of the window that holds the mouse while a drag runs.
QPoint inGrabber(QWidget* widget, QPoint point) { return QWidget::mouseGrabber()->mapFromGlobal(widget->mapToGlobal(point)); }

Qt::CursorShape cursorShape() {
    // A drag shows its cursor as the application's override cursor. With none set the pointer is
    // null, and the arrow stands for "no drag cursor".
    QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// Two list windows side by side, nothing over them.
void sideBySide(MdiChild* left, MdiChild* right) {
    // Both windows are 360 wide with a gap of 40 between x 360 and x 400, so neither covers rows
    // of the other and a point maps to one list only.
    left->setGeometry(0, 0, 360, 300);
    right->setGeometry(400, 0, 360, 300);
    left->raise();
    right->raise();
    // Callers read row rectangles right after this, so the new geometry has to be in effect before
    // the return.
    ShellFixture::settle();
}

// Presses on the row and holds the button until the drag has started.
bool holdOnRow(QListWidget* widget, const char* name) {
    // The button stays down on return. The caller has to release it through the mouse grabber or
    // close the window that holds the mouse, or the drag outlives the test.
    QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, rowCentre(widget, name));
    if (dragInProgress())
        return false;  // the drag waits for the timer or a move
    // The fixed wait passes the hold time with 50 ms to spare. The polling after it gives a slow
    // machine more time, and false comes back if no drag has started by then.
    QTest::qWait(DragStartDelayMs + 50);
    return QTest::qWaitFor([] { return dragInProgress(); }, test::HangGuardMs);
}

// Checks the three traces a drag can leave: its own state, the override cursor and the mouse grab.
// It is also true when no drag ever began, so tests that need one check its start separately.
bool dragIsOver() { return !dragInProgress() && !QGuiApplication::overrideCursor() && !QWidget::mouseGrabber(); }

}  // namespace

// Qt Test runs each private slot as a test. Each slot builds its own ShellFixture and opens its
// samples again, so items moved in one test don't reach the next. The drag state is read through
// free functions and not through the fixture, which is why most tests finish their drag and check
// dragIsOver().
class DragDropTest : public QObject {
    Q_OBJECT
private slots:
    void aQuickClickIntoASelectionSelectsOnlyThatRow() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        ListWindowChild* spells = openList(window->sheet(), "Spells");
        QVERIFY(spells);
        auto* attributes = controlNamed<QListWidget>(window, "Attributes");
        QVERIFY(attributes);
        // The same click is tried on a list window's list and on a list field inside the sheet
        // window, as both take part in drags.
        for (QListWidget* widget : {spells->listWidget(), attributes}) {
            // Qt's own item drag has to stay off: the drag here runs on a mouse grab, and these
            // tests steer it through that grabber.
            QVERIFY(!widget->dragEnabled());
            QCOMPARE(widget->dragDropMode(), QAbstractItemView::NoDragDrop);
            widget->setFocus();
            for (int row = 0; row < 3; ++row)
                widget->item(row)->setSelected(true);
            QPoint second = widget->visualItemRect(widget->item(1)).center();
            QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, second);
            QCOMPARE(widget->selectedItems().size(), 3);  // held back: the selection stays for a drag
            QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, second);
            // The release carries out the click that the press held back: of the three selected
            // rows only the clicked one, row 1, stays selected, and it becomes current.
            QCOMPARE(widget->selectedItems().size(), 1);
            QVERIFY(widget->item(1)->isSelected());
            QCOMPARE(widget->currentRow(), 1);
            QVERIFY(dragIsOver());
        }
    }

    // A double click opens the item's edit dialog, also on a row that was already selected (whose
    // presses the drag holds back), as the window system delivers the clicks.
    void aDoubleClickOnTheSelectedRowOpensTheEditDialog() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        QVERIFY(window);
        ListWindowChild* spells = openList(window->sheet(), "Spells");
        QVERIFY(spells);
        spells->setGeometry(0, 0, 420, 300);
        spells->raise();
        ShellFixture::settle();
        QListWidget* widget = spells->listWidget();
        for (bool selectedFirst : {false, true}) {
            widget->setFocus();
            widget->clearSelection();
            // Clears the current row too, so that the first pass starts on a row that is neither
            // selected nor current.
            widget->setCurrentRow(-1);
            if (selectedFirst)
                selectRows(widget, {"Whisper Flame"});
            // The click goes to the native window instead of the viewport, so Qt itself finds the
            // widget under the point and delivers the events to it.
            QWindow* handle = widget->window()->windowHandle();
            QVERIFY(handle);
            // Events sent to the window need window coordinates, hence the mapping from the
            // viewport up to the top-level widget.
            QPoint at = widget->viewport()->mapTo(widget->window(), rowCentre(widget, "Whisper Flame"));
            QString opened;
            // Set up before the click, since the dialog may run its own event loop inside it. If
            // no dialog shows, the title stays empty and the check below fails.
            whenModalShows([&](QDialog* dialog) {
                opened = dialog->windowTitle();
                dialog->reject();
            });
            QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
            ShellFixture::settle();
            QVERIFY2(opened.contains(QStringLiteral("Whisper Flame")), selectedFirst ? "selected first" : "not selected");
            QVERIFY(dragIsOver());
        }
    }

    void holdingTheButtonAndMovingOntoAnotherListMovesTheRows() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        FileInfo* sheet = window->sheet();
        ListWindowChild* advantages = openList(sheet, "Advantages");
        QVERIFY(advantages);
        ListWindowChild* disadvantages = openList(sheet, "Disadvantages");
        QVERIFY(disadvantages);
        sideBySide(advantages, disadvantages);
        QListWidget* from = advantages->listWidget();
        QListWidget* to = disadvantages->listWidget();
        selectRows(from, {"Keen Memory", "Trained Reflexes"});

        // The press lands on one of the two selected rows. Because a press on a selected row
        // leaves the selection alone, both rows go along.
        QVERIFY(holdOnRow(from, "Keen Memory"));
        // The list window holds the mouse, not its list widget. Later moves and the release
        // therefore go to the grabber, with points mapped by inGrabber.
        QCOMPARE(QWidget::mouseGrabber(), advantages);
        QCOMPARE(cursorShape(), Qt::DragMoveCursor);
        QPoint onFirst = rowCentre(to, "Night-Blind");
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(to->viewport(), onFirst));
        QCOMPARE(cursorShape(), Qt::DragMoveCursor);
        QCOMPARE(insertionLineList(), to);
        // The line lies just under the row beneath the pointer. QRect::bottom() is the last pixel
        // inside, so a row with top 0 and height 16 has bottom 15 and its line at 16.
        QCOMPARE(insertionLineY(), to->visualItemRect(to->item(0)).bottom() + 1);
        // The pointer doesn't move here: pressing or releasing Ctrl alone has to change the
        // cursor.
        QTest::keyPress(from, Qt::Key_Control);
        QCOMPARE(cursorShape(), Qt::DragCopyCursor);
        QTest::keyRelease(from, Qt::Key_Control);
        QCOMPARE(cursorShape(), Qt::DragMoveCursor);
        // Over the own selection there is nowhere to go: no line.
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(from->viewport(), rowCentre(from, "Keen Memory")));
        QCOMPARE(insertionLineList(), nullptr);
        // Goes back over the target so that the insertion line is showing again when the picture
        // is taken.
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(to->viewport(), onFirst));
        saveScreenshot(shell.frame.get(), "drag_drop_in_progress");

        QTest::mouseRelease(QWidget::mouseGrabber(), Qt::LeftButton, {}, inGrabber(to->viewport(), onFirst));
        QVERIFY(dragIsOver());
        // The rows land after the one under the pointer, keep their order and arrive selected; the
        // row that followed Night-Blind now follows them.
        QCOMPARE(rows(to), QString("Night-Blind, Keen Memory*, Trained Reflexes*, Marked by the Tide"));
        // The marks are stripped because this checks only which rows are left, not what the source
        // list selects after the move.
        QCOMPARE(rows(from).remove('*'), QString("Reed-Witch Blood"));
        QVERIFY(isModified(sheet));
        QVERIFY(disadvantages->isActiveWindow() || shell.frame->mdiArea()->activeSubWindow() == disadvantages);
        // Both lists belong to one sheet, so the question about associated items must not come up.
        QVERIFY(shell.host.messages.empty());
    }

    // A drop is one command: a moved or copied row whose adjustment text is faulty shows its box once.
    void aDroppedRowShowsAFaultyAdjustmentOnce() {
        for (bool copy : {false, true}) {
            ShellFixture shell;
            SheetWindow* window = openSample(kOsric);
            FileInfo* sheet = window->sheet();
            ListWindowChild* advantages = openList(sheet, "Advantages");
            QVERIFY(advantages);
            ListWindowChild* disadvantages = openList(sheet, "Disadvantages");
            QVERIFY(disadvantages);
            sideBySide(advantages, disadvantages);
            QListWidget* from = advantages->listWidget();
            QListWidget* to = disadvantages->listWidget();
            // Only the middle of the three terms is faulty. The text is set on the item directly,
            // before the drag, so the drop is what brings the fault to light.
            widgetRowItem(from, rowOf(from, "Keen Memory"))->adjustments = "Probe+1;Probe+(;Probe+1";
            selectRows(from, {"Keen Memory"});
            // Forgets earlier messages, so that the comparison below counts only those from the
            // drag and the drop.
            shell.host.messages.clear();
            QVERIFY(holdOnRow(from, "Keen Memory"));
            QPoint onFirst = rowCentre(to, "Night-Blind");
            QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(to->viewport(), onFirst));
            QTest::mouseRelease(QWidget::mouseGrabber(), Qt::LeftButton, copy ? Qt::ControlModifier : Qt::NoModifier,
                                inGrabber(to->viewport(), onFirst));
            QVERIFY(dragIsOver());
            QVERIFY(rowOf(to, "Keen Memory") >= 0);
            QStringList texts;
            for (const auto& message : shell.host.messages)
                texts << QString::fromStdString(message.text);
            // The whole list is compared, so a second report of the same fault, say one for the
            // removal and one for the insertion, would fail here.
            QCOMPARE(texts, QStringList{"Error in adjustment expression (()"});
        }
    }

    void withCtrlAtTheDropTheRowsAreCopied() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        FileInfo* sheet = window->sheet();
        ListWindowChild* spells = openList(sheet, "Spells");
        QVERIFY(spells);
        ListWindowChild* skills = openList(sheet, "Skills");
        QVERIFY(skills);
        sideBySide(spells, skills);
        QListWidget* from = spells->listWidget();
        QListWidget* to = skills->listWidget();
        selectRows(from, {"Kindle"});
        // The first move with the button down starts the drag at once.
        QTest::mousePress(from->viewport(), Qt::LeftButton, {}, rowCentre(from, "Kindle"));
        // Three pixels are enough, and no hold time is waited for, unlike in holdOnRow.
        QTest::mouseMove(from->viewport(), rowCentre(from, "Kindle") + QPoint(0, 3));
        QVERIFY(QTest::qWaitFor([] { return dragInProgress(); }, test::HangGuardMs));
        QPoint above(20, -4);  // above the top edge: the rows go first
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(to->viewport(), above), 0);
        // The pointer is above the viewport, yet the list still counts as the target and shows the
        // line.
        QCOMPARE(insertionLineList(), to);
        // Ctrl comes only as a modifier of the release, with no key press before it, so the state
        // at the drop decides between copy and move.
        QTest::mouseRelease(QWidget::mouseGrabber(), Qt::LeftButton, Qt::ControlModifier,
                            inGrabber(to->viewport(), above));
        QVERIFY(dragIsOver());
        QCOMPARE(rows(to), QString("Kindle*, Herb Lore, Tide Lore, Old Script, Fast Talk"));
        // Kindle is still the first row of the source, which tells a copy from a move.
        QCOMPARE(rowOf(from, "Kindle"), 0);
        QVERIFY(isModified(sheet));
    }

    void droppingOntoNothingDoesNothing() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        FileInfo* sheet = window->sheet();
        ListWindowChild* spells = openList(sheet, "Spells");
        QVERIFY(spells);
        ListWindowChild* skills = openList(sheet, "Skills");
        QVERIFY(skills);
        sideBySide(spells, skills);
        // Puts the sheet window below the lists, from y 320 to 520 and no further right than x
        // 300, to leave the area's bottom right corner free for the drop.
        window->setGeometry(0, 320, 300, 200);
        ShellFixture::settle();
        QListWidget* from = spells->listWidget();
        selectRows(from, {"Fogwalk"});
        // Taken after the selection was made, so the comparison at the end also shows that Fogwalk
        // is still selected.
        QString before = rows(from);
        QVERIFY(holdOnRow(from, "Fogwalk"));
        QWidget* viewport = shell.frame->mdiArea()->viewport();
        QPoint empty(viewport->width() - 20, viewport->height() - 20);
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(viewport, empty));
        QCOMPARE(cursorShape(), Qt::ForbiddenCursor);
        QCOMPARE(insertionLineList(), nullptr);
        QTest::mouseRelease(QWidget::mouseGrabber(), Qt::LeftButton, {}, inGrabber(viewport, empty));
        QVERIFY(dragIsOver());
        QCOMPARE(rows(from), before);
        QVERIFY(!isModified(sheet));
        QVERIFY(shell.host.messages.empty());
    }

    void betweenSheetsTheAssociatedItemsQuestionDecides() {
        ShellFixture shell;
        SheetWindow* osricWindow = openSample(kOsric);
        SheetWindow* wennaWindow = openSample(kWenna);
        QVERIFY(osricWindow && wennaWindow);
        FileInfo* osric = osricWindow->sheet();
        FileInfo* wenna = wennaWindow->sheet();
        ListWindowChild* from = openList(osric, "Advantages");
        QVERIFY(from);
        ListWindowChild* to = openList(wenna, "Advantages");
        QVERIFY(to);
        sideBySide(from, to);
        selectRows(from->listWidget(), {"Reed-Witch Blood"});
        QVERIFY(holdOnRow(from->listWidget(), "Reed-Witch Blood"));
        QPoint onPatron = rowCentre(to->listWidget(), "Patron");
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(to->listWidget()->viewport(), onPatron));
        // Queued before the release, because the question is asked and answered while the drop is
        // being handled.
        shell.host.queueAnswer(ResultYes);
        QTest::mouseRelease(QWidget::mouseGrabber(), Qt::LeftButton, {}, inGrabber(to->listWidget()->viewport(), onPatron));
        QVERIFY(dragIsOver());
        QCOMPARE(shell.host.messages.size(), size_t(1));
        MessageRequest question = shell.host.messages.back();
        QCOMPARE(question.caption, std::string("Move Associated Items?"));
        // The dragged row goes after Patron, the row under the pointer, by the same rule as within
        // one sheet.
        QCOMPARE(rows(to->listWidget()), QString("Stout Frame, Patron, Reed-Witch Blood*, Lucky Streak"));
        // With Yes, the skill Herb Lore follows Reed-Witch Blood: it must now be in the target
        // sheet and gone from the source.
        QVERIFY(findItem(itemsOf(wenna, "Skills"), "Herb Lore"));
        QVERIFY(!findItem(itemsOf(osric, "Skills"), "Herb Lore"));
        // A move between sheets changes both, one by the removal and the other by the insertion.
        QVERIFY(isModified(osric) && isModified(wenna));

        // Builds a real dialog from the recorded request for the picture. Its result callback is
        // empty because the drop has already been decided.
        MessageDialog dialog(question, shell.frame.get(), [](int) {});
        dialog.show();
        QVERIFY(dialog.button(ResultYes) && dialog.button(ResultNo) && dialog.button(ResultCancel));
        saveScreenshot(&dialog, "drag_drop_move_associated_question");
        dialog.reject();
    }

    void rowsGoBetweenADialogListFieldAndAListWindow() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        FileInfo* sheet = window->sheet();
        ListWindowChild* advantages = openList(sheet, "Advantages");
        QVERIFY(advantages);
        // Closes the sheet's other windows, which could cover the two lists and catch the drop.
        for (MdiChild* child : shell.children())
            if (child != window && child != advantages)
                child->destroyWindow();
        window->move(0, 0);
        // Placed from the sheet window's actual width, so the 20 pixel gap holds whatever size
        // that window has.
        advantages->setGeometry(window->width() + 20, 0, 360, 300);
        ShellFixture::settle();
        auto* attributes = controlNamed<QListWidget>(window, "Attributes");
        QListWidget* list = advantages->listWidget();

        selectRows(attributes, {"Wit"});
        QVERIFY(holdOnRow(attributes, "Wit"));
        // For a list field the sheet window around it holds the mouse, as the list window does for
        // its own list.
        QCOMPARE(QWidget::mouseGrabber(), window);
        QPoint onKeen = rowCentre(list, "Keen Memory");
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(list->viewport(), onKeen));
        QTest::mouseRelease(QWidget::mouseGrabber(), Qt::LeftButton, {}, inGrabber(list->viewport(), onKeen));
        QVERIFY(dragIsOver());
        QCOMPARE(rows(list), QString("Reed-Witch Blood, Keen Memory, Wit*, Trained Reflexes"));
        QCOMPARE(rowOf(attributes, "Wit"), -1);

        selectRows(list, {"Keen Memory"});
        QVERIFY(holdOnRow(list, "Keen Memory"));
        QPoint onHeft = rowCentre(attributes, "Heft");
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(attributes->viewport(), onHeft));
        QCOMPARE(insertionLineList(), attributes);
        QTest::mouseRelease(QWidget::mouseGrabber(), Qt::LeftButton, {}, inGrabber(attributes->viewport(), onHeft));
        QVERIFY(dragIsOver());
        // The row is dropped on Heft and so comes right after it. The index is worked out from
        // Heft, which keeps the check independent of the attributes before it.
        QCOMPARE(rowOf(attributes, "Keen Memory"), rowOf(attributes, "Heft") + 1);
        QVERIFY(attributes->item(rowOf(attributes, "Keen Memory"))->isSelected());
        QCOMPARE(rowOf(list, "Keen Memory"), -1);
        QVERIFY(shell.host.messages.empty());
    }

    void aDragEndsCleanlyWhenItsWindowsClose() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        FileInfo* sheet = window->sheet();
        ListWindowChild* spells = openList(sheet, "Spells");
        QVERIFY(spells);
        ListWindowChild* skills = openList(sheet, "Skills");
        QVERIFY(skills);
        sideBySide(spells, skills);
        selectRows(spells->listWidget(), {"Kindle"});
        QVERIFY(holdOnRow(spells->listWidget(), "Kindle"));
        QListWidget* target = skills->listWidget();
        QTest::mouseMove(QWidget::mouseGrabber(), inGrabber(target->viewport(), rowCentre(target, "Tide Lore")));
        QCOMPARE(insertionLineList(), target);
        // From here on target points to a list whose window is gone and must not be used.
        skills->destroyWindow();  // the target goes while its line shows
        ShellFixture::settle();
        QVERIFY(dragInProgress());
        // Losing the target takes away only the line. The drag goes on, as the window it started
        // from still holds the mouse.
        QCOMPARE(insertionLineList(), nullptr);
        spells->destroyWindow();  // then the window that holds the mouse
        ShellFixture::settle();
        // No release was ever sent: closing the window that holds the mouse must itself end the
        // drag and give back cursor and grab.
        QVERIFY(dragIsOver());
        QVERIFY(!isModified(sheet));
    }

    void theDropRowIsFoundFromThePoint() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        ListWindowChild* spells = openList(window->sheet(), "Spells");
        QVERIFY(spells);
        spells->resize(360, 300);
        ShellFixture::settle();
        QListWidget* list = spells->listWidget();
        // The expected row 3 in the cases below is the last of these four.
        QCOMPARE(list->count(), 4);
        QRect second = list->visualItemRect(list->item(1));
        int height = list->viewport()->height();
        const struct {
            QPoint point;
            // The row the drop goes after: -1 puts it before row 0, and 3 puts it at the end of
            // the four rows.
            int row;
        } cases[] = {
            {{10, -1}, -1},                                   // above the top edge
            {second.center(), 1},                             // on a row
            {{-30, second.center().y()}, 1},                  // beside the rows: the nearest
            {{list->viewport()->width() + 30, second.center().y()}, 1},
            {{10, height - 2}, 3},                            // below the rows, inside the list
            {{10, height + 40}, 3},                           // below the list
        };
        for (const auto& c : cases)
            QCOMPARE(dropRowAt(list, c.point), c.row);
        // The rectangle was copied before the list was emptied, so its centre is still a valid
        // point. With no row to go after, the answer is -1, the same as for the top.
        list->clear();
        QCOMPARE(dropRowAt(list, second.center()), -1);
    }

    void theStartCommandWithoutADragAskedForDoesNothing() {
        ShellFixture shell;
        SheetWindow* window = openSample(kOsric);
        size_t before = shell.host.messages.size();
        // The command counts as handled even with no press before it: it returns true, shows no
        // message and starts no drag.
        QVERIFY(window->onCommand(CmdStartDrag));
        QCOMPARE(shell.host.messages.size(), before);
        QVERIFY(dragIsOver());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it; without that include its meta-object would be missing at link time.
QTEST_MAIN(DragDropTest)
#include "drag_drop_test.moc"
