// Load Data Sheet and Update Character Sheets: the two windows, the loads and updates they start
// (each once no nested loop runs), and the command registrations.
#include "gui/shell/data_sheet_commands.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "base/messages.h"
#include "base/text.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gamesystem/catalogue.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/active_window_keeper.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/focus_rows.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/qt_host.h"
#include "gui/platform/qt_list_box.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/sheet_message.h"
#include "gui/shell/document_opening.h"
#include "gui/windows/details_window.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/notes_window.h"
#include "gui/windows/sheet_windows.h"
#include "rules/sheet_update.h"
#include "sheet/sheet_file_list.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace scrivan {
namespace {

// Runs two windows: one loads, reloads and unloads data sheets, the other picks character sheets
// to bring up to the loaded definitions. The Load window's buttons, Close apart, post their work
// through runWhenIdle and then refresh the lists; a reload goes on to look for stale templates and
// may offer their update. The Update window only gathers sheet ids and paths;
// updateCharacterSheets does the run, one sheet at a time, and shows a report. Open sheets are
// handed on by id or path and looked up again before use, since an update closes and reopens their
// windows.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The window deletes itself when closed, which sets this to null, so a later request makes a new
// one.
QPointer<LoadDataSheetDialog> theLoadWindow;

// The id is kept as the property "ctlId", by which the Load window sends its clicks to onCommand
// and the Update window finds its Remove button.
QPushButton* button(QWidget* parent, const char* text, int id) {
    auto* made = new QPushButton(QString::fromUtf8(text), parent);
    made->setProperty("ctlId", id);
    return made;
}

// The open sheets of the game system (without case).
int openSheetsOf(std::string_view gameSystem) {
    int count = 0;
    for (FileInfo* sheet : openSheets())
        if (equalsNoCase(sheet->gameSystemName.view(), gameSystem))
            ++count;
    return count;
}

// Compares the files on disk, not the spelling, so a link or a path with dots matches its target.
// With the error argument a file that cannot be found gives false instead of an exception.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(locateFile(a), locateFile(b), error);
}

// The file a path names, with links and dots resolved, as samePath tells two apart; none when it
// cannot be looked at (samePath finds such a path the same as none).
using FileIdentity = std::filesystem::path;
std::optional<FileIdentity> fileIdentity(const std::string& path) {
    std::error_code error;
    FileIdentity identity = std::filesystem::canonical(locateFile(path), error);
    if (error)
        return std::nullopt;
    return identity;
}

// Sheets without a path are passed over. Each call looks at the disk for the open sheets in turn,
// which is why addFiles, with many paths, works with fileIdentity instead.
FileInfo* openSheetOfPath(const std::string& path) {
    for (FileInfo* sheet : openSheets())
        if (!sheet->path.empty() && samePath(sheet->path.str(), path))
            return sheet;
    return nullptr;
}

// Falls back to the whole path when no file name can be split off, so a report line always has
// some name.
std::string shownName(const std::string& path) { return splitFileName(path, MaxPathChars + 1).value_or(path); }

// Updates an open sheet: its stored form (with what is typed in its notes and details) is read
// again with the items brought up to date; when anything changed the result is saved in its file
// and the sheet's windows open again from it.
std::string updateOpenSheet(FileInfo* sheet) {
    std::string name = sheet->name.str();
    // The update works through the sheet's file, writing it and opening it again, so a sheet that
    // has none yet is turned away.
    if (sheet->path.empty() || (sheet->flags & SheetNew))
        return name + ":\n    Not updated: it has no file yet. Save it, then update it.\n";
    // Text typed in the notes and details windows has to reach the sheet before it is written to
    // bytes, or the update would drop it.
    if (auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet)))
        notes->saveNotesText();
    keepDetailsText(sheet);
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = writeSheetBytes(*sheet, sheetSaveForm(), &error);
    if (!bytes)
        return name + ":\n    Not updated: " + error + "\n";
    SheetUpdateReport report;
    // The update is read into a second sheet made from the bytes. The open one stays as it is, so
    // the early returns below leave the user's windows and file alone.
    UpdatedSheet updated = readUpdatedSheet(std::move(*bytes), name, sheet->kind, report, true, sheet);
    if (!updated)
        return name + ":\n" + describeDataSheetLoads(report) +
               "    Not updated: it could not be read with the new definitions.\n";
    std::string text = name + ":\n" + describeSheetUpdate(report);
    // With nothing to save, the file is not written and the windows stay open; the report still
    // says what was found.
    if (!report.saves())
        return text;
    // A copy, because closing the window below may take the sheet with it, and openDocument needs
    // the path after that.
    std::string path = sheet->path.str();
    // The data sheets the read loaded that the updated sheet no longer names go out again, saved
    // or not (one the user unloaded stays out), and the report says so.
    bool saved = saveSheet(*updated, path);
    unloadDataSheetsNoLongerNamed(updated.get(), report);
    if (!saved)
        return name + ":\n" + describeDataSheetLoads(report) + "    Not updated: it could not be saved.\n";
    // Described a second time, because the unloading just done was handed the report and may have
    // added to it.
    text = name + ":\n" + describeSheetUpdate(report);
    // The second sheet has served once it is saved, and is released before the file is opened
    // again as a new one. The old window goes first, so that the same file is not open twice.
    updated.reset();
    if (MdiChild* window = dialogWindowOf(sheet, 0))
        window->destroyWindow();
    MdiChild* made = nullptr;
    openDocument(nullptr, path, shownName(path), &made, false);
    return text;
}

