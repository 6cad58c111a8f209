// The item edit dialogs on the sample characters: the options list shows each option's display text,
// an item without options offers Options, the level's spin buttons and Try It follow the level edit,
// Tab runs along the buttons, OK after a rename or a typed sublist cost marks the sheet modified, an
// option asking for an item reference opens its editor as the dialog first shows, and a level kept out
// of its range at "Unacceptable Value" is what the row shows, the item holds and the file keeps; F1
// and Shift+F1 each reach their own help.
#include <QtTest>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/platform/help_viewer.h"
#include "gui/dialogs/options_area.h"
#include "rules/list_operations.h"
#include "screenshot_support.h"
#include "base/message_style.h"
#include "gui/windows/sheet_commands.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// The ids of the push buttons in the order Tab reaches them, from the first one.
QList<int> tabOrderOfButtons(QWidget* dialog, QWidget* first) {
    QList<int> ids;
    QWidget* widget = first;
    do {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && button->parentWidget() == dialog && (button->focusPolicy() & Qt::TabFocus))
            ids << button->property("ctlId").toInt();
        widget = widget->nextInFocusChain();
    } while (widget && widget != first);
    return ids;
}

// Edits the row's item with the action run on its dialog: 1 when the sheet is modified afterwards,
// 0 when not, -1 when no dialog ran.
int modifiedAfter(FileInfo* sheet, ListWindowChild* window, const char* row, std::function<void(QDialog*)> action) {
    markModified(sheet, 0);
    window->listWidget()->setCurrentRow(rowOf(window->listWidget(), row));
    bool ran = false;
    whenModalShows([&](QDialog* dialog) {
        ran = true;
        action(dialog);
    });
    window->onCommand(CmdModify);
    ShellFixture::settle();
    return ran ? isModified(sheet) : -1;
}

// The row's display line in the sheet's list field of that name.
QString lineOf(SheetWindow* window, const char* field, const char* row) {
    auto* rows = controlNamed<QListWidget>(window, field);
    int at = rows ? rowOf(rows, row) : -1;
    std::string line;
    if (at < 0 || !formatItemLine(widgetRowItem(rows, at), line, MaxItemLineColumnChars))
        return QStringLiteral("(no row)");
    return QString::fromStdString(line);
}

}  // namespace

class ItemEditDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void optionLinesShowTheirValues();
    void anItemWithoutOptionsOffersThemAndItsLevelControlsFollowTheEdit();
    void okAfterARenameOrATypedCostMarksTheSheetModified();
    void anOptionWithoutItsItemReferenceOpensItsEditorAtOnce();
    void aLevelKeptOutOfRangeIsShownHeldAndSavedAlike_data();
    void aLevelKeptOutOfRangeIsShownHeldAndSavedAlike();
    void f1IsTheGameSystemsHelpAndShiftF1TheProgramsHelp();
    void aFormulaChangedInEditPropertiesShowsWhatTheSheetReopensWith();
    void eachTryItAndCancelShowsAFaultyAdjustmentOnce();
};

void ItemEditDialogsTest::optionLinesShowTheirValues() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/osric_fenmoor.chr"));
    ListWindowChild* spells = openList(sheet, "Spells");
    QVERIFY(spells);
    spells->listWidget()->setCurrentRow(rowOf(spells->listWidget(), "Lantern Ward"));
    size_t messages = shell.host.messages.size();
    QStringList lines;
    whenModalShows([&](QDialog* dialog) {
        OptionListControl* list = dialog->findChild<OptionsArea*>()->list();
        for (int row = 0; row < list->count(); ++row)
            lines << list->item(row)->text();
        saveScreenshot(dialog, QStringLiteral("item_edit_dialog_option_values"));
        dialog->reject();
    });
    spells->onCommand(CmdModify);
    ShellFixture::settle();
    QCOMPARE(lines, (QStringList{QStringLiteral("Strain: 2"), QStringLiteral("Focus Stone: 1 (cost 2)")}));
    QCOMPARE(shell.host.messages.size(), messages);
}

