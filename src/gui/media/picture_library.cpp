// The picture library's dialogs: the preview, Picture Search with its description editing and
// closing save, its Options dialog (library folder, finding new pictures), and Browse.
#include "gui/media/picture_library.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/files.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gui/platform/focus_rows.h"
#include "gui/platform/one_name_file_dialog.h"
#include "gui/platform/picture_image.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/run_dialog.h"
#include "media/pictures.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Keeps a folder of pictures searchable by keyword and puts a chosen picture into a sheet's field.
// The library folder is shared by the dialogs through one remembered string and the registry. The
// search dialog loads the folder's description files into a database, lists the entries a query
// finds and previews the current one, and it hands edits back to the database before it moves on
// or closes. Options works on that same database, adding description files and new pictures, while
// Browse skips it and loads a picture straight from disk. Closing a search through Browse is what
// leads from one dialog to the other.
constexpr const char* LibrarySection = "Picture Library";
// Applied both when the folder is read and when it is set, so the remembered string and the
// registry value stay within the same limit.
constexpr size_t MaxFolderChars = 260;
constexpr int SearchHelpContext = 232;
constexpr int OptionsHelpContext = 233;
constexpr int BrowseHelpContext = 230;
constexpr int OptionsAllowChanges = 100, OptionsSearch = 101, OptionsBrowse = 103, OptionsAddTo = 104,
              OptionsFolder = 105;

// A function-local static is built on first use and outlives the dialogs, so a folder chosen in
// one is still the fallback for the next.
std::string& knownFolder() {
    static std::string folder;
    return folder;
}

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Cuts after the last slash, backslash or colon, so "birds/owl.jpg" gives "owl.jpg". A path with
// none of them comes back whole.
std::string fileNamePart(std::string_view path) {
    size_t at = path.find_last_of("/\\:");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// The comparison ignores case, so "OWL.JPG" counts. The name must be longer than the extension, so
// a file called just ".jpg" does not.
bool isPictureFileName(const std::string& name) {
    for (const char* extension : {".jpg", ".jpeg", ".gif", ".png", ".bmp"})
        if (name.size() > std::strlen(extension) &&
            equalsNoCase(std::string_view(name).substr(name.size() - std::strlen(extension)), extension))
            return true;
    return false;
}

// Preview and field assignment both resolve an entry's name here, so the picture that was shown is
// the one that gets loaded.
std::string libraryPath(const std::string& folder, const std::string& name) {
    return fromFsPath(locateFile(joinPath(folder, name)));
}

// Loads a picture file into the field, or says why not; the field is unchanged on failure.
bool loadIntoField(DialogField& field, const std::string& path) {
    // Decoding goes into a local picture that is moved into the field only after success, which is
    // what keeps the field unchanged on failure.
    Picture read;
    std::string tooLarge;
    showBusyCursor(true);
    bool loaded = loadDecodedPictureFile(path, read, &tooLarge);
    showBusyCursor(false);
    if (!loaded) {
        // A filled tooLarge is already a complete message and is shown as it stands; otherwise the
        // general message names the path.
        if (!tooLarge.empty())
            showMessageBox("Error", MsgIconWarning, "%s", tooLarge.c_str());
        else
            showMessageBox("Error", MsgIconWarning, "Cannot read image file '%s'", path.c_str());
        return false;
    }
    setFieldPicture(field, std::move(read));
    return true;
}

// The row belongs to no list yet, so its data can be set before any list sees it. The caller must
// then add it to a list, which takes ownership.
QListWidgetItem* newRow(const QString& text) { return new QListWidgetItem(text); }

}  // namespace

// ---- the library folder

std::string readLibraryFolder() {
    // The fallback is worked out before knownFolder() is overwritten below: the last known folder
    // if there is one, else "Pictures" under the source directory.
    std::string fallback = knownFolder().empty() ? joinPath(sourceDirectory(), "Pictures") : knownFolder();
    auto key = openProgramKey();
    knownFolder() = utf8Cut(readRegistryString(key.get(), LibrarySection, "Directory", fallback), MaxFolderChars);
    return knownFolder();
}

// The cut text is what gets written, so a later read returns the same folder that is held in
// memory.
void setLibraryFolder(const std::string& folder) {
    knownFolder() = utf8Cut(folder, MaxFolderChars);
    auto key = openProgramKey();
    writeRegistryString(key.get(), LibrarySection, "Directory", knownFolder());
}

// folder is both input and output: the dialog starts there, and on success it receives the folder
// as stored, after any cut. On cancel it returns false and changes neither folder nor the setting.
bool chooseLibraryDirectory(QWidget* owner, std::string& folder) {
    QString chosen = QFileDialog::getExistingDirectory(owner, QStringLiteral("Select the Picture Library Directory."),
                                                       qText(folder));
    if (chosen.isEmpty())
        return false;
    setLibraryFolder(utf8(chosen));
    folder = knownFolder();
    return true;
}

