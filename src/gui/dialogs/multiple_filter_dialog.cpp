// The multiple-filtering dialog: its controls, their states by mode, and the run it starts.
#include "gui/dialogs/multiple_filter_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/limits.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "gui/platform/filter_clipboard.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/qt_host.h"
#include "gui/platform/qt_list_box.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Runs one filter, or a print template, over several character sheets and sends the output where
// the chosen mode says. Every choice ends in updateControls, which derives what is enabled from
// mode_, the file list and the fields. run() takes a snapshot of the options and paths, passes the
// dialog itself to runMultipleFilterJob and afterwards drops the files that were processed. During
// the job showStatus and stopRequested pump events, so OnCommand can be entered while run() is
// still active; running_ and stop_ govern what it does then.
QString toQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Tests both a type read from the settings and a command id, since the modes double as the ids of
// their radio buttons. The modes must stay contiguous from MultiSingleFile to MultiClipboard.
bool isMode(int id) { return id >= MultiSingleFile && id <= MultiClipboard; }

}  // namespace

MultipleFilterDialog::MultipleFilterDialog(QWidget* parent, const std::string* filterName)
    : DialogObject("MultipleFilter", parent, HelpContext), givenFilter_(filterName) {
    setWindowTitle(QStringLiteral("Multiple Character Sheet Filter"));
    filterList_ = new QListWidget(this);
    setControlId(filterList_, FilterListId);
    description_ = new QLineEdit(this);
    description_->setReadOnly(true);
    setControlId(description_, DescriptionId);
    status_ = new QLabel(this);
    setControlId(status_, StatusId);

    auto* filters = new QVBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(filterList_);
    filters->addWidget(filterLabel);
    filters->addWidget(filterList_, 1);
    filters->addWidget(description_);

    auto* top = new QHBoxLayout;
    top->addWidget(buildFilesColumn(), 1);
    top->addLayout(filters, 1);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(QStringLiteral("Status:"), this));
    statusRow->addWidget(status_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* runButton = addButton(RunId, QStringLiteral("&Run"));
    runButton->setDefault(true);
    buttons->addWidget(runButton);
    buttons->addWidget(addButton(2, QStringLiteral("Close")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buildOutputBox());
    layout->addLayout(statusRow);
    layout->addLayout(buttons);
    resize(620, 520);

    // Fires when the user moves through the filters; code that refills or reselects the list
    // blocks it and calls showDescription itself.
    connect(filterList_, &QListWidget::currentRowChanged, this, [this] {
        showDescription();
        updateControls();
    });
}

// Cleared in the destructor's body, while the list widget that files_ is attached to still exists;
// Qt deletes the child widgets later, in the base class destructor.
MultipleFilterDialog::~MultipleFilterDialog() { files_.clear(); }

QWidget* MultipleFilterDialog::buildFilesColumn() {
    auto* column = new QWidget(this);
    fileList_ = new QListWidget(column);
    setControlId(fileList_, FileListId);
    auto* label = new QLabel(QStringLiteral("Character sheets:"), column);
    auto* include = new QCheckBox(QStringLiteral("Include Associated Files"), column);
    setControlId(include, IncludeAssociatedId);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(SelectFilesId, QStringLiteral("&Select Files...")));
    buttons->addWidget(addButton(RemoveId, QStringLiteral("Remove")));
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(fileList_, 1);
    layout->addLayout(buttons);
    layout->addWidget(include);
    connect(fileList_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(RemoveId); });
    return column;
}