void ItemEditDialogsTest::anItemWithoutOptionsOffersThemAndItsLevelControlsFollowTheEdit() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/tamsin_reedwater.chr"));
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    QListWidget* rows = gear->listWidget();
    rows->setCurrentRow(rowOf(rows, "Reed Knife"));
    ListItem* knife = widgetRowItem(rows, rows->currentRow());
    QVERIFY(knife && !knife->options);
    bool checked = false;
    whenModalShows([&](QDialog* dialog) {
        auto closer = qScopeGuard([dialog] { dialog->reject(); });
        auto* level = controlWithId<QLineEdit>(dialog, 102);
        QVERIFY(level && !level->isEnabled());
        for (int id : {113, 114})
            QVERIFY2(!controlWithId<QToolButton>(dialog, id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(!controlWithId<QPushButton>(dialog, 118)->isEnabled());
        QCOMPARE(tabOrderOfButtons(dialog, controlWithId<QPushButton>(dialog, 1)).mid(0, 5),
                 (QList<int>{1, 2, 197, 99, 112}));
        auto* area = dialog->findChild<OptionsArea*>();
        auto* expand = controlWithId<QPushButton>(dialog, 112);
        QVERIFY(area && !area->isVisible() && expand->isVisible());
        saveScreenshot(dialog, QStringLiteral("item_edit_dialog_without_options"));
        expand->click();
        QVERIFY(area->isVisible());
        QVERIFY(!expand->isVisible());
        QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(area->list()));
        bool newEnabled = false;
        for (QPushButton* b : area->findChildren<QPushButton*>())
            if (b->property("pageCtlId").toInt() == 202)
                newEnabled = b->isEnabled();
        QVERIFY(newEnabled);
        saveScreenshot(dialog, QStringLiteral("item_edit_dialog_options_shown"));
        checked = true;
    });
    gear->onCommand(CmdModify);
    ShellFixture::settle();
    QVERIFY(checked);
    QVERIFY(!knife->options);
}

void ItemEditDialogsTest::okAfterARenameOrATypedCostMarksTheSheetModified() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/tamsin_reedwater.chr"));
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    ListItem* satchel = findItem(itemsOf(sheet, "Equipment"), "Satchel");
    QVERIFY(satchel && (satchel->flags & ItemSetListCost));
    QCOMPARE(modifiedAfter(sheet, gear, "Satchel", [](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("SublistCostDlg"));
        controlWithId<QLineEdit>(dialog, 103)->setText("9");
        dialog->accept();
    }), 1);
    QCOMPARE(satchel->cost, 9.0f);
    satchel->flags &= ~ItemSetListCost;
    QCOMPARE(modifiedAfter(sheet, gear, "Satchel", [](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("SublistDlg"));
        controlWithId<QLineEdit>(dialog, 101)->setText("Big Satchel");
        dialog->accept();
    }), 1);
    QCOMPARE(QString::fromStdString(satchel->name), QStringLiteral("Big Satchel"));
    // A pasted name keeps the 127 characters a sheet stores (an emoji is one), so that it reads back
    // as it was typed, and the user is told the rest did not go in; at the limit a key puts nothing
    // in, with a beep alone.
    QString pasted;
    for (int i = 0; i < 12; ++i)
        pasted += QStringLiteral("Plecak \u017B\u00F3\u0142wia \u65E5\u672C \U0001F409 ");
    qsizetype pastedChars = 0, afterKeyChars = 0;
    std::vector<MessageRequest> afterPaste, afterKey;
    QCOMPARE(modifiedAfter(sheet, gear, "Big Satchel", [&](QDialog* dialog) {
        auto* name = controlWithId<QLineEdit>(dialog, 101);
        name->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        shell.host.messages.clear();
        name->paste();
        pastedChars = name->text().toUcs4().size();
        QCoreApplication::processEvents();
        afterPaste = shell.host.messages;
        QTest::keyClick(name, 'z');
        afterKeyChars = name->text().toUcs4().size();
        QCoreApplication::processEvents();
        afterKey = shell.host.messages;
        dialog->accept();
    }), 1);
    QCOMPARE(pastedChars, 127);
    QCOMPARE(afterKeyChars, 127);
    QCOMPARE(afterPaste.size(), size_t{1});
    QCOMPARE(afterPaste.back().text, std::string("Insufficient memory."));
    QCOMPARE(afterKey.size(), size_t{1});
    QList<uint> kept = pasted.toUcs4().mid(0, 127);
    QCOMPARE(QString::fromStdString(satchel->name),
             QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()));
    // A name longer than the name edit holds stays whole when it is not edited.
    std::string longName(300, 's');
    satchel->name = longName;
    QCOMPARE(modifiedAfter(sheet, gear, longName.c_str(), [](QDialog* dialog) { dialog->accept(); }), 0);
    QCOMPARE(satchel->name, longName);
    // Nor does a key typed past the limit shorten it.
    QCOMPARE(modifiedAfter(sheet, gear, longName.c_str(), [](QDialog* dialog) {
        auto* name = controlWithId<QLineEdit>(dialog, 101);
        name->end(false);
        QTest::keyClick(name, 'z');
        dialog->accept();
    }), 0);
    QCOMPARE(satchel->name, longName);
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    ListItem* lampwright = findItem(itemsOf(sheet, "Skills"), "Lampwright");
    QVERIFY(lampwright);
    lampwright->flags = (lampwright->flags & ~(7u << ItemEditDialogShift)) | (2u << ItemEditDialogShift);
    QCOMPARE(modifiedAfter(sheet, skills, "Lampwright", [](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("itemEditOptOnly"));
        controlWithId<QLineEdit>(dialog, 101)->setText("Lamp-Maker");
        dialog->accept();
    }), 1);
    // OK with nothing changed leaves the sheet as it was.
    QCOMPARE(modifiedAfter(sheet, skills, "Lamp-Maker", [](QDialog* dialog) { dialog->accept(); }), 0);
}

