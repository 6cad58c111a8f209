// List windows and list fields on the sample characters: every list opens from the Data menu with
// its header, rows and total; type-ahead, Enter on a sublist, Del with the associated-items question,
// the menu state; Select Item (tree and category views, Find, Random, duplicates, maxitems); the edit
// dialogs of every edit type and the sublist dialogs, Cancel putting everything back. The tour's
// pictures of each are taken here.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QMdiArea>
#include <QScopeGuard>
#include <QScreen>
#include <functional>

#include "base/message_style.h"
#include "base/random.h"
#include "formula/values.h"
#include "gui/dialogs/item_edit_dialog.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/options_area.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/dialog_object.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/qt_host.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "screenshot_support.h"
#include "sheet/sheet_lookup.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

const char* const kCharacters[] = {"Examples/Dravik/osric_fenmoor.chr", "Examples/Dravik/tamsin_reedwater.chr",
                                   "Examples/Dravik/wenna_ash.chr"};

QPushButton* buttonWithId(QWidget* dialog, int id) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("ctlId").toInt() == id)
            return b;
    return nullptr;
}

std::string total(FileInfo* sheet, const char* variable) {
    Symbol* symbol = findSymbol(sheet->symbolTable, variable);
    return symbol ? valueToText(symbol->value) : std::string("?");
}

// Right-clicks the row and reads the ListTools menu that comes: its entries with "+" for an enabled
// one and "-" for a grey one. The entry of that text, when there is one, is chosen; else the menu
// is closed.
QStringList useListToolsMenu(QListWidget* rows, int row, const QString& choose) {
    QStringList entries;
    QDeadlineTimer limit = hangGuard();
    QObject answering;  // no look for the menu is left to fire once this returns
    std::function<void()> answer = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (!limit.hasExpired())
                QTimer::singleShot(10, &answering, answer);
            return;
        }
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) {
                entries << (action->isEnabled() ? "+" : "-") + action->text();
                if (action->text() == choose)
                    chosen = action;
            }
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    };
    QTimer::singleShot(0, &answering, answer);
    QTest::mouseClick(rows->viewport(), Qt::RightButton, {}, rows->visualItemRect(rows->item(row)).center());
    return entries;
}

}  // namespace

class ListWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void everyListOfEachCharacterOpensWithItsFormat();
    void keysTypeAheadToggleSublistsAndDeleteWithTheQuestion();
    void menuStateFollowsTheListAndTheRow();
    void aFaultyAdjustmentIsShownOncePerCommand();
    void selectItemAddsWithTheEditDialogAndClosesAtTheMaximum();
    void selectItemViewsFindRandomAndDuplicates();
    void aDuplicateAddedAndCancelledLeavesTheListAsItWas_data();
    void aDuplicateAddedAndCancelledLeavesTheListAsItWas();
    void selectItemsPlaceOutlivesTheEndOfTheProgram();
    void selectItemOpensBesideItsListAndOnTheScreen();
    void editDialogsOfEveryKindCancelExactly();
    void listFieldsDrawAndEditTheSameWay();
    void theEditDialogEditsOptionsAndCancelRestoresThem();
    void theListFormatSubmenuNamesTheListsFormats();
    void theRightClickMenuStepsTheRowByOne();
    void aOneItemListChosenInSelectCategoryIsAddedAtOnce();
    void selectItemKeepsClearOfTheWindowsUnderIt();
    void selectItemIsActiveAgainAfterAnItemWithAutomaticItems();
};

void ListWindowsTest::theRightClickMenuStepsTheRowByOne() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    QListWidget* rows = skills->listWidget();
    const int row = rowOf(rows, "Lampwright");
    QVERIFY(row >= 0);
    ListItem* lampwright = widgetRowItem(rows, row);
    const std::string level = lampwright->levelText;
    QStringList entries = useListToolsMenu(rows, row, QStringLiteral("&Add 1"));
    QVERIFY2(entries.contains("+&Add 1") && entries.contains("+Subtract &1"), qPrintable(entries.join(' ')));
    QCOMPARE(lampwright->levelText, std::to_string(std::stoi(level) + 1));
    useListToolsMenu(rows, row, QStringLiteral("Subtract &1"));
    QCOMPARE(lampwright->levelText, level);
    // With more than one row selected they are grey.
    rows->selectAll();
    entries = useListToolsMenu(rows, row, QString());
    QVERIFY2(entries.contains("-&Add 1") && entries.contains("-Subtract &1"), qPrintable(entries.join(' ')));
}

