// Undo from the menu and with Ctrl+Z on the sample characters: a typed field edit comes back in
// its (reopened) dialog window, a deletion with its automatic items comes back selected with the
// modified flag as it was, Move Up and Move Down move the caret row, and the menu item is grey with
// nothing to undo. The tour's pictures of the "Delete Associated Items?" question are taken here.
#include <QtTest>

#include <QLineEdit>
#include <QListWidget>

#include "base/message_style.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/message_dialog.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "screenshot_support.h"
#include "sheet/sheet_lookup.h"
#include "sheet/undo_stack.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

QLineEdit* typeInto(QWidget* window, const char* name, const char* text) {
    auto* edit = controlNamed<QLineEdit>(window, name);
    if (!edit)
        return nullptr;
    edit->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);  // the focus moves on: the edit is committed
    QCoreApplication::processEvents();
    return edit;
}

ListWindowChild* openList(FileInfo* sheet, const char* name) {
    ListWindow* list = findList(sheet, name);
    int index = list ? static_cast<int>(list - &sheet->lists[0]) : -1;
    if (index < 0 || !openListWindow(sheet, index))
        return nullptr;
    ShellFixture::settle();
    return listWindowOf(sheet, index);
}

QStringList rowNames(QListWidget* widget) {
    QStringList names;
    for (int row = 0; row < widget->count(); ++row)
        names << QString::fromStdString(widgetRowItem(widget, row)->name);
    return names;
}

QList<int> selectedRows(QListWidget* widget) {
    QList<int> rows;
    for (int row = 0; row < widget->count(); ++row)
        if (widget->item(row)->isSelected())
            rows << row;
    return rows;
}

// Every list of the sheet, item by item.
QString allLists(FileInfo* sheet) {
    QString out;
    for (int i = 0; i < sheet->listCount; ++i)
        for (ListItem* item : shownItems(sheet->lists[static_cast<size_t>(i)].items))
            out += QString::fromStdString(sheet->lists[static_cast<size_t>(i)].name.str() + ":" + item->name + " ");
    return out;
}

}  // namespace

class UndoCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void aFieldEditComesBackFromTheMenuAndWithCtrlZ();
    void aDeletionComesBackWithItsAutomaticItemsSelected();
    void rowsDeletedApartComeBackAllSelected();
    void moveUpAndDownMoveTheCaretRow();
};

void UndoCommandsTest::aFieldEditComesBackFromTheMenuAndWithCtrlZ() {
    ShellFixture shell;
    SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
    QVERIFY(window);
    FileInfo* sheet = window->sheet();
    QVERIFY(!isModified(sheet));
    QVERIFY(!shell.frame->commandState(CmdUndo).enabled);
    QLineEdit* budget = typeInto(window, "Budget", "100");
    QVERIFY(budget);
    QCOMPARE(valueOf(sheet, 0, "Budget"), QStringLiteral("100"));
    QVERIFY(shell.frame->commandState(CmdUndo).enabled);

    // From the menu: the former value, shown, focused and selected; the sheet stays modified.
    shell.frame->onCommand(CmdUndo);
    QCoreApplication::processEvents();
    QCOMPARE(valueOf(sheet, 0, "Budget"), QStringLiteral("90"));
    QCOMPARE(budget->text(), QStringLiteral("90"));
    QVERIFY(budget->hasFocus());
    QCOMPARE(budget->selectedText(), QStringLiteral("90"));
    QVERIFY(isModified(sheet));
    QVERIFY(!shell.frame->commandState(CmdUndo).enabled);

    // Ctrl+Z after an edit in dialog 1 whose window was closed since: it opens again.
    QVERIFY(openDialogWindow(sheet, 1));
    const QString purseBefore = valueOf(sheet, 1, "Purse");
    QLineEdit* purse = typeInto(dialogWindowOf(sheet, 1), "Purse", "30");
    QVERIFY(purse);
    dialogWindowOf(sheet, 1)->closeIfAgreed();
    ShellFixture::settle();
    QVERIFY(!dialogWindowOf(sheet, 1));
    raiseChildWindow(window);
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(valueOf(sheet, 1, "Purse"), purseBefore);
    QVERIFY(dialogWindowOf(sheet, 1));
    QCOMPARE(controlNamed<QLineEdit>(dialogWindowOf(sheet, 1), "Purse")->text(), purseBefore);

    // While a field is being edited, Undo is the edit control's own.
    budget = controlNamed<QLineEdit>(window, "Budget");
    raiseChildWindow(window);
    budget->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    budget->selectAll();
    QTest::keyClicks(budget, "120");
    QVERIFY(shell.frame->commandState(CmdUndo).enabled);
    shell.frame->onCommand(CmdUndo);
    QCOMPARE(budget->text(), QStringLiteral("90"));
    QCOMPARE(valueOf(sheet, 0, "Budget"), QStringLiteral("90"));
    QVERIFY(shell.host.messages.empty());
}