void ItemEditDialogsTest::anOptionWithoutItsItemReferenceOpensItsEditorAtOnce() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/tamsin_reedwater.chr"));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    ListItem* lampwright = findItem(itemsOf(sheet, "Skills"), "Lampwright");
    QVERIFY(lampwright);
    auto* answered = new ItemOption;
    answered->kind = OptionText;
    answered->name = "Answered";
    answered->value = "?!@v@";
    answered->itemRef = "LAMP";
    auto* asking = new ItemOption;
    asking->kind = OptionText;
    asking->name = "Paired Rating";
    asking->value = "?!@v@";
    answered->next = asking;
    asking->next = lampwright->options;
    lampwright->options = answered;
    QString editor;
    int selectedRow = -1;
    whenModalShows([&](QDialog* item) {
        OptionListControl* list = item->findChild<OptionsArea*>()->list();
        whenModalShows([&, item, list](QDialog* dialog) {
            editor = dialog->objectName();
            selectedRow = list->currentRow();
            saveScreenshot(dialog, QStringLiteral("item_reference_prompt_at_first_show"));
            dialog->reject();
            QTimer::singleShot(0, item, [item] { item->reject(); });
        });
    });
    skills->listWidget()->setCurrentRow(rowOf(skills->listWidget(), "Lampwright"));
    skills->onCommand(CmdModify);
    ShellFixture::settle();
    QCOMPARE(editor, QStringLiteral("EditOption"));
    QCOMPARE(selectedRow, 1);
}

// Heft runs from 6 to 16 and costs (x-10)*8. Each level but the last is typed and tried (Try It), the
// last typed before OK or Cancel; every one out of range is kept at "Unacceptable Value". The row then
// shows the level held (the last after OK, the one the dialog opened with after Cancel), the item
// holds it as its level text and its value, and the saved sheet opens with the same row.
void ItemEditDialogsTest::aLevelKeptOutOfRangeIsShownHeldAndSavedAlike_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("line");
    QTest::newRow("kept at OK") << "10" << QStringList{"20"} << 1 << "20" << "Heft\t20\t80";
    QTest::newRow("kept at Try It, then one in range") << "10" << QStringList{"20", "12"} << 1 << "12" << "Heft\t12\t16";
    QTest::newRow("kept at Try It, then another out of range") << "10" << QStringList{"20", "3"} << 1 << "3" << "Heft\t3\t-56";
    QTest::newRow("kept at Try It, then Cancel") << "10" << QStringList{"20", "25"} << 2 << "10" << "Heft\t10\t0";
    QTest::newRow("out of range in the file, then one in range") << "19" << QStringList{"12"} << 1 << "12" << "Heft\t12\t16";
}

