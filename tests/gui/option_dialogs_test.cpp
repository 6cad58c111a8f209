// The option dialogs offscreen: the value form dialog writes each form, the option editor commits a
// choice, the options area inserts from Select Option, steps, cuts, pastes and deletes on a live
// item and its Cancel restores every variable; the pictures of each dialog.
#include <QtTest>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTimer>

#include "format/block_container.h"
#include "gui/platform/filter_clipboard.h"
#include "base/settings.h"
#include "items/item_symbols.h"
#include "formula/value_conversion.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/option_editor_dialog.h"
#include "gui/dialogs/requirement_editor_dialog.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/option_value_dialogs.h"
#include "gui/dialogs/options_area.h"
#include "gui/dialogs/select_option_dialog.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "screenshot_support.h"
#include "support/scripted_host.h"
#include "hang_guard.h"

using namespace scrivan;

namespace {

// Runs the action on the next modal dialog once it shows.
void whenModal(std::function<void(QDialog*)> action, QDeadlineTimer limit = test::hangGuard()) {
    // The timer fires inside the event loop that the dialog's own modal call runs, so a test calls
    // this before the call that blocks. While no dialog is up it tries again every 10 ms. The
    // deadline is made once, at the first call, and handed on, so all retries share one limit.
    QTimer::singleShot(10, [action, limit] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // A failed check returns early: the dialog closes all the same.
            auto closer = qScopeGuard([dialog] {
                // An action that has already ended the dialog leaves it hidden, and its result
                // stands. Otherwise the dialog ends with 2, so the modal call returns and the test
                // goes on to its own checks instead of waiting.
                if (dialog->isVisible())
                    dialog->done(2);
            });
            action(dialog);
        }
        else if (!limit.hasExpired())
            whenModal(action, limit);
    });
}

// Gives the widget with that id, or null when the dialog is no DialogObject or the widget is of
// another type. Most callers use the result at once, so the id and T have to fit the dialog that
// is open.
template <typename T>
T* control(QWidget* dialog, int id) {
    auto* object = qobject_cast<DialogObject*>(dialog);
    return object ? qobject_cast<T*>(object->getItem(id)) : nullptr;
}

// Hands the command id straight to the dialog, with no mouse event. A test that cares whether a
// button can be used therefore checks isEnabled for itself.
void press(QWidget* dialog, int id) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(id); }

// The fixture is kept as plain text and packed into blocks here, since the loader takes the packed
// form. The pointer carries its own deleter, so the sheet goes when the test's variable does;
// anything the test lent to the sheet must be taken back before that.
std::unique_ptr<FileInfo, void (*)(FileInfo*)> readFixture() {
    QFile file(QStringLiteral(SCRIVAN_FIXTURES "/items/sample.chr.txt"));
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    // Installed before the load, so that the value engine is in place for whatever the load
    // computes.
    installItemValueEngine();
    return loadSheetBytes(packBlocks(std::string_view(text.constData(), static_cast<size_t>(text.size()))), "items.chr");
}

// The item of that name in any list of the sheet; without one the test fails, and callers QVERIFY
// the result before they use it.
ListItem* findItem(FileInfo* sheet, const char* name) {
    // Follows only the next links of each list and does not go down into children, so an item
    // inside a sublist is reached through its parent. A null sheet skips the loop and ends in the
    // failure below.
    for (int i = 0; sheet && i < sheet->listCount; ++i)
        for (ListItem* item = sheet->lists[static_cast<size_t>(i)].items; item; item = item->next)
            if (item->name == name)
                return item;
    // qFail records the failure but does not leave the test function, hence the null result that
    // callers have to check.
    QTest::qFail(qPrintable(QStringLiteral("no item named %1").arg(QString::fromUtf8(name))), __FILE__, __LINE__);
    return nullptr;
}

// Turns the symbol table into one text, so that two snapshots can be compared to show whether any
// variable differs.
std::string variables(FileInfo* sheet) { return variableSnapshot(sheet->symbolTable); }