void ListWindowsTest::aOneItemListChosenInSelectCategoryIsAddedAtOnce() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    GameSystem* system = sheet->gameSystem;
    QVERIFY(system);
    auto* trinkets = new MasterList;
    trinkets->name = "Trinkets";
    trinkets->items = new ListItem;
    trinkets->items->name = "Lucky Pebble";
    trinkets->items->cost = 1;
    MasterList** tail = &system->masterLists;
    while (*tail)
        tail = &(*tail)->next;
    *tail = trinkets;
    auto unlink = qScopeGuard([&] {
        for (MasterList** at = &system->masterLists; *at; at = &(*at)->next)
            if (*at == trinkets) {
                *at = trinkets->next;
                break;
            }
        freeMasterList(trinkets);
    });
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    QStringList asked;
    whenModalShows([&](QDialog* dialog) {
        asked << dialog->objectName();
        auto* lists = dialog->findChild<QListWidget*>();
        QList<QListWidgetItem*> found = lists ? lists->findItems("Trinkets", Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (found.isEmpty()) {
            dialog->reject();
            return;
        }
        lists->setCurrentItem(found.first());
        // The item is added with its edit dialog, as one chosen in Select Item is.
        whenModalShows([&](QDialog* edit) {
            asked << edit->objectName();
            buttonWithId(edit, 1)->click();
        });
        dialog->accept();
    });
    QVERIFY(gear->onCommand(CmdSelectFromMasterList));
    ShellFixture::settle();
    QCOMPARE(asked.first(), QStringLiteral("SelectCategory"));
    QCOMPARE(asked.size(), 2);
    QVERIFY(!selectItemWindow());
    QVERIFY2(rowNames(gear->listWidget()).contains("Lucky Pebble"), qPrintable(rowNames(gear->listWidget()).join(',')));
}

// Select Item moves beside a list or dialog window raised or opened under it, and closes when the
// notes window opens or comes up under it.
void ListWindowsTest::selectItemKeepsClearOfTheWindowsUnderIt() {
    ShellFixture shell;
    shell.frame->move(0, 0);
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    gear->onCommand(CmdSelectItem);
    ShellFixture::settle();
    QPointer<SelectItemDialog> select = selectItemWindow();
    QVERIFY(select);
    QWidget* viewport = gear->parentWidget();
    auto screenRect = [viewport](const QWidget* child) {
        return QRect(viewport->mapToGlobal(child->frameGeometry().topLeft()), child->frameGeometry().size());
    };
    auto upperLeft = [&](const QWidget* child) {
        QRect r = screenRect(child);
        return QRect(r.topLeft(), r.size() / 2);
    };
    auto coverWith = [&](const QWidget* child) { select->move(screenRect(child).topLeft() + QPoint(10, 10)); };

    ListWindowChild* skills = openList(sheet, "Skills");  // opened: Select Item is clear of it
    QVERIFY(skills);
    QVERIFY(!select->frameGeometry().intersects(upperLeft(skills)));
    coverWith(skills);
    QVERIFY(select->frameGeometry().intersects(upperLeft(skills)));
    QVERIFY(openDialogWindow(sheet, 1));
    MdiChild* purse = dialogWindowOf(sheet, 1);
    QVERIFY(purse);
    coverWith(skills);
    QVERIFY(openList(sheet, "Skills"));  // raised
    QVERIFY2(!select->frameGeometry().intersects(upperLeft(skills)), "raised list window");
    coverWith(purse);
    QVERIFY(openDialogWindow(sheet, 1));  // raised
    QVERIFY2(!select->frameGeometry().intersects(upperLeft(purse)), "raised dialog window");
    QVERIFY(selectItemWindow() == select && select->isVisible());

    // The notes window opening under it closes it.
    sheet->notesPlacement = Placement{20, 20, 220, 180};
    select->move(viewport->mapToGlobal(QPoint(40, 40)));
    QVERIFY(openNotesWindow(sheet));
    QVERIFY(!selectItemWindow());
    ShellFixture::settle();
    QVERIFY(!select);
}

void ListWindowsTest::everyListOfEachCharacterOpensWithItsFormat() {
    ShellFixture shell;
    for (const char* file : kCharacters) {
        SheetWindow* window = openSample(file);
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        QString base = QFileInfo(QString::fromLatin1(file)).baseName();
        for (int i = 0; i < sheet->listCount; ++i) {
            ListWindow& list = sheet->lists[static_cast<size_t>(i)];
            ListWindowChild* listWindow = openList(sheet, list.name.str().c_str());
            QVERIFY2(listWindow, list.name.str().c_str());
            QCOMPARE(listWindow->objectName(), QStringLiteral("SCRlistClass"));
            QCOMPARE(listWindow->windowTitle(), QString::fromStdString(sheet->name.str() + ": " + list.name.str()));
            QCOMPARE(listWindow->listWidget()->count(), static_cast<int>(shownItems(list.items).size()));
            QVERIFY(list.flags & ListOpen);
            listWindow->resize(380, 240);
            saveScreenshot(listWindow, QStringLiteral("list_%1_%2").arg(base, QString::fromStdString(list.name.str())));
            listWindow->closeIfAgreed();
            ShellFixture::settle();
            QVERIFY(!(list.flags & ListOpen));
        }
    }
    // An alternate format chosen from the popup shows at once and is remembered.
    FileInfo* tamsin = mdiChildren().last()->sheet();
    ListWindowChild* advantages = openList(sheetOf(openSample(kCharacters[1])), "Advantages");
    QVERIFY(advantages);
    advantages->onCommand(CmdListFormatDefault + 1);
    QCOMPARE(advantages->list()->currentAltFormat, 1);
    advantages->resize(380, 240);
    saveScreenshot(advantages, QStringLiteral("list_tamsin_reedwater_Advantages_Categories"));
    advantages->onCommand(CmdListFormatDefault + 3);  // beyond the formats: stays
    QCOMPARE(advantages->list()->currentAltFormat, 1);
    (void)tamsin;
}

