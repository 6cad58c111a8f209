// The New File dialog and opening its template.
#include "gui/shell/new_file_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/messages.h"
#include "base/string_table.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gamesystem/new_file_choices.h"
#include "gui/shell/document_opening.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/text_file_window.h"
#include "script/script_runs.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// Asks for a game system and a template, then opens the choice as a new sheet, or a print template
// or text window instead. The constructor builds and wires the controls, OnInitDialog fills them,
// and a change of system refills the templates, which in turn refreshes the description. OnCommand
// ends the dialog with a result code, and OK first copies the selection into members that newFile
// reads after doModal returns. The list box and rows_ run in parallel, row for row, so they must
// be filled together.
NewFileDialog::NewFileDialog(QWidget* parent) : DialogObject("newFileDlg", parent, HelpContext) {
    setWindowTitle(QStringLiteral("New Character"));
    systems_ = new QComboBox(this);
    setControlId(systems_, GameSystemComboId);
    templates_ = new QListWidget(this);
    setControlId(templates_, TemplateListId);
    description_ = new QPlainTextEdit(this);
    description_->setReadOnly(true);
    setControlId(description_, DescriptionId);
    auto* systemLabel = new QLabel(QStringLiteral("&Game system:"), this);
    systemLabel->setBuddy(systems_);
    auto* templateLabel = new QLabel(QStringLiteral("&Template:"), this);
    templateLabel->setBuddy(templates_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(PrintTemplateButtonId, QStringLiteral("Print Te&mplate...")));
    buttons->addWidget(addButton(TextFileButtonId, QStringLiteral("Te&xt File")));
    buttons->addStretch(1);
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));

    auto* grid = new QGridLayout(this);
    grid->addWidget(systemLabel, 0, 0);
    grid->addWidget(systems_, 0, 1);
    grid->addWidget(templateLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(templates_, 1, 1);
    grid->addWidget(description_, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 4 + 12);
    resize(420, 320);

    connect(systems_, &QComboBox::currentIndexChanged, this, [this] { fillTemplateList(std::string()); });
    connect(templates_, &QListWidget::currentRowChanged, this, [this] { showDescription(); });
    connect(templates_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(1); });
}

bool NewFileDialog::OnInitDialog() {
    center();
    NewFileStart start = readNewFileStart();
    std::vector<std::string> rows = newFileGameSystemRows();
    // Adding the first row to an empty combo box already changes its index, which would fill the
    // templates for the wrong system. With the signal held back, the call below fills them once,
    // for the system finally chosen.
    QSignalBlocker quiet(systems_);
    for (const std::string& row : rows)
        systems_->addItem(QString::fromStdString(row));
    systems_->setCurrentIndex(chooseGameSystemRow(rows, start.gameSystem));
    fillTemplateList(start.templateName);
    return true;
}

// Takes the system from the combo box, so that has to be set first. The wanted name is a template
// to select again; a change of system passes an empty one.
void NewFileDialog::fillTemplateList(const std::string& wanted) {
    rows_ = newFileTemplateRows(systems_->currentText().toStdString());
    // Clearing and adding rows moves the current row, and each move would call showDescription
    // while the list box and rows_ disagree. The description is refreshed once at the end instead.
    QSignalBlocker quiet(templates_);
    templates_->clear();
    for (const FileListRow& row : rows_)
        templates_->addItem(QString::fromStdString(row.text));
    templates_->setCurrentRow(chooseTemplateRow(rows_, wanted));
    showDescription();
}

void NewFileDialog::showDescription() {
    int row = templates_->currentRow();
    // The current row is -1 when nothing is selected, for example in an empty list; the entry is
    // then null rather than read out of range.
    const CatalogEntry* entry = row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].entry
                                                                                 : nullptr;
    description_->setPlainText(QString::fromStdString(std::string(fileListDescription(entry))));
}

bool NewFileDialog::OnCommand(int id) {
    if (id == 1) {
        int row = templates_->currentRow();
        // Without a selected row the name stays empty, and newFile answers that with its message.
        templateName_ = row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].text : "";
        std::string systemRow = systems_->currentText().toStdString();
        gameSystem_ = gameSystemOfRow(systemRow);
        // Stored on OK only, so the other ways out leave the remembered system as it was. The row
        // text itself is stored, not the name derived from it.
        storeNewFileGameSystem(systemRow);
        done(1);
        return true;
    }
    if (id == 2) {
        // Differs from 1, 3 and 4, so newFile does nothing after it.
        done(-1);
        return true;
    }
    if (id == PrintTemplateButtonId) {
        done(NewPrintTemplateResult);
        return true;
    }
    if (id == TextFileButtonId) {
        done(NewTextFileResult);
        return true;
    }
    // Ids without a branch above, the Help button's 99 among them, go to the base class.
    return DialogObject::OnCommand(id);
}

void newFile(QWidget* frame) {
    NewFileDialog dialog(frame);
    int result = dialog.doModal();
    if (result == NewFileDialog::NewPrintTemplateResult)
        newPrintTemplateWindow();
    if (result == NewFileDialog::NewTextFileResult)
        newTextFileWindow();
    // Cancel leaves here, and so do the two results handled above, once their window has been
    // made.
    if (result != 1)
        return;
    std::string path = joinPath(sourceDirectory(), dialog.templateName());
    std::string located = fromFsPath(locateFile(path));
    // An empty name would make the joined path point at the source directory, so it is refused
    // along with a path that is no regular file.
    if (dialog.templateName().empty() || !QFileInfo(QString::fromStdString(located)).isFile()) {
        showMessageId(MsgIconWarning, StrCantOpenSheet, dialog.templateName().c_str());
        return;
    }
    // Remembered only once the file is known to exist, but before the sheet is opened, so a failed
    // opening still leaves it as the default.
    storeDefaultTemplate(dialog.templateName());
    std::string name = makeUntitledName();
    // The content comes from the located template, while the window gets the untitled name.
    SheetWindow* window = openSheetWindow(located, name, true, FileCharacterSheet);
    if (!window)
        return;
    FileInfo* sheet = window->sheet();
    reopenSheetWindows(sheet);
    // A template marked for it runs its character-generation script on the new sheet.
    if (sheet && (sheet->flags & SheetRunCharGen) && !sheet->generationScript.empty())
        runScriptFile(sheet, sheet->generationScript.str(), 1);
}

}  // namespace scrivan
