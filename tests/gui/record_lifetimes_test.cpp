// Windows and requests against records that go: a request from outside that arrives while a
// command's question is open waits for the command; windows that show an item, a master list or a
// template object let go of it, close or refresh when another path frees it. Run under the
// sanitizers, a window that read a freed record fails here.
#include <QtTest>

#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <QPushButton>

#include "base/message_style.h"
#include "base/program_clipboard.h"
#include "formula/symbol_table.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/options_area.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/idle_requests.h"
#include "gui/print/template_ruler.h"
#include "gui/print/template_view.h"
#include "gui/platform/command_ids.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/shell/execute_service.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/print_template_window.h"
#include "list_test_support.h"
#include "print/template_editing.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

const char* const kOsric = "Examples/Dravik/osric_fenmoor.chr";
const char* const kTamsin = "Examples/Dravik/tamsin_reedwater.chr";

// Every row of the widget shows an item of the list's tree (none names a freed record); a row that
// let go of its record counts only when emptyAllowed.
bool rowsShowTheList(QListWidget* widget, ListWindow* list, bool emptyAllowed = false) {
    for (int row = 0; row < widget->count(); ++row) {
        ListItem* shown = widgetRowItem(widget, row);
        if (!shown && emptyAllowed)
            continue;
        bool found = false;
        walkItemTree(list->items, [&](ListItem* node) {
            found = found || node == shown;
            return ItemWalk::Continue;
        });
        if (!found)
            return false;
    }
    return true;
}

// The first list field of the sheet's first dialog with a view.
ListView* firstListField(FileInfo* sheet) {
    for (DialogField* field = sheet->dialogs[0].fields; field; field = field->next)
        if (field->kind == FieldList && field->list)
            if (ListView* view = viewOfList(field->list))
                return view;
    return nullptr;
}

template <typename T>
T* controlOrEditWithId(QWidget* dialog, int id) {
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->property("controlId").toInt() == id || w->property("ctlId").toInt() == id)
            if (auto* found = qobject_cast<T*>(w))
                return found;
    return nullptr;
}

// Opens osric_fenmoor.chr and its Skills window, and Select Item from it (Ins).
bool selectItemFromOsricsSkills() {
    SheetWindow* window = openSample(kOsric);
    ListWindowChild* skills = window ? openList(window->sheet(), "Skills") : nullptr;
    if (!skills)
        return false;
    skills->listWidget()->setFocus();
    QTest::keyClick(skills->listWidget(), Qt::Key_Insert);
    ShellFixture::settle();
    return true;
}

// Runs the event loop for a while, as a message box does while it stands.
void spinEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

class RecordLifetimesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        clipboardSystem().empty();
        freeClipboardCopy();
    }
    void aCloseRequestDuringPastesQuestionWaitsForThePaste();
    void editPropertiesOfASublistLeavesNoRowOrChildOnTheOldRecord();
    void editPropertiesWithoutAChangeKeepsTheItemAndTheSheet();
    void selectItemFromAListFieldClosesWithItsSheet();
    void selectItemClosesWhenAnotherSheetOpens();
    void selectItemClosesWhenAnItemItShowsIsFreed();
    void theRulerLetsGoOfAnObjectWhosePageIsDeleted();
    void closeAllAsksASheetWhileAnotherSheetsWindowsGo();
    void satisfyAllPassesOverARowWhoseItemAnAddedItemsScriptDeleted();
    void theUsersEditsWaitForAScriptWalkingTheOptions();
    void theItemCommandsReadOnlyTheRowsOfAListView();
    void aClosedListWindowsRowsNameNoItemFreedBeforeItGoes();
};