void ListWindowsTest::keysTypeAheadToggleSublistsAndDeleteWithTheQuestion() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    QListWidget* rows = gear->listWidget();
    rows->setFocus();
    QStringList before = rowNames(rows);
    QVERIFY(before.contains("Tinderbox"));
    // Type-ahead: r, e picks Reed..., then a name without "rex" restarts with x.
    rows->setCurrentRow(0);
    QTest::keyClicks(rows, "re");
    QCOMPARE(rows->currentRow(), rowOf(rows, "Reed Cloak"));
    QTest::keyClick(rows, 's');
    QCOMPARE(rows->currentRow(), rowOf(rows, "Satchel"));
    // Enter on the open sublist closes it and opens it again.
    QTest::keyClick(rows, Qt::Key_Return);
    QVERIFY(!rowNames(rows).contains("Tinderbox"));
    QTest::keyClick(rows, Qt::Key_Return);
    QCOMPARE(rowNames(rows), before);
    // Del on an item that added others asks; Cancel keeps everything, Yes takes them all.
    ListWindowChild* advantages = openList(sheet, "Advantages");
    QVERIFY(advantages);
    QListWidget* traits = advantages->listWidget();
    ListItem* sworn = findItem(itemsOf(sheet, "Advantages"), "Lantern-Sworn");
    QVERIFY(sworn);
    QVERIFY(hasAssociatedItems(sheet, sworn));
    traits->setCurrentRow(sworn->listBoxRow);
    traits->setFocus();
    shell.host.queueAnswer(ResultCancel);
    QTest::keyClick(traits, Qt::Key_Delete);
    QCOMPARE(shell.host.messages.back().caption, std::string("Delete Associated Items?"));
    QVERIFY(findItem(itemsOf(sheet, "Advantages"), "Lantern-Sworn"));
    std::string gearCost = total(sheet, "GearCost");
    shell.host.queueAnswer(ResultYes);
    QTest::keyClick(traits, Qt::Key_Delete);
    QVERIFY(!findItem(itemsOf(sheet, "Advantages"), "Lantern-Sworn"));
    QVERIFY(!rowNames(rows).contains("Lantern"));
    QVERIFY(total(sheet, "GearCost") != gearCost);
    QVERIFY(isModified(sheet));
}

void ListWindowsTest::menuStateFollowsTheListAndTheRow() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* spells = openList(sheet, "Spells");  // Tamsin has no workings
    QVERIFY(spells);
    QVERIFY(!spells->commandState(CmdSort).enabled);
    QVERIFY(!spells->commandState(CmdClear).enabled);
    QVERIFY(spells->commandState(CmdSelectItem).enabled);
    QVERIFY(!spells->commandState(CmdPaste).enabled);
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    QListWidget* rows = gear->listWidget();
    QVERIFY(gear->commandState(CmdSort).enabled);
    rows->setCurrentRow(rowOf(rows, "Satchel"));
    QVERIFY(gear->commandState(CmdAddOne).enabled);  // Satchel sets its own cost
    ListItem* satchel = widgetRowItem(rows, rows->currentRow());
    satchel->flags &= ~ItemSetListCost;
    QVERIFY(!gear->commandState(CmdAddOne).enabled);
    satchel->flags |= ItemSetListCost;
    rows->setCurrentRow(rowOf(rows, "Reed Knife"));
    QVERIFY(gear->commandState(CmdModify).enabled);
    QVERIFY(!gear->commandState(CmdShowRequirements).enabled);
    rows->selectAll();
    QVERIFY(!gear->commandState(CmdModify).enabled);
    QCOMPARE(gear->commandState(CmdListFormatDefault + 1).enabled, true);
    // Add 1 steps the level to the next valid one and every total follows.
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    QListWidget* skillRows = skills->listWidget();
    skillRows->setCurrentRow(rowOf(skillRows, "Lampwright"));
    std::string skillCost = total(sheet, "SkillCost");
    skills->onCommand(CmdAddOne);
    QCOMPARE(QString::fromStdString(widgetRowItem(skillRows, skillRows->currentRow())->levelText), QStringLiteral("4"));
    QVERIFY(total(sheet, "SkillCost") != skillCost);
    skills->onCommand(CmdSubtractOne);
    QCOMPARE(total(sheet, "SkillCost"), skillCost);
    // A level or a sublist's cost beyond the integer range steps from the integer limit.
    ListItem* lampwright = widgetRowItem(skillRows, skillRows->currentRow());
    lampwright->level = floatValue(1e11f);  // as a level formula may give
    skills->onCommand(CmdAddOne);
    QCOMPARE(QString::fromStdString(lampwright->levelText), QStringLiteral("2147483647"));
    rows->setCurrentRow(rowOf(rows, "Satchel"));
    satchel->cost = -1e10f;
    gear->onCommand(CmdSubtractOne);
    QCOMPARE(satchel->cost, -2147483648.0f);
    rows->selectAll();
    // Cut takes the selection to the clipboard, and Paste is offered.
    gear->onCommand(CmdCut);
    QCOMPARE(rows->count(), 0);
    QVERIFY(gear->commandState(CmdPaste).enabled);
}

