// The two choosers of text filters and print templates, and the hooks through which filter runs and
// printing reach them.
#include "gui/dialogs/filter_choosers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/limits.h"
#include "base/string_table.h"
#include "base/text.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/shell_state.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Runs two dialogs that pick filter and print template files from the catalogue: one stores both
// names in the sheet, the other hands a single name back to its caller. Menu commands and the
// hooks given to the filter runs both end in chooseFilters or chooseFilterFile, which build the
// dialog and report whether OK closed it. The last single choice lives in one static record, which
// the dialog reads when it opens and updates on OK, and which lastChosenFilter exposes.
constexpr size_t MaxChosenFilterChars = 255;

// What "Filter Name" remembers for the program's run: the last choice and the title it was made under.
struct LastChoice {
    std::string name;
    int titleId = 0;
};

// The record is created on first use and kept until the program ends, so references to it and to
// its name stay valid between dialogs.
LastChoice& lastChoice() {
    static LastChoice choice;
    return choice;
}

QString toQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The game system of the sheet, as the catalogue compares it; null lists every game system.
const std::string* sheetGameSystem(const FileInfo* sheet, std::string& holder) {
    // The holder owns the text behind the returned pointer, so it must outlive each use of that
    // pointer.
    holder = sheet ? sheet->gameSystemName.str() : std::string();
    return &holder;
}

void fillCombo(QComboBox* combo, const std::vector<FileListRow>& rows, const std::string& stored) {
    for (const FileListRow& row : rows)
        combo->addItem(toQ(row.text));
    // A stored name wins even when no row has it: both combo boxes are editable, so setCurrentText
    // puts the text in the edit field. Without one the first row is taken, and without rows the
    // box stays empty.
    if (!stored.empty())
        combo->setCurrentText(toQ(stored));
    else if (!rows.empty())
        combo->setCurrentIndex(0);
}

// The layout comes back without a parent; the grid that adds it takes it over.
QHBoxLayout* buttonRow(DialogObject* dialog) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = dialog->addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(dialog->addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(dialog->addButton(99, QStringLiteral("&Help")));
    return buttons;
}

// The window the choosers open over when a filter run asks for them.
QWidget* askingWindow() {
    // There is no active window while another application has the focus, so the main frame stands
    // in.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return shellState().frame;
}

bool chooseFilterFileHook(FileInfo* sheet, std::string& name, std::string_view pattern, int titleId, int kind) {
    return chooseFilterFile(askingWindow(), sheet, name, pattern, titleId, kind);
}

bool chooseFiltersHook(FileInfo* sheet) { return chooseFilters(askingWindow(), sheet); }

bool setCopyPrintFilters(const CommandContext& context) {
    QWidget* owner = context.window ? context.window : context.frame;
    // The window is marked only after OK has stored the names; Cancel leaves its mark alone.
    if (chooseFilters(owner, context.sheet) && context.window)
        context.window->setWindowModified(true);
    return true;
}

}  // namespace

