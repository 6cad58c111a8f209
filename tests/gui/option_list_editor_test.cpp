// Offscreen: the option-list editor over a game system's tree (new folders and options, edit,
// cut, copy, paste, delete, folders opened by double click, first-letter search, the sheet marked
// modified, every folder closed at the end); the property sheet's Notes..., its Original Name flag
// and the string-list pages' default button; Select Option's minimum size; the level check after
// the first edit of an option picked in Select Option; the pictures of the editor and the Basic page.
#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

#include "base/settings.h"
#include "format/block_container.h"
#include "base/program_clipboard.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/option_list_editor.h"
#include "gui/platform/command_registry.h"
#include "gui/dialogs/option_list_control.h"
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

// Runs the action on the next modal dialog once it shows; the dialog is closed afterwards.
void whenModal(std::function<void(QDialog*)> action, QDeadlineTimer limit = test::hangGuard()) {
    // The calls nest: an action may call whenModal again and then press the button that opens the
    // next dialog. The new timer cannot fire until an event loop runs again, and by then the inner
    // dialog is the active modal one.
    QTimer::singleShot(10, [action, limit] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            auto closer = qScopeGuard([dialog] {
                // An action that ended the dialog itself has hidden it, and its result is left
                // alone; 2 is given only when the action returned with the dialog still open.
                if (dialog->isVisible())
                    dialog->done(2);
            });
            action(dialog);
        } else if (!limit.hasExpired()) {
            whenModal(action, limit);
        }
    });
}

template <typename T>
T* control(QWidget* dialog, int id) {
    // Both casts give null on a mismatch, for a dialog that is no DialogObject or a widget that is
    // no T, so the type named by the caller is checked as well as the id.
    auto* object = qobject_cast<DialogObject*>(dialog);
    return object ? qobject_cast<T*>(object->getItem(id)) : nullptr;
}

// Sends the command by id without a click. It returns only after any dialog opened by that command
// has closed, so an inner whenModal has to be set up before it.
void press(QWidget* dialog, int id) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(id); }

std::unique_ptr<FileInfo, void (*)(FileInfo*)> readFixture() {
    QFile file(QStringLiteral(SCRIVAN_FIXTURES "/items/sample.chr.txt"));
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    // Comes before the load so that the engine is there while the sheet's items are read.
    installItemValueEngine();
    return loadSheetBytes(packBlocks(std::string_view(text.constData(), static_cast<size_t>(text.size()))), "items.chr");
}

// The item of that name in any list of the sheet; without one the test fails, and callers QVERIFY
// the result before they use it.
ListItem* findItem(FileInfo* sheet, const char* name) {
    // Looks along the top level of each list and stops at the first item of that name; children
    // are not searched.
    for (int i = 0; sheet && i < sheet->listCount; ++i)
        for (ListItem* item = sheet->lists[static_cast<size_t>(i)].items; item; item = item->next)
            if (item->name == name)
                return item;
    // The failure is recorded here, but the calling test runs on until its own QVERIFY sees the
    // null.
    QTest::qFail(qPrintable(QStringLiteral("no item named %1").arg(QString::fromUtf8(name))), __FILE__, __LINE__);
    return nullptr;
}

// Makes a single option with new. The tree it is inserted into takes it over, and
// freeOptionListNodes later frees it with the rest.
OptionListNode* optionNode(const char* name, int32_t kind, const char* formula, const char* value) {
    auto* n = new OptionListNode;
    n->name = name;
    n->kind = kind;
    n->text = formula;
    n->value = value;
    return n;
}

// Takes over the children it is given and inserts them one by one, so they stand in name order
// under the folder whatever their order in the call. A folder is told from an option by its flag
// alone; it has no kind, text or value set here.
OptionListNode* folderNode(const char* name, std::vector<OptionListNode*> children) {
    auto* n = new OptionListNode;
    n->nodeFlags = OptionNodeFolder;
    n->name = name;
    for (OptionListNode* child : children)
        insertOptionListNode(n->children, child);
    return n;
}