void commitTypedFields(FileInfo* sheet) {
    // Taking a field may ask the user about its value, and windows can close meanwhile. The
    // guarded pointers turn null then, and the cast of a null pointer skips them.
    for (const QPointer<MdiChild>& window : guardedWindows(windowsOfSheet(sheet)))
        if (auto* dialog = qobject_cast<DialogChild*>(window.data()); dialog && dialog->surface())
            dialog->surface()->commitEditedField();
}

// The character templates of the game system in the source directory, by path.
std::vector<std::string> templateFiles(std::string_view gameSystem) {
    std::string name(gameSystem);
    std::vector<std::string> paths;
    // Rows without an entry have no file name to build a path from and are left out.
    for (const FileListRow& row : fillFileList(&name, "*.cst", FileCharacterTemplate))
        if (row.entry)
            paths.push_back(sourceFilePath(row.entry->fileName));
    return paths;
}

// How a template compares with the loaded data sheets. A template that could not be read also
// counts as Current, so that no update is offered for it.
enum class TemplateState { Current, ItemsDiffer, LevelBehind };

// Read without loading the data sheets the template names: those not loaded go to notLoaded.
TemplateState templateState(std::vector<uint8_t> bytes, const std::string& name, std::vector<std::string>& notLoaded) {
    SheetUpdateReport report;
    // Declared outside the block so that the sheet outlives the hold on loading, which covers the
    // read alone.
    UpdatedSheet updated(nullptr, freeSheet);
    {
        DataSheetLoadsHeld held;
        updated = readUpdatedSheet(std::move(bytes), name, FileCharacterTemplate, report, false);
    }
    if (!updated)
        return TemplateState::Current;
    // Runs for a template that is otherwise current too, so the caller can hear of unloaded data
    // sheets with no template being stale.
    for (const DataFileRef* ref = updated->dataFiles; ref; ref = ref->next)
        if (!findOpenDataSheet(ref->name, nullptr))
            notLoaded.push_back(name + " names " + ref->name + ", which is not loaded");
    // Items come before the level: a template with both differences counts as ItemsDiffer and is
    // named once, in the stronger warning.
    if (!report.changed.empty() || !report.failed.empty())
        return TemplateState::ItemsDiffer;
    return report.level.empty() ? TemplateState::Current : TemplateState::LevelBehind;
}

// Notes the template as stale by what differs.
bool noteStale(StaleTemplates& stale, TemplateState state, const std::string& name) {
    // The answer tells the caller whether to put the template on its update list as well; here
    // only its name is noted.
    if (state == TemplateState::Current)
        return false;
    (state == TemplateState::ItemsDiffer ? stale.names : stale.behind).push_back(name);
    return true;
}

// For a sheet that is not open. updateInTurn checks that first, as an open one needs
// updateOpenSheet to take in its unsaved changes and renew its windows.
std::string updateFile(const std::string& path) {
    SheetUpdateReport report;
    std::string name = shownName(path);
    if (!updateSheetFile(path, report))
        return name + ":\n" + describeDataSheetLoads(report) + "    Not updated: it could not be read or saved.\n";
    return name + ":\n" + describeSheetUpdate(report);
}

void showUpdateReport(QWidget* owner, const std::string& text) {
    QDialog report(owner);
    report.setObjectName(QStringLiteral("UpdateReport"));
    report.setWindowTitle(QStringLiteral("Update Character Sheets"));
    auto* view = new QPlainTextEdit(qs(text), &report);
    view->setObjectName(QStringLiteral("updateReportText"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);  // a long note reads whole
    auto* ok = button(&report, "OK", 1);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &report, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    auto* layout = new QVBoxLayout(&report);
    layout->addWidget(view, 1);
    layout->addLayout(row);
    report.setMinimumSize(520, 320);
    report.resize(560, 360);
    runDialog(owner, report);
}

}  // namespace