void RecordLifetimesTest::aCloseRequestDuringPastesQuestionWaitsForThePaste() {
    ShellFixture shell;
    SheetWindow* window = openSample(kOsric);
    QVERIFY(window);
    FileInfo* osric = window->sheet();
    ListWindowChild* gear = openList(osric, "Equipment");
    QVERIFY(gear);
    const int index = gear->index();
    QListWidget* rows = gear->listWidget();
    const int before = rows->count();
    rows->setFocus();
    rows->setCurrentRow(0);
    QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
    ShellFixture::settle();
    // "already listed": while the question stands, [FileClose] arrives for the active window and
    // the box's event loop runs.
    bool stillOpenDuringQuestion = false, asked = false;
    shell.host.whileMessageOpen = [&](const MessageRequest&) {
        if (std::exchange(asked, true))
            return;
        QVERIFY(runFrameExecuteString(shell.frame.get(), "[FileClose]"));
        spinEventLoop(100);
        stillOpenDuringQuestion = listWindowOf(osric, index) != nullptr;
    };
    shell.host.queueAnswer(ResultYes);
    QTest::keyClick(rows, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(stillOpenDuringQuestion);
    QCOMPARE(shell.host.lastText().rfind("One or more of the pasted items is already listed", 0), 0u);
    // The paste ended whole; then the request ran and closed the list window.
    QCOMPARE(rows->count(), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(listWindowOf(osric, index) == nullptr, test::HangGuardMs);
    QCOMPARE(waitingRequests(), 0);
}

void RecordLifetimesTest::editPropertiesOfASublistLeavesNoRowOrChildOnTheOldRecord() {
    ShellFixture shell;
    SheetWindow* window = openSample(kTamsin);
    QVERIFY(window);
    FileInfo* tamsin = window->sheet();
    ListWindowChild* gear = openList(tamsin, "Equipment");
    QVERIFY(gear);
    ListWindow* list = gear->list();
    QListWidget* rows = gear->listWidget();
    ListItem* satchel = findItem(list->items, "Satchel");
    QVERIFY(satchel && satchel->children);
    const int row = rowOf(rows, "Satchel");
    QVERIFY(row >= 0);
    rows->setCurrentRow(row);
    whenModalShows([](QDialog* dialog) {
        controlWithId<QLineEdit>(dialog, 141)->setText(QStringLiteral("Sack"));
        qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
    });
    QVERIFY(editItemProperties(gear, tamsin, list, satchel));
    // The edited record stands in the old one's place, its children belong to it, and no row
    // names the old record, before or after the rows are painted again.
    ListItem* edited = findItem(list->items, "Satchel");
    QVERIFY(edited);
    for (ListItem* child = edited->children; child; child = child->next)
        QVERIFY(child->parent == edited);
    QVERIFY(rowsShowTheList(rows, list, true));
    gear->grab();
    ShellFixture::settle();
    QVERIFY(rowsShowTheList(rows, list));
    QCOMPARE(rowOf(rows, "Satchel"), row);
    QCOMPARE(rows->currentRow(), row);
    gear->grab();
}

void RecordLifetimesTest::editPropertiesWithoutAChangeKeepsTheItemAndTheSheet() {
    ShellFixture shell;
    SheetWindow* window = openSample(kTamsin);
    QVERIFY(window);
    FileInfo* tamsin = window->sheet();
    ListWindowChild* gear = openList(tamsin, "Equipment");
    QVERIFY(gear);
    ListWindow* list = gear->list();
    QListWidget* rows = gear->listWidget();
    for (const char* name : {"Satchel", "Lantern"}) {
        ListItem* item = findItem(list->items, name);
        QVERIFY2(item, name);
        ListItem* firstChild = item->children;
        rows->setCurrentRow(rowOf(rows, name));
        QVERIFY(!(tamsin->flags & SheetModified));
        whenModalShows([](QDialog* dialog) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(1); });
        QVERIFY2(!editItemProperties(gear, tamsin, list, item), name);
        QCOMPARE(findItem(list->items, name), item);
        QCOMPARE(item->children, firstChild);
        QCOMPARE(reinterpret_cast<ListItem*>(rows->item(rowOf(rows, name))->data(Qt::UserRole).toLongLong()), item);
        QVERIFY2(!(tamsin->flags & SheetModified), name);
    }
}

void RecordLifetimesTest::selectItemFromAListFieldClosesWithItsSheet() {
    ShellFixture shell;
    SheetWindow* window = openSample(kOsric);
    QVERIFY(window);
    ListView* field = firstListField(window->sheet());
    QVERIFY(field);
    field->list()->maxItems = 0;  // the sample's attributes are full
    field->widget()->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(shell.frame->commandState(CmdSelectItem).enabled);
    shell.frame->onCommand(CmdSelectItem);
    ShellFixture::settle();
    QPointer<SelectItemDialog> select = selectItemWindow();
    QVERIFY(select);
    // The sheet goes with its window; its Select Item goes with it, before the game system is
    // unloaded under it.
    window->closeIfAgreed();
    ShellFixture::settle();
    QVERIFY(openSheets().empty());
    QVERIFY(!select);
    QVERIFY(!selectItemWindow());
    QVERIFY(shell.frame->commandState(CmdUnloadAllDataSheets).enabled);
    shell.frame->onCommand(CmdUnloadAllDataSheets);
    ShellFixture::settle();
}

void RecordLifetimesTest::selectItemClosesWhenAnotherSheetOpens() {
    ShellFixture shell;
    QVERIFY(selectItemFromOsricsSkills());
    QVERIFY(selectItemWindow());
    QVERIFY(openSample(kTamsin));
    ShellFixture::settle();
    QVERIFY(!selectItemWindow());
}

void RecordLifetimesTest::selectItemClosesWhenAnItemItShowsIsFreed() {
    ShellFixture shell;
    QVERIFY(selectItemFromOsricsSkills());
    QPointer<SelectItemDialog> select = selectItemWindow();
    QVERIFY(select);
    // A data sheet unloaded prunes the master list: its first item goes while the window shows it.
    MasterList* master = select->master();
    ListItem* first = master->items;
    QVERIFY(first && widgetRowItem(select->itemList(), 0) == first);
    master->items = first->next;
    first->next = nullptr;
    freeItem(first, true);
    QVERIFY(!select || !select->isVisible());
    ShellFixture::settle();
    QVERIFY(!select);
}

void RecordLifetimesTest::theRulerLetsGoOfAnObjectWhosePageIsDeleted() {
    ShellFixture shell;
    QTemporaryDir folder;
    MdiChild* made = nullptr;
    QString path = copySample("dravik.prt", folder);
    openDocument(nullptr, path.toStdString(), "dravik.prt", &made, false);
    auto* window = qobject_cast<PrintTemplateWindow*>(made);
    QVERIFY(window);
    PrintTemplate& t = window->printTemplate();
    TemplateView* view = window->view();
    if (!editorTools().showRulers)
        window->onCommand(1272);
    QVERIFY(editorTools().showRulers);
    QVERIFY(t.pageCount() > 1);
    window->showPage(0);
    TemplateObject* text = nullptr;
    for (const ObjectPointer& object : t.currentPage()->objects)
        if (!text && (object->kind == ObjectTextBox || object->kind == ObjectText))
            text = object.get();
    QVERIFY(text);
    selectAll(t, false);
    setSelected(*text, true);
    view->updateRuler();
    QPointer<TemplateRuler> ruler = view->ruler();
    QVERIFY(ruler && ruler->object() == text);
    // Delete page 1 in the page list and paint the ruler while the list still stands.
    shell.host.queueAnswer(ResultYes);
    shell.host.queueAnswer(ResultYes);
    bool deleted = false;
    const int pages = t.pageCount();
    whenModalShows([&](QDialog* list) {
        list->findChild<QListWidget*>()->setCurrentRow(0);
        controlOrEditWithId<QPushButton>(list, 102)->click();
        deleted = t.pageCount() == pages - 1;
        if (ruler) {
            QVERIFY(!ruler->object());
            ruler->repaint();
            ruler->grab();
        }
        controlOrEditWithId<QPushButton>(list, 2)->click();
    });
    window->onCommand(CmdPrintTemplatePages);
    QVERIFY(deleted);
    ShellFixture::settle();
    QVERIFY(!ruler);
    view->viewport()->grab();
    window->destroyWindow();
}

void RecordLifetimesTest::closeAllAsksASheetWhileAnotherSheetsWindowsGo() {
    ShellFixture shell;
    SheetWindow* first = openSample(kOsric);
    SheetWindow* second = openSample(kTamsin);
    QVERIFY(first && second);
    FileInfo* osric = first->sheet();
    // A window of the first sheet stands after the second sheet's window, and the second sheet
    // asks to be saved: the first sheet's close lets its windows go, the question's event loop
    // frees them, and Close All goes on past them.
    QPointer<ListWindowChild> gear = openList(osric, "Equipment");
    QVERIFY(gear);
    markModified(second->sheet(), 1);
    int asked = 0;
    shell.host.whileMessageOpen = [&](const MessageRequest&) {
        ++asked;
        spinEventLoop(50);
    };
    shell.host.queueAnswer(ResultNo);
    QVERIFY(shell.frame->onCommand(CmdCloseAll));
    QCOMPARE(asked, 1);
    QVERIFY(!gear);
    ShellFixture::settle();
    QVERIFY(openSheets().empty());
}

void RecordLifetimesTest::satisfyAllPassesOverARowWhoseItemAnAddedItemsScriptDeleted() {
    ShellFixture shell;
    SheetWindow* window = openSample(kOsric);
    QVERIFY(window);
    FileInfo* osric = window->sheet();
    auto* attributes = controlNamed<QListWidget>(window, "Attributes");
    QVERIFY(attributes && ListView::of(attributes));
    // Wit and Glimmer go: the items that ask for them are unsatisfied, and satisfying one puts an
    // attribute back.
    attributes->setFocus();
    attributes->clearSelection();
    attributes->item(2)->setSelected(true);
    attributes->item(4)->setSelected(true);
    QTest::keyClick(attributes, Qt::Key_X, Qt::ControlModifier);
    ShellFixture::settle();
    QCOMPARE(attributes->count(), 3);
    auto masterList = [&](std::string_view name) {
        MasterList* master = osric->gameSystem->masterLists;
        while (master && master->name.view() != name)
            master = master->next;
        return master;
    };
    MasterList* master = masterList("Attributes");
    MasterList* gear = masterList("Equipment");
    QVERIFY(master && gear);
    ListItem* flask = walkItemTree(gear->items, [](ListItem* item) {
        return item->name == "Oil Flask" ? ItemWalk::Stop : ItemWalk::Continue;
    });
    QVERIFY(flask);
    // An attribute put back brings an oil flask, whose script deletes the items of every other row,
    // which Satisfy All reaches next.
    const std::string flaskScript = flask->script;
    std::vector<std::pair<ListItem*, std::string>> autoItems;
    QStringList deleted;
    bool satisfied = false;
    whenModalShows([&](QDialog* dialog) {
        auto* unsatisfied = qobject_cast<UnsatisfiedRequirementsDialog*>(dialog);
        QVERIFY(unsatisfied);
        std::string script;
        const std::vector<UnsatisfiedRow>& rows = unsatisfied->rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const UnsatisfiedRecord& record = rows[i].record;
            if (i == 0 || !record.item || record.item == rows[0].record.item || !record.list)
                continue;
            script += "foreach (" + record.list->name.str() + ") if (\"$n\" = \"" + record.item->name +
                      "\") deleteitem; endif endforeach ";
            deleted << QString::fromStdString(record.item->name);
        }
        flask->script = script;
        for (ListItem* item = master->items; item; item = item->next) {
            autoItems.emplace_back(item, item->autoItems);
            item->autoItems = "Equipment:Oil Flask";
        }
        controlWithId<QPushButton>(dialog, UnsatisfiedRequirementsDialog::SatisfyAllId)->click();
        satisfied = true;
        dialog->done(2);
    });
    shell.frame->onCommand(1109);
    flask->script = flaskScript;
    for (auto& [item, text] : autoItems)
        item->autoItems = text;
    QVERIFY(satisfied);
    QVERIFY(!deleted.isEmpty());
    // The script ran and those items went; the walk passed over their rows.
    QStringList left;
    for (int i = 0; i < osric->listCount; ++i)
        walkItemTree(osric->lists[static_cast<size_t>(i)].items, [&](ListItem* item) {
            if (deleted.contains(QString::fromStdString(item->name)))
                left << QString::fromStdString(item->name);
            return ItemWalk::Continue;
        });
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    ShellFixture::settle();
}

