// Enter in the program's dialogs presses the default button (OK; Select in Select Option), from the
// control that has the focus when the dialog opens; and the sheet chooser of a print template's
// Print Preview with its label.
#include <QtTest>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <functional>

#include "format/block_container.h"
#include "gui/dialogs/host_dialogs.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/option_editor_dialog.h"
#include "gui/dialogs/option_value_dialogs.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/select_option_dialog.h"
#include "gui/windows/print_template_window.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "screenshot_support.h"
#include "shell_test_support.h"
#include "support/scripted_host.h"

using namespace scrivan;

namespace {

// Once the next modal dialog shows: Enter to the widget with the focus. The dialog is closed with
// Cancel afterwards when Enter left it open.
void enterWhenModalShows(QString& focusClass, QDeadlineTimer limit = test::hangGuard()) {
    // The caller arms this before it opens the dialog, because a modal dialog blocks the caller in
    // its own event loop, where the timer then fires. Each retry passes on the same deadline, so
    // the total wait stays bounded. focusClass is held by reference and must outlive the dialog
    // call.
    QTimer::singleShot(10, [&focusClass, limit] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A loaded machine can show the dialog before it has put the focus on its control.
        if (!dialog || !dialog->isVisible() || (!dialog->focusWidget() && !limit.hasExpired())) {
            // After the deadline no new timer is set, and focusClass stays empty, which the caller
            // reads as a key that was never sent.
            if (!limit.hasExpired())
                enterWhenModalShows(focusClass, limit);
            return;
        }
        // Reached without a focus widget only when the deadline has passed; the key then goes to
        // the dialog itself.
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        focusClass = QString::fromLatin1(focus->metaObject()->className());
        QTest::keyClick(focus, Qt::Key_Return);
        // The close waits for the next pass of the event loop and checks again, so a dialog that
        // is still finishing its own close keeps its result. With the dialog as context, the timer
        // is dropped if the dialog is destroyed first.
        if (dialog->isVisible())
            QTimer::singleShot(0, dialog, [dialog] {
                if (dialog->isVisible())
                    dialog->done(2);
            });
    });
}

// Returns the sheet with its deleter, so the caller's variable frees it. The string_view only
// borrows from text, which lives until the load call has returned.
std::unique_ptr<FileInfo, void (*)(FileInfo*)> readFixture() {
    QFile file(QStringLiteral(SCRIVAN_FIXTURES "/items/sample.chr.txt"));
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    installItemValueEngine();
    return loadSheetBytes(packBlocks(std::string_view(text.constData(), static_cast<size_t>(text.size()))), "items.chr");
}

// Searches the lists in index order and follows only the next links, so the first match wins. The
// item still belongs to the sheet; null means no such name.
ListItem* itemNamed(FileInfo* sheet, const char* name) {
    for (int i = 0; i < sheet->listCount; ++i)
        for (ListItem* item = sheet->lists[static_cast<size_t>(i)].items; item; item = item->next)
            if (item->name == name)
                return item;
    return nullptr;
}

}  // namespace

class DialogKeysTest : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheDefaultButton();
    void theSheetChooserHasItsLabelAndTakesEnter();
};