// Reads what the widget itself shows, trimmed of any indent, so that rows can be compared as plain
// names.
QStringList rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().trimmed();
    return out;
}

}  // namespace

// The slots run one by one in this order. The clipboard copy and the command registry outlast a
// test, so the tests that use them clear them before they start and again when they end.
class OptionListEditorTest : public QObject {
    Q_OBJECT
private slots:
    void editorChangesTheTreeAndClosesItsFolders();
    void utilitiesCommandOpensTheEditorOnTheSheetsGameSystem();
    void basicPageRunsNotesAndHonoursTheOriginalNameFlag();
    void stringPagesSwitchTheDefaultButton();
    void selectOptionKeepsItsOpeningSize();
    void openingAFolderWithoutRoomBelowScrollsItToTheTop();
    void firstEditOfAPickedOptionChecksTheLevelField();
    void foldersOpenAndCloseByKeys();
};

// The outline's lines as names with one dot per level and "/" after a folder.
QStringList shown(const OptionListEditor* editor) {
    // Reads the editor's own outline rather than the widget's text. Children of a closed folder
    // are not among its lines; an opened Weapons gives "Weapons/", ".Axe", ".Sword/".
    QStringList out;
    for (const OptionListNode* n : editor->editing().outline().lines())
        out << QString(n->depth(), QLatin1Char('.')) + QString::fromStdString(n->name) + (n->isFolder() ? "/" : "");
    return out;
}