// The node is made with new and belongs to the tree it is put into; each test frees the whole tree
// with freeOptionListNodes.
OptionListNode* node(const char* name, int32_t kind, const char* formula, const char* value) {
    auto* n = new OptionListNode;
    n->name = name;
    n->kind = kind;
    n->text = formula;
    n->value = value;
    return n;
}

}  // namespace

// QtTest runs the private slots as separate tests, in the order they are declared. Each one builds
// its own ScriptedHost and its own sheet or tree, so none relies on what an earlier one left
// behind.
class OptionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void valueDialogWritesAListAndRefusesASemicolon();
    void editorCommitsTheChosenEntry();
    void optionsAreaEditsTheLiveItemAndCancelRestoresIt();
    void selectOptionFindsAFirstLetterOfAnyScript();
    void editorListsTheItemsOfTheListAndKeepsAReferenceItDoesNotList();
    void fullEditorStartsFromTheOptionsOwnTextAndKeepsTheReferenceRows();
    void valueOnlyEditorOfAReferenceOpensItsListAtFirstShow();
    void propertySheetKeepsTheActivePageAtOk();
    void propertySheetKeepsLongTexts();
    void requirementEditorAndPageWriteTheText();
};

// Works through one list value: the dialog reads the text into rows, refuses one new entry, takes
// another, and writes the text back to the buffer at OK.
void OptionDialogsTest::valueDialogWritesAListAndRefusesASemicolon() {
    test::ScriptedHost host;
    OptionEditBuffer buffer;
    buffer.kind = OptionAdd;
    // The number after "?:" is the chosen entry counted from one, and semicolons part the entries.
    // Here 2 means "keen", which is row 1 in the list widget.
    buffer.value = "?:2;dull, 0;keen, +2";
    OptionValueDialog dialog(nullptr, buffer, nullptr);
    whenModal([&](QDialog* d) {
        QCOMPARE(control<QListWidget>(d, 119)->count(), 2);
        QCOMPARE(control<QListWidget>(d, 119)->currentRow(), 1);
        QCOMPARE(control<QLineEdit>(d, 110)->text(), QStringLiteral("keen"));
        QVERIFY(!control<QLineEdit>(d, 120)->isEnabled());
        test::saveScreenshot(d, QStringLiteral("option_value_dialog"));
        control<QLineEdit>(d, 110)->setText(QStringLiteral("bad;label"));
        // A semicolon parts the entries in the stored text, so a label holding one could not be
        // read back as one entry. The add is refused with a message and the list keeps its two
        // rows.
        press(d, 123);
        QCOMPARE(host.lastText(), std::string("A list entry may not contain \";\""));
        QCOMPARE(control<QListWidget>(d, 119)->count(), 2);
        control<QLineEdit>(d, 110)->setText(QStringLiteral("fine"));
        control<QLineEdit>(d, 109)->setText(QStringLiteral("+4"));
        // The accepted entry goes to the end and becomes the chosen one, so the stored number
        // moves from 2 to 3 without a further click. Command 1 then closes the dialog with that
        // value.
        press(d, 123);
        press(d, 1);
    });
    QCOMPARE(dialog.doModal(), 1);
    QCOMPARE(buffer.value.str(), std::string("?:3;dull, 0;keen, +2;fine, +4"));
}

void OptionDialogsTest::editorCommitsTheChosenEntry() {
    test::ScriptedHost host;
    OptionEditBuffer buffer;
    buffer.kind = OptionAdd;
    buffer.name = "Edge";
    buffer.value = "?:2;a, 1;b, 2;c, 3";
    // The last argument picks the full editor, which has the name field 101; the tests that pass
    // false use the value-only form.
    OptionEditorDialog dialog(nullptr, buffer, nullptr, nullptr, true);
    whenModal([&](QDialog* d) {
        QCOMPARE(control<QComboBox>(d, 109)->currentIndex(), 1);
        QVERIFY(control<QPushButton>(d, 1)->isEnabled());
        test::saveScreenshot(d, QStringLiteral("option_editor"));
        // OK follows the name field: with no name it is disabled, so the name has to be put back
        // before the choice can be committed.
        control<QLineEdit>(d, 101)->clear();
        QVERIFY(!control<QPushButton>(d, 1)->isEnabled());
        control<QLineEdit>(d, 101)->setText(QStringLiteral("Edge"));
        // The combo box counts from zero and the stored text from one, so index 2 is written as
        // "?:3". The entries themselves come back unchanged.
        control<QComboBox>(d, 109)->setCurrentIndex(2);
        press(d, 1);
    });
    QCOMPARE(dialog.doModal(), 1);
    QCOMPARE(buffer.value.str(), std::string("?:3;a, 1;b, 2;c, 3"));
}

