// Cut, Copy and Paste of items on the sample characters' list windows, driven from the keys and the
// Edit menu: the associated-items question, the game-system question, the items moving between lists
// and sheets, the modified flag and the Paste state. The tour's pictures of the questions are taken
// here.
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>

#include "base/message_style.h"
#include "base/program_clipboard.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/message_dialog.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "rules/list_view.h"
#include "screenshot_support.h"
#include "sheet/sheet_lookup.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

const char* const kOsric = "Examples/Dravik/osric_fenmoor.chr";
const char* const kTamsin = "Examples/Dravik/tamsin_reedwater.chr";

QAction* editAction(FrameWindow& frame, int id) {
    for (QMenu* menu : frame.barMenus())
        if (menu->title() == QLatin1String("&Edit")) {
            frame.updateMenu(menu);
            for (QAction* action : menu->actions())
                if (action->data().toInt() == id)
                    return action;
        }
    return nullptr;
}

// The question the command asked, shown as the program shows it, for the tour.
void pictureOfQuestion(const MessageRequest& request, QWidget* owner, const QString& name) {
    MessageDialog dialog(request, owner, [](int) {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    saveScreenshot(&dialog, name);
}

}  // namespace

class ItemTransferTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with nothing of the program's on the clipboard.
    void init() {
        clipboardSystem().empty();
        freeClipboardCopy();
    }
    void cutAndPasteFromTheKeysAndTheMenu();
    void copyIntoAnotherSheetAsksAboutTheGameSystem();
    void aDialogListFieldRefusesWhatItCannotHold();
    void aPasteThatBreaksTheListCheckAsks();
};