QWidget* MultipleFilterDialog::buildOutputBox() {
    auto* box = new QGroupBox(QStringLiteral("Output"), this);
    auto* grid = new QGridLayout(box);
    // The order here fixes the grid row of each button, since the row is the number of buttons
    // made so far: clipboard 0, single file 1, per file 2, template 3, filter 4. The fields added
    // further down use the fixed rows 1 to 4 and must follow any change of order.
    const std::pair<int, const char*> modes[] = {
        {MultiClipboard, "&Copy to Clipboard"}, {MultiSingleFile, "Si&ngle File:"}, {MultiPerFile, "&Multiple:"},
        {MultiPrintTemplate, "&Print through Template:"}, {MultiPrintFilter, "Pr&int through Filter:"}};
    for (const auto& [id, text] : modes) {
        auto* button = new QRadioButton(QString::fromUtf8(text), this);
        setControlId(button, id);
        connect(button, &QRadioButton::clicked, this, [this, id = id] { dispatchCommand(id); });
        grid->addWidget(button, static_cast<int>(modeButtons_.size()), 0);
        modeButtons_.push_back(button);
    }
    auto check = [this](int id, const char* text) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        setControlId(box, id);
        connect(box, &QCheckBox::clicked, this, [this, id] { dispatchCommand(id); });
        return box;
    };
    outputFile_ = new QLineEdit(this);
    outputFile_->setMinimumWidth(220);
    setControlId(outputFile_, OutputFileId);
    extension_ = new QLineEdit(this);
    extension_->setMaxLength(static_cast<int>(MaxExtensionChars));
    setControlId(extension_, ExtensionId);
    auto* single = new QHBoxLayout;
    single->addWidget(outputFile_, 1);
    single->addWidget(addButton(BrowseId, QStringLiteral("&Browse")));
    single->addWidget(check(AppendId, "&Append to This File"));
    auto* printing = new QHBoxLayout;
    printing->addWidget(check(SamePageId, "Print on Same Page"));
    printing->addWidget(check(PreviewId, "Pre&view"));
    printing->addStretch(1);
    grid->addLayout(single, 1, 1);
    grid->addWidget(extension_, 2, 1, Qt::AlignLeft);
    grid->addWidget(check(AskForTemplateId, "Ask for Template"), 3, 1);
    grid->addLayout(printing, 4, 1);
    grid->setColumnStretch(1, 1);
    // Typing has to be followed here because the output path and extension are among the options
    // that decide whether Run is enabled.
    connect(outputFile_, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(extension_, &QLineEdit::textChanged, this, [this] { updateControls(); });
    return box;
}

bool MultipleFilterDialog::OnInitDialog() {
    center();
    settings_ = readMultipleFilterSettings();
    // A filter named by the caller overrides the remembered choices: print through it, on the same
    // page, with no game system, so that the list is not narrowed and the filter can be found in
    // it.
    if (givenFilter_) {
        settings_.type = MultiPrintFilter;
        settings_.samePage = true;
        settings_.gameSystem.clear();
        settings_.filterName = *givenFilter_;
    }
    // A stored type outside the range of modes falls back to the single file mode, so one radio
    // button is checked in any case.
    mode_ = isMode(settings_.type) ? settings_.type : MultiSingleFile;
    for (QRadioButton* button : modeButtons_)
        button->setChecked(button->property("ctlId").toInt() == mode_);
    setCheck(SamePageId, settings_.samePage);
    setCheck(IncludeAssociatedId, settings_.includeAssociatedFiles);
    setCheck(PreviewId, settings_.preview);
    extension_->setText(toQ(settings_.extension));
    // The system comes from the settings, or from currentGameSystem() when they hold none. With a
    // given filter it stays empty, which fillFilterList passes on as null.
    std::string system = givenFilter_ ? std::string() : settings_.gameSystem;
    if (system.empty() && !givenFilter_)
        system = currentGameSystem();
    files_.attach(std::make_unique<QtListBox>(fileList_));
    fillFilterList(system);
    updateControls();
    return true;
}

void MultipleFilterDialog::fillFilterList(const std::string& gameSystem) {
    filterListSystem_ = gameSystem;
    filterRows_ = fillFileList(gameSystem.empty() ? nullptr : &gameSystem, "*.flt", FileTextFilter);
    // Without the blocker, clearing and filling would fire currentRowChanged, whose handler calls
    // updateControls, which can call this method again while filterRows_ and the widget are out of
    // step. Row i of the widget must match filterRows_[i].
    QSignalBlocker quiet(filterList_);
    filterList_->clear();
    for (const FileListRow& row : filterRows_)
        filterList_->addItem(toQ(row.text));
    selectRememberedFilter();
}

void MultipleFilterDialog::selectRememberedFilter() {
    QSignalBlocker quiet(filterList_);
    // Starts from the first row, or -1 for an empty list, and moves to the row whose text is
    // settings_.filterName. That name comes from the settings, the caller or the last run that
    // used a filter.
    int wanted = filterRows_.empty() ? -1 : 0;
    for (size_t i = 0; i < filterRows_.size(); ++i)
        if (filterRows_[i].text == settings_.filterName)
            wanted = static_cast<int>(i);
    filterList_->setCurrentRow(wanted);
    showDescription();
}

void MultipleFilterDialog::showDescription() {
    int row = filterList_->currentRow();
    // A current row of -1, as in an empty list, gives a null entry and not an index out of range.
    const CatalogEntry* entry =
        row >= 0 && row < static_cast<int>(filterRows_.size()) ? filterRows_[static_cast<size_t>(row)].entry : nullptr;
    description_->setText(toQ(fileListDescription(entry)));
}

std::string MultipleFilterDialog::selectedFilter() const {
    int row = filterList_->currentRow();
    return row >= 0 && row < static_cast<int>(filterRows_.size()) ? filterRows_[static_cast<size_t>(row)].text
                                                                   : std::string();
}