// The area works directly on the sheet's own item, so each command changes variables at once. The
// test therefore compares snapshots of the symbol table before, during and after the edits.
void OptionDialogsTest::optionsAreaEditsTheLiveItemAndCancelRestoresIt() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    QVERIFY(sheet);
    ListItem* fencing = findItem(sheet.get(), "Fencing");
    QVERIFY(fencing);
    OptionListNode* tree = nullptr;
    // Nodes are inserted in name order whatever the order of the calls: Parry goes in first, yet
    // Feint ends up on row 0 of the dialog. Feint's long name is there for the width check.
    insertOptionListNode(tree, node("Parry", OptionAdj, "DX+x", "2"));
    insertOptionListNode(tree, node("Feint of the long way round, past the mill and the ferry and the old reed beds",
                                    OptionAdj, "ST+x", "1"));
    GameSystem system;
    GameSystem* savedSystem = sheet->gameSystem;
    // The sheet borrows a game system that lives on this test's stack, so its own pointer is saved
    // and put back before the sheet is freed.
    sheet->gameSystem = &system;
    system.optionLists = tree;
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    // With "0" a picked option goes straight into the item. With "1" an editor would open after
    // each pick, and the action below does not answer one.
    store.write("scrivan", "editAddedOptions", "0");
    std::string before = variables(sheet.get());
    {
        OptionsArea area(nullptr, sheet.get(), fencing);
        area.resize(420, 200);
        area.show();
        QCOMPARE(area.list()->count(), 1);
        // A QCOMPARE or QVERIFY that fails inside the lambda leaves only the lambda. Since picks
        // is set after the second pick, checking it afterwards also shows that the action got that
        // far.
        int picks = 0;
        whenModal([&](QDialog* d) {
            auto* outline = qobject_cast<SelectOptionDialog*>(d)->outlineList();
            QCOMPARE(outline->count(), 2);
            test::saveScreenshot(d, QStringLiteral("select_option"));
            // A line longer than the list is cut to its width.
            QVERIFY(outline->visualItemRect(outline->item(0)).right() <= outline->viewport()->width());
            QVERIFY(!outline->horizontalScrollBar()->isVisible());
            outline->setCurrentRow(0);  // Feint
            press(d, 1);
            // The dialog stays open for further picks, its buttons enabled.
            for (int id : {1, 2, 99})
                QVERIFY(control<QPushButton>(d, id)->isEnabled());
            outline->setCurrentRow(1);  // Parry
            press(d, 1);
            picks = 2;
            press(d, 2);
        });
        // Blocks until Select Option closes, with the action above running inside it. The item
        // then has its one original option and the two picks, three in all.
        area.runCommand(202);
        QCOMPARE(picks, 2);
        QCOMPARE(area.list()->count(), 3);
        QVERIFY(area.changed());
        QVERIFY(variables(sheet.get()) != before);
        // The step acts on the selection, so the selection is cut down to row 0 before command 209
        // is sent with a step of 1.
        area.list()->clearSelection();
        area.list()->setCurrentRow(0);
        area.list()->item(0)->setSelected(true);
        area.runCommand(209, 1);
        QCOMPARE(fencing->options->value, std::string("2"));
        // Command 204 cuts all three options to the clipboard and leaves the item empty; 205
        // brings all three back and selects them.
        area.list()->selectAll();
        area.runCommand(204);
        QCOMPARE(area.list()->count(), 0);
        area.runCommand(205);
        QCOMPARE(area.list()->count(), 3);
        QCOMPARE(area.list()->selectedItems().size(), 3);
        test::saveScreenshot(&area, QStringLiteral("options_area"));
        // Cancel undoes the picks, the step and the cut and paste together: the variables match
        // the first snapshot and the single original option is back.
        area.cancel();
        QCOMPARE(variables(sheet.get()), before);
        QCOMPARE(area.list()->count(), 1);
    }
    // The area is already gone here, so nothing uses the borrowed settings and game system any
    // more. The tree is taken out of the local system first and then freed once, by the call at
    // the end.
    setSettingsStore(previous);
    sheet->gameSystem = savedSystem;
    system.optionLists = nullptr;
    freeOptionListNodes(tree);
}

