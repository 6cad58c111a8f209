// The option dialogs offscreen: the value form dialog writes each form, the option editor commits a
// choice, the options area inserts from Select Option, steps, cuts, pastes and deletes on a live
// item and its Cancel restores every variable; the pictures of each dialog.
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include "format/block_container.h"
#include "base/settings.h"
#include "items/item_symbols.h"
#include "formula/value_conversion.h"
#include "gui/dialogs/option_editor_dialog.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/option_value_dialogs.h"
#include "gui/dialogs/options_area.h"
#include "gui/dialogs/select_option_dialog.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "screenshot_support.h"
#include "support/scripted_host.h"

using namespace scrivan;

namespace {

// Runs the action on the next modal dialog once it shows.
void whenModal(std::function<void(QDialog*)> action, int tries = 300) {
    QTimer::singleShot(10, [action, tries] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // A failed check returns early: the dialog closes all the same.
            auto closer = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->done(2);
            });
            action(dialog);
        }
        else if (tries > 0)
            whenModal(action, tries - 1);
    });
}

template <typename T>
T* control(QWidget* dialog, int id) {
    auto* object = qobject_cast<DialogObject*>(dialog);
    return object ? qobject_cast<T*>(object->getItem(id)) : nullptr;
}

void press(QWidget* dialog, int id) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(id); }

std::unique_ptr<FileInfo, void (*)(FileInfo*)> readFixture() {
    QFile file(QStringLiteral(SCRIVAN_FIXTURES "/items/sample.chr.txt"));
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    installItemValueEngine();
    return loadSheetBytes(packBlocks(std::string_view(text.constData(), static_cast<size_t>(text.size()))), "items.chr");
}

ListItem* findItem(FileInfo* sheet, const char* name) {
    for (int i = 0; i < sheet->listCount; ++i)
        for (ListItem* item = sheet->lists[static_cast<size_t>(i)].items; item; item = item->next)
            if (item->name == name)
                return item;
    return nullptr;
}

std::string variables(FileInfo* sheet) { return variableSnapshot(sheet->symbolTable); }

OptionListNode* node(const char* name, int32_t kind, const char* formula, const char* value) {
    auto* n = new OptionListNode;
    n->name = name;
    n->kind = kind;
    n->text = formula;
    n->value = value;
    return n;
}

}  // namespace

class OptionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void valueDialogWritesAListAndRefusesASemicolon();
    void editorCommitsTheChosenEntry();
    void optionsAreaEditsTheLiveItemAndCancelRestoresIt();
};

void OptionDialogsTest::valueDialogWritesAListAndRefusesASemicolon() {
    test::ScriptedHost host;
    OptionEditBuffer buffer;
    buffer.kind = OptionAdd;
    buffer.value = "?:2;dull, 0;keen, +2";
    OptionValueDialog dialog(nullptr, buffer, nullptr);
    whenModal([&](QDialog* d) {
        QCOMPARE(control<QListWidget>(d, 119)->count(), 2);
        QCOMPARE(control<QListWidget>(d, 119)->currentRow(), 1);
        QCOMPARE(control<QLineEdit>(d, 110)->text(), QStringLiteral("keen"));
        QVERIFY(!control<QLineEdit>(d, 120)->isEnabled());
        test::saveScreenshot(d, QStringLiteral("option_value_dialog"));
        control<QLineEdit>(d, 110)->setText(QStringLiteral("bad;label"));
        press(d, 123);
        QCOMPARE(host.lastText(), std::string("A list entry may not contain \";\""));
        QCOMPARE(control<QListWidget>(d, 119)->count(), 2);
        control<QLineEdit>(d, 110)->setText(QStringLiteral("fine"));
        control<QLineEdit>(d, 109)->setText(QStringLiteral("+4"));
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
    OptionEditorDialog dialog(nullptr, buffer, nullptr, nullptr, true);
    whenModal([&](QDialog* d) {
        QCOMPARE(control<QComboBox>(d, 109)->currentIndex(), 1);
        QVERIFY(control<QPushButton>(d, 1)->isEnabled());
        test::saveScreenshot(d, QStringLiteral("option_editor"));
        control<QLineEdit>(d, 101)->clear();
        QVERIFY(!control<QPushButton>(d, 1)->isEnabled());
        control<QLineEdit>(d, 101)->setText(QStringLiteral("Edge"));
        control<QComboBox>(d, 109)->setCurrentIndex(2);
        press(d, 1);
    });
    QCOMPARE(dialog.doModal(), 1);
    QCOMPARE(buffer.value.str(), std::string("?:3;a, 1;b, 2;c, 3"));
}

void OptionDialogsTest::optionsAreaEditsTheLiveItemAndCancelRestoresIt() {
    test::ScriptedHost host;
    auto sheet = readFixture();
    QVERIFY(sheet);
    ListItem* fencing = findItem(sheet.get(), "Fencing");
    QVERIFY(fencing);
    OptionListNode* tree = nullptr;
    insertOptionListNode(tree, node("Parry", OptionAdj, "DX+x", "2"));
    insertOptionListNode(tree, node("Feint", OptionAdj, "ST+x", "1"));
    GameSystem system;
    GameSystem* savedSystem = sheet->gameSystem;
    sheet->gameSystem = &system;
    system.optionLists = tree;
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    store.write("scrivan", "editAddedOptions", "0");
    std::string before = variables(sheet.get());
    {
        OptionsArea area(nullptr, sheet.get(), fencing);
        area.resize(420, 200);
        area.show();
        QCOMPARE(area.list()->count(), 1);
        int picks = 0;
        whenModal([&](QDialog* d) {
            auto* outline = qobject_cast<SelectOptionDialog*>(d)->outlineList();
            QCOMPARE(outline->count(), 2);
            test::saveScreenshot(d, QStringLiteral("select_option"));
            outline->setCurrentRow(0);  // Feint
            press(d, 1);
            outline->setCurrentRow(1);  // Parry
            press(d, 1);
            picks = 2;
            press(d, 2);
        });
        area.runCommand(202);
        QCOMPARE(picks, 2);
        QCOMPARE(area.list()->count(), 3);
        QVERIFY(area.changed());
        QVERIFY(variables(sheet.get()) != before);
        area.list()->clearSelection();
        area.list()->setCurrentRow(0);
        area.list()->item(0)->setSelected(true);
        area.runCommand(209, 1);
        QCOMPARE(fencing->options->value, std::string("2"));
        area.list()->selectAll();
        area.runCommand(204);
        QCOMPARE(area.list()->count(), 0);
        area.runCommand(205);
        QCOMPARE(area.list()->count(), 3);
        QCOMPARE(area.list()->selectedItems().size(), 3);
        test::saveScreenshot(&area, QStringLiteral("options_area"));
        area.cancel();
        QCOMPARE(variables(sheet.get()), before);
        QCOMPARE(area.list()->count(), 1);
    }
    setSettingsStore(previous);
    sheet->gameSystem = savedSystem;
    system.optionLists = nullptr;
    freeOptionListNodes(tree);
}

QTEST_MAIN(OptionDialogsTest)
#include "option_dialogs_test.moc"