void UndoCommandsTest::aDeletionComesBackWithItsAutomaticItemsSelected() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/tamsin_reedwater.chr"));
    ListWindowChild* advantages = openList(sheet, "Advantages");
    QVERIFY(advantages);
    QListWidget* rows = advantages->listWidget();
    ListItem* sworn = findItem(itemsOf(sheet, "Advantages"), "Lantern-Sworn");
    QVERIFY(sworn && hasAssociatedItems(sheet, sworn));
    const QString before = allLists(sheet);
    const int swornRow = sworn->listBoxRow;
    QVERIFY(!isModified(sheet));
    rows->setCurrentRow(swornRow);
    rows->setFocus();
    advantages->resize(380, 260);
    saveScreenshot(advantages, QStringLiteral("delete_associated_list"));

    shell.host.queueAnswer(ResultYes);
    QTest::keyClick(rows, Qt::Key_Delete);
    ShellFixture::settle();
    QCOMPARE(shell.host.messages.size(), size_t(1));
    const MessageRequest asked = shell.host.messages[0];
    QCOMPARE(asked.caption, std::string("Delete Associated Items?"));
    QCOMPARE(asked.helpContext, 207);
    QVERIFY(!rowNames(rows).contains(QStringLiteral("Lantern-Sworn")));
    QVERIFY(allLists(sheet) != before);
    QVERIFY(isModified(sheet));
    QVERIFY(advantages->commandState(CmdUndo).enabled);

    QTest::keyClick(rows, Qt::Key_Z, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(allLists(sheet), before);
    QCOMPARE(rows->currentRow(), swornRow);
    QVERIFY(selectedRows(rows).contains(swornRow));
    QVERIFY(!isModified(sheet));
    QVERIFY(!advantages->commandState(CmdUndo).enabled);

    // The question as the program shows it, with its Help button.
    MessageDialog question(asked, shell.frame.get(), [](int) {});
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    saveScreenshot(&question, QStringLiteral("delete_associated_question"));
}

// The first, second and fourth rows deleted together come back at their places, and those three are
// selected: not only the first, nor the row between them that was not deleted.
void UndoCommandsTest::rowsDeletedApartComeBackAllSelected() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/tamsin_reedwater.chr"));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    QListWidget* rows = skills->listWidget();
    const QStringList before = rowNames(rows);
    QCOMPARE(before.size(), 4);
    QVERIFY(rows->selectionMode() == QAbstractItemView::ExtendedSelection ||
            rows->selectionMode() == QAbstractItemView::MultiSelection);
    rows->setCurrentRow(0);
    rows->clearSelection();
    for (int row : {0, 1, 3})
        rows->item(row)->setSelected(true);
    rows->setFocus();
    QCOMPARE(selectedRows(rows), (QList<int>{0, 1, 3}));
    for (int i = 0; i < 4; ++i)
        shell.host.queueAnswer(ResultNo);  // associated items, if any are asked about, stay
    QTest::keyClick(rows, Qt::Key_Delete);
    ShellFixture::settle();
    for (int row : {0, 1, 3})
        QVERIFY(!rowNames(rows).contains(before.at(row)));

    QTest::keyClick(rows, Qt::Key_Z, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(rowNames(rows), before);
    QCOMPARE(selectedRows(rows), (QList<int>{0, 1, 3}));
    saveScreenshot(skills, QStringLiteral("undo_rows_deleted_apart"));
}

void UndoCommandsTest::moveUpAndDownMoveTheCaretRow() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/tamsin_reedwater.chr"));
    ListWindowChild* advantages = openList(sheet, "Advantages");
    QVERIFY(advantages);
    QListWidget* rows = advantages->listWidget();
    const QStringList before = rowNames(rows);
    QVERIFY(before.size() >= 3);
    QVERIFY(!advantages->commandState(CmdMoveUp).enabled || rows->currentRow() >= 0);
    rows->setCurrentRow(1);
    QVERIFY(advantages->commandState(CmdMoveDown).enabled);
    advantages->onCommand(CmdMoveUp);
    QCOMPARE(rowNames(rows).at(0), before.at(1));
    QCOMPARE(rows->currentRow(), 0);
    QCOMPARE(selectedRows(rows), QList<int>{0});
    advantages->onCommand(CmdMoveDown);
    QCOMPARE(rowNames(rows), before);
    QCOMPARE(rows->currentRow(), 1);
    QVERIFY(isModified(sheet));
    QVERIFY(shell.host.messages.empty());
}

QTEST_MAIN(UndoCommandsTest)
#include "undo_commands_test.moc"
