// Cut, Copy and Paste of list items on the list views.
#include "gui/windows/item_transfer_commands.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/message_style.h"
#include "base/program_clipboard.h"
#include "base/registry_settings.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/sheet_message.h"
#include "gui/windows/list_views.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"
#include "items/item_values.h"
#include "rules/item_clipboard_ops.h"
#include "rules/item_transfer.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "rules/requirement_eval.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Every list's total again and every window of the sheet repainted.
void showChanges(FileInfo* sheet) {
    for (int i = 0; i < sheet->listCount; ++i)
        computeListTotal(sheet, &sheet->lists[static_cast<size_t>(i)]);
    for (MdiChild* window : windowsOfSheet(sheet))
        sendSheetMessage(window, SheetMessage::Repaint);
}

// The list box gives up the focus and takes it back, so that it draws its caret anew.
void refocus(ListView& view) {
    QListWidget* widget = view.widget();
    if (!widget || !widget->hasFocus())
        return;
    widget->clearFocus();
    widget->setFocus(Qt::OtherFocusReason);
}

void cutOrCopy(ListView& view, bool cut) {
    QPointer<QListWidget> widget(view.widget());
    FileInfo* sheet = view.sheet();
    auto set = std::make_unique<ItemTransferSet>(sheet);
    if (!set->collect(sheet, view.box()))
        return;
    bool withAssociated = false;
    if (set->hasAssociated()) {
        int answer = askAssociatedItems(cut);
        if (answer != ResultYes && answer != ResultNo)
            return;
        withAssociated = answer == ResultYes;
    }
    // The question ran an event loop: the view may have gone with its window.
    if (!widget)
        return;
    if (!cut) {
        copyItems(sheet, view.list(), &view.box(), std::move(set), withAssociated);
        return;
    }
    if (cutItems(sheet, view.list(), &view.box(), std::move(set), withAssociated)) {
        refocus(view);
        showChanges(sheet);
    }
}

std::unordered_set<const ListItem*> itemsOfList(const ListWindow* list) {
    std::unordered_set<const ListItem*> items;
    walkItemTree(list->items, [&](ListItem* node) {
        items.insert(node);
        return ItemWalk::Continue;
    });
    return items;
}

// Takes the paste back: every item it put into the list goes again with the items it added
// elsewhere, and the row that was current is selected.
void takeBackPaste(ListView& view, const std::unordered_set<const ListItem*>& before, int oldRow) {
    FileInfo* sheet = view.sheet();
    ListWindow* list = view.list();
    std::vector<ListItem*> pasted;
    walkItemTree(list->items, [&](ListItem* node) {
        if (before.count(node))
            return ItemWalk::Continue;
        pasted.push_back(node);
        return ItemWalk::SkipChildren;
    });
    for (ListItem* item : pasted)
        deleteItemWithAutoItems(sheet, list, item);
    syncListBox(view.box(), list->items);
    if (view.box().count() > 0 && oldRow >= 0)
        selectOnly(view.box(), std::min(oldRow, view.box().count() - 1));
    refreshListViews(sheet);
}

// A paste that leaves the list's check failing asks about the item at the row before pasting;
// a refusal takes the paste back, and the sheet is marked modified only when the paste stays.
void paste(ListView& view) {
    QPointer<QListWidget> widget(view.widget());
    FileInfo* sheet = view.sheet();
    ListWindow* list = view.list();
    int oldRow = widget->currentRow();
    ListItem* atRow = view.currentItem();
    std::unordered_set<const ListItem*> before = itemsOfList(list);
    int row = oldRow;
    int pasted = pasteItems(sheet, list, &view.box(), row);
    if (pasted <= 0 || !widget)
        return;
    std::optional<std::string> failed;
    if (settingOn(setting::CheckReq) && checkListExpression(sheet, list, failed) && failed) {
        bool refused = badValueRefused(atRow);
        int answer = askUnacceptableValue(nullptr, atRow, *failed, refused);
        // The question ran an event loop: the view may have gone with its window.
        if (!widget)
            return;
        if (refused || answer != ResultOk) {
            takeBackPaste(view, before, oldRow);
            showChanges(sheet);
            return;
        }
    }
    markModified(sheet, 1);
    showChanges(sheet);
}

ListBox* listBoxOfView(const ListWindow* list) {
    ListView* view = viewOfList(list);
    return view ? &view->box() : nullptr;
}

bool askPasteRequirements(FileInfo* sheet, ListWindow* list, ListItem* item) {
    return showRequirements(QApplication::activeWindow(), sheet, list, item, true, nullptr);
}

}  // namespace

bool isItemTransferCommand(int id) { return id == CmdCut || id == CmdCopy || id == CmdPaste; }

void runItemTransferCommand(ListView& view, int id) {
    if (!view.sheet() || !view.list() || !view.widget())
        return;
    if (id == CmdPaste)
        paste(view);
    else
        cutOrCopy(view, id == CmdCut);
}

bool itemsOnClipboard() { return clipboardOffers(ClipFormat::Item) || clipboardOffers(ClipFormat::ItemArray); }

void installItemTransferHooks() {
    setListBoxFinder(listBoxOfView);
    setPasteRequirementsPrompt(askPasteRequirements);
}

}  // namespace scrivan