MultipleFilterOptions MultipleFilterDialog::options() const {
    MultipleFilterOptions options;
    options.mode = mode_;
    options.filterName = selectedFilter();
    options.outputPath = outputFile_->text().toStdString();
    options.append = isChecked(AppendId);
    options.extension = extension_->text().toStdString();
    options.askForTemplate = isChecked(AskForTemplateId);
    options.samePage = isChecked(SamePageId);
    options.preview = isChecked(PreviewId);
    return options;
}

void MultipleFilterDialog::updateControls() {
    // Asked for before anything is disabled, because Qt takes the focus away from a widget that
    // becomes disabled.
    QWidget* focused = QApplication::focusWidget();
    if (running_) {
        // Only widgets with a control id are switched off; the labels and containers have none and
        // stay enabled, which matters because a child cannot be enabled inside a disabled parent.
        // Close and the status line are then switched on again so that the run can be stopped and
        // followed.
        for (QWidget* child : findChildren<QWidget*>())
            if (child->property("ctlId").isValid())
                child->setEnabled(false);
        for (QWidget* kept : {getItem(2), getItem(StatusId)})
            kept->setEnabled(true);
        return;
    }
    // Everything is enabled first and then restricted by mode, so no state from an earlier mode or
    // a finished run is left over.
    for (QWidget* child : findChildren<QWidget*>())
        child->setEnabled(true);
    // The filters follow the game system of the chosen files, and the list is refilled only when
    // that system differs by more than case. With no files left the last list stays.
    if (files_.count() > 0 && !equalsNoCase(files_.gameSystem(), filterListSystem_))
        fillFilterList(files_.gameSystem());
    for (int id : {OutputFileId, AppendId, BrowseId})
        getItem(id)->setEnabled(mode_ == MultiSingleFile);
    getItem(ExtensionId)->setEnabled(mode_ == MultiPerFile);
    getItem(AskForTemplateId)->setEnabled(mode_ == MultiPrintTemplate);
    filterList_->setEnabled(mode_ != MultiPrintTemplate);
    getItem(SamePageId)->setEnabled(mode_ == MultiPrintFilter);
    // Preview needs both the filter printing mode and Same Page; when it is disabled its tick is
    // kept and comes back with it.
    getItem(PreviewId)->setEnabled(mode_ == MultiPrintFilter && isChecked(SamePageId));
    bool filterSelected = !selectedFilter().empty();
    getItem(RunId)->setEnabled(multipleFilterRunnable(options(), files_.count(), filterSelected));
    getItem(RemoveId)->setEnabled(files_.count() > 0);
    // If the control that had the focus has just been disabled, the focus goes to Select Files,
    // which is enabled whenever no run is active, so the keyboard is not left without a target.
    if (focused && isAncestorOf(focused) && !focused->isEnabled())
        getItem(SelectFilesId)->setFocus();
}

void MultipleFilterDialog::chooseMode(int mode) {
    mode_ = mode;
    // Must come before setFocus, since the field of the new mode may still be disabled and could
    // not take the focus. The clipboard mode has no field, so the focus stays where it is.
    updateControls();
    const std::pair<int, int> fields[] = {{MultiSingleFile, OutputFileId}, {MultiPerFile, ExtensionId},
                                          {MultiPrintTemplate, AskForTemplateId}, {MultiPrintFilter, SamePageId}};
    for (const auto& [owner, field] : fields)
        if (owner == mode)
            getItem(field)->setFocus();
}

int MultipleFilterDialog::addSheetFile(const std::string& path) {
    int row = files_.addFile(path, isChecked(IncludeAssociatedId));
    updateControls();
    return row;
}

void MultipleFilterDialog::browse() {
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Save Filtered Text As";
    request.fileName = outputFile_->text().toStdString();
    request.filters = {{"Text Files", "*.txt;*.rtf;*.html;*.htm"},
                       {"RTF Files", "*.rtf"},
                       {"HTML Files", "*.html;*.htm"},
                       {"All Files", "*.*"}};
    request.helpContext = SaveAsHelpContext;
    request.defaultExtension = "txt";
    FileChoice choice;
    int error = 0;
    if (!runSaveDialog(request, choice, error) || choice.paths.empty()) {
        // A cancelled dialog leaves error at 0 and returns silently; only a real error gets a
        // message.
        if (error != 0)
            showMessage("Can't get file names (error %ld)", static_cast<long>(error));
        return;
    }
    std::string path = choice.paths.front();
    // Only the part after the last slash or backslash is searched for a dot, so one in a folder
    // name does not count: "v1.2/out" becomes "v1.2/out.txt", while "v1.2/out.rtf" stays as it is.
    std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    if (name.find('.') == std::string::npos)
        path += ".txt";  // the default extension
    // Measured after the extension was added, so its four characters count towards the limit. A
    // path that is too long leaves the output field unchanged.
    if (utf8Length(path) > MaxPathChars) {
        showMessage("Illegal file name.");
        return;
    }
    outputFile_->setText(toQ(path));
}

