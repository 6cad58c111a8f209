// The Associated Files dialog.
#include "gui/dialogs/associated_files_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/registry_settings.h"
#include "gui/platform/path_display.h"
#include "sheet/associated_files.h"

namespace scrivan {
namespace {

// Edits a sheet's associated files in a modal dialog. The commands work on files_, a list made
// from the sheet, and accept stores it back into the sheet when OK is pressed or Open succeeds.
// Row N of list_ stands for entry N of files_, so each command changes both at the same index. The
// rows are for display only: names and paths are read from files_.
constexpr int AssociatedHelpContext = 202;
constexpr int ChooseHelpContext = 203;
enum AssociatedControl : int { ListId = 100, AddId = 101, RemoveId = 102, PrintId = 103, OpenId = 105, ChangeId = 106 };

}  // namespace

// The file list is built from *sheet at once, so the sheet must not be null; editAssociatedFiles
// checks this before it makes the dialog.
AssociatedFilesDialog::AssociatedFilesDialog(QWidget* parent, FileInfo* sheet, SheetOpener opener)
    : DialogObject("AssociatedFiles", parent, AssociatedHelpContext), sheet_(sheet), opener_(std::move(opener)),
      files_(std::make_unique<AssociatedFileList>(*sheet)) {
    setWindowTitle(QStringLiteral("Associated Files"));
    list_ = new QListWidget(this);
    list_->setTextElideMode(Qt::ElideMiddle);
    setControlId(list_, ListId);
    // A double click goes out as the Open command, so it takes the same path as the button.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(OpenId); });
    auto* print = new QCheckBox(QStringLiteral("Print with Character Sheet"), this);
    setControlId(print, PrintId);
    auto* buttons = new QVBoxLayout;
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addSpacing(8);
    buttons->addWidget(addButton(AddId, QStringLiteral("&Add...")));
    buttons->addWidget(addButton(ChangeId, QStringLiteral("&Change...")));
    buttons->addWidget(addButton(RemoveId, QStringLiteral("&Remove")));
    buttons->addWidget(addButton(OpenId, QStringLiteral("&Open")));
    buttons->addSpacing(8);
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0);
    layout->addWidget(print, 1, 0);
    layout->addLayout(buttons, 0, 1, 2, 1);
    resize(440, 280);
}

// Defaulted here because the header only declares AssociatedFileList, and the unique_ptr needs the
// complete type to delete it.
AssociatedFilesDialog::~AssociatedFilesDialog() = default;

// The entry must already stand in files_ at this row. The path is shortened to the list's width at
// this moment, and the tooltip carries it in full.
void AssociatedFilesDialog::insertRow(int row) {
    const std::string& name = files_->names()[static_cast<size_t>(row)];
    auto* item = new QListWidgetItem;
    item->setText(fitPathToWindow(list_, list_->viewport()->width() - 4, name));
    item->setToolTip(QString::fromStdString(name));
    bool exists = files_->exists(row);
    item->setData(Qt::UserRole, exists ? 1 : 0);
    // A missing file is only drawn in the disabled colour; its row can still be selected, changed
    // or removed.
    if (!exists)
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    list_->insertItem(row, item);
}

bool AssociatedFilesDialog::OnInitDialog() {
    center();
    for (int row = 0; row < files_->count(); ++row)
        insertRow(row);
    // With no files the current row is -1, which change, remove and open take as nothing chosen.
    list_->setCurrentRow(files_->count() > 0 ? 0 : -1);
    setCheck(PrintId, settingOn(setting::PrintAssociatedFiles));
    return true;
}

void AssociatedFilesDialog::add() {
    for (const std::string& name : addAssociatedFiles(*files_, ChooseHelpContext)) {
        // A negative row means that the list did not take the name, so no row is shown for it.
        int row = files_->add(name);
        if (row >= 0)
            insertRow(row);
    }
}

void AssociatedFilesDialog::change() {
    int row = list_->currentRow();
    if (row < 0 || row >= files_->count())
        return;
    std::optional<std::string> name =
        chooseAssociatedFile(*sheet_, ChooseHelpContext, files_->names()[static_cast<size_t>(row)]);
    if (!name || files_->change(row, *name) != AssociatedFileList::Change::Changed)
        return;
    // takeItem hands the item over to the caller, hence the delete. The row is then built anew,
    // since the text, the tooltip and the colour all depend on the name.
    delete list_->takeItem(row);
    insertRow(row);
    list_->setCurrentRow(row);
}

void AssociatedFilesDialog::remove() {
    int row = list_->currentRow();
    if (row < 0 || row >= files_->count())
        return;
    files_->remove(row);
    delete list_->takeItem(row);
    // The count is read after the row has gone. Removing row 2 of three selects min(2, 1) = 1, and
    // removing the only row gives min(0, -1) = -1, no selection.
    list_->setCurrentRow(std::min(row, list_->count() - 1));
}

void AssociatedFilesDialog::open() {
    int row = list_->currentRow();
    if (row < 0 || row >= files_->count() || !opener_)
        return;
    // The opener runs while the dialog is still up and before the edits are stored. When it
    // returns false the dialog stays open with its edits.
    if (opener_(files_->resolved(row)))
        accept();
}

void AssociatedFilesDialog::accept() {
    files_->storeInto(*sheet_);
    bool print = isChecked(PrintId);
    // The print choice is a program setting, not part of the sheet, and is written only when it
    // differs from the stored one.
    if (print != settingOn(setting::PrintAssociatedFiles)) {
        auto key = openProgramKey();
        writeSetting(key.get(), setting::PrintAssociatedFiles, print ? 1 : 0);
    }
    endDialog(1);
}

bool AssociatedFilesDialog::OnCommand(int id) {
    switch (id) {
    case AddId: add(); return true;
    case ChangeId: change(); return true;
    case RemoveId: remove(); return true;
    case OpenId: open(); return true;
    case 1: accept(); return true;
    // Cancel (2) and Help (99) are left to the base class.
    default: return DialogObject::OnCommand(id);
    }
}

void editAssociatedFiles(QWidget* owner, FileInfo* sheet, const SheetOpener& opener) {
    if (!sheet)
        return;
    AssociatedFilesDialog dialog(owner, sheet, opener);
    dialog.doModal();
}

}  // namespace scrivan