StaleTemplates staleTemplates(std::string_view gameSystem) {
    // Two passes fill one result: open templates go in by id and files by path, the two lists
    // updateCharacterSheets takes. Both passes add their names to the same names and behind lists.
    StaleTemplates stale;
    for (FileInfo* sheet : openSheets()) {
        if (sheet->kind != FileCharacterTemplate || !equalsNoCase(sheet->gameSystemName.view(), gameSystem))
            continue;
        // An open template is judged by what it holds in memory, so changes not yet saved count.
        std::optional<std::vector<uint8_t>> bytes = writeSheetBytes(*sheet, sheetSaveForm(), nullptr);
        if (bytes && noteStale(stale, templateState(std::move(*bytes), sheet->name.str(), stale.notLoaded),
                               sheet->name.str()))
            stale.open.push_back(sheet->id);
    }
    for (const std::string& path : templateFiles(gameSystem)) {
        // Already judged in the first pass; reading the file too would name the template twice,
        // perhaps with an older content.
        if (openSheetOfPath(path))
            continue;
        std::ifstream in(locateFile(path), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be read or is empty is passed over without a message, since this
        // check only prepares an offer.
        if (in.bad() || bytes.empty())
            continue;
        if (noteStale(stale, templateState(std::move(bytes), shownName(path), stale.notLoaded), shownName(path)))
            stale.files.push_back(path);
    }
    return stale;
}

void dataSheetsChanged() {
    // Select Item offers items of the loaded data sheets, so it must not stay open over a changed
    // set.
    closeSelectItem();
    // Held by guarded pointers, so a window that goes away during the broadcast leaves a null
    // entry, not a dangling one.
    QList<QPointer<QWidget>> windows;
    for (MdiChild* child : mdiChildren())
        windows.append(child);
    broadcastSheetMessage(windows, SheetMessage::Repaint);
}

// ---- Load Data Sheet

LoadDataSheetDialog::LoadDataSheetDialog(QWidget* owner) : QDialog(owner ? owner->window() : nullptr) {
    setObjectName(QStringLiteral("LoadDataSheet"));
    // Closing deletes the window, so work posted by its buttons has to check that it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Load Data Sheet"));
    table_ = new QTreeWidget(this);
    table_->setObjectName(QStringLiteral("dataSheets"));
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setHeaderLabels({"Data Sheet", "Game System", "Loaded", "At Start-up", "Description"});
    table_->header()->setStretchLastSection(true);
    startup_ = new QListWidget(this);
    startup_->setObjectName(QStringLiteral("startupList"));
    showFocusedRows(table_);
    showFocusedRows(startup_);
    load_ = button(this, "&Load", LoadId);
    load_->setDefault(true);
    unload_ = button(this, "U&nload", UnloadId);
    addStartup_ = button(this, "Load &at Start-up", AddStartupId);
    up_ = button(this, "Move &Up", MoveUpId);
    down_ = button(this, "Move &Down", MoveDownId);
    removeStartup_ = button(this, "&Remove", RemoveStartupId);
    QPushButton* close = button(this, "Close", CloseId);
    for (QPushButton* b : {load_, unload_, addStartup_, up_, down_, removeStartup_, close}) {
        // The id is captured by value; one handler then serves all the buttons and the double
        // click on a row.
        int id = b->property("ctlId").toInt();
        connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id); });
    }
    connect(table_, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(table_, &QTreeWidget::itemDoubleClicked, this, [this] { onCommand(LoadId); });
    connect(startup_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });

    auto* sheetButtons = new QHBoxLayout;
    for (QPushButton* b : {load_, unload_, addStartup_})
        sheetButtons->addWidget(b);
    sheetButtons->addStretch(1);
    auto* startupButtons = new QVBoxLayout;
    for (QPushButton* b : {up_, down_, removeStartup_})
        startupButtons->addWidget(b);
    startupButtons->addStretch(1);
    auto* startupRow = new QHBoxLayout;
    startupRow->addWidget(startup_, 1);
    startupRow->addLayout(startupButtons);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    auto* tableLabel = new QLabel(QStringLiteral("Data &sheets in %1:").arg(qs(sourceDirectory())), this);
    tableLabel->setBuddy(table_);
    layout->addWidget(tableLabel);
    layout->addWidget(table_, 3);
    layout->addLayout(sheetButtons);
    auto* startupLabel = new QLabel(QStringLiteral("Loaded at s&tart-up, in this order:"), this);
    startupLabel->setBuddy(startup_);
    layout->addWidget(startupLabel);
    layout->addLayout(startupRow, 2);
    layout->addLayout(closeRow);
    setMinimumSize(560, 380);
    resize(640, 460);
    // Comes last, because it fills both lists and ends in updateButtons, which uses the buttons
    // made above.
    refresh();
}

void LoadDataSheetDialog::refresh() {
    // The name is copied before rows_ is replaced below, since selected() points into the old
    // rows.
    std::string current;
    if (const DataSheetListing* row = selected())
        current = row->fileName;
    int startupRow = startup_->currentRow();
    rows_ = listDataSheets();
    startupNames_ = startupDataSheets();
    // Clearing and filling would otherwise send selection signals into updateButtons while the
    // table and rows_ do not match. It is called once at the end instead.
    QSignalBlocker quietTable(table_);
    table_->clear();
    // Lines are added in the order of rows_, so a line's index in the table is its index in rows_.
    // selected() relies on this, and sorting the table would break it.
    for (const DataSheetListing& row : rows_) {
        QString loaded = row.loaded ? QStringLiteral("Loaded") : QString();
        // row.startup counts from 0 and is negative for a data sheet not on the start-up list: 0
        // shows as "1", -1 as nothing.
        QString startup = row.startup >= 0 ? QString::number(row.startup + 1) : QString();
        QString description = row.exists ? qs(row.description) : QStringLiteral("(the file is missing)");
        auto* line = new QTreeWidgetItem(table_, {qs(row.fileName), qs(row.gameSystem), loaded, startup, description});
        // The selection follows the file name, not the row number, so it stays on the same data
        // sheet when the listing grows or shrinks. If that name is gone, the first line is taken.
        if (equalsNoCase(row.fileName, current))
            table_->setCurrentItem(line);
    }
    if (!table_->currentItem() && table_->topLevelItemCount() > 0)
        table_->setCurrentItem(table_->topLevelItem(0));
    // The first four columns fit their content; the fifth, the description, takes the width that
    // is left.
    for (int column = 0; column < 4; ++column)
        table_->resizeColumnToContents(column);
    QSignalBlocker quietStartup(startup_);
    startup_->clear();
    for (size_t i = 0; i < startupNames_.size(); ++i)
        startup_->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(qs(startupNames_[i])));
    // Keeps the row number within the new list: row 3 of four becomes row 2 when three remain. An
    // empty list gives -1, no selection.
    startup_->setCurrentRow(std::min(startupRow, startup_->count() - 1));
    updateButtons();
}