void DialogKeysTest::enterPressesTheDefaultButton() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* climbing = itemNamed(sheet.get(), "Climbing");
    QVERIFY(climbing);
    OptionListNode* tree = nullptr;
    auto* parry = new OptionListNode;
    parry->name = "Parry";
    parry->kind = OptionAdj;
    parry->text = "DX+x";
    parry->value = "2";
    insertOptionListNode(tree, parry);
    // Captures the variable, not its value, so the head that is current at scope exit is freed,
    // also when a QVERIFY returns early.
    auto freeTree = qScopeGuard([&tree] { freeOptionListNodes(tree); });

    struct Case {
        const char* dialog;
        std::function<int()> run;  // the dialog's result
        int wanted;
    };
    OptionEditBuffer choice;
    choice.kind = OptionAdd;
    choice.name = "Severity";
    choice.value = "?:2;mild, 1;grave, 2;dire, 3";
    // Copied once the fields are filled, so each dialog starts from the same values whatever
    // another one did to its buffer.
    OptionEditBuffer values = choice;
    OptionEditBuffer full = choice;
    climbing->requirements = "Skills:Fencing";
    // The lambdas build their dialogs only when called, which lets the loop arm the key press
    // first.
    const Case cases[] = {
        {"option value dialog (EditOption)",
         [&] { return OptionEditorDialog(nullptr, choice, sheet.get(), climbing, false).doModal(); }, 1},
        {"option editor (editAdjDlg)",
         [&] { return OptionEditorDialog(nullptr, full, sheet.get(), climbing, true).doModal(); }, 1},
        {"option value forms (editOptionValue)",
         [&] { return OptionValueDialog(nullptr, values, sheet->symbolTable).doModal(); }, 1},
        {"Select Option: Select picks the row",
         [&] {
             // Acceptance alone is not enough: the result is 1 only if the row picked is the Parry
             // node, otherwise 0.
             SelectOptionDialog dialog(nullptr, &tree, nullptr);
             int result = dialog.doModal();
             return result == 1 && dialog.picked() == parry ? 1 : 0;
         },
         1},
        {"Requirements", [&] { return showRequirements(nullptr, sheet.get(), &sheet->lists[1], climbing, false, nullptr) ? 1 : 0; },
         1},
        {"item-reference prompt (GetItemRef)",
         [&] {
             PickOneDialog pick(nullptr, "GetItemRef", 200, "Lore", "Which lore do you keep?", {"Tides", "Roads"});
             int result = pick.doModal();
             return result == 1 && pick.chosen() >= 0 ? 1 : 0;
         },
         1},
        {"Edit Properties", [&] { return ItemPropertySheet(nullptr, climbing, sheet.get(), &sheet->lists[1]).doModal(); },
         1},
    };
    // Failures are gathered so that one bad dialog doesn't keep the later ones from being tried.
    QStringList failed;
    for (const Case& c : cases) {
        QString focus;
        enterWhenModalShows(focus);
        int result = c.run();
        // An empty focus fails the case even when the result matches. A dialog that ignores Enter
        // is closed with 2, which differs from the wanted 1.
        if (focus.isEmpty() || result != c.wanted)
            failed << QStringLiteral("%1: Enter in a %2 gave %3").arg(QLatin1String(c.dialog), focus).arg(result);
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral("; "))));
}

void DialogKeysTest::theSheetChooserHasItsLabelAndTakesEnter() {
    test::ShellFixture shell;
    SheetWindow* first = test::openSample("Examples/Dravik/osric_fenmoor.chr");
    SheetWindow* second = test::openSample("Examples/Dravik/tamsin_reedwater.chr");
    QVERIFY(first && second);
    QString label, focus;
    test::whenModalShows([&](QDialog* chooser) {
        auto* list = test::controlWithId<QListWidget>(chooser, 100);
        // The label is found through its buddy link, so a label with the right text that isn't
        // tied to the list leaves this string empty and fails the test.
        for (QLabel* shown : chooser->findChildren<QLabel*>())
            if (shown->buddy() == list)
                label = shown->text();
        // Rows count from 0, so this is the second sheet; a chooser that ignored the selection and
        // gave back the first would be caught.
        list->setCurrentRow(1);
        test::saveScreenshot(chooser, QStringLiteral("choose_open_sheet"));
        QWidget* focused = chooser->focusWidget() ? chooser->focusWidget() : chooser;
        focus = QString::fromLatin1(focused->metaObject()->className());
        QTest::keyClick(focused, Qt::Key_Return);
        if (chooser->isVisible())
            chooser->done(2);
    });
    // Blocks until the callback above has closed the chooser, so label and focus are set only
    // after it returns.
    FileInfo* chosen = chooseOpenSheet(shell.frame.get(), "Preview Character Sheet", 228,
                                       std::string(first->sheet()->gameSystemName.view()));
    // QLabel::text() keeps the ampersand, so the shortcut letter is checked too.
    QCOMPARE(label, QStringLiteral("&Character sheets:"));
    QCOMPARE(focus, QStringLiteral("QListWidget"));
    QCOMPARE(chosen, second->sheet());
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here.
QTEST_MAIN(DialogKeysTest)
#include "dialog_keys_test.moc"
