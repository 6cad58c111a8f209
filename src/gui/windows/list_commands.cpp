// listProcCommand and the list commands' menu state, the ListTools menu and the List Format choice.
#include "gui/windows/list_commands.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/help_files.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/item_edit_dialog.h"
#include "gui/dialogs/item_notes_dialog.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/dialogs/selection_rules_dialog.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/sheet_message.h"
#include "gui/windows/item_transfer_commands.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"
#include "items/adjustments.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "rules/item_delete.h"
#include "rules/item_edit_session.h"
#include "rules/item_paths.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "rules/requirement_eval.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"
#include "sheet/undo_stack.h"

namespace scrivan {
namespace {

// Carries out the commands of a list view, whether it stands in a list window or in a dialog, and
// works out their menu state. listProcCommand is the entry: it filters the id, leaves registered
// commands to their own handlers, and after a change recomputes the list total and repaints the
// sheet's windows. The alternative format of a list is kept as a number in the list and as a name
// in the registry. installListCommands connects the core's hooks to these views.
constexpr std::string_view AltFormatSection = "AltFormat";

// The result is a QWidget under another type, so it has to be cast back to QWidget before it is
// used.
HostWindow* hostOf(QWidget* widget) { return reinterpret_cast<HostWindow*>(widget); }

ListPlace placeOf(ListView& view) { return {view.sheet(), view.list(), &view.box()}; }

// Builds the registry name under which a list's format is kept, such as "System\Skills". The
// loaded game system's name goes before the one recorded in the sheet. chooseListFormat and
// storedListFormat both have to use this key, cut included, or a stored choice would not be found
// again.
std::string altFormatKey(const FileInfo* sheet, const ListWindow& list) {
    std::string system = sheet && sheet->gameSystem ? sheet->gameSystem->name.str() : sheet->gameSystemName.str();
    return utf8Cut(system + "\\" + list.name.str(), 64);
}

// The list total recomputed and every window of the sheet shown again.
void showTotals(ListView& view) {
    // The total comes before the repaint, so that the windows draw the new figure.
    computeListTotal(view.sheet(), view.list());
    for (MdiChild* window : windowsOfSheet(view.sheet()))
        sendSheetMessage(window, SheetMessage::Repaint);
}

// The selected rows deleted as one undoable change (the question about the items they added is
// the core's); the list box gets the focus back to show its caret.
void deleteSelection(ListView& view) {
    deleteItems(hostOf(view.commandWindow()), view.sheet(), view.list(), &view.box());
    // Only a list box that already has the focus is refreshed this way; otherwise the deletion
    // would pull the focus from another control.
    if (view.widget() && view.widget()->hasFocus()) {
        view.widget()->clearFocus();
        view.widget()->setFocus(Qt::OtherFocusReason);
    }
}

// Move Up and Move Down of the caret row's item.
void moveCurrent(ListView& view, int direction) {
    if (ListItem* item = view.currentItem())
        moveItem(view.sheet(), view.list(), &view.box(), item, direction);
}

void modifyCurrent(ListView& view) {
    ListItem* item = view.currentItem();
    if (!item)
        return;
    // The call needs a place to report a cancel, but nothing here depends on it; editItemInView is
    // the variant that hands the answer on.
    bool cancelled = false;
    modifyListItem(placeOf(view), view.widget()->currentRow(), item, &cancelled, 0, hostOf(view.commandWindow()));
}

void openOrModify(ListView& view) {
    ListItem* item = view.currentItem();
    if (!item)
        return;
    // The open/close command on an ordinary item edits it instead.
    if (item->isSublist())
        toggleSublist(view.box(), view.widget()->currentRow(), item);
    else
        modifyCurrent(view);
}

void selectItems(ListView& view, int id) { selectItemsInView(view, id, {}); }

}  // namespace

// Works in up to two steps: planSelection either names the master list to open or asks for a
// category, and in the second case the user's choice is turned into a new plan. Leaving the
// category dialog without a choice ends the command, and a plan with no window to open does
// nothing here.
void selectItemsInView(ListView& view, int id, std::string_view category) {
    QWidget* window = view.commandWindow();
    SelectionPlan plan = planSelection(hostOf(window), placeOf(view), view.widget()->currentRow(), id, category);
    if (plan.step == SelectionStep::AskCategory) {
        MasterList* chosen = runSelectCategoryDialog(window, view.sheet());
        if (!chosen)
            return;
        // The shared context gets the chosen master before the window opens, and the new plan
        // takes over the reopen value of the first one.
        selectItemContext().master = chosen;
        plan = planChosenMaster(chosen, plan.reopen);
    }
    if (plan.step == SelectionStep::OpenWindow)
        openSelectItemWindow(window, plan.master, plan.reopen);
}

// Edits an item known by its pointer rather than by the caret. The row is found by comparing the
// item pointers stored as row data, and it stays -1 when no row shows the item; the edit is still
// started then. True means that the edit was not cancelled.
bool editItemInView(ListView& view, ListItem* item) {
    int row = -1;
    for (int r = 0; r < view.widget()->count(); ++r)
        if (view.box().itemData(r) == reinterpret_cast<intptr_t>(item))
            row = r;
    bool cancelled = false;
    modifyListItem(placeOf(view), row, item, &cancelled, 0, hostOf(view.commandWindow()));
    return !cancelled;
}

namespace {

// Add 1 and Subtract 1: a sublist's cost or an item's level stepped to the next valid one.
void stepCurrent(ListView& view, int direction) {
    ListItem* item = view.currentItem();
    if (!item)
        return;
    // Shift makes the step five times as large, so Subtract 1 with Shift held gives -5.
    int step = direction * ((QApplication::keyboardModifiers() & Qt::ShiftModifier) ? 5 : 1);
    FileInfo* sheet = view.sheet();
    bool refused = false;
    if (item->isSublist()) {
        // A sublist has its cost stepped through an edit session, which is committed under the
        // item's present name even when the cost was refused.
        SublistEditSession session(sheet, view.list(), item);
        std::string next = std::to_string(nextValidLevel(sheet, item, floatToInt(item->cost), step));
        refused = !session.applyCost(next);
        session.commit(item->name);
    } else {
        // Kept so that a refused level can be put back further down.
        std::string old = item->levelText;
        std::string next = std::to_string(nextValidLevel(sheet, item, floatToInt(levelTextLevel(item)), step));
        // Remembers whether the quiet flag was already set. The flag is on only during
        // setItemLevel, and afterwards just this bit is restored, so other flags that the call
        // changes are kept.
        uint32_t quiet = item->flags & ItemQuiet;
        item->flags |= ItemQuiet;
        refused = !setItemLevel(sheet, view.list(), item, next, true, true);
        item->flags = (item->flags & ~ItemQuiet) | quiet;
        std::optional<std::string> failed;
        // The list's check is made only for a level that was accepted and while the setting is on.
        // An answer other than 1 counts as a refusal and leads to the old level being restored.
        if (!refused && settingOn(setting::CheckReq) && checkListExpression(sheet, view.list(), failed) && failed)
            refused = askUnacceptableValue(hostOf(view.commandWindow()), item, *failed, false) != 1;
        if (refused) {
            setItemLevel(sheet, view.list(), item, old, true, false);
        } else {
            item->levelText = next;
            // The text was made by std::to_string, so std::stod finds a number in it; "7" gives
            // 7.0.
            item->levelValue = static_cast<float>(std::stod(next));
        }
    }
    // The row is redrawn after a refusal too, but the sheet is marked modified only when the new
    // value stays.
    view.box().invalidateItem(view.widget()->currentRow());
    if (!refused)
        markModified(sheet, 1);
}

// Item Info: the game system's help about the caret row's master item, when a help file has it.
void itemInfo(ListView& view) {
    ListItem* item = view.currentItem();
    MasterList* master = item ? findSheetMasterList(view.sheet(), view.list()->category.view()) : nullptr;
    // The original name is preferred, so an item renamed in the sheet still finds its master item.
    ListItem* original = master ? findItemByAnyName(master->items, item->original.empty() ? item->name : item->original)
                                : nullptr;
    std::string help;
    // The data sheet has to carry the same tag as the master item. The loop does not stop at a
    // match, so the last one with a help file wins.
    if (original && view.sheet()->gameSystem)
        for (OpenDataSheet* data = view.sheet()->gameSystem->dataSheets; data; data = data->next)
            if (data->dataSheetTag == original->dataSheetTag && !data->helpFile.empty())
                help = data->helpFile.str();
    if (original && help.empty())
        help = view.sheet()->help;
    // Help is filled in only after a master item was found, so past this test both master and
    // original are set and can be dereferenced.
    if (help.empty()) {
        showMessage("Information not available for this item.");
        return;
    }
    std::string listName(master->name.view());
    if (showItemInfo(help, listName, original->name))
        showKeywordHelp(help, listName, original->name);
}

// Changed selection rules filter every shown list of the game system's sheets and Select Item anew.
void rulesChanged(GameSystem* gameSystem) {
    for (FileInfo* sheet : openSheets()) {
        if (sheet->gameSystem != gameSystem)
            continue;
        // A list without a view is passed over, since it has no rows on screen to filter again.
        for (int i = 0; i < sheet->listCount; ++i)
            if (ListView* view = viewOfList(&sheet->lists[static_cast<size_t>(i)]))
                view->fill();
        for (DialogWindow& dialog : sheet->dialogs)
            for (DialogField* field = dialog.fields; field; field = field->next)
                if (field->kind == FieldList && field->list)
                    if (ListView* view = viewOfList(field->list))
                        view->fill();
    }
    if (SelectItemDialog* select = selectItemWindow())
        select->rulesChanged();
}

// This is the gate for listProcCommand and listCommandState. The last test admits 100 format ids:
// offset 0 is the default format and offset 3 the third alternative. Both callers treat what
// reaches their default branch as a format id, so a new id added here needs its own case there, or
// in listProcCommand a registration, or it would be taken for a format choice.
bool isListCommandId(int id) {
    switch (id) {
    case CmdUndo: case CmdCut: case CmdCopy: case CmdPaste: case CmdClear: case CmdSelectAll: case CmdSearch:
    case CmdSearchAgain: case CmdSort: case CmdSelectItem: case CmdInsertSublist: case CmdModify:
    case CmdOpenCloseSublist: case CmdSelectFromMasterList: case CmdShowRequirements: case CmdListSummary:
    case CmdEditProperties: case CmdDeleteItem: case CmdAddOne: case CmdSubtractOne: case CmdItemNotes:
    case CmdMoveUp: case CmdMoveDown: case CmdListFormatPopup: case CmdItemInfo: case CmdSelectionRules:
        return true;
    default:
        return id >= CmdListFormatDefault && id < CmdListFormatDefault + 100;
    }
}

// Names the commands after which listProcCommand calls showTotals. Undo, Cut and Paste are not
// among them because they return earlier and have the totals recomputed on their own path.
bool isRecomputingCommand(int id) {
    switch (id) {
    case CmdClear: case CmdDeleteItem: case CmdModify: case CmdSelectItem: case CmdInsertSublist:
    case CmdSelectFromMasterList: case CmdOpenCloseSublist: case CmdAddOne: case CmdSubtractOne:
    case CmdMoveUp: case CmdMoveDown:
        return true;
    default:
        return false;
    }
}

void showListFormatPopup(ListView& view) {
    if (view.list()->altFormats.empty())
        return;
    QMenu menu;
    QAction* own = menu.addAction("Default Format");
    // The entries here carry the format number itself, 0 for the default and i + 1 for the others,
    // which is what chooseListFormat expects. The menu filled by fillListFormatMenu carries
    // command ids instead.
    own->setData(0);
    own->setCheckable(true);
    own->setChecked(view.list()->currentAltFormat == 0);
    for (int i = 0; i < view.list()->altFormats.count(); ++i) {
        QString name = QString::fromStdString(view.list()->altFormats.at(i)->name).replace("&&", "&");
        QAction* action = menu.addAction(name);
        action->setData(i + 1);
        action->setCheckable(true);
        action->setChecked(view.list()->currentAltFormat == i + 1);
    }
    // exec gives null when the menu is dismissed, and the format then stays as it is.
    if (QAction* chosen = menu.exec(QCursor::pos()))
        chooseListFormat(view.sheet(), *view.list(), chosen->data().toInt());
}

}  // namespace

// Sets, stores and shows a format. A choice outside 0 to the number of formats leaves the current
// one in place, and that one is then stored and drawn again.
void chooseListFormat(FileInfo* sheet, ListWindow& list, int choice) {
    if (choice >= 0 && choice <= list.altFormats.count())
        list.currentAltFormat = choice;
    // Choices count from 1 and the array from 0, so choice 2 reads entry 1.
    const AltFormat* chosen = list.currentAltFormat > 0 ? list.altFormats.at(list.currentAltFormat - 1) : nullptr;
    auto key = openProgramKey();
    // The format's name is stored rather than its number, so the choice still holds if the formats
    // are reordered. The default is stored as an empty string.
    writeRegistryString(key.get(), AltFormatSection, altFormatKey(sheet, list), chosen ? chosen->name : "");
    if (ListView* view = viewOfList(&list))
        view->widget()->viewport()->update();
    if (ListView* view = viewOfList(&list))
        if (QWidget* window = view->commandWindow())
            window->update();
    for (MdiChild* window : windowsOfSheet(sheet))
        sendSheetMessage(window, SheetMessage::Repaint);
}

// Turns the stored name back into a format number. With the formats "Short" and "Long", a stored
// "long" gives 2; a name that no format has gives 0, the default.
int storedListFormat(const FileInfo* sheet, const ListWindow& list) {
    if (list.altFormats.empty())
        return 0;
    auto key = openProgramKey();
    std::string name = readRegistryString(key.get(), AltFormatSection, altFormatKey(sheet, list), "", 65);
    // An empty stored name means the default, so it must not match a format whose own name is
    // empty.
    for (int i = 0; i < list.altFormats.count(); ++i)
        if (!name.empty() && equalsNoCase(list.altFormats.at(i)->name, name))
            return i + 1;
    return 0;
}

// Returns false for a command it does not take, so that the caller can offer it elsewhere. The
// order matters: Undo and the transfer commands are handled before the registry is asked, and the
// switch sees only what is left.
bool listProcCommand(ListView& view, int id) {
    if (!isListCommandId(id) || !view.sheet() || !view.list())
        return false;
    AdjustmentReportScope oneReport;  // a command reports an item's faulty adjustments once
    // Undo takes back the sheet's last change (its menu state is registered with the sheet's).
    if (id == CmdUndo) {
        undoLast(view.sheet());
        showTotals(view);
        return true;
    }
    // The transfer code updates totals and windows itself, so this path leaves before showTotals.
    if (isItemTransferCommand(id)) {
        runItemTransferCommand(view, id);
        return true;
    }
    // The list tools (sort, search, summary...) are registered commands of their own module.
    if (registeredCommand(id))
        return false;
    // Commands on a single item are still reported as handled when there is no current row; they
    // just do nothing.
    bool hasRow = view.currentItem() != nullptr;
    switch (id) {
    case CmdClear: case CmdDeleteItem: deleteSelection(view); break;
    case CmdMoveUp: case CmdMoveDown: if (hasRow) moveCurrent(view, id == CmdMoveUp ? -1 : 1); break;
    case CmdSelectAll: view.widget()->selectAll(); break;
    case CmdSelectItem: case CmdInsertSublist: case CmdSelectFromMasterList: selectItems(view, id); break;
    case CmdModify: if (hasRow) modifyCurrent(view); break;
    case CmdOpenCloseSublist: if (hasRow) openOrModify(view); break;
    case CmdAddOne: case CmdSubtractOne: if (hasRow) stepCurrent(view, id == CmdAddOne ? 1 : -1); break;
    case CmdItemNotes:
        if (hasRow)
            runItemNotesDialog(view.commandWindow(), view.currentItem());
        break;
    case CmdItemInfo: if (hasRow) itemInfo(view); break;
    case CmdListFormatPopup: showListFormatPopup(view); break;
    default: chooseListFormat(view.sheet(), *view.list(), id - CmdListFormatDefault); break;
    }
    // This goes by the command and not by its outcome, so a cancelled Modify also recomputes and
    // repaints.
    if (isRecomputingCommand(id))
        showTotals(view);
    return true;
}

// Fills in the state of a list command; on false the state is left untouched. A list window uses
// looser rules than a list in a dialog: Delete needs only a non-empty list there, but a selected
// row in a dialog, and Sort accepts one item there, but needs two rows in a dialog.
bool listCommandState(ListView& view, int id, CommandState& state) {
    if (!isListCommandId(id) || !view.list())
        return false;
    const ListWindow& list = *view.list();
    int rows = view.widget() ? view.widget()->count() : 0;
    int selected = view.selectedCount();
    ListItem* caret = view.currentItem();
    bool one = selected == 1;
    bool belowMaximum = !listAtMaximum(list);
    bool windowRules = view.inListWindow();
    switch (id) {
    case CmdSort: state.enabled = windowRules ? list.items != nullptr : rows >= 2; break;
    case CmdClear: case CmdCut: case CmdCopy: case CmdDeleteItem:
        state.enabled = windowRules ? list.items != nullptr : selected > 0;
        break;
    case CmdSelectAll: case CmdSearch: case CmdSearchAgain: state.enabled = list.items != nullptr; break;
    case CmdUndo: state.enabled = canUndo(view.sheet()); break;
    case CmdPaste: state.enabled = itemsOnClipboard(); break;
    case CmdModify: case CmdOpenCloseSublist: case CmdEditProperties: case CmdItemInfo: case CmdMoveUp:
    case CmdMoveDown: case CmdItemNotes:
        state.enabled = one;
        break;
    case CmdShowRequirements: state.enabled = one && caret && !caret->requirements.empty(); break;
    case CmdAddOne: case CmdSubtractOne:
        // A sublist can be stepped only when its ItemSetListCost flag is set; ordinary items need
        // just the single selection.
        state.enabled = one && caret && (!caret->isSublist() || (caret->flags & ItemSetListCost));
        break;
    case CmdSelectItem: case CmdSelectFromMasterList: state.enabled = windowRules || belowMaximum; break;
    case CmdInsertSublist: state.enabled = windowRules || list.maxItems <= 0; break;
    case CmdListSummary: state.enabled = windowRules || rows > 0; break;
    case CmdSelectionRules: case CmdListFormatPopup: state.enabled = true; break;
    default:
        state.enabled = !list.altFormats.empty();
        // With format 2 in use, only the id CmdListFormatDefault + 2 is checked.
        state.checked = id - CmdListFormatDefault == list.currentAltFormat;
        break;
    }
    return true;
}

// Rebuilds the format entries behind the first action, which stays as the default entry. It can
// therefore run again on the same menu without piling up entries, but the caller has to supply
// that first action and its id.
void fillListFormatMenu(QMenu& menu, const ListWindow& list) {
    QList<QAction*> actions = menu.actions();
    // Starts at 1 to spare the default entry. Deleting a QAction also takes it out of the menu,
    // and the loop runs over a copy of the action list, so the indexes stay valid.
    for (qsizetype i = 1; i < actions.size(); ++i)
        delete actions[i];
    if (actions.isEmpty())
        return;
    QAction* own = actions.first();
    own->setCheckable(true);
    own->setEnabled(!list.altFormats.empty());
    own->setChecked(!list.altFormats.empty() && list.currentAltFormat == 0);
    for (int i = 0; i < list.altFormats.count(); ++i) {
        QAction* action = menu.addAction(QString::fromStdString(list.altFormats.at(i)->name).replace("&&", "&"));
        // The ids run on from the default's, so the first alternative is CmdListFormatDefault + 1.
        // isListCommandId accepts offsets below 100, which leaves room for 99 alternatives.
        action->setData(CmdListFormatDefault + 1 + i);
        action->setProperty("commandId", CmdListFormatDefault + 1 + i);
        action->setCheckable(true);
        action->setChecked(list.currentAltFormat == i + 1);
    }
}

// Builds the context menu afresh at each call and sets the enabling by its own rules, which count
// rows and selection even for a list window. A change to the rules in listCommandState does not
// reach this menu by itself.
void showListToolsMenu(ListView& view, const QPoint& at) {
    struct Entry {
        int id;
        const char* text;
    };
    static const Entry entries[] = {
        {CmdSelectItem, "&Select Item...\tIns"}, {CmdSelectFromMasterList, "Select from Master &List..."},
        {CmdInsertSublist, "Insert Su&blist"},   {0, nullptr},
        {CmdModify, "&Modify..."},               {CmdOpenCloseSublist, "&Open/Close Sublist"},
        {CmdEditProperties, "&Edit Properties..."}, {CmdItemNotes, "&Notes..."},
        {CmdShowRequirements, "S&how Requirements..."}, {CmdItemInfo, "Item &Info"}, {0, nullptr},
        {CmdAddOne, "&Add 1"},                    {CmdSubtractOne, "Subtract &1"}, {0, nullptr},
        {CmdCut, "Cu&t"},                         {CmdCopy, "&Copy"},
        {CmdPaste, "&Paste"},                     {CmdDeleteItem, "&Delete"},
        {0, nullptr},                             {CmdSort, "So&rt..."},
        {CmdListSummary, "List S&ummary..."},
    };
    QMenu menu;
    const ListWindow& list = *view.list();
    int rows = view.widget()->count();
    int selected = view.selectedCount();
    for (const Entry& entry : entries) {
        // An entry without text stands for a separator, and its id is not used.
        if (!entry.text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.text);
        action->setData(entry.id);
        bool enabled = true;
        switch (entry.id) {
        case CmdSelectItem: case CmdSelectFromMasterList: enabled = !listAtMaximum(list); break;
        case CmdInsertSublist: enabled = list.maxItems <= 0; break;
        case CmdModify: case CmdOpenCloseSublist: case CmdEditProperties: case CmdItemNotes: case CmdItemInfo:
        case CmdAddOne: case CmdSubtractOne:
            enabled = selected == 1;
            break;
        case CmdShowRequirements:
            enabled = selected == 1 && view.currentItem() && !view.currentItem()->requirements.empty();
            break;
        case CmdListSummary: enabled = rows > 0; break;
        case CmdCut: case CmdCopy: case CmdDeleteItem: enabled = selected > 0; break;
        case CmdPaste: enabled = itemsOnClipboard(); break;
        case CmdSort: enabled = rows >= 2; break;
        default: break;
        }
        action->setEnabled(enabled);
    }
    QMenu* formats = menu.addMenu("List &Format");
    QAction* own = formats->addAction("Default");
    own->setData(CmdListFormatDefault);
    fillListFormatMenu(*formats, list);
    // exec runs an event loop in which the window may be destroyed; the QPointer then turns null
    // and the choice is dropped.
    QPointer<QWidget> window = view.commandWindow();
    QAction* chosen = menu.exec(at);
    // The command goes through the window's onCommand and not straight to listProcCommand, which
    // turns registered commands down.
    if (chosen && window)
        if (auto* child = qobject_cast<MdiChild*>(window.data()))
            child->onCommand(chosen->data().toInt());
}

namespace {

void redrawRowHook(ListItem* item) { redrawItemRows(item); }

// Repaints the whole window around the list's view; a list that is not shown needs nothing.
void invalidateFooterHook(ListWindow* list) {
    if (ListView* view = viewOfList(list))
        if (QWidget* window = view->commandWindow())
            window->update();
}

}  // namespace

void installListCommands() {
    CommandHandler open;
    open.run = [](const CommandContext& context) {
        // The registered range keeps the index from 0 to MaxSheetLists - 1, but a sheet may hold
        // fewer lists, hence the test against listCount.
        int index = context.id - CmdListWindow0;
        if (!context.sheet || index >= context.sheet->listCount)
            return false;
        return openListWindow(context.sheet, index);
    };
    registerCommandRange(CmdListWindow0, CmdListWindow0 + MaxSheetLists - 1, open);
    setListViewsRefresher(refreshSheetListViews);
    // The present hooks are read first and only two of them replaced, so those set elsewhere stay
    // installed.
    ItemDisplayHooks hooks = itemDisplayHooks();
    hooks.redrawRow = redrawRowHook;
    hooks.invalidateListFooter = invalidateFooterHook;
    setItemDisplayHooks(hooks);
    setItemEditDialogRunner(runItemEditDialog);
    installItemTransferHooks();
    // Listeners are added, not replaced, so without this guard a second call could have each rules
    // change fill the views twice.
    static bool listening = false;
    if (!listening) {
        listening = true;
        addSelectionRulesListener(rulesChanged);
    }
}

}  // namespace scrivan