// The pointer goes into rows_ and holds only until the next refresh replaces them. Without a
// current line the answer is null.
const DataSheetListing* LoadDataSheetDialog::selected() const {
    int row = table_->currentItem() ? table_->indexOfTopLevelItem(table_->currentItem()) : -1;
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row)] : nullptr;
}

void LoadDataSheetDialog::updateButtons() {
    // A button that greys while it has the focus gives it back to the list it works on, not to the
    // next button (which a following Space would press).
    QWidget* focus = focusWidget();
    const DataSheetListing* row = selected();
    load_->setText(row && row->loaded ? QStringLiteral("Re&load") : QStringLiteral("&Load"));
    load_->setEnabled(row && row->exists);
    unload_->setEnabled(row && row->loaded);
    addStartup_->setEnabled(row && row->exists && row->startup < 0);
    // The row is -1 without a selection, which greys all three buttons. Of three entries, the
    // first can only move down and the last only up.
    int at = startup_->currentRow();
    up_->setEnabled(at > 0);
    down_->setEnabled(at >= 0 && at + 1 < startup_->count());
    removeStartup_->setEnabled(at >= 0);
    for (auto [button, list] : {std::pair<QPushButton*, QWidget*>{load_, table_}, {unload_, table_}, {addStartup_, table_},
                                {up_, startup_}, {down_, startup_}, {removeStartup_, startup_}})
        if (focus == button && !button->isEnabled())
            list->setFocus(Qt::OtherFocusReason);
}

void LoadDataSheetDialog::loadSelected() {
    const DataSheetListing* row = selected();
    if (!row)
        return;
    // A copy, not the pointer: a message box takes the activation from the window, and getting it
    // back runs refresh, which replaces rows_.
    DataSheetListing chosen = *row;
    QPointer<QWidget> owner(parentWidget());  // the window may close while a question is open
    // Only a reload that touches open sheets is asked about. A first load goes ahead at once, and
    // any answer but Yes leaves everything as it was.
    if (chosen.loaded) {
        int open = openSheetsOf(chosen.gameSystem);
        if (open > 0 && showMessageBox("Reload Data Sheet", MsgYesNo | MsgIconQuestion,
                                       "%d open character sheet(s) use the game system %s. The values and "
                                       "functions the data sheet defines for them follow it as it is read again; "
                                       "they keep the items they have, and Utilities > Update Character Sheets "
                                       "brings those up to date.\r\n\r\nReload %s?",
                                       open, chosen.gameSystem.c_str(), chosen.fileName.c_str()) != ResultYes)
            return;
    }
    closeSelectItem();
    bool loaded = false;
    {
        // Lives for the load alone, so what it gathers about missing data sheets is dealt with
        // before the windows repaint and the next question comes.
        MissingDataSheetsGathered gathered;
        loaded = loadDataSheet(chosen.path, chosen.fileName) != 0;
    }
    dataSheetsChanged();
    // A first load makes no offer; only a reload leads to the template check. From here on only
    // local copies are used, so the window itself may be gone.
    if (loaded && chosen.loaded)
        offerTemplateUpdate(owner, chosen.gameSystem);
}

void offerTemplateUpdate(QWidget* owner, const std::string& gameSystem) {
    // A template keeps its own copies of master items: a character made from it after the reload
    // would get the old definitions.
    QPointer<QWidget> frame(owner);
    // The check runs after the reload, so the templates are compared with the new definitions.
    StaleTemplates stale = staleTemplates(gameSystem);
    // Puts a comma between names and none at the ends: two names A and B give "A, B".
    auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    // A template that names a data sheet not loaded is told of, and the data sheet is left out.
    std::string unloaded;
    for (const std::string& line : stale.notLoaded)
        unloaded += line + ".\r\n";
    // With no stale template there is nothing to ask; data sheets that are not loaded are still
    // told of, in a plain message.
    if (stale.names.empty() && stale.behind.empty()) {
        if (!unloaded.empty())
            showMessageBox("Reload Data Sheet", MsgIconInformation, "%s", unloaded.c_str());
        return;
    }
    if (!unloaded.empty())
        unloaded += "\r\n";
    // Holds one sentence or both. The second begins with a space only when the first is there, so
    // either reads well alone.
    std::string question;
    if (!stale.names.empty())
        question = formatText("These character templates of %s hold items that differ from the new master items: "
                              "%s. Characters made from them get the old definitions.",
                              gameSystem.c_str(), joined(stale.names).c_str());
    if (!stale.behind.empty())
        question += formatText("%sThese character templates of %s are of a lower level than the loaded data sheets "
                               "(their items are up to date): %s. Characters made from them start at that level.",
                               question.empty() ? "" : " ", gameSystem.c_str(), joined(stale.behind).c_str());
    // The texts are passed as arguments to "%s", so a percent sign in a template or game system
    // name is printed and not read as a format.
    if (showMessageBox("Reload Data Sheet", MsgYesNo | MsgIconQuestion, "%s%s\r\n\r\nUpdate the templates now?",
                       unloaded.c_str(), question.c_str()) != ResultYes)
        return;
    // Posted on qApp and not on the Load window, which may be closed before the update runs. The
    // lambda owns copies of the ids and paths, and frame turns null if its window goes.
    runWhenIdle(qApp, [frame, stale] { updateCharacterSheets(frame, stale.open, stale.files); });
}

