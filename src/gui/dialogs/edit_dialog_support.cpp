// The editing dialogs' shared pieces and the options clipboard.
#include "gui/dialogs/edit_dialog_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>

#include "gui/platform/dialog_object.h"
#include "gui/platform/filter_clipboard.h"
#include "rules/option_edit_session.h"

namespace scrivan {
namespace {

ItemOption* theClipboardChain = nullptr;

QString optionsMimeType() { return clipboardFormatMimeType("SCROptFormat"); }

}  // namespace

QLineEdit* addIdEdit(DialogObject* dialog, QFormLayout* form, int id, const QString& label, int maxLength) {
    auto* edit = new QLineEdit(dialog);
    dialog->setControlId(edit, id);
    edit->setMaxLength(maxLength);
    form->addRow(label, edit);
    return edit;
}

int currentRow(const QListWidget* list) { return list->currentItem() ? list->currentRow() : -1; }

void putOptionsOnClipboard(ItemOption* chain) {
    freeOptionChain(theClipboardChain);
    theClipboardChain = chain;
    auto* data = new QMimeData;
    data->setData(optionsMimeType(), QByteArray("1"));
    QApplication::clipboard()->setMimeData(data);
}

const ItemOption* clipboardOptions() { return clipboardHasOptions() ? theClipboardChain : nullptr; }

bool clipboardHasOptions() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return theClipboardChain && data && data->hasFormat(optionsMimeType());
}

}  // namespace scrivan