void OptionListEditorTest::editorChangesTheTreeAndClosesItsFolders() {
    test::ScriptedHost host;
    // Paste is expected to be disabled when the editor opens, which holds only if no copy is left
    // over from before.
    freeClipboardCopy();
    FileInfo sheet;
    OptionListNode* tree = nullptr;
    insertOptionListNode(tree, optionNode("Armour", OptionAdd, "", "1"));
    insertOptionListNode(tree, folderNode("Weapons", {optionNode("Axe", OptionAdd, "", "1"),
                                                      folderNode("Sword", {optionNode("Keen", OptionAdd, "", "2")})}));
    // The helpers that make nodes set no depth, so the top nodes get theirs here, before an
    // outline is built from the tree.
    for (OptionListNode* n = tree; n; n = n->next)
        setNodeDepth(n, 0);
    {
        // The editor gets the address of the tree pointer and not a copy of the tree, so the edits
        // below, even of the first node, show in tree afterwards.
        OptionListEditor editor(nullptr, &sheet, &tree, QStringLiteral("Sample"));
        whenModal([&](QDialog* d) {
            auto* list = editor.outlineList();
            QCOMPARE(shown(&editor), (QStringList{"Armour", "Weapons/"}));
            QVERIFY(!control<QPushButton>(d, OptionListEditor::PasteId)->isEnabled());
            QVERIFY(control<QPushButton>(d, OptionListEditor::EditId)->isEnabled());
            list->setCurrentRow(1);
            // The signal is emitted by hand in place of a real double click, which would need the
            // line's position on the screen.
            emit list->itemDoubleClicked(list->item(1));
            QCOMPARE(shown(&editor), (QStringList{"Armour", "Weapons/", ".Axe", ".Sword/"}));
            // The search goes by the name and not by the indented line: "s" finds Sword on row 3,
            // one level down.
            QTest::keyClick(list, 's');
            QCOMPARE(list->currentRow(), 3);
            emit list->itemDoubleClicked(list->item(3));
            QCOMPARE(list->count(), 5);

            // New folder next to Axe, then a new option made in the full editor.
            list->setCurrentRow(2);
            // Set up before NewId is pressed, because that press does not return until the dialog
            // it opens has closed.
            whenModal([](QDialog* kind) {
                QCOMPARE(kind->objectName(), QStringLiteral("newOption"));
                // Choosing the folder kind asks for a name at once, so OK is disabled until 109
                // has text.
                control<QRadioButton>(kind, 108)->click();
                QVERIFY(!control<QPushButton>(kind, 1)->isEnabled());
                control<QLineEdit>(kind, 109)->setText(QStringLiteral("Bows"));
                press(kind, 1);
            });
            press(d, OptionListEditor::NewId);
            // Axe was the current line, so the folder is made among its siblings and takes its
            // place in name order, between Axe and Sword. It becomes the current line, row 3.
            QCOMPARE(shown(&editor), (QStringList{"Armour", "Weapons/", ".Axe", ".Bows/", ".Sword/", "..Keen"}));
            QCOMPARE(list->currentRow(), 3);
            QVERIFY(sheet.flags & SheetModified);
            list->setCurrentRow(0);
            // Two dialogs follow each other here: the kind is accepted as it stands, and that OK
            // leads to the full editor, where the name and the text are filled in. The innermost
            // action is set up first, so that it is waiting when the editor appears.
            whenModal([](QDialog* kind) {
                whenModal([](QDialog* option) {
                    control<QLineEdit>(option, 101)->setText(QStringLiteral("Blessed"));
                    control<QLineEdit>(option, 102)->setText(QStringLiteral("1"));
                    press(option, 1);
                });
                press(kind, 1);
            });
            press(d, OptionListEditor::NewId);
            QCOMPARE(shown(&editor).mid(0, 2), (QStringList{"Armour", "Blessed"}));
            // The kind dialog was accepted without touching its buttons, so this is also the kind
            // it offers first.
            QCOMPARE(editor.editing().outline().at(1)->kind, int32_t(OptionExp));

            // Edit a folder's name: it moves to its place in name order.
            list->setCurrentRow(2);  // Weapons
            whenModal([](QDialog* name) {
                QCOMPARE(name->windowTitle(), QStringLiteral("Option List"));
                QCOMPARE(control<QLineEdit>(name, 101)->text(), QStringLiteral("Weapons"));
                control<QLineEdit>(name, 101)->clear();
                QVERIFY(!control<QPushButton>(name, 1)->isEnabled());
                control<QLineEdit>(name, 101)->setText(QStringLiteral("Arms"));
                press(name, 1);
            });
            press(d, OptionListEditor::EditId);
            // The renamed folder sorts after Armour and before Blessed. It was open before the
            // edit and is closed after it, so the four lines under it are gone from the outline.
            QCOMPARE(shown(&editor), (QStringList{"Armour", "Arms/", "Blessed"}));
            QCOMPARE(list->currentRow(), 1);

            // Copy the folder with its children and paste it next to Blessed; cut and delete.
            press(d, OptionListEditor::CopyId);
            QVERIFY(control<QPushButton>(d, OptionListEditor::PasteId)->isEnabled());
            list->setCurrentRow(2);
            // Paste does not put the copy beside the current line: it goes to its place in name
            // order next to the first Arms. Two siblings may bear the same name.
            press(d, OptionListEditor::PasteId);
            QCOMPARE(shown(&editor), (QStringList{"Armour", "Arms/", "Arms/", "Blessed"}));
            list->setCurrentRow(1);
            emit list->itemDoubleClicked(list->item(1));
            // Only the folder on row 1 opens; the other Arms stays closed, which shows that the
            // two are separate nodes.
            QCOMPARE(shown(&editor).mid(1, 5), (QStringList{"Arms/", ".Axe", ".Bows/", ".Sword/", "Arms/"}));
            test::saveScreenshot(d, QStringLiteral("option_list_editor"));
            list->setCurrentRow(0);
            // Cut takes Armour out of the tree and replaces the folder that was on the clipboard.
            press(d, OptionListEditor::CutId);
            QCOMPARE(shown(&editor).first(), QStringLiteral("Arms/"));
            // Acts on the line that is now first, the opened Arms, and takes its children with it.
            // The clipboard is not touched, as the check of the held copy shows later.
            press(d, OptionListEditor::DeleteId);
            QCOMPARE(shown(&editor), (QStringList{"Arms/", "Blessed"}));
            press(d, 2);
        });
        editor.doModal();
    }
    // No step above may have raised a message, the delete of a whole folder included.
    QVERIFY(host.messages.empty());
    QCOMPARE(tree->name, std::string("Arms"));
    // The children of Arms are Axe, Bows and Sword in that order, so Sword is two links after the
    // first.
    QCOMPARE(tree->children->next->next->name, std::string("Sword"));
    // Closing the editor has to close every folder, since the open flag is kept in the nodes
    // themselves and would otherwise stay in the tree.
    for (OptionListNode* n = tree; n; n = n->next)
        QVERIFY(!(n->nodeFlags & OptionNodeOpen));
    QVERIFY(!(tree->children->next->next->nodeFlags & OptionNodeOpen));
    // The clipboard holds a copy of its own, the one from the last Cut. It is freed apart from the
    // tree, in the call below.
    const OptionListNode* held = heldClipboardObject<OptionListNode>(ClipFormat::OptionList);
    QVERIFY(held);
    QCOMPARE(held->name, std::string("Armour"));
    freeClipboardCopy();
    freeOptionListNodes(tree);
}