void LoadDataSheetDialog::unloadSelected() {
    const DataSheetListing* row = selected();
    if (!row || !row->loaded)
        return;
    // Copied before the question for the same reason as in loadSelected: a refresh while it is
    // open replaces the rows.
    DataSheetListing chosen = *row;
    int open = openSheetsOf(chosen.gameSystem);
    if (open > 0 && showMessageBox("Unload Data Sheet", MsgYesNo | MsgIconQuestion,
                                   "%d open character sheet(s) use the game system %s. They keep the items they "
                                   "have, but Select Item no longer offers the items of %s.\r\n\r\nUnload %s?",
                                   open, chosen.gameSystem.c_str(), chosen.fileName.c_str(),
                                   chosen.fileName.c_str()) != ResultYes)
        return;
    // Select Item is closed before the unloading, so it never shows items whose data sheet is
    // gone; dataSheetsChanged then repaints the windows.
    closeSelectItem();
    unloadDataSheet(chosen.gameSystem, chosen.fileName);
    dataSheetsChanged();
}

void LoadDataSheetDialog::moveStartup(int step) {
    int at = startup_->currentRow();
    // Steps of -1 and 1 swap neighbours: row 2 with step -1 trades places with row 1. A target
    // outside the list is refused before anything changes.
    int to = at + step;
    if (at < 0 || to < 0 || to >= static_cast<int>(startupNames_.size()))
        return;
    std::swap(startupNames_[static_cast<size_t>(at)], startupNames_[static_cast<size_t>(to)]);
    // The selection follows the moved entry only if the list was written. The refresh after the
    // command keeps that row number and reads the stored order again.
    if (writeStartupDataSheets(startupNames_))
        startup_->setCurrentRow(to);
}

void LoadDataSheetDialog::onCommand(int id) {
    if (id == CloseId) {
        // Closing needs no waiting and no refresh afterwards, so it does not go through the idle
        // queue.
        close();
        return;
    }
    // The work may wait, and the window can be closed and deleted before its turn comes.
    QPointer<LoadDataSheetDialog> self(this);
    runWhenIdle(this, [self, id] {
        if (!self)
            return;
        switch (id) {
        case LoadId: self->loadSelected(); break;
        case UnloadId: self->unloadSelected(); break;
        case AddStartupId:
            if (const DataSheetListing* row = self->selected()) {
                // Changes a copy and writes it out; startupNames_ takes on the new list when
                // refresh reads it back.
                std::vector<std::string> names = self->startupNames_;
                names.push_back(row->fileName);
                writeStartupDataSheets(names);
            }
            break;
        case MoveUpId: self->moveStartup(-1); break;
        case MoveDownId: self->moveStartup(1); break;
        case RemoveStartupId: {
            int at = self->startup_->currentRow();
            // The row is tested again when the work runs, since the list may have changed after
            // the click.
            if (at < 0 || at >= static_cast<int>(self->startupNames_.size()))
                break;
            std::vector<std::string> names = self->startupNames_;
            names.erase(names.begin() + at);
            writeStartupDataSheets(names);
            break;
        }
        default: break;
        }
        // Tested a second time, because loading and unloading can ask questions, and the window
        // may be deleted while one is open.
        if (self)
            self->refresh();
    });
}

void LoadDataSheetDialog::changeEvent(QEvent* event) {
    // What another command changed meanwhile (Unload All, a data sheet opened as a document).
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh();
    QDialog::changeEvent(event);
}

void showLoadDataSheetWindow(QWidget* owner) {
    // At most one such window exists. The owner matters only when it is made; a later request
    // refreshes the lists of the one there and brings it forward.
    if (!theLoadWindow)
        theLoadWindow = new LoadDataSheetDialog(owner);
    else
        theLoadWindow->refresh();
    theLoadWindow->show();
    theLoadWindow->raise();
    theLoadWindow->activateWindow();
}

// Null while the window is not open.
LoadDataSheetDialog* loadDataSheetWindow() { return theLoadWindow; }

// ---- Update Character Sheets

