// The editing dialogs' shared pieces and the options clipboard.
#include "gui/dialogs/edit_dialog_support.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "gui/platform/dialog_object.h"
#include "items/option_clipboard.h"
#include "sheet/records.h"

namespace scrivan {

// Gives the editing dialogs a labelled line edit, and helpers that read list rows, typed letters
// and the option clipboard. The dialog is the parent of the line edit; the form only lays it out.
QLineEdit* addIdEdit(DialogObject* dialog, QFormLayout* form, int id, const QString& label, int maxLength) {
    auto* edit = new QLineEdit(dialog);
    dialog->setControlId(edit, id);
    edit->setMaxLength(maxLength);
    form->addRow(label, edit);
    return edit;
}

int currentRow(const QListWidget* list) { return list->currentItem() ? list->currentRow() : -1; }

char32_t typedLetter(const QKeyEvent* event) {
    QList<uint> codes = event->text().toUcs4();
    // toUcs4 joins a surrogate pair into one code, so size 1 means one character. "é" passes,
    // while a space or an empty text gives 0.
    if (codes.size() != 1 || !QChar::isLetterOrNumber(codes.front()))
        return 0;
    return codes.front();
}

bool putOptionsOnClipboard(ItemOption* chain) {
    if (copyOptionToClipboard(chain))
        return true;
    // The clipboard did not take the chain, so it ends here; the caller must not use it after
    // false.
    freeOptionList(chain);
    return false;
}

const ItemOption* clipboardOptions() { return getClipboardOption(); }

bool clipboardHasOptions() { return getClipboardOption() != nullptr; }

}  // namespace scrivan