void ItemEditDialogsTest::aLevelKeptOutOfRangeIsShownHeldAndSavedAlike() {
    QFETCH(QString, stored);
    QFETCH(QStringList, levels);
    QFETCH(int, button);
    QFETCH(QString, held);
    QFETCH(QString, line);
    ShellFixture shell;
    QTemporaryDir folder;
    QString path = copySample("Examples/Dravik/tamsin_reedwater.chr", folder);
    SheetWindow* window = openPath(path);
    QVERIFY(window);
    if (stored != "10") {
        // The sheet's file holds the stored level, as a file written elsewhere may.
        ListItem* item = findItem(fieldNamed(window->sheet(), 0, "Attributes")->list->items, "Heft");
        QVERIFY(item);
        item->flags |= ItemQuiet;
        setItemLevelText(window->sheet(), item->list, item, stored.toStdString(), true, false);
        item->flags &= ~ItemQuiet;
        QVERIFY(saveSheetAs(window->sheet(), window, false));
        QVERIFY(window->closeIfAgreed());
        ShellFixture::settle();
        window = openPath(path);
        QVERIFY(window);
    }
    auto* attributes = controlNamed<QListWidget>(window, "Attributes");
    attributes->setFocus();
    attributes->setCurrentRow(rowOf(attributes, "Heft"));
    ListItem* heft = widgetRowItem(attributes, attributes->currentRow());
    QCOMPARE(QString::fromStdString(valueToText(heft->level)), stored);
    // "Unacceptable Value" is answered OK: keep the level.
    int questions = 0;
    shell.host.onMessage = [&](const MessageRequest&) -> std::optional<int> {
        ++questions;
        return ResultOk;
    };
    whenModalShows([&levels, button](QDialog* dialog) {
        auto* level = controlWithId<QLineEdit>(dialog, 102);
        for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
            level->setText(levels[i]);
            controlWithId<QPushButton>(dialog, 118)->click();
        }
        level->setText(levels.back());
        controlWithId<QPushButton>(dialog, button)->click();
    });
    window->onCommand(CmdModify);
    ShellFixture::settle();
    QCOMPARE(lineOf(window, "Attributes", "Heft"), line);
    QCOMPARE(QString::fromStdString(heft->levelText), held);
    QCOMPARE(QString::fromStdString(valueToText(heft->level)), held);
    // Once the dialog is gone a cost change moves a level out of range again.
    QVERIFY(!(heft->flags & ItemQuiet));

    // The file gives the sheet back as it was shown, without a question.
    questions = 0;
    QVERIFY(saveSheetAs(window->sheet(), window, false));
    QVERIFY(window->closeIfAgreed());
    ShellFixture::settle();
    SheetWindow* reopened = openPath(path);
    QVERIFY(reopened && reopened != window);
    QCOMPARE(lineOf(reopened, "Attributes", "Heft"), line);
    QCOMPARE(questions, 0);
}

// Edit Properties giving an item a new cost formula: the cost and the list's total shown at once are
// those the sheet saved and read again has.
void ItemEditDialogsTest::aFormulaChangedInEditPropertiesShowsWhatTheSheetReopensWith() {
    ShellFixture shell;
    SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
    FileInfo* sheet = sheetOf(window);
    ListWindow* skills = findList(sheet, "Skills");
    QVERIFY(skills);
    ListItem* haggling = findItem(skills->items, "Haggling");
    QVERIFY(haggling && haggling->formula == "x*2");
    const float totalBefore = skills->total;
    whenModalShows([](QDialog* dialog) {
        auto* tabs = dialog->findChild<QTabWidget*>();
        QVERIFY(tabs);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Expressions"))
                tabs->setCurrentIndex(i);
        controlWithId<QLineEdit>(dialog, 106)->setText(QStringLiteral("x*5"));
        controlWithId<QPushButton>(dialog, 1)->click();
    });
    QVERIFY(editItemProperties(window, sheet, skills, haggling));
    ShellFixture::settle();
    haggling = findItem(skills->items, "Haggling");
    QVERIFY(haggling);
    QCOMPARE(haggling->cost, 10.0f);
    QCOMPARE(skills->total, totalBefore + 6);

    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("tamsin.chr")).toStdString();
    QVERIFY(saveSheet(*sheet, path));
    auto reopened = loadSheetFile(path);
    QVERIFY(reopened);
    ListWindow* again = findList(reopened.get(), "Skills");
    QVERIFY(again);
    QCOMPARE(findItem(again->items, "Haggling")->cost, haggling->cost);
    QCOMPARE(again->total, skills->total);
}