// Walks the folder and its subfolders and returns the picture names sorted without regard to case.
// Errors are taken through an error code rather than thrown, so a folder that cannot be opened
// gives an empty list.
std::vector<std::string> scanLibraryFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::path root = locateFile(folder);
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        // Names are kept relative to the library with forward slashes: with a root of /lib, the
        // file /lib/birds/owl.jpg becomes "birds/owl.jpg". libraryPath() joins the folder back on.
        std::string name = fromFsPath(it->path().lexically_relative(root).generic_string());
        if (isPictureFileName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareNoCaseText(a, b) < 0;
    });
    return names;
}

// ---- PicturePreview

PicturePreview::PicturePreview(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setMinimumSize(120, 120);
}

// Replaces both the picture and the message, so at most one of them is set afterwards. An empty
// path leaves both empty and the preview blank.
void PicturePreview::setFile(const QString& path) {
    showBusyCursor(true);
    picture_ = Picture{};
    message_.clear();
    if (!path.isEmpty()) {
        std::string file = utf8(path);
        std::string tooLarge;
        if (!loadDecodedPictureFile(file, picture_, &tooLarge)) {
            // Whatever a failed load may have put in the picture is dropped, so paintEvent() falls
            // through to the message.
            picture_ = Picture{};
            // A folder can become the current item in the Browse dialog; it is not an error there,
            // so it gets a blank preview and no message.
            if (!tooLarge.empty())
                message_ = qText(tooLarge);
            else if (!QFileInfo(path).isDir())
                message_ = QStringLiteral("Cannot read picture file: %1").arg(qText(fileNamePart(file)));
        }
    }
    update();
    showBusyCursor(false);
}

void PicturePreview::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QRect client = contentsRect();
    painter.fillRect(client, Qt::white);
    if (picture_.holdsPicture()) {
        painter.setClipRect(client);
        drawPicture(painter, picture_, client, false, true);
    } else if (!message_.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(client.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, message_);
    }
    // Only one painter may be active on a widget at a time, so this one has to end before the base
    // class paints the frame.
    painter.end();
    QFrame::paintEvent(event);
}

// ---- PictureSearch