// A letter typed in Select Option's outline selects the next line whose name begins with it, without
// case, whatever its script; a key that types no letter or digit selects nothing.
void OptionDialogsTest::selectOptionFindsAFirstLetterOfAnyScript() {
    test::ScriptedHost host;
    OptionListNode* tree = nullptr;
    // The names are written as UTF-8 bytes. The literal is split before "eglarz" because a hex
    // escape runs on as long as hex digits follow, and the "e" would be taken into it.
    for (const char* name : {"Ende", "Zwierz", "\xC3\x89lan", "\xC5\x81owca", "\xC5\xBB" "eglarz",
                             "\xD0\xA9\xD0\xB8\xD1\x82", "\xF0\x9D\x92\x9C" "x"})
        insertOptionListNode(tree, node(name, OptionText, "?+1;x", "x"));
    for (OptionListNode* n = tree; n; n = n->next)
        setNodeDepth(n, 0);
    QStringList selected;
    {
        SelectOptionDialog dialog(nullptr, &tree, nullptr);
        whenModal([&](QDialog* d) {
            auto* outline = qobject_cast<SelectOptionDialog*>(d)->outlineList();
            outline->setCurrentRow(0);
            for (QString typed : {QStringLiteral("z"), QStringLiteral("\u017C"), QStringLiteral("\u00E9"),
                                  QStringLiteral("\u0429"), QStringLiteral("\u0142"), QStringLiteral("\U0001D49C"),
                                  QStringLiteral("-"), QStringLiteral("E")}) {
                // The event carries Key_unknown and only the typed text, so a match can come from
                // the text alone and not from a key code.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
                QApplication::sendEvent(outline, &press);
                // A line shows more than the name, so only the part before the first colon is
                // kept, without the indent.
                selected << outline->currentItem()->text().trimmed().section(QLatin1Char(':'), 0, 0);
            }
            d->done(2);
        });
        dialog.doModal();
    }
    QCOMPARE(selected, (QStringList{"Zwierz", "\u017Beglarz", "\u00C9lan", "\u0429\u0438\u0442", "\u0141owca",
                                    "\U0001D49Cx", "\U0001D49Cx", "Ende"}));
    freeOptionListNodes(tree);
}

void OptionDialogsTest::editorListsTheItemsOfTheListAndKeepsAReferenceItDoesNotList() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* weapons = findItem(sheet.get(), "Weapons");
    QVERIFY(weapons && weapons->children);
    // findItem does not look inside sublists, so Sword is taken as the first child of Weapons, and
    // the next check makes sure that it is.
    ListItem* sword = weapons->children;
    QCOMPARE(sword->name, std::string("Sword"));
    struct Case {
        const char* what;
        ListItem* item;
        const char* stored;
        const char* shown;
    };
    // A stored reference is written in small letters and shown under the item's own name,
    // "fencing" as "Fencing". "gone" matches no item, so the box shows nothing, yet OK must write
    // "gone" back rather than clear it.
    for (const Case& c : {Case{"an item inside a sublist", sword, "fencing", "Fencing"},
                          Case{"a reference that is not listed", sword, "gone", ""},
                          Case{"no item: the sheet's lists", nullptr, "fencing", "Fencing"}}) {
        OptionEditBuffer buffer;
        buffer.kind = OptionText;
        buffer.name = "Partner";
        buffer.value = "?!@v@";
        buffer.itemRef = c.stored;
        OptionEditorDialog dialog(nullptr, buffer, sheet.get(), c.item, false);
        QString shown;
        bool listsOthers = false;
        whenModal([&](QDialog* d) {
            auto* items = control<QComboBox>(d, 112);
            shown = items->currentText();
            // findText gives -1 for a text it does not find; "> 0" also demands that neither name
            // stands on the first row.
            listsOthers = items->findText(QStringLiteral("Climbing")) > 0 && items->findText(QStringLiteral("Bow")) > 0;
            // The qualifier is changed so that the check after OK proves the buffer was written,
            // and that an unchanged reference was therefore kept on purpose.
            control<QLineEdit>(d, 128)->setText(QStringLiteral("kept"));
            press(d, 1);
        });
        QCOMPARE(dialog.doModal(), 1);
        QVERIFY2(listsOthers, c.what);
        QCOMPARE(shown, QString::fromLatin1(c.shown));
        QCOMPARE(buffer.itemRef.str(), std::string(c.stored));
        QCOMPARE(buffer.qualifier.str(), std::string("kept"));
    }
}