UpdateSheetsDialog::UpdateSheetsDialog(QWidget* owner) : QDialog(owner ? owner->window() : nullptr) {
    setObjectName(QStringLiteral("UpdateCharSheets"));
    setWindowTitle(QStringLiteral("Update Character Sheets"));
    open_ = new QListWidget(this);
    open_->setObjectName(QStringLiteral("openSheets"));
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("sheetFiles"));
    templates_ = new QListWidget(this);
    templates_->setObjectName(QStringLiteral("templates"));
    // Lists the templates of every loaded game system, unticked, so that none is updated unless
    // the user picks it.
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        for (const std::string& path : templateFiles(system->name.view())) {
            if (openSheetOfPath(path))
                continue;  // an open template is among the open sheets
            auto* line = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(qs(shownName(path)), qs(system->name.view())),
                                             templates_);
            // The line shows only the short name; the full path travels in the item's data, where
            // chosenFiles reads it.
            line->setData(Qt::UserRole, qs(path));
            line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
            line->setCheckState(Qt::Unchecked);
        }
    for (FileInfo* sheet : openSheets()) {
        QString shown = qs(sheet->name.str());
        if (!sheet->path.empty())
            shown += QStringLiteral("  (%1)").arg(qs(sheet->path.str()));
        auto* line = new QListWidgetItem(shown, open_);
        // The id and not the pointer, because the sheet may be closed before the update runs.
        // findOpenSheet then simply finds nothing.
        line->setData(Qt::UserRole, sheet->id);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(Qt::Unchecked);
    }
    update_ = button(this, "&Update", UpdateId);
    update_->setDefault(true);
    QPushButton* select = button(this, "&Select Files...", SelectFilesId);
    QPushButton* remove = button(this, "&Remove", RemoveId);
    QPushButton* close = button(this, "Close", CloseId);
    // The button only accepts the dialog. Nothing is updated here; the command reads the choices
    // afterwards.
    connect(update_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(select, &QPushButton::clicked, this, [this] { selectFiles(); });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Deleting the item takes it out of the list, and with no current item the delete does
        // nothing. No signal of files_ is connected, so the buttons are brought up to date by
        // hand.
        delete files_->currentItem();
        updateButtons();
    });
    // Connected after the lists are filled, since each check state set above would otherwise run
    // updateButtons before update_ exists.
    connect(open_, &QListWidget::itemChanged, this, [this] { updateButtons(); });
    connect(templates_, &QListWidget::itemChanged, this, [this] { updateButtons(); });

    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(select);
    fileButtons->addWidget(remove);
    fileButtons->addStretch(1);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(update_);
    closeRow->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    auto* openLabel = new QLabel(QStringLiteral("&Open character sheets (saved with their changes):"), this);
    openLabel->setBuddy(open_);
    layout->addWidget(openLabel);
    layout->addWidget(open_, 1);
    auto* filesLabel = new QLabel(QStringLiteral("Character sheet &files:"), this);
    filesLabel->setBuddy(files_);
    layout->addWidget(filesLabel);
    layout->addWidget(files_, 1);
    layout->addLayout(fileButtons);
    auto* templatesLabel =
        new QLabel(QStringLiteral("Character &templates of the loaded game systems (new characters get their items):"),
                   this);
    templatesLabel->setBuddy(templates_);
    layout->addWidget(templatesLabel);
    layout->addWidget(templates_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Each item takes the definition of its master item in the loaded "
                                                "data sheets, with its automatic items, and keeps its name, level, "
                                                "chosen options, typed texts and notes; the report names what it "
                                                "could not keep and what the new definitions refuse. Every sheet "
                                                "that changes is saved with its backup; a sheet whose new "
                                                "definitions do not compile is left as it was."),
                                 this));
    // Reaches the explanation label as the last item of the layout, so this has to come before the
    // closing row is added.
    layout->itemAt(layout->count() - 1)->widget()->setProperty("wordWrap", true);
    layout->addLayout(closeRow);
    setMinimumSize(560, 520);
    updateButtons();
}

// Goes through addFiles, so one file gets the same checks for duplicates and open sheets as many.
void UpdateSheetsDialog::addFile(const std::string& path) { addFiles({path}); }

void UpdateSheetsDialog::addFiles(const std::vector<std::string>& paths) {
    // The files listed and the open sheets' files, each known by the file it names, so that each
    // path is looked at once however many are listed.
    std::set<FileIdentity> listed;
    for (int row = 0; row < files_->count(); ++row)
        if (std::optional<FileIdentity> identity = fileIdentity(files_->item(row)->data(Qt::UserRole).toString().toStdString()))
            listed.insert(*identity);
    // If two open sheets name the same file, try_emplace keeps the first one.
    std::map<FileIdentity, FileInfo*> open;
    for (FileInfo* sheet : openSheets())
        if (!sheet->path.empty())
            if (std::optional<FileIdentity> identity = fileIdentity(sheet->path.str()))
                open.try_emplace(*identity, sheet);
    QListWidgetItem* last = nullptr;
    for (const std::string& path : paths) {
        std::optional<FileIdentity> identity = fileIdentity(path);
        // A file that is open is not listed as a file: its line among the open sheets is ticked
        // instead, so its unsaved changes go into the update and it is not done twice.
        if (auto sheet = identity ? open.find(*identity) : open.end(); sheet != open.end()) {
            for (int row = 0; row < open_->count(); ++row)
                if (open_->item(row)->data(Qt::UserRole).toInt() == sheet->second->id)
                    open_->item(row)->setCheckState(Qt::Checked);
            continue;
        }
        // The insert both tests and remembers, so a file given twice in one call, perhaps once
        // through a link, is listed once. A path that cannot be resolved has no identity and is
        // listed without this test.
        if (identity && !listed.insert(*identity).second)
            continue;
        last = new QListWidgetItem(qs(path), files_);
        last->setData(Qt::UserRole, qs(path));
    }
    // The last file added becomes current, so Remove is ready for it. When nothing was added the
    // selection stays.
    if (last)
        files_->setCurrentItem(last);
    updateButtons();
}

