// Cut, Copy and Paste of list items on the list views.
#include "gui/windows/item_transfer_commands.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>

#include <memory>

#include "base/message_style.h"
#include "base/program_clipboard.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/sheet_message.h"
#include "gui/windows/list_views.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"
#include "items/item_values.h"
#include "rules/item_clipboard_ops.h"
#include "rules/item_transfer.h"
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

void paste(ListView& view) {
    FileInfo* sheet = view.sheet();
    int row = view.widget()->currentRow();
    int pasted = pasteItems(sheet, view.list(), &view.box(), row);
    if (pasted > 0) {
        markModified(sheet, 1);
        showChanges(sheet);
    }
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