PictureSearch::PictureSearch(FileInfo* sheet, QWidget* owner, DialogField* field)
    : DialogObject("PictureSearch", owner, SearchHelpContext), sheet_(sheet), field_(field) {
    setWindowTitle(QStringLiteral("Picture Search"));
    setSizeGripEnabled(true);
    query_ = new QLineEdit(this);
    setControlId(query_, PsQuery);
    keywords_ = new QListWidget(this);
    // The list orders the keywords itself, so a row number here says nothing about a word's
    // position in the database.
    keywords_->setSortingEnabled(true);
    setControlId(keywords_, PsKeywords);
    matches_ = new QListWidget(this);
    setControlId(matches_, PsMatches);
    showFocusedRows(keywords_);
    showFocusedRows(matches_);
    preview_ = new PicturePreview(this);
    setControlId(preview_, PsPreview);
    status_ = new QLabel(this);
    setControlId(status_, PsStatus);
    fileName_ = new QLabel(this);
    setControlId(fileName_, PsFileName);
    description_ = new QLineEdit(this);
    setControlId(description_, PsDescription);
    auto* orButton = new QRadioButton(QStringLiteral("&Or"), this);
    auto* andButton = new QRadioButton(QStringLiteral("&And"), this);
    auto* allButton = new QRadioButton(QStringLiteral("&Find All"), this);
    setControlId(orButton, PsOr);
    setControlId(andButton, PsAnd);
    setControlId(allButton, PsFindAll);
    auto* queryLabel = new QLabel(QStringLiteral("&Query:"), this);
    queryLabel->setBuddy(query_);
    auto* keywordLabel = new QLabel(QStringLiteral("&Keywords:"), this);
    keywordLabel->setBuddy(keywords_);
    auto* matchLabel = new QLabel(QStringLiteral("&Matching Pictures:"), this);
    matchLabel->setBuddy(matches_);
    auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    descriptionLabel->setBuddy(description_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(queryLabel, 0, 0);
    grid->addWidget(query_, 0, 1);
    grid->addWidget(addButton(PsSearch, QStringLiteral("&Search")), 0, 2);
    auto* radios = new QHBoxLayout;
    for (QRadioButton* radio : {orButton, andButton, allButton}) {
        radios->addWidget(radio);
        // The clicked signal comes from the user pressing a button, not from code checking it, so
        // switching the mode repeats the search at once.
        connect(radio, &QRadioButton::clicked, this, [this] { runSearch(); updateButtons(); });
    }
    radios->addStretch(1);
    grid->addLayout(radios, 1, 1, 1, 2);
    grid->addWidget(keywordLabel, 2, 0);
    grid->addWidget(matchLabel, 2, 1);
    grid->addWidget(keywords_, 3, 0);
    grid->addWidget(matches_, 3, 1, 1, 2);
    grid->addWidget(status_, 4, 0, 1, 3);
    grid->addWidget(preview_, 5, 0, 1, 2);
    auto* side = new QVBoxLayout;
    // These ids come back through OnCommand(); 1 and 2 are also the results the dialog closes
    // with.
    for (auto [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {PsBrowse, "&Browse..."}, {PsOptions, "Opt&ions..."},
                            {99, "&Help"}})
        side->addWidget(addButton(id, QString::fromUtf8(text)));
    side->addStretch(1);
    grid->addLayout(side, 5, 2);
    grid->addWidget(fileName_, 6, 0, 1, 3);
    auto* describe = new QHBoxLayout;
    describe->addWidget(descriptionLabel);
    describe->addWidget(description_, 1);
    describe->addWidget(addButton(PsPrevious, QStringLiteral("&Previous")));
    describe->addWidget(addButton(PsNext, QStringLiteral("&Next")));
    grid->addLayout(describe, 7, 0, 1, 3);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(5, 2);
    grid->setColumnStretch(1, 1);
    keywords_->setMaximumWidth(180);
    preview_->setMinimumHeight(160);
    resize(560, 520);

    // The filter lets the query reclaim the default button on focus and lets the description
    // handle Enter and Escape before the dialog does.
    query_->installEventFilter(this);
    description_->installEventFilter(this);
    // textChanged also fires when code sets the text, which is why runSearch() and keywordChosen()
    // raise suppress_ around their own changes.
    connect(query_, &QLineEdit::textChanged, this, [this](const QString& text) { queryChanged(text); });
    connect(keywords_, &QListWidget::itemSelectionChanged, this, [this] { keywordChosen(); });
    connect(keywords_, &QListWidget::itemDoubleClicked, this, [this] { runSearch(); });
    // This fires for changes made by code as well, so methods that refill the list or move its row
    // block its signals and call showMatch() themselves.
    connect(matches_, &QListWidget::currentRowChanged, this, [this](int row) { showMatch(row); });
    // textEdited is sent for typing but not for setText(), so showing another entry does not mark
    // the description as modified.
    connect(description_, &QLineEdit::textEdited, this, [this] { descriptionModified_ = true; });
}

PictureSearch::~PictureSearch() = default;

bool PictureSearch::OnInitDialog() {
    loadDescriptions();
    setCheck(PsOr, true);
    auto key = openProgramKey();
    std::string location = readRegistryString(key.get(), LibrarySection, "Location", "");
    int left = 0, top = 0, width = 0, height = 0;
    // The rectangle is used only if all four numbers parse and both sizes are positive. It is
    // parked in a property because showEvent() applies it later, after the dialog has been placed.
    if (std::sscanf(location.c_str(), "%d %d %d %d", &left, &top, &width, &height) == 4 && width > 0 && height > 0)
        setProperty("savedRect", QRect(left, top, width, height));
    updateButtons();
    setDefaultButton(defaultButton_, PsSearch);
    return true;
}

// Empties the database and reads the folder's .pdsc files again. A file that fails is reported and
// the others are still read. Unsaved changes are lost here, so a caller must save first.
void PictureSearch::loadDescriptions() {
    folder_ = readLibraryFolder();
    db_.clear();
    // current_ points at an entry owned by the database just cleared, so it must be null before
    // anything calls commitDescription().
    current_ = nullptr;
    currentRow_ = -1;
    {
        // Without the blocker, clearing the list could run showMatch() in the middle of the
        // reload.
        QSignalBlocker quiet(matches_);
        matches_->clear();
    }
    keywords_->clear();
    keywordCount_ = 0;
    for (const FoundFile& found : findFiles(joinPath(folder_, "*.pdsc"), false)) {
        if (found.isFolder)
            continue;
        std::string path = joinPath(folder_, found.name);
        std::string error;
        if (!db_.readDescriptionFile(path, error)) {
            if (error.empty())
                error = "Cannot open picture description file " + path;
            showMessageBox("Error", MsgIconWarning, "%s", error.c_str());
        }
    }
    fillKeywords();
    if (keywordCount_ == 0) {
        showMessageBox("Error", MsgIconWarning, "%s",
                       "No picture descriptions found.\r\n\r\nClick the Browse... button to search for picture "
                       "files or click Options... to set the picture library directory.");
        clearCurrent();
    }
}

void PictureSearch::fillKeywords() {
    // Blocked signals keep a rebuild from reaching keywordChosen() and replacing what the user
    // typed in the query.
    QSignalBlocker quiet(keywords_);
    keywords_->clear();
    for (const std::string& text : db_.keywordTexts())
        keywords_->addItem(qText(text));
    keywords_->setCurrentRow(-1);
    // commitDescription() compares this count with the database's word count to decide whether the
    // list needs rebuilding.
    keywordCount_ = keywords_->count();
}

void PictureSearch::setAllowChanges(bool allow) {
    allowChanges_ = allow;
    updateButtons();
}

// Derives the enabled state of the controls from current_, allowChanges_, the match count and the
// search mode, so it has to run after any of these changes.
void PictureSearch::updateButtons() {
    description_->setEnabled(current_ && allowChanges_);
    if (QWidget* ok = getItem(1))
        ok->setEnabled(current_ != nullptr);
    for (int id : {PsNext, PsPrevious})
        if (QWidget* button = getItem(id))
            button->setEnabled(matches_->count() > 0);
    bool findAll = isChecked(PsFindAll);
    query_->setEnabled(!findAll);
    keywords_->setEnabled(!findAll);
}

// Follows typing by selecting a keyword that starts with the query text, ignoring case. The query
// itself is left as typed.
void PictureSearch::queryChanged(const QString& text) {
    if (suppress_ > 0)
        return;
    QSignalBlocker quiet(keywords_);
    // An empty text or keyword list clears the selection, which also keeps the modulo below from
    // dividing by zero.
    if (text.isEmpty() || keywordCount_ == 0) {
        keywords_->setCurrentRow(-1);
        keywords_->clearSelection();
    } else {
        int count = keywords_->count();
        int start = keywords_->currentRow() + 1;
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i) {
            // The search starts after the current row and wraps round to it. With 5 rows and row 3
            // current, it tries 4, 0, 1, 2 and 3; with no current row it starts at 0.
            int row = (start + i) % count;
            if (startsWithNoCase(utf8(keywords_->item(row)->text()), utf8(text)))
                found = row;
        }
        keywords_->setCurrentRow(found);
        if (found < 0)
            keywords_->clearSelection();
    }
    setDefaultButton(defaultButton_, PsSearch);
}

