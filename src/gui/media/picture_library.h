// The picture library: a folder of pictures described by ".pdsc" files. The Picture Search dialog
// finds pictures by keyword, shows them and edits their descriptions; the Browse Picture Library
// dialog opens a picture file with a preview. Opened for a picture field, the chosen picture is
// loaded into the field.
#pragma once

#include <QFrame>
#include <QPointer>
#include <memory>
#include <string>

#include "gui/platform/dialog_object.h"
#include "media/picture_keywords.h"
#include "sheet/picture.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace scrivan {

struct DialogField;
struct FileInfo;

// The library folder: the setting "Directory" of "Picture Library", by default the folder already
// known or "Pictures" below the source directory.
std::string readLibraryFolder();
// Makes the folder the library folder and stores it.
void setLibraryFolder(const std::string& folder);
// Asks for a library folder starting at the given one; true when one was chosen (it is stored).
bool chooseLibraryDirectory(QWidget* owner, std::string& folder);

// Shows a picture file, not fitted, centred on white; or the message why it cannot.
class PicturePreview final : public QFrame {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent);
    // Shows the file (none: nothing). An unreadable file shows "Cannot read picture file: NAME".
    void setFile(const QString& path);
    const Picture& picture() const { return picture_; }
    QString message() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    QString message_;
};

// The control ids of the Picture Search dialog.
enum PictureSearchControl : int {
    PsQuery = 100, PsKeywords = 101, PsSearch = 102, PsMatches = 103, PsPreview = 104, PsBrowse = 105,
    PsDescription = 106, PsAnd = 107, PsOr = 108, PsFindAll = 109, PsStatus = 110, PsOptions = 112,
    PsNext = 113, PsPrevious = 114, PsFileName = 115,
};

class PictureSearch final : public DialogObject {
    Q_OBJECT
public:
    PictureSearch(FileInfo* sheet, QWidget* owner, DialogField* field);
    ~PictureSearch() override;

    PictureKeywordDb& db() { return db_; }
    bool allowChanges() const { return allowChanges_; }
    void setAllowChanges(bool allow);
    PictureEntry* currentPicture() const { return current_; }
    // Reads every description file of the library folder into a fresh database.
    void loadDescriptions();
    void runSearch();
    void clearCurrent();
    void commitDescription();
    void updateButtons();
    // Brings the keyword list up to date after a description file was read into the database.
    void descriptionsRead();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void queryChanged(const QString& text);
    void keywordChosen();
    void fillKeywords();
    void showMatch(int row);
    void step(int direction);
    bool assignToField();
    bool closeWith(int id);
    QString matchText(const PictureEntry& entry) const;

    FileInfo* sheet_;
    DialogField* field_;
    PictureKeywordDb db_;
    QLineEdit* query_;
    QListWidget* keywords_;
    QListWidget* matches_;
    PicturePreview* preview_;
    QLabel* status_;
    QLabel* fileName_;
    QLineEdit* description_;
    std::string folder_;
    int keywordCount_ = 0;
    int suppress_ = 0;
    std::string shownText_;
    PictureEntry* current_ = nullptr;
    int currentRow_ = -1;
    bool descriptionModified_ = false;
    bool allowChanges_ = false;
    int defaultButton_ = -1;
};

// The Picture Search Options dialog over the search dialog's database.
class PictureSearchOptions final : public DialogObject {
    Q_OBJECT
public:
    explicit PictureSearchOptions(PictureSearch& search);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void fillFileList();
    DescriptionFile* targetFile();
    void searchForPictures();

    PictureSearch& search_;
    QListWidget* files_;
    QLineEdit* folder_;
};

// Runs the Picture Search dialog for the field (or none); Browse... goes on to the Browse dialog.
void runPictureSearch(FileInfo* sheet, QWidget* owner, DialogField* field);
// The picture search without a sheet or field.
void openPictureLibrary(QWidget* owner);
// The Open dialog of the library with a preview; a chosen file is loaded into the field.
void browsePictureLibrary(FileInfo* sheet, QWidget* owner, DialogField* field);
// The picture files below the folder, named relative to it, sorted.
std::vector<std::string> scanLibraryFolder(const std::string& folder);

// Registers the Picture Library command, and installs the picture services (installPictureServices).
void installPictureCommands();

}  // namespace scrivan