// Add 1 and Subtract 1 take an item's effects back and apply them again: a faulty adjustment text
// shows its box once for each command, by the menu command and by Ctrl+Up alike.
void ListWindowsTest::aFaultyAdjustmentIsShownOncePerCommand() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    QListWidget* rows = skills->listWidget();
    rows->setCurrentRow(rowOf(rows, "Lampwright"));
    widgetRowItem(rows, rows->currentRow())->adjustments = "Probe+1;Probe+(;Probe+1";
    shell.host.messages.clear();
    skills->onCommand(CmdAddOne);
    QCOMPARE(shell.host.messages.size(), size_t(1));
    QCOMPARE(shell.host.lastText(), std::string("Error in adjustment expression (()"));
    skills->onCommand(CmdSubtractOne);
    QCOMPARE(shell.host.messages.size(), size_t(2));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(shell.host.messages.size(), size_t(3));
    QCOMPARE(QString::fromStdString(widgetRowItem(rows, rows->currentRow())->levelText), QStringLiteral("4"));

    // Edit Properties takes the effects of the item back and applies those of its edited copy, which
    // takes its place: one box.
    whenModalShows([](QDialog* dialog) {
        controlWithId<QLineEdit>(dialog, 101)->setText(QStringLiteral("Lampwright II"));
        qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
    });
    rows->setFocus();
    skills->onCommand(CmdEditProperties);
    bool renamed = false;
    for (ListItem* item = skills->list()->items; item; item = item->next)
        renamed |= item->name == "Lampwright II";
    QVERIFY(renamed);
    QCOMPARE(shell.host.messages.size(), size_t(4));
    QCOMPARE(shell.host.lastText(), std::string("Error in adjustment expression (()"));
}

void ListWindowsTest::selectItemAddsWithTheEditDialogAndClosesAtTheMaximum() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    skills->listWidget()->setFocus();
    QTest::keyClick(skills->listWidget(), Qt::Key_Insert);
    ShellFixture::settle();
    SelectItemDialog* select = selectItemWindow();
    QVERIFY(select);
    QCOMPARE(select->windowTitle(), QStringLiteral("Available Skills"));
    QVERIFY(select->findItem("Sling"));
    std::string before = total(sheet, "SkillCost");
    bool edited = false;
    whenModalShows([&](QDialog* dialog) {
        edited = dialog->objectName() == QLatin1String("UnivarDlg");
        auto* level = controlWithId<QLineEdit>(dialog, 102);
        if (level) {
            level->setText("2");
            buttonWithId(dialog, 118)->click();  // Try It: every total shows it at once
        }
        dialog->accept();
    });
    select->onCommand(1);
    ShellFixture::settle();
    QVERIFY(edited);
    ListItem* sling = findItem(itemsOf(sheet, "Skills"), "Sling");
    QVERIFY(sling);
    QCOMPARE(QString::fromStdString(sling->levelText), QStringLiteral("2"));
    QVERIFY(total(sheet, "SkillCost") != before);
    QVERIFY(rowNames(skills->listWidget()).contains("Sling"));
    // Cancel in the edit dialog removes the item again and the sheet keeps its modified flag.
    markModified(sheet, 0);
    QVERIFY(select->findItem("Pole-Fighting"));
    whenModalShows([](QDialog* dialog) { dialog->reject(); });
    select->onCommand(1);
    ShellFixture::settle();
    QVERIFY(!findItem(itemsOf(sheet, "Skills"), "Pole-Fighting"));
    QVERIFY(!isModified(sheet));
    // The maximum counts the list's top-level items: one short of it, the next addition closes.
    ListWindow* skillList = findList(sheet, "Skills");
    QVERIFY(skillList);
    skillList->maxItems = static_cast<int16_t>(topLevelItemCount(*skillList) + 1);
    QVERIFY(select->findItem("Boatwright"));
    shell.host.queueAnswer(ResultOk);
    whenModalShows([](QDialog* dialog) { dialog->accept(); });
    select->onCommand(1);
    ShellFixture::settle();
    QVERIFY(!selectItemWindow());
}