void PictureSearch::keywordChosen() {
    QListWidgetItem* item = keywords_->currentItem();
    // A list item can stay current after it is deselected, so being current is not enough to copy
    // it into the query.
    if (keywordCount_ == 0 || !item || !item->isSelected())
        return;
    // Raised so that queryChanged() does not react to the new text and move the selection on to
    // another matching keyword.
    ++suppress_;
    query_->setText(item->text());
    --suppress_;
}

// Builds a row such as "owl.jpg: " followed by the entry's keywords, or "owl.jpg: (none)" when it
// has no keywords.
QString PictureSearch::matchText(const PictureEntry& entry) const {
    std::string keywords = entry.keywordsText(db_);
    return qText(fileNamePart(entry.name) + ": " + (keywords.empty() ? std::string("(none)") : keywords));
}

void PictureSearch::runSearch() {
    commitDescription();
    // showMatch() and clearCurrent() below commit once more while current_ is still the old entry.
    // With no row recorded, that commit cannot write the old entry's text over a row of the new
    // results.
    currentRow_ = -1;
    {
        QSignalBlocker quiet(matches_);
        matches_->clear();
    }
    std::vector<PictureEntry*> results;
    if (isChecked(PsFindAll)) {
        for (const auto& entry : db_.entries())
            results.push_back(entry.get());
    } else {
        std::string text = utf8(query_->text());
        bool allWords = isChecked(PsAnd);
        results = db_.query(text, allWords);
        QListWidgetItem* keyword = keywords_->currentItem();
        // A query that finds nothing but begins the selected keyword is completed and tried again:
        // with "castle" selected, "cas" becomes "castle" in the query field and is searched as
        // that.
        if (results.empty() && keyword && keyword->isSelected() && !text.empty() &&
            startsWithNoCase(utf8(keyword->text()), text)) {
            ++suppress_;
            query_->setText(keyword->text());
            query_->end(false);
            --suppress_;
            results = db_.query(utf8(keyword->text()), allWords);
        }
    }
    {
        QSignalBlocker quiet(matches_);
        for (PictureEntry* entry : results) {
            QListWidgetItem* row = newRow(matchText(*entry));
            // The row carries the entry's index in the database, since its position in the results
            // says nothing about where the entry is stored.
            row->setData(Qt::UserRole, entry->index);
            matches_->addItem(row);
        }
    }
    if (results.empty()) {
        clearCurrent();
        status_->setText(QStringLiteral("No matches found."));
    } else {
        {
            QSignalBlocker quiet(matches_);
            // The row is set silently and showMatch(0) is then called directly, so the first match
            // is loaded once and not twice.
            matches_->setCurrentRow(0);
        }
        showMatch(0);
        // The ending depends on the count: 1 gives "1 match found." and 2 gives "2 matches found."
        status_->setText(QStringLiteral("%1 match%2 found.").arg(results.size()).arg(results.size() >= 2 ? "es" : ""));
    }
    updateButtons();
}