void RecordLifetimesTest::theUsersEditsWaitForAScriptWalkingTheOptions() {
    ShellFixture shell;
    SheetWindow* window = openSample(kOsric);
    QVERIFY(window);
    FileInfo* osric = window->sheet();
    auto optionCount = [](const ListItem* item) {
        int n = 0;
        for (const ItemOption* option = item->options; option; option = option->next)
            ++n;
        return n;
    };
    // An item with two options or more, and its list's window.
    ListItem* walked = nullptr;
    ListWindow* list = nullptr;
    for (int i = 0; i < osric->listCount && !walked; ++i) {
        list = &osric->lists[static_cast<size_t>(i)];
        for (ListItem* item = list->items; item && !walked; item = item->next)
            if (optionCount(item) >= 2)
                walked = item;
    }
    QVERIFY(walked);
    ListWindowChild* owner = openList(osric, list->name.str().c_str());
    QVERIFY(owner);
    const int options = optionCount(walked);
    QListWidget* rows = owner->listWidget();
    rows->setFocus();
    rows->setCurrentRow(rowOf(rows, walked->name.c_str()));
    // Enter on its row, in the event pump of the run: its Modify dialog would delete every option.
    bool editedDuringRun = false, running = true;
    QTimer editor;
    connect(&editor, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* area = dialog->findChild<OptionsArea*>()) {
            area->list()->selectAll();
            area->runCommand(203);
            editedDuringRun = running;
        }
        controlWithId<QPushButton>(dialog, 1)->click();
    });
    editor.start(10);
    // The run's first event pump comes at once (none ran lately), inside the first option's visit.
    QTest::qWait(150);
    QCoreApplication::postEvent(rows, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(rows, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    ScriptSubroutine* chain = nullptr;
    SymbolTable* table = nullptr;
    std::string script = "foreach (" + list->name.str() + ") if (\"$n\" = \"" + walked->name +
                         "\") options default ~ n = 0; while (n < 1000) n = n + 1; endwhile end endoptions endif "
                         "endforeach";
    int ok = runMenuScript(osric, "walk.scp", script, chain, table);
    running = false;
    freeSubroutines(chain);
    freeSymbolTable(table);
    QCOMPARE(ok, 1);
    QVERIFY(!editedDuringRun);
    QCOMPARE(optionCount(walked), options);
    ShellFixture::settle();
}

// The focus on a list whose rows name no item (the shortcuts panel's, whose rows name its entries):
// the item commands of the sheet in front find no item there, in their menu state and when sent.
void RecordLifetimesTest::theItemCommandsReadOnlyTheRowsOfAListView() {
    ShellFixture shell;
    SheetWindow* window = openSample(kOsric);
    QVERIFY(window);
    ShortcutPanel* panel = shell.frame->furniture()->shortcutPanel();
    QVERIFY(panel && panel->list()->count() > 0);
    QApplication::setActiveWindow(shell.frame.get());
    panel->list()->setFocus(Qt::MouseFocusReason);
    ShellFixture::settle();
    QCOMPARE(QApplication::focusWidget(), panel->list());
    // Whatever dialog a command opens is closed and counted.
    int opened = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            ++opened;
            dialog->reject();
        }
    });
    closer.start(10);
    for (int row = 0; row < panel->list()->count(); ++row) {
        panel->list()->setCurrentRow(row);
        const QByteArray entry = panel->list()->item(row)->text().toUtf8();
        for (int id : {CmdShowRequirements, CmdEditProperties}) {
            QVERIFY2(!shell.frame->commandState(id).enabled, entry);
            shell.frame->onCommand(id);
            ShellFixture::settle();
            QVERIFY2(opened == 0, entry);
        }
    }
}

// A list window closed stands until the event loop deletes it; an item of its list freed meanwhile
// is named by none of its rows, which nobody brings in line any more.
void RecordLifetimesTest::aClosedListWindowsRowsNameNoItemFreedBeforeItGoes() {
    ShellFixture shell;
    FileInfo* osric = sheetOf(openSample(kOsric));
    ListWindowChild* gear = openList(osric, "Equipment");
    QVERIFY(gear);
    ListWindow* list = gear->list();
    QPointer<QListWidget> rows = gear->listWidget();
    ListItem* first = list->items;
    QVERIFY(first && widgetRowItem(rows, 0) == first);
    QVERIFY(gear->closeIfAgreed());
    QVERIFY(rows);
    const auto named = reinterpret_cast<qlonglong>(first);
    QVERIFY(deleteItemWithAutoItems(osric, list, first));
    for (int row = 0; row < rows->count(); ++row)
        QVERIFY(rows->item(row)->data(Qt::UserRole).toLongLong() != named);
    rows->grab();
    ShellFixture::settle();
    QVERIFY(!rows);
}

QTEST_MAIN(RecordLifetimesTest)
#include "record_lifetimes_test.moc"