// The full editor of an auxiliary cost computes its cost from the option's own expression as it
// opens; the rows of an item reference stand in every form, enabled only for a reference.
void OptionDialogsTest::fullEditorStartsFromTheOptionsOwnTextAndKeepsTheReferenceRows() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* climbing = findItem(sheet.get(), "Climbing");
    QVERIFY(climbing);
    struct Case {
        const char* what;
        int32_t kind;
        const char* value;
        const char* side;  // the text beside the value; null: not shown
        bool reference;
    };
    // For the auxiliary cost the text "x*3" is worked out with the value as x: 2 gives 6 as the
    // dialog opens, and one step up to 3 gives 9. The other two kinds hide the label beside the
    // value.
    for (const Case& c : {Case{"an auxiliary cost", OptionAuxCost, "2", "6", false},
                          Case{"an addition", OptionAdd, "2", nullptr, false},
                          Case{"an item reference", OptionText, "?!@v@", nullptr, true}}) {
        OptionEditBuffer buffer;
        buffer.kind = c.kind;
        buffer.name = "Focus";
        buffer.text = "x*3";
        buffer.value = c.value;
        OptionEditorDialog dialog(nullptr, buffer, sheet.get(), climbing, true);
        QString side, stepped;
        // The flags that must hold for every row start true and are narrowed by each row;
        // anyEnabled starts false and is raised by one enabled row.
        bool sideShown = false, rowsShown = true, allEnabled = true, anyEnabled = false;
        whenModal([&](QDialog* d) {
            sideShown = control<QLabel>(d, 110)->isVisible();
            side = control<QLabel>(d, 110)->text();
            for (int id : {112, 114, 125, 127}) {
                QWidget* row = qobject_cast<DialogObject*>(d)->getItem(id);
                rowsShown = rowsShown && row && row->isVisible();
                allEnabled = allEnabled && row && row->isEnabled();
                anyEnabled = anyEnabled || (row && row->isEnabled());
            }
            if (c.kind == OptionAuxCost) {
                qobject_cast<OptionEditorDialog*>(d)->step(1);
                stepped = control<QLabel>(d, 110)->text();
                test::saveScreenshot(d, QStringLiteral("option_editor_auxiliary_cost"));
            }
            press(d, 2);
        });
        dialog.doModal();
        // An expression that could not be worked out would be reported through the host, so an
        // empty message list is checked before the numbers.
        QVERIFY2(host.messages.empty(), qPrintable(QString::fromStdString(host.lastText())));
        QCOMPARE(sideShown, c.side != nullptr);
        if (c.side) {
            QCOMPARE(side, QString::fromLatin1(c.side));
            QCOMPARE(stepped, QStringLiteral("9"));
        }
        QVERIFY2(rowsShown, c.what);
        // A reference needs all four rows enabled, the other kinds none of them; a mixture fails
        // in either case.
        QVERIFY2(c.reference ? allEnabled : !anyEnabled, c.what);
    }
}