// Makes the entry behind a row current and shows its picture, file name and keywords. A row of -1,
// or one whose index is outside the database, leaves no current entry.
void PictureSearch::showMatch(int row) {
    // Must come before current_ and currentRow_ change, because the text still in the field
    // belongs to the previous entry.
    commitDescription();
    QListWidgetItem* item = row >= 0 ? matches_->item(row) : nullptr;
    QVariant index = item ? item->data(Qt::UserRole) : QVariant();
    if (!index.isValid() || index.toInt() < 0 || index.toInt() >= static_cast<int>(db_.entries().size())) {
        current_ = nullptr;
        currentRow_ = -1;
        updateButtons();
        return;
    }
    current_ = db_.entries()[static_cast<size_t>(index.toInt())].get();
    currentRow_ = row;
    preview_->setFile(qText(libraryPath(folder_, current_->name)));
    fileName_->setText(qText(fileNamePart(current_->name)));
    shownText_ = current_->keywordsText(db_);
    description_->setText(qText(shownText_));
    description_->end(false);
    descriptionModified_ = false;
    updateButtons();
}

// Moves the description field's text into the current entry and refreshes whatever shows it. It
// works from the text and not from descriptionModified_, and does nothing without a current entry.
// Methods that change current_ call it first, or the edit would be lost.
void PictureSearch::commitDescription() {
    if (!current_)
        return;
    std::string text(trimSpaces(utf8(description_->text())));
    // Commas are dropped before the comparison, so "castle, tower" is taken as "castle tower".
    std::erase(text, ',');
    // Case is ignored, so turning "Castle" into "castle" does not mark the entry as changed.
    if (!equalsNoCase(text, shownText_)) {
        current_->setKeywords(db_, text);
        current_->setChanged(true);
        if (static_cast<int>(db_.wordCount()) != keywordCount_) {
            QListWidgetItem* selected = keywords_->currentItem();
            // The rebuild drops the selection, so the selected keyword is remembered by its text
            // and found again afterwards, its old row number being unreliable.
            QString keep = selected && selected->isSelected() ? selected->text() : QString();
            fillKeywords();
            if (!keep.isEmpty()) {
                QSignalBlocker quiet(keywords_);
                QList<QListWidgetItem*> same = keywords_->findItems(keep, Qt::MatchExactly);
                if (!same.isEmpty())
                    keywords_->setCurrentItem(same.front());
            }
        }
    }
    // The field is refilled from the entry, so it shows the keywords as stored and shownText_
    // becomes the base for the next comparison.
    shownText_ = current_->keywordsText(db_);
    description_->setText(qText(shownText_));
    description_->end(false);
    if (QListWidgetItem* row = currentRow_ >= 0 ? matches_->item(currentRow_) : nullptr) {
        QSignalBlocker quiet(matches_);
        row->setText(matchText(*current_));
    }
}

void PictureSearch::clearCurrent() {
    commitDescription();
    shownText_.clear();
    current_ = nullptr;
    currentRow_ = -1;
    preview_->setFile(QString());
    fileName_->clear();
    description_->clear();
    descriptionModified_ = false;
    updateButtons();
}

// Moves through the matches in a ring. The edit is committed even when there is no other row to go
// to.
void PictureSearch::step(int direction) {
    commitDescription();
    int count = matches_->count();
    int row = matches_->currentRow();
    if (row < 0 || count <= 1)
        return;
    // Adding count keeps the left side from going negative: with 5 rows, stepping back from row 0
    // gives (0 - 1 + 5) % 5 = 4, and stepping on from row 4 gives 0.
    int next = (row + direction + count) % count;
    {
        QSignalBlocker quiet(matches_);
        matches_->setCurrentRow(next);
    }
    showMatch(next);
}

// Without a sheet and field there is nothing to fill, and that counts as success so that OK can
// still close the dialog.
bool PictureSearch::assignToField() {
    if (!sheet_ || !field_)
        return true;
    if (!current_)
        return false;
    return loadIntoField(*field_, libraryPath(folder_, current_->name));
}

// Cancel and Browse come through here as well as OK, so description edits are saved whichever is
// used. If saving fails the dialog stays open and the changes remain in the database.
bool PictureSearch::closeWith(int id) {
    commitDescription();
    if (!db_.saveIfChanged())
        return false;
    QRect frame = geometry();
    auto key = openProgramKey();
    writeRegistryString(key.get(), LibrarySection, "Location",
                        formatText("%d %d %d %d", frame.left(), frame.top(), frame.width(), frame.height()));
    done(id);
    return true;
}