// The place the window stored when it closed is the one the settings keep after the program ends,
// and the next window opens there.
void ListWindowsTest::selectItemsPlaceOutlivesTheEndOfTheProgram() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    skills->onCommand(CmdSelectItem);
    ShellFixture::settle();
    SelectItemDialog* select = selectItemWindow();
    QVERIFY(select);
    select->setGeometry(150, 120, 560, 420);
    const QRect moved = select->geometry();  // as large as the window lets itself be made
    select->onCommand(2);
    ShellFixture::settle();
    QVERIFY(!selectItemWindow());
    const std::string place = QStringLiteral("%1 %2 %3 %4")
                                  .arg(moved.left())
                                  .arg(moved.top())
                                  .arg(moved.right() + 1)
                                  .arg(moved.bottom() + 1)
                                  .toStdString();
    QCOMPARE(QString::fromStdString(shell.store->read("scrivan", "selectItemDlgRect").value_or("")), QString::fromStdString(place));
    // (The list window away from the stored place: one it covered would move the window aside.)
    skills->move(skills->parentWidget()->mapFromGlobal(moved.bottomRight() + QPoint(20, 20)));
    skills->onCommand(CmdSelectItem);
    ShellFixture::settle();
    QVERIFY(selectItemWindow());
    QCOMPARE(selectItemWindow()->geometry(), moved);
    selectItemWindow()->onCommand(2);
    ShellFixture::settle();
    shell.frame->close();
    ShellFixture::settle();
    QCOMPARE(QString::fromStdString(shell.store->read("scrivan", "selectItemDlgRect").value_or("")), QString::fromStdString(place));
}

// Select Item opens beside its list window on a side with room, never partly off the screen;
// neither does a stored place that no longer fits.
void ListWindowsTest::selectItemOpensBesideItsListAndOnTheScreen() {
    ShellFixture shell;
    shell.frame->move(0, 0);
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    const QRect area = shell.frame->screen()->availableGeometry();
    QWidget* viewport = skills->parentWidget();
    QVERIFY(viewport);
    auto screenRect = [viewport](const QWidget* child) {
        return QRect(viewport->mapToGlobal(child->frameGeometry().topLeft()), child->frameGeometry().size());
    };
    struct Case {
        const char* where;
        QPoint listCorner;  // the list window's top-right corner on the screen, from the work area's
        const char* stored;  // the stored rectangle, or none
    };
    for (const Case& c : {Case{"near the right edge", QPoint(-20, 40), ""},
                          Case{"near the bottom-right corner", QPoint(-10, 300), ""},
                          Case{"a stored place off the screen", QPoint(-20, 40), "5000 4000 5500 4420"},
                          Case{"a stored place larger than the screen", QPoint(-20, 40), "-300 -200 3000 2500"}}) {
        shell.store->write("scrivan", "selectItemDlgRect", c.stored);
        skills->resize(240, 240);
        QPoint topRight(area.right() + 1 + c.listCorner.x(), area.top() + c.listCorner.y());
        skills->move(viewport->mapFromGlobal(topRight) - QPoint(skills->frameGeometry().width(), 0));
        QCOMPARE(screenRect(skills).right() + 1, topRight.x());
        skills->onCommand(CmdSelectItem);
        ShellFixture::settle();
        SelectItemDialog* select = selectItemWindow();
        QVERIFY2(select, c.where);
        QRect placed = select->frameGeometry();
        QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 outside %6x%7")
                                                       .arg(QLatin1String(c.where))
                                                       .arg(placed.x()).arg(placed.y())
                                                       .arg(placed.width()).arg(placed.height())
                                                       .arg(area.width()).arg(area.height())));
        if (!*c.stored) {
            QRect list = screenRect(skills);
            QVERIFY2(!placed.intersects(QRect(list.topLeft(), list.size() / 2)),
                     qPrintable(QStringLiteral("%1: %2,%3 %4x%5 over the list's %6,%7 %8x%9")
                                    .arg(QLatin1String(c.where))
                                    .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                                    .arg(list.x()).arg(list.y()).arg(list.width()).arg(list.height())));
        }
        QVERIFY2(buttonWithId(select, 1)->isVisible(), c.where);
        select->onCommand(2);
        ShellFixture::settle();
    }

}