// The value-only editor of an item reference opens the list of items when it first shows.
void OptionDialogsTest::valueOnlyEditorOfAReferenceOpensItsListAtFirstShow() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* climbing = findItem(sheet.get(), "Climbing");
    QVERIFY(climbing);
    // "?!@v@" marks an item reference and must open the list; "3" is a plain value and must leave
    // it closed.
    for (const char* value : {"?!@v@", "3"}) {
        OptionEditBuffer buffer;
        buffer.kind = OptionText;
        buffer.name = "Partner";
        buffer.value = value;
        OptionEditorDialog dialog(nullptr, buffer, sheet.get(), climbing, false);
        bool opened = false;
        whenModal([&](QDialog* d) {
            auto* items = control<QComboBox>(d, 112);
            // Lets events still queued from the show run first, so that a list opened by one of
            // them is already up when it is looked at.
            QCoreApplication::processEvents();
            opened = items->view()->isVisible();
            if (opened)
                test::saveScreenshot(items->view()->window(), QStringLiteral("option_editor_reference_open"));
            press(d, 2);
        });
        dialog.doModal();
        QCOMPARE(opened, value[0] == '?');
        // The dialog object is still alive after doModal, so its combo box can be asked whether
        // the list went away with it.
        QVERIFY2(!control<QComboBox>(&dialog, 112)->view()->isVisible(), "the list closes with the dialog");
    }
}

void OptionDialogsTest::propertySheetKeepsTheActivePageAtOk() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* climbing = findItem(sheet.get(), "Climbing");
    QVERIFY(climbing);
    // Gives the item an alternative format, so that box 149 on the first page has a known entry to
    // show.
    climbing->altFormats.append(std::make_unique<AltFormat>("Short", "", "%n"));
    std::string before = variableSnapshot(sheet->symbolTable);
    ListItem* copy = nullptr;
    {
        ItemPropertySheet dialog(nullptr, climbing, sheet.get(), &sheet->lists[1]);
        const char* pages[] = {"basic", "flags", "expressions", "automation", "requirements", "adjustments",
                               "options", "categories", "automatic_items"};
        whenModal([&](QDialog* d) {
            auto* sheetDialog = qobject_cast<ItemPropertySheet*>(d);
            // The page index also picks the picture's name, so the names above have to stand in
            // the sheet's page order.
            for (int i = 0; i < 9; ++i) {
                sheetDialog->showPage(i);
                test::saveScreenshot(d, QStringLiteral("item_properties_") + QString::fromLatin1(pages[i]));
            }
            sheetDialog->showPage(0);
            QCOMPARE(control<QComboBox>(d, 125)->count(), 5);
            QCOMPARE(control<QComboBox>(d, 149)->currentText(), QStringLiteral("Short"));
            // 256 is refused with a message as the sheet is asked to go from page 0 to page 1.
            control<QLineEdit>(d, 136)->setText(QStringLiteral("256"));
            sheetDialog->showPage(1);
            QCOMPARE(host.messages.back().caption, std::string("Bad Rand Pips Value"));
            sheetDialog->showPage(0);
            control<QLineEdit>(d, 148)->setText(QStringLiteral("17"));
            control<QLineEdit>(d, 101)->setText(QStringLiteral("Rock Climbing"));
            press(d, 1);  // OK keeps the page active at OK
        });
        QCOMPARE(dialog.doModal(), 1);
        // takeCopy hands the edited item to the test, so it outlives the dialog and has to be
        // freed with freeItem at the end.
        copy = dialog.takeCopy();
    }
    QVERIFY(copy);
    QCOMPARE(copy->name, std::string("Rock Climbing"));
    // Four bits are read here: 17 is 10001 in binary, so its low four bits leave 1.
    QCOMPARE(bitField(copy->flags2, ItemPriorityShift, 4), 1u);
    // The edits went to the copy: the live item keeps its name and the variables match the
    // snapshot taken before the dialog opened.
    QCOMPARE(climbing->name, std::string("Climbing"));
    QCOMPARE(variableSnapshot(sheet->symbolTable), before);
    freeItem(copy, false);
}