bool PictureSearch::OnCommand(int id) {
    switch (id) {
    case 1:
        if (sheet_ && field_ && !current_)
            return true;
        // The picture is loaded before closing, so one that cannot be read leaves the dialog open
        // for another choice.
        if (assignToField())
            closeWith(1);
        return true;
    case 2:
    case PsBrowse: closeWith(id); return true;
    case PsSearch: runSearch(); return true;
    case PsNext: step(1); return true;
    case PsPrevious: step(-1); return true;
    case PsOptions: {
        // Options may save or reload the database, so text still in the description field has to
        // be in it first.
        commitDescription();
        PictureSearchOptions options(*this);
        options.doModal();
        updateButtons();
        return true;
    }
    default: return DialogObject::OnCommand(id);
    }
}

bool PictureSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == query_ && event->type() == QEvent::FocusIn)
        setDefaultButton(defaultButton_, PsSearch);
    if (watched == description_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter stores the description, moves to the next match and keeps the focus in the
            // field, so a run of pictures can be described from the keyboard. Returning true stops
            // the key from also pressing the default button.
            commitDescription();
            descriptionModified_ = false;
            setDefaultButton(defaultButton_, PsNext);
            step(1);
            description_->setFocus();
            return true;
        }
        // The first Escape only restores the text last shown. With the flag then cleared, a second
        // one passes on to the dialog.
        if (key->key() == Qt::Key_Escape && descriptionModified_) {
            description_->setText(qText(shownText_));
            description_->selectAll();
            descriptionModified_ = false;
            return true;
        }
    }
    return DialogObject::eventFilter(watched, event);
}

// Options calls this after reading another description file into the database, so that its words
// appear among the keywords.
void PictureSearch::descriptionsRead() { fillKeywords(); }

// The rectangle the dialog had when it last closed, once the runner has placed it, kept inside the
// work area of the screen it falls on (the nearest when that screen is gone).
void PictureSearch::showEvent(QShowEvent* event) {
    DialogObject::showEvent(event);
    QVariant saved = property("savedRect");
    if (!saved.isValid())
        return;
    QRect wanted = saved.toRect();
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        // The size is first limited to the work area and then raised to the minimum size, so the
        // minimum wins on a very small screen.
        wanted.setSize(wanted.size().boundedTo(area.size()).expandedTo(minimumSize()));
        // QRect::right() is the last pixel inside, hence the + 1: in an area 1920 wide starting at
        // 0, a dialog 560 wide can have its left edge at 1360 at most. The max() keeps the upper
        // bound from falling below the lower one, which std::clamp requires.
        wanted.moveLeft(std::clamp(wanted.left(), area.left(), std::max(area.left(), area.right() + 1 - wanted.width())));
        wanted.moveTop(std::clamp(wanted.top(), area.top(), std::max(area.top(), area.bottom() + 1 - wanted.height())));
    }
    setGeometry(wanted);
}

// ---- PictureSearchOptions

PictureSearchOptions::PictureSearchOptions(PictureSearch& search)
    : DialogObject("PicSearchOptions", &search, OptionsHelpContext), search_(search) {
    setWindowTitle(QStringLiteral("Picture Search Options"));
    auto* allow = new QCheckBox(QStringLiteral("&Allow Picture Description Changes"), this);
    setControlId(allow, OptionsAllowChanges);
    // The choice takes effect in the search dialog at once, so closing Options has nothing left to
    // apply.
    connect(allow, &QCheckBox::clicked, this, [this](bool on) { search_.setAllowChanges(on); });
    folder_ = new QLineEdit(this);
    folder_->setReadOnly(true);
    setControlId(folder_, OptionsFolder);
    files_ = new QListWidget(this);
    setControlId(files_, OptionsAddTo);
    auto* addLabel = new QLabel(QStringLiteral("A&dd to:"), this);
    addLabel->setBuddy(files_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(allow, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Picture library directory:"), this), 1, 0, 1, 2);
    grid->addWidget(folder_, 2, 0);
    grid->addWidget(addButton(OptionsBrowse, QStringLiteral("&Browse...")), 2, 1);
    grid->addWidget(addLabel, 3, 0, 1, 2);
    grid->addWidget(files_, 4, 0);
    auto* side = new QVBoxLayout;
    side->addWidget(addButton(OptionsSearch, QStringLiteral("&Search")));
    side->addWidget(addButton(2, QStringLiteral("Close")));
    side->addWidget(addButton(99, QStringLiteral("&Help")));
    side->addStretch(1);
    grid->addLayout(side, 4, 1);
    resize(440, 300);
}

bool PictureSearchOptions::OnInitDialog() {
    center();
    setCheck(OptionsAllowChanges, search_.allowChanges());
    folder_->setText(qText(readLibraryFolder()));
    fillFileList();
    return true;
}

// Lists the loaded description files with a pointer to each. The database owns those files, so the
// list must be filled again whenever the database is cleared.
void PictureSearchOptions::fillFileList() {
    files_->clear();
    std::vector<std::pair<std::string, DescriptionFile*>> rows;
    std::vector<std::string> texts = search_.db().descriptionFileRows();
    // Text i is paired with file i, so descriptionFileRows() and files() must keep the same order.
    // Pairing them before the sort keeps each pointer with its text.
    for (size_t i = 0; i < texts.size(); ++i)
        rows.emplace_back(texts[i], search_.db().files()[i].get());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return compareNoCaseText(a.first, b.first) < 0; });
    for (const auto& [text, file] : rows) {
        QListWidgetItem* row = newRow(qText(text));
        row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(file)));
        files_->addItem(row);
    }
    // Inserted after the sort so that it stays on top. It carries no pointer, which is how
    // targetFile() knows to ask for a name.
    files_->insertItem(0, newRow(QStringLiteral("(New Description File)")));
    files_->setCurrentRow(0);
}