void ItemTransferTest::cutAndPasteFromTheKeysAndTheMenu() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kOsric));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    ListWindowChild* advantages = openList(sheet, "Advantages");
    QVERIFY(skills && advantages);
    QListWidget* rows = advantages->listWidget();
    QStringList before = rowNames(rows);
    QStringList skillsBefore = rowNames(skills->listWidget());
    QVERIFY(!advantages->commandState(CmdPaste).enabled);
    rows->setFocus();
    rows->setCurrentRow(rowOf(rows, "Reed-Witch Blood"));
    // Ctrl+X asks about the skill the blood added: Cancel leaves everything, Yes takes both.
    shell.host.queueAnswer(ResultCancel);
    QTest::keyClick(rows, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(rowNames(rows), before);
    QVERIFY(!isModified(sheet));
    QVERIFY(!advantages->commandState(CmdPaste).enabled);
    shell.host.queueAnswer(ResultYes);
    QTest::keyClick(rows, Qt::Key_X, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(shell.host.messages.back().caption, std::string("Cut Associated Items?"));
    QCOMPARE(shell.host.messages.back().helpContext, 207);
    pictureOfQuestion(shell.host.messages.back(), shell.frame.get(), QStringLiteral("question_cut_associated_items"));
    QVERIFY(!rowNames(rows).contains("Reed-Witch Blood"));
    QVERIFY(!rowNames(skills->listWidget()).contains("Herb Lore"));
    QVERIFY(isModified(sheet));
    QVERIFY(advantages->commandState(CmdPaste).enabled);
    // Edit > Paste at the top row puts both back.
    rows->setCurrentRow(-1);
    QAction* paste = editAction(*shell.frame, CmdPaste);
    QVERIFY(paste && paste->isEnabled());
    paste->trigger();
    ShellFixture::settle();
    QCOMPARE(rowNames(rows), before);
    QVERIFY(rowNames(skills->listWidget()).contains("Herb Lore"));
    QCOMPARE(rowNames(skills->listWidget()).size(), skillsBefore.size());
    QCOMPARE(rows->currentRow(), 0);
    // Another program takes the clipboard: Paste is no longer offered.
    QGuiApplication::clipboard()->setText(QStringLiteral("another program's text"));
    ShellFixture::settle();
    QCOMPARE(clipboardOwnerFormat(), ClipFormat::None);
    QVERIFY(!advantages->commandState(CmdPaste).enabled);
}

void ItemTransferTest::copyIntoAnotherSheetAsksAboutTheGameSystem() {
    ShellFixture shell;
    FileInfo* osric = sheetOf(openSample(kOsric));
    FileInfo* tamsin = sheetOf(openSample(kTamsin));
    ListWindowChild* gear = openList(osric, "Equipment");
    QVERIFY(gear);
    QListWidget* rows = gear->listWidget();
    rows->setFocus();
    rows->setCurrentRow(rowOf(rows, "Oilskin Pack"));
    rows->item(rowOf(rows, "Reed Cloak"))->setSelected(true);
    QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
    ShellFixture::settle();
    QVERIFY(!isModified(osric));
    // As if copied from a sheet of another game system.
    setClipboardSourceGameSystem("Verdance");
    ListWindowChild* theirs = openList(tamsin, "Equipment");
    QVERIFY(theirs);
    QListWidget* target = theirs->listWidget();
    target->setFocus();
    target->setCurrentRow(target->count() - 1);
    size_t asked = shell.host.messages.size();
    shell.host.queueAnswer(ResultNo);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(shell.host.messages.size(), asked + 1);
    QCOMPARE(shell.host.messages.back().caption, std::string("Different Game System"));
    pictureOfQuestion(shell.host.messages.back(), shell.frame.get(), QStringLiteral("question_different_game_system"));
    QVERIFY(!rowNames(target).contains("Oilskin Pack"));
    QVERIFY(!isModified(tamsin));
    // Yes, and Yes to the cloak Tamsin has already.
    shell.host.queueAnswer(ResultYes);
    shell.host.queueAnswer(ResultYes);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(shell.host.messages.back().text,
             std::string("One or more of the pasted items is already listed (Reed Cloak). Add them anyway?"));
    QStringList pasted = rowNames(target);
    QCOMPARE(pasted.mid(pasted.size() - 2), (QStringList{"Oilskin Pack", "Reed Cloak"}));
    // The pasted rows are the selection, though Ctrl was down for the paste.
    QCOMPARE(target->selectedItems().size(), 2);
    QVERIFY(target->item(target->count() - 1)->isSelected());
    QVERIFY(target->item(target->count() - 2)->isSelected());
    QVERIFY(isModified(tamsin));
    QCOMPARE(rowNames(rows).size(), 5);  // the copy left Osric's gear where it was
    theirs->resize(420, 260);
    saveScreenshot(theirs, QStringLiteral("list_tamsin_reedwater_Equipment_pasted"));
}

void ItemTransferTest::aDialogListFieldRefusesWhatItCannotHold() {
    ShellFixture shell;
    SheetWindow* window = openSample(kOsric);
    QVERIFY(window);
    auto* attributes = controlNamed<QListWidget>(window, "Attributes");
    QVERIFY(attributes);
    attributes->setFocus();
    attributes->setCurrentRow(rowOf(attributes, "Wit"));
    QCoreApplication::processEvents();
    QVERIFY(!window->commandState(CmdPaste).enabled);
    QTest::keyClick(attributes, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(window->commandState(CmdPaste).enabled);
    // The field holds its five attributes at most.
    QStringList before = rowNames(attributes);
    QTest::keyClick(attributes, Qt::Key_V, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(shell.host.messages.back().caption, std::string("Cannot Paste Items"));
    QCOMPARE(shell.host.messages.back().text,
             std::string("The items may not be pasted here because the capacity of the Attributes list would be "
                         "exceeded."));
    QCOMPARE(rowNames(attributes), before);
    QVERIFY(!isModified(window->sheet()));
}

// The list's check fails after the paste: Cancel takes the whole paste back (with what the items
// added elsewhere) and leaves the sheet unmodified; OK keeps it.
void ItemTransferTest::aPasteThatBreaksTheListCheckAsks() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kOsric));
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    ListWindow* list = gear->list();
    list->checkExpression = "0";
    list->checkMessage = "The pack is too heavy.";
    QListWidget* rows = gear->listWidget();
    const QStringList before = rowNames(rows);
    rows->setFocus();
    rows->setCurrentRow(rowOf(rows, "Oilskin Pack"));
    rows->item(rowOf(rows, "Reed Cloak"))->setSelected(true);
    QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
    ShellFixture::settle();
    const int oldRow = 1;
    for (int answer : {ResultCancel, ResultOk}) {
        rows->setCurrentRow(oldRow);
        size_t asked = shell.host.messages.size();
        shell.host.queueAnswer(ResultYes);  // already listed: add them anyway
        shell.host.queueAnswer(answer);
        QTest::keyClick(rows, Qt::Key_V, Qt::ControlModifier);
        ShellFixture::settle();
        QCOMPARE(shell.host.messages.size(), asked + 2);
        QCOMPARE(shell.host.messages.back().caption, std::string("Unacceptable Value"));
        QCOMPARE(shell.host.messages.back().text, std::string("The pack is too heavy."));
        if (answer == ResultCancel) {
            QCOMPARE(rowNames(rows), before);
            QCOMPARE(rows->currentRow(), oldRow);
            QVERIFY(!isModified(sheet));
        } else {
            QCOMPARE(rowNames(rows).size(), before.size() + 2);
            QVERIFY(isModified(sheet));
        }
    }
}

QTEST_MAIN(ItemTransferTest)
#include "item_transfer_test.moc"