void OptionListEditorTest::utilitiesCommandOpensTheEditorOnTheSheetsGameSystem() {
    test::ScriptedHost host;
    // The registry is shared by the whole program, so it is emptied first and holds only this
    // editor's commands, and it is emptied again at the end.
    clearRegisteredCommands();
    installOptionListEditorCommands();
    FileInfo sheet;
    CommandContext context{CmdEditOptionList, &sheet, nullptr, nullptr};
    CommandState state;
    // The command is known either way; what changes is the enabled state. A sheet without a game
    // system has no list to edit, so it is off until one is set.
    QVERIFY(registeredCommandState(context, state));
    QVERIFY(!state.enabled);
    GameSystem system;
    system.name = "Sample";
    system.optionLists = optionNode("Parry", OptionAdj, "DX+x", "2");
    sheet.gameSystem = &system;
    QVERIFY(registeredCommandState(context, state));
    QVERIFY(state.enabled);
    QString title;
    whenModal([&](QDialog* d) {
        title = d->windowTitle();
        press(d, 2);
    });
    // Blocks until the action above has read the title and closed the editor, so title can be
    // checked right after it.
    QVERIFY(runRegisteredCommand(context));
    QCOMPARE(title, QStringLiteral("Edit Option List: Sample"));
    // The system lives on this stack, so the sheet lets go of it, and its list is freed once and
    // the pointer cleared.
    sheet.gameSystem = nullptr;
    freeOptionListNodes(system.optionLists);
    system.optionLists = nullptr;
    clearRegisteredCommands();
}

void OptionListEditorTest::basicPageRunsNotesAndHonoursTheOriginalNameFlag() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* climbing = findItem(sheet.get(), "Climbing");
    QVERIFY(climbing);
    climbing->original = "Scaling";
    // Runs the same steps with the flag off and on; only the Original Name field and what OK does
    // with it may differ between the two passes.
    for (bool disabled : {false, true}) {
        ListItem* copy = nullptr;
        {
            ItemPropertySheet dialog(nullptr, climbing, sheet.get(), &sheet->lists[1], disabled);
            whenModal([&](QDialog* d) {
                auto* original = control<QLineEdit>(d, 119);
                QCOMPARE(original->isEnabled(), !disabled);
                QCOMPARE(control<QWidget>(d, 121)->isEnabled(), !disabled);
                // When disabled the field is left blank, although the item does have an original
                // name.
                QCOMPARE(original->text(), disabled ? QString() : QStringLiteral("Scaling"));
                if (!disabled)
                    test::saveScreenshot(d, QStringLiteral("item_properties_basic_notes"));
                // setText works on a disabled field too. In the second pass this text must not
                // reach the copy, which keeps "Scaling" at OK.
                original->setText(QStringLiteral("Bouldering"));
                // The notes dialog is opened by command 126 from inside the property sheet, so its
                // action is set up here, before that command is pressed.
                whenModal([](QDialog* notes) {
                    QCOMPARE(notes->objectName(), QStringLiteral("itemNotes"));
                    notes->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Needs rope"));
                    notes->accept();
                });
                press(d, 126);
                press(d, 1);
            });
            QCOMPARE(dialog.doModal(), 1);
            copy = dialog.takeCopy();
        }
        QVERIFY(copy);
        QVERIFY2(!(sheet->flags & SheetModified), "notes on the copy leave the sheet to OK");
        QCOMPARE(copy->notes, std::string("Needs rope"));
        QCOMPARE(copy->original, std::string(disabled ? "Scaling" : "Bouldering"));
        // The notes stay with the copy; the live item has none until a caller puts the copy in its
        // place.
        QVERIFY(climbing->notes.empty());
        freeItem(copy, false);
    }
}