void UpdateSheetsDialog::selectFiles() {
    // The Open dialog of several sheets and character lists; the chosen paths come through a list box.
    QListWidget chosen;
    SheetFileList list;
    // The box works on the local widget, which is never shown. It was declared before the list and
    // so is destroyed after it.
    list.attach(std::make_unique<QtListBox>(&chosen));
    list.selectFiles("Select Character Sheets to Update", 0, false);
    std::vector<std::string> paths;
    // Rows without a path are passed over.
    for (int row = 0; row < list.count(); ++row)
        if (const std::string* path = list.pathAt(row))
            paths.push_back(*path);
    list.clear();
    addFiles(paths);
}

std::vector<int32_t> UpdateSheetsDialog::chosenSheets() const {
    std::vector<int32_t> ids;
    for (int row = 0; row < open_->count(); ++row)
        if (open_->item(row)->checkState() == Qt::Checked)
            ids.push_back(open_->item(row)->data(Qt::UserRole).toInt());
    return ids;
}

// Every line of the file list counts, as being listed is already the choice; templates count only
// when ticked.
std::vector<std::string> UpdateSheetsDialog::chosenFiles() const {
    std::vector<std::string> paths;
    for (int row = 0; row < files_->count(); ++row)
        paths.push_back(files_->item(row)->data(Qt::UserRole).toString().toStdString());
    for (int row = 0; row < templates_->count(); ++row)
        if (templates_->item(row)->checkState() == Qt::Checked)
            paths.push_back(templates_->item(row)->data(Qt::UserRole).toString().toStdString());
    return paths;
}

void UpdateSheetsDialog::updateButtons() {
    // An update needs at least one sheet from any of the three lists.
    update_->setEnabled(!chosenSheets().empty() || !chosenFiles().empty());
    // Remove is not kept as a member, so it is found by its id among the dialog's buttons.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("ctlId").toInt() == RemoveId)
            b->setEnabled(files_->currentItem() != nullptr);
}

namespace {

// One sheet of an update: an open one (by its id) or a file.
struct UpdateTurn {
    // Negative means the turn is a file given by path; otherwise path stays empty. The tests on
    // the sign rely on the ids of open sheets not being negative.
    int32_t openId = -1;
    std::string path;
};

// Updates the sheets in turn under the run's progress window, the open ones first; the report. A
// stop request ends the run after the sheet being done: the report says so first and names the
// sheets not updated, which are left as they were.
std::string updateInTurn(QWidget* owner, const std::vector<int32_t>& sheets, const std::vector<std::string>& files) {
    // Sheets closed since they were chosen are dropped here, so they do not count in the total
    // given when the run is stopped.
    std::vector<UpdateTurn> turns;
    for (int32_t id : sheets)
        if (findOpenSheet(id))
            turns.push_back({id, std::string()});
    for (const std::string& path : files)
        turns.push_back({-1, path});
    // Looks the sheet up at each call, and gives an empty name for one that has been closed
    // meanwhile.
    auto nameOf = [](const UpdateTurn& turn) {
        if (turn.openId < 0)
            return shownName(turn.path);
        FileInfo* sheet = findOpenSheet(turn.openId);
        return sheet ? sheet->name.str() : std::string();
    };
    // What a sheet's read or save says and only tells (a damaged file, a read-only one) is a line
    // of its part of the report, under its name, not a message to answer per sheet over the progress
    // window; a question is asked as usual.
    class NotesIntoReport final : public HostRelay {
    public:
        // Puts itself in the host's place and keeps the one it replaces. The destructor puts that
        // back, so such objects must end in the reverse order of their making.
        explicit NotesIntoReport(Host& to) : HostRelay(to), previous_(setHost(this)) {}
        ~NotesIntoReport() override { setHost(previous_); }
        int runMessageDialog(const MessageRequest& request) override {
            // Only a box with a lone OK button is taken over. With any other buttons the caller
            // needs a real answer, so the request goes on to the user.
            if ((request.style & MsgButtonMask) != MsgOk)
                return HostRelay::runMessageDialog(request);
            // A run of line breaks becomes one space: "A\r\nB" gives "A B", because the second
            // break finds a space already there. Breaks at the start are dropped.
            std::string text;  // on one line
            for (char c : request.text)
                if (c != '\r' && c != '\n')
                    text += c;
                else if (!text.empty() && text.back() != ' ')
                    text += ' ';
            notes += "    " + (request.caption.empty() ? text : request.caption + ": " + text) + "\n";
            // The caller gets the answer it would have had if the user had pressed OK, and carries
            // on.
            return ResultOk;
        }
        std::string notes;

    private:
        Host* previous_;
    };
    std::string report;
    // Counts the finished turns. It stands outside the block because the report on a stopped run
    // is made after the progress window has closed.
    size_t done = 0;
    {
        FilesProgressWindow progress(owner, QStringLiteral("Update Character Sheets"));
        NotesIntoReport notes(host());
        showBusyCursor(true);
        for (; done < turns.size(); ++done) {
            // Looked at between sheets only, so a sheet once begun is finished and saved before
            // the run ends.
            if (progress.stopRequested())
                break;
            // Emptied for each turn, so a note lands under the sheet that caused it.
            notes.notes.clear();
            const UpdateTurn& turn = turns[done];
            progress.showStatus(formatText("Processing %s...", nameOf(turn).c_str()));
            std::string part;
            if (turn.openId >= 0) {
                // An earlier turn may have closed or replaced this sheet. When it is not found,
                // part stays empty and the turn adds nothing of its own to the report.
                if (FileInfo* sheet = findOpenSheet(turn.openId))
                    part = updateOpenSheet(sheet);
            } else {
                // A path from the list may be open by now. It then takes the way of an open sheet,
                // so that changes in its windows are not lost behind a newly written file.
                FileInfo* open = openSheetOfPath(turn.path);
                part = open ? updateOpenSheet(open) : updateFile(turn.path);
            }
            // When the update said nothing itself, the notes get the sheet's name as a heading;
            // otherwise they follow the part that has one.
            if (!notes.notes.empty())
                part = (part.empty() ? nameOf(turn) + ":\n" : part) + notes.notes;
            if (!part.empty())
                report += (report.empty() ? "" : "\n") + part;
        }
        showBusyCursor(false);
    }
    if (done == turns.size())
        return report;
    // Stopped after 2 of 5, the report opens with those numbers and names turns 2 to 4, counted
    // from 0; the parts of the two finished ones follow.
    std::string stopped = formatText("Stopped by the user after %d of %d character sheets. Not updated, left as "
                                     "they were:\n",
                                     static_cast<int>(done), static_cast<int>(turns.size()));
    for (size_t rest = done; rest < turns.size(); ++rest)
        stopped += "    " + nameOf(turns[rest]) + "\n";
    return stopped + (report.empty() ? "" : "\n") + report;
}

}  // namespace

