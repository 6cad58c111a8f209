// The item notes dialog.
#include "gui/dialogs/item_notes_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/platform/help_viewer.h"
#include "gui/platform/run_dialog.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {

// Edits an item's notes in a modal dialog and writes the text back only when OK closes it and the
// text differs; a null item returns false before a dialog is built.
bool runItemNotesDialog(QWidget* owner, ListItem* item) {
    if (!item)
        return false;
    QDialog dialog(owner);
    dialog.setObjectName("itemNotes");
    dialog.setWindowTitle(QString::fromStdString(item->name));
    auto* text = new QPlainTextEdit(QString::fromStdString(item->notes), &dialog);
    text->setProperty("ctlId", 100);
    // A tab spans 16 average character widths (4 * 4) of the dialog's font.
    text->setTabStopDistance(4 * dialog.fontMetrics().averageCharWidth() * 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [] { openProgramHelp(173); });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(360, 240);
    text->setFocus();
    if (runDialog(owner, dialog) != QDialog::Accepted)
        return false;
    std::string notes = text->toPlainText().toStdString();
    if (notes == item->notes)
        return false;
    item->notes = notes;
    // An item without a sheet still takes its new notes and the call still returns true; the
    // property sheet counts on this when it edits the notes of its copy.
    if (item->sheet)
        markModified(item->sheet, 1);
    return true;
}

}  // namespace scrivan