void OptionDialogsTest::propertySheetKeepsLongTexts() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* climbing = findItem(sheet.get(), "Climbing");
    QVERIFY(climbing);
    // Nothing is typed in this test. The long name and format only pass through the dialog's
    // fields and back at OK, so a field with a shorter limit would show up as a cut text.
    climbing->name = std::string(800, 'n');
    climbing->format = std::string(700, 'f');
    ListItem* copy = nullptr;
    {
        ItemPropertySheet dialog(nullptr, climbing, sheet.get(), &sheet->lists[1]);
        whenModal([&](QDialog* d) { press(d, 1); });
        QCOMPARE(dialog.doModal(), 1);
        copy = dialog.takeCopy();
    }
    QVERIFY(copy);
    QCOMPARE(copy->name, climbing->name);
    QCOMPARE(copy->format, climbing->format);
    freeItem(copy, false);
}

void OptionDialogsTest::requirementEditorAndPageWriteTheText() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    // A semicolon parts the rows, while a comma belongs inside one: "Skills:Climbing" is the first
    // row and all of "#2,Skills:Combat>1::Two combat skills" the second.
    std::string text = "Skills:Climbing;#2,Skills:Combat>1::Two combat skills";
    // The page is given a pointer to the text, so text has to outlive it; a successful leave
    // writes the rows back there.
    RequirementsPage page(nullptr, requirementsContext(sheet.get(), &sheet->lists[1], &text));
    page.resize(480, 260);
    page.activate();
    page.show();
    QCOMPARE(page.list()->count(), 2);
    test::saveScreenshot(&page, QStringLiteral("requirements_page"));
    page.list()->setCurrentRow(1);
    whenModal([&](QDialog* d) {
        auto* editor = qobject_cast<RequirementEditorDialog*>(d);
        QCOMPARE(editor->form(), int(FormCategoryCountValue));
        QCOMPARE(control<QLineEdit>(d, 111)->text(), QStringLiteral("Combat"));
        test::saveScreenshot(d, QStringLiteral("requirement_editor"));
        // The window label shows its mnemonic, and Alt+W goes to the window box.
        auto* windowBox = control<QComboBox>(d, 105);
        QCOMPARE(control<QLabel>(d, 113)->buddy(), windowBox);
        QVERIFY(windowBox->isEnabled());
        // A mnemonic acts in the active window only, and a busy machine may run this before the
        // dialog has become active.
        d->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(d->isActiveWindow(), test::HangGuardMs);
        control<QLineEdit>(d, 107)->setFocus();
        QTest::keyClick(d, Qt::Key_W, Qt::AltModifier);
        QVERIFY(windowBox->hasFocus());
        control<QLineEdit>(d, 107)->setText(QStringLiteral("3"));
        press(d, 1);
    });
    // Opens the editor on row 1, where the action turns "#2" into "#3". Copy and Paste then add
    // the changed row a second time.
    page.runCommand(102);
    page.runCommand(105);  // Copy
    page.runCommand(106);  // Paste: an independent element
    page.list()->setCurrentRow(0);
    page.runCommand(108);  // OR after the first line
    QVERIFY(page.leave());
    // The OR after row 0 is written as "|" in place of the semicolon, and the pasted row follows
    // the edited one after a plain semicolon.
    QCOMPARE(text, std::string("Skills:Climbing|#3,Skills:Combat>1::Two combat skills;#3,Skills:Combat>1::Two combat skills"));
    page.activate();
    page.list()->setCurrentRow(0);
    // Two ORs in a row have nothing between them to choose, so leave reports the fault and returns
    // false, which keeps the page open.
    page.runCommand(108);
    page.runCommand(108);
    QVERIFY(!page.leave());
    QCOMPARE(host.lastText(), std::string("OR cannot directly follow another OR or THEN"));
    QApplication::clipboard()->setText(QStringLiteral("not a block"));
    // The clipboard takes ownership of the data at setMimeData, so it is not deleted here.
    auto* bad = new QMimeData;
    // The data carries the right format name but no readable element. Paste has to treat it as an
    // empty clipboard and say so.
    bad->setData(clipboardFormatMimeType("SCRPrereq"), QByteArray("SCRPrereq1\n0\nbroken"));
    QApplication::clipboard()->setMimeData(bad);
    page.runCommand(106);
    QCOMPARE(host.lastText(), std::string("Nothing in clipboard"));
}

// The macro supplies main with the QApplication that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(OptionDialogsTest)
#include "option_dialogs_test.moc"