// Returns the file that new pictures are added to: the selected one, or one named in a save dialog
// and then loaded or created. Null means the user cancelled or the file could not be used.
DescriptionFile* PictureSearchOptions::targetFile() {
    if (QListWidgetItem* row = files_->currentItem())
        if (void* file = row->data(Qt::UserRole).value<void*>())
            return static_cast<DescriptionFile*>(file);
    std::string folder = readLibraryFolder();
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Picture Description File Name";
    request.filters = {{"Picture Descriptions", "*.pdsc"}};
    request.folder = fromFsPath(locateFile(folder));
    // Naming an existing file adds to it and does not replace it, so a question about overwriting
    // would mislead.
    request.confirmOverwrite = false;
    request.defaultExtension = "pdsc";
    FileChoice choice;
    int error = 0;
    if (!runSaveDialog(request, choice, error) || choice.paths.empty()) {
        if (error != 0)
            showMessageBox("Error", MsgIconWarning, "Can't open picture description file (%d).", error);
        return nullptr;
    }
    std::string path = choice.paths.front();
    // A bare name such as "birds" becomes "birds.pdsc", while a name that already has an extension
    // keeps it.
    if (QFileInfo(qText(path)).suffix().isEmpty())
        path += ".pdsc";
    std::string name = fileNamePart(path);
    // A file already loaded is reused, matched by name without its folder, so it does not enter
    // the database twice.
    if (DescriptionFile* known = search_.db().findDescriptionFile(name))
        return known;
    std::error_code missing;
    if (std::filesystem::exists(locateFile(path), missing)) {
        // A description file that is not loaded yet is read first, so that saving it keeps what it
        // holds; one that does not read is refused and left as it is.
        std::string error;
        // The trial read goes into a throwaway database, so a file that fails leaves nothing
        // behind in the one being searched.
        PictureKeywordDb check;
        if (!check.readDescriptionFile(path, error)) {
            showMessageBox("Error", MsgIconWarning, "%s",
                           error.empty() ? ("Cannot open picture description file " + path).c_str() : error.c_str());
            return nullptr;
        }
        search_.db().readDescriptionFile(path, error);
        search_.descriptionsRead();
        // Relies on the file just read being the last in the database's list.
        DescriptionFile& read = *search_.db().files().back();
        QListWidgetItem* row = newRow(qText(name + "*"));
        row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(&read)));
        files_->addItem(row);
        files_->setCurrentItem(row);
        return &read;
    }
    // Append mode creates the file without cutting off existing content, and binary mode keeps the
    // \r\n below as written on every platform.
    std::FILE* file = std::fopen(fromFsPath(locateFile(path)).c_str(), "ab");
    if (!file) {
        showMessageBox("Error", MsgIconWarning, "Unable to create picture description file %s", path.c_str());
        return nullptr;
    }
    if (std::ftell(file) == 0)
        std::fprintf(file, "%s\r\n", std::string(EmptyDescriptionFileText).c_str());
    std::fclose(file);
    QListWidgetItem* row = newRow(qText(name + "*"));
    DescriptionFile& added = search_.db().addDescriptionFile(path);
    row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(&added)));
    files_->addItem(row);
    files_->setCurrentItem(row);
    return &added;
}