void MultipleFilterDialog::showStatus(std::string_view text) {
    status_->setText(toQ(text));
    // Lets the label repaint while the job holds the thread; a click on Close can arrive here as
    // well and set stop_.
    pumpEvents();
}

bool MultipleFilterDialog::stopRequested() {
    // Pumped before stop_ is read so that a click on Close still waiting in the queue counts at
    // once. Once set, stop_ holds until run() clears it for the next job.
    pumpEvents();
    // An Esc that a formula's poll met while the last file was opened or sorted.
    if (takeKeptEscape())
        stop_ = true;
    return stop_;
}

bool MultipleFilterDialog::putOnClipboard(const Filter& filter, std::string text) {
    return putFilterOutputOnClipboard(this, filter, text);
}

void MultipleFilterDialog::run() {
    MultipleFilterOptions job = options();
    // Only the template mode works without a filter; in that mode the remembered filter name is
    // left alone too.
    if (job.mode != MultiPrintTemplate && job.filterName.empty())
        return;
    if (job.mode != MultiPrintTemplate)
        settings_.filterName = job.filterName;
    std::vector<std::string> paths;
    // A missing path becomes an empty string instead of being skipped, so that index i in paths,
    // and in the result's processed flags, remains row i of the file list.
    for (int row = 0; row < files_.count(); ++row)
        paths.push_back(files_.pathAt(row) ? *files_.pathAt(row) : std::string());
    // Both flags are set before updateControls, which reads running_ to lock the controls, and
    // before the job can pump events that bring a command back into OnCommand.
    running_ = true;
    stop_ = false;
    updateControls();
    // While it runs, Close only asks the run to stop: what is typed on it while a formula's poll
    // looks at the events is kept for the run's next pump, as a click is.
    setCloseOnlyCancels(this);
    MultipleFilterResult result = runMultipleFilterJob(job, paths, *this);
    setCloseOnlyCancels(this, false);
    running_ = false;
    // Files that produced output leave the list; the others stay for another run.
    for (int row = static_cast<int>(result.processed.size()) - 1; row >= 0; --row)
        if (result.processed[static_cast<size_t>(row)])
            files_.removeAt(row);
    // Unlocks the controls first, as Select Files was disabled during the run and could not take
    // the focus.
    updateControls();
    if (result.ran) {
        getItem(SelectFilesId)->setFocus();
        // Ticked after a job that ran, so that another run into the same single file adds to the
        // output unless the user clears the box.
        setCheck(AppendId, true);
    }
}

MultipleFilterSettings MultipleFilterDialog::currentSettings() const {
    // Starts from settings_ so that values without a control of their own survive. The filter name
    // is one of them: it is the one last run, given or read, not the row merely selected now.
    MultipleFilterSettings settings = settings_;
    settings.type = mode_;
    settings.samePage = isChecked(SamePageId);
    settings.includeAssociatedFiles = isChecked(IncludeAssociatedId);
    settings.extension = extension_->text().toStdString();
    settings.gameSystem = filterListSystem_;
    settings.preview = isChecked(PreviewId);
    return settings;
}

bool MultipleFilterDialog::OnCommand(int id) {
    if (id == 2) {
        // During a run Close only raises the flag that stopRequested returns; the dialog must stay
        // alive because run() is still using it. Otherwise the settings are written here, before
        // the dialog ends.
        if (running_) {
            stop_ = true;
            return true;
        }
        writeMultipleFilterSettings(currentSettings());
        done(2);
        return true;
    }
    // Commands that arrive through the events pumped by a run are swallowed, so a second run
    // cannot start inside the first and the file list keeps its rows until the results are
    // applied.
    if (running_)
        return true;
    if (isMode(id)) {
        chooseMode(id);
        return true;
    }
    switch (id) {
    case SelectFilesId:
        files_.selectFiles("Select Files for Filtering", SelectFilesHelpContext, isChecked(IncludeAssociatedId));
        break;
    case RemoveId: files_.removeCurrent(); break;
    case BrowseId: browse(); break;
    case RunId: run(); break;
    case 1: return true;  // Enter is Run's, through the default button
    default: break;
    }
    // Serves the check boxes too, which have no case above: ticking Same Page in the filter
    // printing mode enables Preview here.
    updateControls();
    return true;
}

void runMultipleFilter(QWidget* owner, const std::string* filterName) {
    // The dialog keeps the pointer and reads the name in OnInitDialog, so the string must live
    // through doModal; null means the remembered settings are used.
    MultipleFilterDialog dialog(owner, filterName);
    dialog.doModal();
}

}  // namespace scrivan