void ListWindowsTest::selectItemViewsFindRandomAndDuplicates() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    gear->onCommand(CmdSelectItem);
    ShellFixture::settle();
    SelectItemDialog* select = selectItemWindow();
    QVERIFY(select);
    select->resize(520, 420);
    QVERIFY(select->findItem("Reed Knife"));  // opens the folders that hold it
    saveScreenshot(select, QStringLiteral("select_item_tree"));
    select->itemList()->setCurrentRow(0);
    int treeRows = select->itemList()->count();
    // A display category flattens the list to that category's items, alphabetically.
    QVERIFY(select->categories()->count() > 1);
    QCOMPARE(select->categories()->itemText(0), QStringLiteral("(All)"));
    int fullest = 1, most = 0;
    for (int i = 1; i < select->categories()->count(); ++i) {
        select->setCategory(select->categories()->itemText(i).toStdString());
        if (select->itemList()->count() > most) {
            most = select->itemList()->count();
            fullest = i;
        }
    }
    select->setCategory(select->categories()->itemText(fullest).toStdString());
    for (int row = 0; row < select->itemList()->count(); ++row)
        QVERIFY(itemInCategory(widgetRowItem(select->itemList(), row), select->category()));
    saveScreenshot(select, QStringLiteral("select_item_category"));
    select->setCategory({});
    QCOMPARE(select->itemList()->count(), treeRows);
    // Find names the text it did not find.
    shell.host.queueAnswer(ResultOk);
    QVERIFY(!select->findItem("no such gear"));
    QCOMPARE(shell.host.messages.back().caption, std::string("Not Found"));
    // A duplicate asks first; Cancel adds nothing.
    QVERIFY(select->findItem("Reed Knife"));
    int rows = gear->listWidget()->count();
    shell.host.queueAnswer(ResultCancel);
    select->onCommand(1);
    QVERIFY(shell.host.messages.back().text.find("Reed Knife is already listed") != std::string::npos);
    QCOMPARE(gear->listWidget()->count(), rows);
    // Random adds an item that is not on the list yet.
    seedRandom(11);
    select->itemList()->setCurrentRow(0);
    whenModalShows([](QDialog* dialog) { dialog->accept(); });
    select->onCommand(107);
    ShellFixture::settle();
    QVERIFY(gear->listWidget()->count() > rows);
}

// Tide Lore is listed with rank 3: level 2 and the Lore category's bonus of 1. The user adds it
// again ("already listed": OK) and cancels the copy's dialog. Whether the copy went in before the
// listed item (it shares its variable name, and the first in the sheet's order holds the name) or
// after it, every item keeps its rank: each receives the category's bonus once.
void ListWindowsTest::aDuplicateAddedAndCancelledLeavesTheListAsItWas_data() {
    QTest::addColumn<QString>("caret");
    QTest::newRow("the copy before the listed item") << "Herb Lore";
    QTest::newRow("the copy after it") << "Tide Lore";
}

void ListWindowsTest::aDuplicateAddedAndCancelledLeavesTheListAsItWas() {
    QFETCH(QString, caret);
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[0]));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    auto ranks = [sheet] {
        QStringList shown;
        for (ListItem* item = itemsOf(sheet, "Skills"); item; item = item->next)
            shown << QString::fromStdString(item->name + "=" + valueToText(item->level));
        return shown;
    };
    QStringList before = ranks();
    QVERIFY(before.contains(QStringLiteral("Tide Lore=3")));
    QListWidget* rows = skills->listWidget();
    rows->setCurrentRow(rowOf(rows, caret.toUtf8().constData()));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Insert);
    ShellFixture::settle();
    SelectItemDialog* select = selectItemWindow();
    QVERIFY(select);
    QVERIFY(select->findItem("Tide Lore"));
    bool dialogShown = false;
    whenModalShows([&](QDialog* dialog) {
        dialogShown = true;
        dialog->reject();
    });
    shell.host.queueAnswer(ResultOk);
    select->onCommand(1);
    ShellFixture::settle();
    QVERIFY(std::any_of(shell.host.messages.begin(), shell.host.messages.end(), [](const auto& message) {
        return message.text.find("Tide Lore is already listed") != std::string::npos;
    }));
    QVERIFY(dialogShown);
    if (selectItemWindow())
        closeSelectItem();
    QCOMPARE(ranks(), before);
}