void OptionListEditorTest::stringPagesSwitchTheDefaultButton() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* climbing = findItem(sheet.get(), "Climbing");
    QVERIFY(climbing);
    // The empty pieces are there on purpose: the page drops them, so the four pieces give only the
    // rows Athletic and Outdoor.
    climbing->category = "Athletic;;Outdoor;";
    ListItem* copy = nullptr;
    {
        ItemPropertySheet dialog(nullptr, climbing, sheet.get(), &sheet->lists[1]);
        whenModal([&](QDialog* d) {
            auto* sheetDialog = qobject_cast<ItemPropertySheet*>(d);
            // The page's controls have ids of their own, 7101 and up, so that pages with the same
            // layout can stand in one dialog.
            sheetDialog->showPage(7);  // Categories: ids 7101...
            auto* ok = control<QPushButton>(d, 1);
            auto* add = control<QPushButton>(d, 7102);
            auto* entry = control<QLineEdit>(d, 7104);
            auto* list = control<QListWidget>(d, 7101);
            QCOMPARE(rows(list), (QStringList{"Athletic", "Outdoor"}));
            // The entry field starts with the text of the current row, yet OK stays the default,
            // because the user has typed nothing so far.
            QCOMPARE(entry->text(), QStringLiteral("Athletic"));
            QVERIFY(ok->isDefault());
            QVERIFY2(!control<QPushButton>(d, 7106)->isEnabled(), "Up needs a row below the first");
            QVERIFY(control<QPushButton>(d, 7107)->isEnabled());
            // Text typed into the field makes Add the default, so Enter adds the entry instead of
            // closing the sheet.
            entry->setText(QStringLiteral("Rope"));
            QVERIFY(add->isDefault());
            QVERIFY(!ok->isDefault());
            press(d, 7102);
            // The new entry goes in after the current row, here row 0, and not at the end.
            QCOMPARE(rows(list), (QStringList{"Athletic", "Rope", "Outdoor"}));
            QVERIFY2(ok->isDefault(), "after Add the default is OK again");
            entry->clear();
            QVERIFY(ok->isDefault());
            QVERIFY(!add->isEnabled());
            QVERIFY2(!control<QPushButton>(d, 7105)->isEnabled(), "Change needs text");
            list->setCurrentRow(2);
            QVERIFY2(!control<QPushButton>(d, 7107)->isEnabled(), "Down needs a row above the last");
            // Leaving the page and coming back runs its activation again, which has to set the
            // default button anew.
            sheetDialog->showPage(0);
            sheetDialog->showPage(7);
            QVERIFY2(ok->isDefault(), "activation makes OK the default");
            press(d, 1);
        });
        QCOMPARE(dialog.doModal(), 1);
        copy = dialog.takeCopy();
    }
    // The rows are joined with single semicolons, without the empty pieces the item came with.
    QCOMPARE(copy->category, std::string("Athletic;Rope;Outdoor"));
    freeItem(copy, false);
}

void OptionListEditorTest::selectOptionKeepsItsOpeningSize() {
    OptionListNode* tree = optionNode("Parry", OptionAdj, "DX+x", "2");
    {
        SelectOptionDialog dialog(nullptr, &tree, nullptr);
        whenModal([&](QDialog* d) {
            // The opening size is also the smallest one: Qt holds a resize to half of it at the
            // minimum, while a larger size is taken as asked.
            QSize opened = d->size();
            d->resize(opened.width() / 2, opened.height() / 2);
            QCOMPARE(d->size(), opened);
            d->resize(opened.width() + 80, opened.height() + 40);
            QCOMPARE(d->size(), opened + QSize(80, 40));
            press(d, 2);
        });
        dialog.doModal();
    }
    freeOptionListNodes(tree);
}