// Adds the library's pictures that the database does not know yet, with no description. The target
// is settled first, so cancelling skips the scan.
void PictureSearchOptions::searchForPictures() {
    DescriptionFile* target = targetFile();
    if (!target)
        return;
    int found = 0;
    for (const std::string& name : scanLibraryFolder(readLibraryFolder())) {
        // Known names are passed over, so searching again adds only what is new and leaves
        // existing descriptions alone.
        if (search_.db().findPicture(name))
            continue;
        search_.db().addPicture(name, "", target);
        // The file is marked only when it gains a picture. Nothing is written here; that is left
        // to saveIfChanged(), when the search closes or the folder is changed.
        target->setChanged(true);
        ++found;
    }
    if (found == 0) {
        showMessageBox("No Pictures Found", MsgOk, "%s",
                       "No new pictures were found in the current picture library directory.");
        return;
    }
    showMessageBox("Pictures Found", MsgOk,
                   "There %s %d new picture%s found in the current picture library directory.\r\n\r\n"
                   "To view pictures without descriptions, erase all text in the Query and click Search.",
                   found == 1 ? "was" : "were", found, found == 1 ? "" : "s");
}

bool PictureSearchOptions::OnCommand(int id) {
    switch (id) {
    case OptionsSearch: searchForPictures(); return true;
    case OptionsBrowse: {
        // Changing the folder clears the database, so its changes must be saved first. If that
        // fails, the folder stays as it is.
        if (!search_.db().saveIfChanged())
            return true;
        std::string folder = readLibraryFolder();
        if (chooseLibraryDirectory(this, folder)) {
            search_.loadDescriptions();
            // Reloading drops the current entry but can leave its picture and text on show; this
            // blanks them.
            search_.clearCurrent();
            folder_->setText(qText(folder));
            // The old rows point at description files that went with the cleared database, so the
            // list has to be rebuilt after the reload.
            fillFileList();
        }
        return true;
    }
    case 2: done(2); return true;
    default: return DialogObject::OnCommand(id);
    }
}

// ---- running the dialogs

void runPictureSearch(FileInfo* sheet, QWidget* owner, DialogField* field) {
    int result = 0;
    {
        // The block destroys the search dialog before Browse opens, so the two are not on screen
        // together.
        PictureSearch search(sheet, owner, field);
        result = search.doModal();
    }
    if (result == PsBrowse)
        browsePictureLibrary(sheet, owner, field);
}

void openPictureLibrary(QWidget* owner) { runPictureSearch(nullptr, owner, nullptr); }

void browsePictureLibrary(FileInfo* sheet, QWidget* owner, DialogField* field) {
    std::string folder = readLibraryFolder();
    OneNameFileDialog dialog(owner, QStringLiteral("Browse Picture Library"), qText(fromFsPath(locateFile(folder))));
    dialog.setObjectName(QStringLiteral("PictureLibrary"));
    // Qt's own dialog is needed because a native one has no layout to which the preview column
    // could be added.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.keepQuotedNamesAsTyped();
    dialog.setNameFilters({QStringLiteral("Picture Files (*.bmp *.jpg *.gif *.jpeg *.png)"),
                           QStringLiteral("JPEG Files (*.jpg *.jpeg)"), QStringLiteral("PNG Files (*.png)"),
                           QStringLiteral("All Files (*)")});
    auto* preview = new PicturePreview(&dialog);
    preview->setObjectName(QStringLiteral("Preview"));
    auto* setFolder = new QPushButton(QStringLiteral("Set Library Directory..."), &dialog);
    auto* help = new QPushButton(QStringLiteral("&Help"), &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QStringLiteral("Preview"), &dialog));
        column->addWidget(preview, 1);
        column->addWidget(setFolder);
        column->addWidget(help);
        // The column count is taken before the insertion, so the preview goes to the right of the
        // existing columns and spans all their rows.
        grid->addLayout(column, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::setFile);
    QObject::connect(setFolder, &QPushButton::clicked, &dialog, [&dialog] {
        // start opens the folder dialog where the user is now browsing and comes back holding the
        // new library folder.
        std::string start = utf8(dialog.directory().absolutePath());
        if (chooseLibraryDirectory(&dialog, start))
            dialog.setDirectory(qText(start));
    });
    QObject::connect(help, &QPushButton::clicked, &dialog, [] { openContextHelp(BrowseHelpContext); });
    // With no sheet or field the dialog serves only for looking, so even an accepted file is not
    // loaded.
    if (runDialog(owner, dialog) != QDialog::Accepted || dialog.chosenFiles().isEmpty() || !sheet || !field)
        return;
    // The chosen file is used by its own path and need not lie inside the library folder.
    loadIntoField(*field, utf8(dialog.chosenFiles().front()));
}

void installPictureCommands() {
    installPictureServices();
    CommandHandler library;
    library.needsSheet = false;
    library.run = [](const CommandContext& context) {
        QWidget* owner = context.window ? context.window : context.frame;
        // The first picture pane that has a field receives the picture. If none has one, the
        // library opens without a target.
        for (PicturePane* pane : picturePanesOf(context.window)) {
            if (DialogField* field = pane->field()) {
                runPictureSearch(field->sheet, owner, field);
                return true;
            }
        }
        openPictureLibrary(owner);
        return true;
    };
    registerCommand(CmdPictureLibrary, library);
}

}  // namespace scrivan