void ListWindowsTest::editDialogsOfEveryKindCancelExactly() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* skills = openList(sheet, "Skills");
    QVERIFY(skills);
    QListWidget* rows = skills->listWidget();
    rows->setCurrentRow(rowOf(rows, "Lampwright"));
    ListItem* lampwright = widgetRowItem(rows, rows->currentRow());
    const char* kinds[] = {"UnivarDlg", "editNameOnly", "itemEditOptOnly", "itemEditLevOnly", "itemEditCostOnly"};
    std::string before = total(sheet, "SkillCost");
    for (int type = 0; type < 5; ++type) {
        lampwright->flags = (lampwright->flags & ~(7u << ItemEditDialogShift)) | (static_cast<uint32_t>(type) << ItemEditDialogShift);
        QString seen;
        bool levelShown = false, pointsShown = false;
        whenModalShows([&, type](QDialog* dialog) {
            seen = dialog->objectName();
            auto* level = controlWithId<QLineEdit>(dialog, 102);
            levelShown = level && level->isVisibleTo(dialog);
            pointsShown = controlWithId<QLineEdit>(dialog, 103) != nullptr;
            saveScreenshot(dialog, QStringLiteral("edit_%1").arg(QLatin1String(kinds[type])));
            if (levelShown) {
                level->setText("5");
                buttonWithId(dialog, 118)->click();
            }
            dialog->reject();
        });
        skills->onCommand(CmdModify);
        ShellFixture::settle();
        QCOMPARE(seen, QLatin1String(kinds[type]));
        QCOMPARE(levelShown, type == 0 || type == 3);
        QCOMPARE(pointsShown, type == 0 || type == 4);
        QCOMPARE(total(sheet, "SkillCost"), before);
        QCOMPARE(QString::fromStdString(lampwright->levelText), QStringLiteral("3"));
    }
    lampwright->flags &= ~(7u << ItemEditDialogShift);
    // The options area shows the options and says that editing them comes later.
    // A sublist that sets its own cost: the cost dialog, Cancel restoring the cost.
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    QListWidget* gearRows = gear->listWidget();
    gearRows->setCurrentRow(rowOf(gearRows, "Satchel"));
    ListItem* satchel = widgetRowItem(gearRows, gearRows->currentRow());
    float cost = satchel->cost;
    std::string gearCost = total(sheet, "GearCost");
    QString seen;
    whenModalShows([&](QDialog* dialog) {
        seen = dialog->objectName();
        auto* costEdit = controlWithId<QLineEdit>(dialog, 103);
        costEdit->setText("9");
        buttonWithId(dialog, 118)->click();
        saveScreenshot(dialog, QStringLiteral("edit_SublistCostDlg"));
        dialog->reject();
    });
    gear->onCommand(CmdModify);
    ShellFixture::settle();
    QCOMPARE(seen, QStringLiteral("SublistCostDlg"));
    QCOMPARE(satchel->cost, cost);
    QCOMPARE(total(sheet, "GearCost"), gearCost);
    satchel->flags &= ~ItemSetListCost;
    whenModalShows([&](QDialog* dialog) {
        seen = dialog->objectName();
        saveScreenshot(dialog, QStringLiteral("edit_SublistDlg"));
        dialog->reject();
    });
    gear->onCommand(CmdModify);
    ShellFixture::settle();
    QCOMPARE(seen, QStringLiteral("SublistDlg"));
    satchel->flags |= ItemSetListCost;
}

void ListWindowsTest::listFieldsDrawAndEditTheSameWay() {
    ShellFixture shell;
    SheetWindow* window = openSample(kCharacters[0]);
    FileInfo* sheet = window->sheet();
    auto lists = window->findChildren<QListWidget*>();
    QVERIFY(!lists.isEmpty());
    QListWidget* attributes = lists.first();
    QVERIFY(ListView::of(attributes));
    QCOMPARE(attributes->count(), 5);
    attributes->setFocus();
    attributes->setCurrentRow(rowOf(attributes, "Wit"));
    std::string before = total(sheet, "AttrCost");
    whenModalShows([](QDialog* dialog) {
        auto* level = controlWithId<QLineEdit>(dialog, 102);
        level->setText("13");
        dialog->accept();
    });
    QTest::keyClick(attributes, Qt::Key_Return);
    ShellFixture::settle();
    QVERIFY(total(sheet, "AttrCost") != before);
    QCOMPARE(valueOf(sheet, 0, "Spent").isEmpty(), false);
    saveScreenshot(window, QStringLiteral("list_field_attributes"));
}

void ListWindowsTest::theEditDialogEditsOptionsAndCancelRestoresThem() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[0]));
    ListWindowChild* gear = openList(sheet, "Equipment");
    QVERIFY(gear);
    QListWidget* rows = gear->listWidget();
    rows->setCurrentRow(rowOf(rows, "Reed Cloak"));
    ListItem* cloak = widgetRowItem(rows, rows->currentRow());
    QVERIFY(cloak && cloak->options);
    std::string before = total(sheet, "GearCost");
    std::string during;
    int shownOptions = -1;
    whenModalShows([&](QDialog* dialog) {
        auto* area = dialog->findChild<OptionsArea*>();
        QVERIFY(area);
        shownOptions = area->list()->count();
        area->list()->setCurrentRow(0);
        area->runCommand(203);  // Delete: the option's cost goes at once
        during = total(sheet, "GearCost");
        saveScreenshot(dialog, QStringLiteral("item_edit_dialog_options"));
        dialog->reject();
    });
    gear->onCommand(CmdModify);
    ShellFixture::settle();
    QCOMPARE(shownOptions, 1);
    QVERIFY(during != before);
    QCOMPARE(total(sheet, "GearCost"), before);
    QVERIFY(cloak->options);
}