GetFiltersDialog::GetFiltersDialog(QWidget* parent, FileInfo* sheet)
    : DialogObject("GetFiltersDlg", parent, HelpContext), sheet_(sheet) {
    setWindowTitle(QStringLiteral("Set Copy/Print Filters"));
    filters_ = new QComboBox(this);
    filters_->setEditable(true);
    setControlId(filters_, CopyFilterComboId);
    templates_ = new QComboBox(this);
    templates_->setEditable(true);
    setControlId(templates_, PrintTemplateComboId);
    auto* filterLabel = new QLabel(QStringLiteral("&Copy filter:"), this);
    filterLabel->setBuddy(filters_);
    auto* templateLabel = new QLabel(QStringLiteral("&Print template:"), this);
    templateLabel->setBuddy(templates_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(filterLabel, 0, 0);
    grid->addWidget(filters_, 0, 1);
    grid->addWidget(templateLabel, 1, 0);
    grid->addWidget(templates_, 1, 1);
    // Row 2 is empty and takes up spare height, which keeps the fields at the top and the buttons
    // at the bottom.
    grid->setRowStretch(2, 1);
    grid->addLayout(buttonRow(this), 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(380);
}

bool GetFiltersDialog::OnInitDialog() {
    center();
    std::string system;
    const std::string* gameSystem = sheetGameSystem(sheet_, system);
    // The sheet is used without a test here, because chooseFilters turns a null sheet away before
    // it builds the dialog.
    fillCombo(templates_, fillFileList(gameSystem, "*.prt", FilePrintTemplate), sheet_->printTemplate.str());
    fillCombo(filters_, fillFileList(gameSystem, "*.flt", FileTextFilter), sheet_->filter.str());
    return true;
}

bool GetFiltersDialog::OnCommand(int id) {
    if (id != 1)
        return DialogObject::OnCommand(id);
    // The sheet is written only on OK. Typed names are stored whether or not they are listed, cut
    // to MaxPathChars.
    sheet_->printTemplate = utf8Cut(templates_->currentText().toStdString(), MaxPathChars);
    sheet_->filter = utf8Cut(filters_->currentText().toStdString(), MaxPathChars);
    markModified(sheet_, 1);
    done(1);
    return true;
}

// The name is kept by reference and must outlive the dialog, while the pattern is copied into a
// string of its own.
FilterNameDialog::FilterNameDialog(QWidget* parent, FileInfo* sheet, std::string& name, std::string_view pattern,
                                   int titleId, int kind)
    : DialogObject("askForFilter", parent, HelpContext), sheet_(sheet), name_(name), pattern_(pattern),
      titleId_(titleId), kind_(kind) {
    files_ = new QListWidget(this);
    setControlId(files_, FileListId);
    gameSystem_ = new QLabel(this);
    setControlId(gameSystem_, GameSystemId);
    description_ = new QLineEdit(this);
    description_->setReadOnly(true);
    setControlId(description_, DescriptionId);
    blank_ = new QCheckBox(QStringLiteral("&Print Blank Character Sheet"), this);
    setControlId(blank_, BlankSheetId);
    auto* systemLabel = new QLabel(QStringLiteral("Game system:"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(systemLabel, 0, 0);
    grid->addWidget(gameSystem_, 0, 1);
    grid->addWidget(files_, 1, 0, 1, 2);
    grid->addWidget(description_, 2, 0, 1, 2);
    grid->addWidget(blank_, 3, 0, 1, 2);
    grid->addLayout(buttonRow(this), 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumSize(340, 320);

    connect(files_, &QListWidget::currentRowChanged, this, [this] { showDescription(); });
    connect(files_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(1); });
}

bool FilterNameDialog::OnInitDialog() {
    center();
    std::string sheetName = sheet_ ? sheet_->name.str() : std::string();
    setWindowTitle(toQ(loadString(titleId_)).replace(QStringLiteral("%s"), toQ(sheetName)));
    LastChoice& last = lastChoice();
    // A choice made under another title is forgotten at once: after one under 261, opening with
    // 262 empties the name, and lastChosenFilter stays empty if the user then cancels.
    if (last.titleId != titleId_)
        last = LastChoice{std::string(), titleId_};
    std::string system;
    rows_ = fillFileList(sheetGameSystem(sheet_, system), pattern_, kind_);
    gameSystem_->setText(toQ(system));
    QSignalBlocker quiet(files_);
    for (const FileListRow& row : rows_)
        files_->addItem(toQ(row.text));
    int wanted = rows_.empty() ? -1 : 0;
    // The remembered name is searched after the caller's default and so overrides it. With rows a,
    // b and c, default b and remembered c, wanted goes from 0 to 1 to 2; if c were not listed it
    // would stay 1. The comparison respects case.
    for (const std::string* name : {&name_, &last.name})
        for (size_t i = 0; !name->empty() && i < rows_.size(); ++i)
            if (rows_[i].text == *name)
                wanted = static_cast<int>(i);
    files_->setCurrentRow(wanted);
    // The list's signals are still blocked, so the first description has to be shown by hand.
    showDescription();
    bool templates = endsWithNoCase(pattern_, ".prt");
    blank_->setVisible(templates);
    // Disabling the box as well as hiding it makes the isEnabled test in OnCommand give false for
    // patterns other than ".prt".
    blank_->setEnabled(templates);
    return true;
}

void FilterNameDialog::showDescription() {
    int row = files_->currentRow();
    const CatalogEntry* entry = row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].entry
                                                                                 : nullptr;
    description_->setText(toQ(fileListDescription(entry)));
    // A description longer than the box reads from its start.
    description_->setCursorPosition(0);
}

bool FilterNameDialog::OnCommand(int id) {
    if (id == 2) {
        done(0);
        return true;
    }
    if (id != 1)
        return DialogObject::OnCommand(id);
    int row = files_->currentRow();
    // OK without a selected row does nothing, and the dialog stays open.
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return true;
    name_ = rows_[static_cast<size_t>(row)].text;
    lastChoice().name = utf8Cut(name_, MaxChosenFilterChars);
    blankSheet_ = blank_->isEnabled() && blank_->isChecked();
    done(1);
    return true;
}

bool chooseFilters(QWidget* owner, FileInfo* sheet) {
    if (!sheet)
        return false;
    GetFiltersDialog dialog(owner, sheet);
    return dialog.doModal() == 1;
}

bool chooseFilterFile(QWidget* owner, FileInfo* sheet, std::string& name, std::string_view pattern, int titleId,
                      int kind) {
    // The dialog writes to this copy, so the caller's name changes only after OK.
    std::string chosen = name;
    FilterNameDialog dialog(owner, sheet, chosen, pattern, titleId, kind);
    if (dialog.doModal() != 1)
        return false;
    name = chosen;
    // The blank-sheet mode is set only for print templates, to on or off as chosen; choosing a
    // text filter leaves it as it was.
    if (endsWithNoCase(pattern, ".prt"))
        setBlankSheet(dialog.blankSheetChosen());
    return true;
}

const std::string& lastChosenFilter() { return lastChoice().name; }

void installFilterChooserCommands() {
    // These hooks take no window, so they find an owner through askingWindow when they are called.
    setFilterChoosers({chooseFilterFileHook, chooseFiltersHook, lastChosenFilter});
    registerCommand(CmdSetCopyPrintFilters, {setCopyPrintFilters, {}, true});
}

}  // namespace scrivan