// Try It and Cancel each take the item's effects back and apply them again, inside the command
// that opened the dialog: each is a command of its own and shows a faulty adjustment text once.
void ItemEditDialogsTest::eachTryItAndCancelShowsAFaultyAdjustmentOnce() {
    ShellFixture shell;
    SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
    QVERIFY(window);
    auto* attributes = controlNamed<QListWidget>(window, "Attributes");
    attributes->setFocus();
    attributes->setCurrentRow(rowOf(attributes, "Heft"));
    ListItem* heft = widgetRowItem(attributes, attributes->currentRow());
    heft->adjustments = "Probe+1;Probe+(;Probe+1";
    auto faultBoxes = [&] {
        int n = 0;
        for (const auto& message : shell.host.messages)
            n += message.text == "Error in adjustment expression (()";
        shell.host.messages.clear();
        return n;
    };
    shell.host.messages.clear();
    QList<int> shown;
    whenModalShows([&](QDialog* dialog) {
        auto* level = controlWithId<QLineEdit>(dialog, 102);
        for (const char* tried : {"12", "13"}) {
            level->setText(QString::fromLatin1(tried));
            controlWithId<QPushButton>(dialog, 118)->click();
            shown << faultBoxes();
        }
        controlWithId<QPushButton>(dialog, 2)->click();
    });
    shell.frame->onCommand(CmdModify);  // as the menu sends it, inside the frame's command
    ShellFixture::settle();
    shown << faultBoxes();
    QCOMPARE(shown, (QList<int>{1, 1, 1}));
    QCOMPARE(QString::fromStdString(valueToText(heft->level)), QStringLiteral("10"));
}

QTEST_MAIN(ItemEditDialogsTest)
#include "item_edit_dialogs_test.moc"

// On a sheet with a help file, F1 in an item's or a sublist's dialog is its Help button (the game
// system's keyword help on the list) and Shift+F1 the program's own help for the dialog.
void ItemEditDialogsTest::f1IsTheGameSystemsHelpAndShiftF1TheProgramsHelp() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample("Examples/Dravik/tamsin_reedwater.chr"));
    sheet->help = "gs.hlp";
    struct Case {
        const char* list;
        const char* row;
        const char* dialog;
    };
    for (const Case& c : {Case{"Skills", "Lampwright", "UnivarDlg"}, Case{"Equipment", "Satchel", "SublistCostDlg"}}) {
        ListWindowChild* window = openList(sheet, c.list);
        QVERIFY(window);
        window->listWidget()->setCurrentRow(rowOf(window->listWidget(), c.row));
        closeHelpViewer();
        shell.host.helpCalls.clear();
        QString shown;
        std::vector<std::string> byF1;
        bool programHelpAfterF1 = true, programHelpAfterShiftF1 = false;
        size_t callsAfterShiftF1 = 0;
        whenModalShows([&](QDialog* dialog) {
            shown = dialog->objectName();
            QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_F1);
            for (const auto& call : shell.host.helpCalls)
                byF1.push_back(call.file + " | " + call.keyword);
            programHelpAfterF1 = helpViewer() != nullptr;
            QTest::keyClick(focus, Qt::Key_F1, Qt::ShiftModifier);
            programHelpAfterShiftF1 = helpViewer() != nullptr && helpViewer()->isVisible();
            callsAfterShiftF1 = shell.host.helpCalls.size();
            dialog->reject();
        });
        window->onCommand(CmdModify);
        ShellFixture::settle();
        QCOMPARE(shown, QString::fromLatin1(c.dialog));
        QCOMPARE(byF1, (std::vector<std::string>{std::string("gs.hlp | List: ") + c.list}));
        QVERIFY2(!programHelpAfterF1, c.dialog);
        QVERIFY2(programHelpAfterShiftF1, c.dialog);
        QCOMPARE(callsAfterShiftF1, size_t(1));  // no second keyword help
    }
    closeHelpViewer();
}