void ListWindowsTest::theListFormatSubmenuNamesTheListsFormats() {
    ShellFixture shell;
    FileInfo* sheet = sheetOf(openSample(kCharacters[1]));
    ListWindowChild* advantages = openList(sheet, "Advantages");
    QVERIFY(advantages);
    raiseChildWindow(advantages);
    ShellFixture::settle();
    QMenu* formats = nullptr;
    for (QMenu* menu : shell.frame->barMenus())
        for (QAction* action : menu->actions())
            if (action->menu() && action->menu()->title() == QLatin1String("List Format"))
                formats = action->menu();
    QVERIFY(formats);
    shell.frame->updateMenu(formats);
    QStringList texts;
    for (QAction* action : formats->actions())
        texts << action->text();
    QVERIFY2(texts.size() >= 2 && texts.contains(QStringLiteral("Categories")), qPrintable(texts.join(',')));
    for (QAction* action : formats->actions())
        if (action->text() == QLatin1String("Categories"))
            action->trigger();
    ListWindow* advantageList = findList(sheet, "Advantages");
    QVERIFY(advantageList);
    QCOMPARE(advantageList->currentAltFormat, 1);
}

// An item whose automatic items ask their questions and go into another list open in its window:
// each question is asked over Select Item, and after the item's edit dialog Select Item is the
// active window again with its list's focus, so the next key chooses there; the list window it
// adds to stays the frame's current one.
void ListWindowsTest::selectItemIsActiveAgainAfterAnItemWithAutomaticItems() {
    ShellFixture shell;
    // The program's own host: the questions are its dialogs.
    QtHost qtHost;
    qtHost.setFrameWindow(shell.frame.get());
    Host* previous = setHost(&qtHost);
    auto restore = qScopeGuard([&] { setHost(previous); });
    FileInfo* sheet = sheetOf(openSample(kCharacters[0]));  // lores to keep an oath on
    ListWindowChild* skills = openList(sheet, "Skills");
    ListWindowChild* advantages = openList(sheet, "Advantages");
    QVERIFY(skills && advantages);
    advantages->onCommand(CmdSelectItem);
    ShellFixture::settle();
    QPointer<SelectItemDialog> select = selectItemWindow();
    QVERIFY(select);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == select, HangGuardMs);
    for (QCheckBox* check : select->findChildren<QCheckBox*>())
        if (check->property("ctlId").toInt() == 105)
            check->setChecked(false);  // the requirements are not what this is about
    const struct {
        const char* item;
        const char* automatic;  // an automatic item it puts into the Skills list
    } cases[] = {{"Guild Apprentice", "Boatwright"}, {"Oath-Keeper", "River Signs"}};
    int round = 0;
    for (const auto& c : cases) {
        QVERIFY(select->findItem(c.item));
        // Every question and the edit dialog of this round: the first row chosen, OK.
        QStringList owners;
        ++round;
        std::function<void()> answerNext = [&, mine = round] {
            whenModalShows([&, mine](QDialog* dialog) {
                if (round != mine)
                    return;
                QWidget* owner = dialog->parentWidget();
                owners << (owner ? owner->window()->objectName() : QStringLiteral("none"));
                for (QListWidget* rows : dialog->findChildren<QListWidget*>())
                    if (rows->count() > 0) {
                        rows->setCurrentRow(0);
                        rows->item(0)->setSelected(true);
                    }
                if (auto* object = qobject_cast<DialogObject*>(dialog))
                    object->dispatchCommand(1);
                else
                    dialog->accept();
                if (dialog->isVisible())  // OK refused: the test ends, not the answering
                    dialog->reject();
                else
                    answerNext();
            });
        };
        answerNext();
        select->onCommand(1);
        ++round;
        ShellFixture::settle();
        QVERIFY2(findItem(itemsOf(sheet, "Advantages"), c.item), qPrintable(owners.join(QLatin1Char(','))));
        QVERIFY2(rowNames(skills->listWidget()).contains(c.automatic), c.item);
        // The questions; the edit dialog, last, is the list window's.
        QStringList questions = owners.mid(0, owners.size() - 1);
        QVERIFY2(!questions.isEmpty() && questions == QStringList(questions.size(), QStringLiteral("SelectItem")),
                 qPrintable(owners.join(QLatin1Char(','))));
        QVERIFY2(select && select->isVisible(), c.item);
        QVERIFY2(QApplication::activeWindow() == select.data(), c.item);
        QVERIFY2(QApplication::focusWidget() == select->itemList(), c.item);
        QVERIFY2(shell.frame->activeChild() == advantages, c.item);
    }
}

QTEST_MAIN(ListWindowsTest)
#include "list_windows_test.moc"