void OptionListEditorTest::openingAFolderWithoutRoomBelowScrollsItToTheTop() {
    OptionListNode* tree = nullptr;
    // Forty options, A00 to A39, fill rows 0 to 39 and are meant to be more than the list can show
    // at once. The numbers are padded to two digits so that name order is also number order.
    for (int i = 0; i < 40; ++i)
        insertOptionListNode(tree, optionNode(qPrintable(QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'))),
                                              OptionAdj, "DX+x", "1"));
    OptionListNode* zeal = folderNode("Zeal", {});
    for (int i = 0; i < 30; ++i)
        insertOptionListNode(zeal->children, optionNode(qPrintable(QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'))),
                                                        OptionAdj, "DX+x", "1"));
    // Zeal sorts after every A name and lands on row 40, the last line, so there is nothing below
    // it to give room to its children.
    insertOptionListNode(tree, zeal);
    for (OptionListNode* n = tree; n; n = n->next)
        setNodeDepth(n, 0);
    {
        SelectOptionDialog dialog(nullptr, &tree, nullptr);
        whenModal([&](QDialog* d) {
            auto* list = qobject_cast<SelectOptionDialog*>(d)->outlineList();
            list->setCurrentRow(40);
            press(d, 1);  // Select on a folder opens it
            // 40 options, the folder and its 30 children make 71 lines.
            QCOMPARE(list->count(), 71);
            // A point just inside the top corner tells which line is first in view. The check is
            // repeated until it holds, since the list may scroll only after its layout has caught
            // up.
            QTRY_COMPARE_WITH_TIMEOUT(list->indexAt(QPoint(2, 2)).row(), 40, test::HangGuardMs);
            // The same command on an open folder closes it again, leaving the 40 options and the
            // folder.
            press(d, 1);
            QCOMPARE(list->count(), 41);
            list->setCurrentRow(39);
            press(d, 1);  // an option without a target: picked
        });
        // The dialog was built with no target, so picking an option ends it with 1 and leaves the
        // node in picked(). With an options area as target it stays open for more.
        QCOMPARE(dialog.doModal(), 1);
        QCOMPARE(dialog.picked()->name, std::string("A39"));
    }
    freeOptionListNodes(tree);
}

void OptionListEditorTest::firstEditOfAPickedOptionChecksTheLevelField() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    ListItem* fencing = findItem(sheet.get(), "Fencing");
    QVERIFY(fencing);
    // The level field starts at 12, which meets neither side of the expression, so the check has
    // something to change.
    fencing->checkExpression = "x = 14 or x = 10";
    OptionListNode* tree = optionNode("Parry", OptionAdj, "DX+x", "2");
    GameSystem system;
    GameSystem* savedSystem = sheet->gameSystem;
    sheet->gameSystem = &system;
    system.optionLists = tree;
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    // With "1" each pick opens the editor for the new option, and that first edit is what the test
    // is about.
    store.write("scrivan", "editAddedOptions", "1");
    {
        // Declared before the area, so that the field the area points to is destroyed after it.
        QLineEdit level(QStringLiteral("12"));
        OptionsArea area(nullptr, sheet.get(), fencing);
        area.setLevelField(&level);
        bool edited = false;
        whenModal([&](QDialog* select) {
            qobject_cast<SelectOptionDialog*>(select)->outlineList()->setCurrentRow(0);
            // The inner action is set up before the pick. The pick returns only once the editor
            // has closed, and the second press then closes Select Option itself.
            whenModal([&](QDialog* editor) {
                control<QLineEdit>(editor, 102)->setText(QStringLiteral("3"));
                edited = true;
                press(editor, 1);
            });
            press(select, 1);
            press(select, 2);
        });
        area.runCommand(202);
        // Shows that the editor did open and its action got past the edit; a check that fails
        // inside a lambda ends only that lambda.
        QVERIFY(edited);
        QCOMPARE(area.list()->count(), 2);
        // After the edit both the field and the item's own level text read 14, a value the
        // expression accepts.
        QCOMPARE(level.text(), QStringLiteral("14"));
        QCOMPARE(fencing->levelText, std::string("14"));
        area.cancel();
    }
    // The settings and the sheet's game system are put back only after the area has closed, and
    // before the local objects they replaced go out of scope.
    setSettingsStore(previous);
    sheet->gameSystem = savedSystem;
    system.optionLists = nullptr;
    freeOptionListNodes(tree);
}

// The outline by keys alone, as a tree: Enter (either one) or + opens and closes a folder, Right
// opens one and then goes into it, Left goes up to the folder and then closes it; Enter on an
// option edits it, as a double click does.
void OptionListEditorTest::foldersOpenAndCloseByKeys() {
    test::ScriptedHost host;
    FileInfo sheet;
    OptionListNode* tree = nullptr;
    insertOptionListNode(tree, optionNode("Armour", OptionAdd, "", "1"));
    insertOptionListNode(tree, folderNode("Weapons", {optionNode("Axe", OptionAdd, "", "1"),
                                                      folderNode("Sword", {optionNode("Keen", OptionAdd, "", "2")})}));
    for (OptionListNode* n = tree; n; n = n->next)
        setNodeDepth(n, 0);
    // The two states that come up most are named once; the deeper one, with Sword open as well, is
    // written out in the steps.
    const QStringList closed{"Armour", "Weapons/"};
    const QStringList opened{"Armour", "Weapons/", ".Axe", ".Sword/"};
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList lines;
        int row;  // the current line afterwards
    };
    // The steps form one chain, each starting from the lines and the row the last one left. From
    // Keen on row 4, Left goes up to Sword on row 3, the next closes it, the next goes up to
    // Weapons on row 1 and the last closes that.
    const Step steps[] = {
        {Qt::Key_Return, {}, opened, 1},
        {Qt::Key_Return, {}, closed, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, opened, 1},
        {Qt::Key_Minus, Qt::KeypadModifier, closed, 1},
        {Qt::Key_Plus, Qt::KeypadModifier, opened, 1},
        {Qt::Key_Left, {}, closed, 1},
        {Qt::Key_Right, {}, opened, 1},
        {Qt::Key_Right, {}, opened, 2},  // into the folder
        {Qt::Key_Down, {}, opened, 3},
        {Qt::Key_Right, {}, {"Armour", "Weapons/", ".Axe", ".Sword/", "..Keen"}, 3},
        {Qt::Key_Right, {}, {"Armour", "Weapons/", ".Axe", ".Sword/", "..Keen"}, 4},
        {Qt::Key_Left, {}, {"Armour", "Weapons/", ".Axe", ".Sword/", "..Keen"}, 3},  // up to its folder
        {Qt::Key_Left, {}, opened, 3},
        {Qt::Key_Left, {}, opened, 1},
        {Qt::Key_Left, {}, closed, 1},
    };
    QString edited;
    {
        OptionListEditor editor(nullptr, &sheet, &tree, QStringLiteral("Sample"));
        whenModal([&](QDialog*) {
            auto* list = editor.outlineList();
            list->setCurrentRow(1);
            for (const Step& step : steps) {
                QTest::keyClick(list, Qt::Key(step.key), step.modifiers);
                QCOMPARE(shown(&editor), step.lines);
                QCOMPARE(list->currentRow(), step.row);
            }
            list->setCurrentRow(0);
            // This action only reads the title. The editor it finds is closed by the guard in
            // whenModal, so the key press below can return.
            whenModal([&](QDialog* option) { edited = option->windowTitle(); });
            QTest::keyClick(list, Qt::Key_Return);
        });
        editor.doModal();
    }
    // The title is filled in only if Enter on the option Armour really opened a dialog.
    QVERIFY(!edited.isEmpty());
    freeOptionListNodes(tree);
}


// Builds main with a QApplication for the widgets; the moc output has to be included here because
// the test class is declared in this source file.
QTEST_MAIN(OptionListEditorTest)
#include "option_list_editor_test.moc"