void updateCharacterSheets(QWidget* owner, const std::vector<int32_t>& sheets, const std::vector<std::string>& files) {
    // Each sheet updated opens again, its new window in front: after, the window the user was in
    // is in front again, with its field; when that was a window of a sheet updated, its new one.
    ActiveWindowKeeper inFront;
    QMdiArea* area = sheetMdiArea();
    // The window may be destroyed by the run, so its sheet's path, object name and title are
    // copied now to find its successor by.
    QPointer<MdiChild> front = area ? qobject_cast<MdiChild*>(area->currentSubWindow()) : nullptr;
    std::string frontPath = front && front->sheet() ? front->sheet()->path.str() : std::string();
    QString frontKind = front ? front->objectName() : QString();
    QString frontTitle = front ? front->windowTitle() : QString();
    std::string report;
    // What is typed in a field and not yet taken is part of the sheet updated. Taking it may ask
    // about its value: each sheet is looked up again after.
    for (int32_t id : sheets)
        if (FileInfo* sheet = findOpenSheet(id))
            commitTypedFields(sheet);
    for (const std::string& path : files)
        if (FileInfo* sheet = openSheetOfPath(path))
            commitTypedFields(sheet);
    {
        // Has to end before the window in front is looked for, so that the boxes it leaves for the
        // end of the run come first.
        MissingDataSheetsGathered gathered;  // one box a missing file, after the run
        report = updateInTurn(owner, sheets, files);
    }
    // isDestroyed covers a window that has been closed while its object still exists. A front
    // window that survived the run needs no replacement, and one whose sheet had no file cannot be
    // found again.
    if ((!front || front->isDestroyed()) && !frontPath.empty())
        if (FileInfo* reopened = openSheetOfPath(frontPath))
            for (MdiChild* window : windowsOfSheet(reopened))
                if (window->objectName() == frontKind && window->windowTitle() == frontTitle) {
                    // A sheet can have several windows, so object name and title must both match
                    // before the new one stands in for the old.
                    inFront.replacedBy(window);
                    break;
                }
    inFront.restore();
    // Shown last, after the user's window is in front again. An empty report, as when all chosen
    // sheets were closed, brings up no box.
    if (!report.empty())
        showUpdateReport(owner, report);
}

void installDataSheetCommands() {
    registerCommand(CmdLoadDataSheet, {[](const CommandContext& context) {
                                           showLoadDataSheetWindow(context.frame);
                                           return true;
                                       },
                                       {}, false});
    registerCommand(CmdUpdateCharacterSheets, {[](const CommandContext& context) {
                                                   QWidget* owner = context.frame;
                                                   std::vector<int32_t> sheets;
                                                   std::vector<std::string> files;
                                                   {
                                                       // The inner block ends the dialog before the run is
                                                       // posted; the choices are copied out because its
                                                       // lists go with it.
                                                       UpdateSheetsDialog dialog(owner);
                                                       // A cancelled dialog still counts as a handled
                                                       // command, so the answer is true.
                                                       if (runDialog(owner, dialog) != QDialog::Accepted)
                                                           return true;
                                                       sheets = dialog.chosenSheets();
                                                       files = dialog.chosenFiles();
                                                   }
                                                   // The update closes and opens windows: it runs
                                                   // once no nested loop does.
                                                   QPointer<QWidget> frame(owner);
                                                   // The lambda owns copies of both lists, since this
                                                   // handler has returned by the time it runs; frame is
                                                   // null if the window has gone.
                                                   runWhenIdle(qApp, [frame, sheets, files] {
                                                       updateCharacterSheets(frame, sheets, files);
                                                   });
                                                   return true;
                                               },
                                               {}, false});
}

}  // namespace scrivan
