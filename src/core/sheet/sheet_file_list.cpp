// The sheet file list, character lists and reading a sheet without a window.
#include "sheet/sheet_file_list.h"

#include <filesystem>
#include <fstream>

#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// A longer line in a character list is cut to this length before it is trimmed and used as a path.
constexpr size_t MaxListLineChars = 259;

// The deleter of a SheetRecord. The record leaves the register of open sheets before it is freed,
// so the register never holds a pointer to a freed record.
void discardRecord(FileInfo* sheet) {
    unregisterOpenSheet(sheet);
    freeSheet(sheet);
}

// Each row carries its full path as a pointer stored in the item data. The row owns that string:
// addRow creates it and removeAt deletes it.
std::string* rowPath(intptr_t data) { return reinterpret_cast<std::string*>(data); }

// The folder the Open dialog starts in: the current game system's folder inside "Examples" of the
// source directory, else "Examples" itself.
std::string examplesFolder() {
    std::string examples = joinPath(sourceDirectory(), "Examples");
    std::string system = joinPath(examples, currentGameSystem());
    if (!currentGameSystem().empty() && fs::is_directory(locateFile(system)))
        return system;
    return examples;
}

}  // namespace

bool isCharacterList(std::string_view path) {
    constexpr std::string_view suffix = ".clist";
    // The length is tested first because a shorter path would make the start of substr wrap round.
    // For a.CLIST, 7 - 6 = 1 leaves .CLIST, which matches whatever its case.
    return path.size() >= suffix.size() && equalsNoCase(path.substr(path.size() - suffix.size()), suffix);
}

SheetRecord openSheetFile(std::string_view path) {
    // The record has its deleter from the beginning, so each early return below also unregisters
    // and frees it.
    SheetRecord sheet(new FileInfo, discardRecord);
    fs::path located = locateFile(path);
    std::error_code error;
    if (!fs::is_regular_file(located, error)) {
        std::string shown(path);
        showMessage("Cannot open file %s", shown.c_str());
        return SheetRecord(nullptr, discardRecord);
    }
    if (!readSheetFile(*sheet, located))
        return SheetRecord(nullptr, discardRecord);
    if (sheet->dialogCount == 0) {
        showMessageId(MsgIconWarning, StrNoDialogs);
        return SheetRecord(nullptr, discardRecord);
    }
    return sheet;
}

SheetFileList::~SheetFileList() { clear(); }

// The old rows are cleared while their list box is still here, because those rows hold the
// pointers to the path strings.
void SheetFileList::attach(std::unique_ptr<ListBox> listBox) {
    clear();
    listBox_ = std::move(listBox);
    gameSystem_.clear();
}

void SheetFileList::clear() {
    if (listBox_)
        for (int row = listBox_->count() - 1; row >= 0; --row)
            removeAt(row);
    listBox_.reset();
}

void SheetFileList::removeAt(int row) {
    if (!listBox_ || row < 0 || row >= listBox_->count())
        return;
    // The pointer is fetched while the row still exists, and the string is deleted only after the
    // set has used it to find its entry. The path can then be added again.
    std::string* path = rowPath(listBox_->itemData(row));
    listBox_->removeAt(row);
    if (path)
        paths_.remove(*path);
    delete path;
}

// With nothing selected the row is -1, which removeAt ignores.
void SheetFileList::removeCurrent() { removeAt(curSel()); }

const std::string* SheetFileList::pathAt(int row) const {
    if (!listBox_ || row < 0 || row >= listBox_->count())
        return nullptr;
    return rowPath(listBox_->itemData(row));
}

// addFile has already put the path in the set, so a count of 1 means the first file, which sets
// the system. Each later file can only keep or clear it: systems X, x, Y leave X, X and then
// nothing.
void SheetFileList::mergeGameSystem(std::string_view system) {
    if (paths_.count() == 1)
        gameSystem_ = std::string(system);
    else if (!equalsNoCase(gameSystem_, system))
        gameSystem_.clear();
}

// On success the new row takes over the string; if the list box refuses the row, the string is
// deleted here. The row shows the file name, or the whole path if no name can be split off.
int SheetFileList::addRow(std::string_view path) {
    auto* owned = new std::string(path);
    std::string name = splitFileName(path, MaxPathChars + 1).value_or(std::string(path));
    int row = listBox_->addItem(name, reinterpret_cast<intptr_t>(owned));
    if (row < 0)
        delete owned;
    return row;
}

int SheetFileList::addFile(std::string_view path, bool withAssociated) {
    if (!listBox_)
        return Failed;
    if (paths_.contains(path))
        return AlreadyListed;
    // The path goes into the set before its associated files are followed, which ends cycles: if A
    // names B and B names A, the inner call for A returns AlreadyListed instead of recursing
    // forever.
    paths_.add(path);
    int row = addListed(path, withAssociated);
    if (row < 0)
        paths_.remove(path);  // a file that failed has no row, so it may be added again
    return row;
}

// Associated files are read only when asked for; otherwise getFileKind supplies the game system
// without loading the sheet. If an associated file fails, this one fails too, but rows added
// before that stay.
int SheetFileList::addListed(std::string_view path, bool withAssociated) {
    if (withAssociated) {
        SheetRecord sheet = openSheetFile(path);
        if (!sheet)
            return Failed;
        mergeGameSystem(sheet->gameSystemName.view());
        std::vector<std::string> associated;
        for (const std::string& name : sheet->associatedFiles)
            associated.push_back(resolveSheetPath(path, name));
        // The names have been copied and resolved, so the sheet can be released before the
        // recursion. Otherwise every sheet along a chain would stay loaded at once.
        sheet.reset();
        for (const std::string& file : associated)
            if (addFile(file, true) == Failed)
                return Failed;
    } else {
        std::string system;
        getFileKind(fromFsPath(locateFile(path)), &system, MaxGameSystemChars + 1, nullptr);
        mergeGameSystem(system);
    }
    return addRow(path);
}

// Guards may nest, as when addChosenFiles meets a character list. The inner one finds
// NoSelectOnAdd already set, puts it back and selects nothing, so only the outermost selects the
// last row. With 3 rows before and 4 added, that is row 6.
class SheetFileList::QuietAdding {
public:
    explicit QuietAdding(SheetFileList& list)
        : box_(list.listBox_.get()), rows_(box_ ? box_->count() : 0), flags_(box_ ? box_->flags() : 0) {
        if (box_)
            box_->setFlags(flags_ | ListBox::NoSelectOnAdd);
    }
    ~QuietAdding() {
        if (!box_)
            return;
        box_->setFlags(flags_);
        // The rows go on at the end: the last added is last.
        if (!(flags_ & ListBox::NoSelectOnAdd) && box_->count() > rows_)
            box_->setCurSel(box_->count() - 1);
    }
    QuietAdding(const QuietAdding&) = delete;
    QuietAdding& operator=(const QuietAdding&) = delete;

private:
    // The box must be declared before the two values below, since members are initialised in this
    // order and both are read from it.
    ListBox* box_;
    int rows_;
    int flags_;
};

void readCharacterList(std::string_view listFile, const std::function<bool(const std::string&)>& add) {
    std::ifstream in(locateFile(listFile));
    std::string shownList(listFile);
    if (!in) {
        showMessageBox("Cannot Open File", MsgIconWarning, "The character list file cannot be opened: %s.",
                       shownList.c_str());
        return;
    }
    std::string folder = getDirectoryPart(listFile);
    bool missing = false;
    for (std::string line; std::getline(in, line);) {
        // Lines that are blank after trimming are skipped without a message.
        std::string entry(trimSpaces(utf8Cut(line, MaxListLineChars)));
        if (entry.empty())
            continue;
        // With the list in the folder sheets, the entry a.chr becomes a.chr inside sheets, while a
        // full path is used as it is.
        std::string full = isRelativePath(entry) ? joinPath(folder, entry) : entry;
        std::error_code error;
        if (!fs::is_regular_file(locateFile(full), error)) {
            // A missing file does not stop the reading. It is only noted, so that one message at
            // the end covers all of them, even after a refused file has ended the loop.
            missing = true;
            continue;
        }
        if (!add(full)) {
            showMessageBox("Error", MsgIconWarning, "Unable to add file %s to list.", full.c_str());
            break;
        }
    }
    if (missing)
        showMessageBox("Files Not Found", MsgIconWarning, "One or more of the files referenced in %s cannot be found.",
                       shownList.c_str());
}

void SheetFileList::readCharacterList(std::string_view listFile, bool withAssociated) {
    QuietAdding quiet(*this);
    // The qualified name is needed because the member function hides the free one. AlreadyListed
    // counts as success here, so a path given twice does not end the reading.
    scrivan::readCharacterList(listFile, [&](const std::string& path) { return addFile(path, withAssociated) != Failed; });
}

void SheetFileList::addChosen(std::string_view path, bool withAssociated) {
    if (isCharacterList(path))
        readCharacterList(path, withAssociated);
    else
        addFile(path, withAssociated);
}

void SheetFileList::selectFiles(std::string_view title, int helpContext, bool withAssociated) {
    if (!listBox_) {
        showMessageBox("Internal Error", 0, "Listbox not initialized for SelectFiles.");
        return;
    }
    FileDialogRequest request;
    request.title = std::string(title);
    request.folder = examplesFolder();
    request.filters = {{"Character Sheet", "*.chr;*.clist"}, {"Character List", "*.clist"}};
    request.multipleSelection = true;
    request.mustExist = true;
    request.helpContext = helpContext;
    if (helpContext != 0)
        currentHelpContext = helpContext;
    FileChoice choice;
    int error = 0;
    if (!runOpenDialog(request, choice, error)) {
        // An error of 0 means that the dialog ended without a choice and without a failure, so
        // nothing is reported.
        if (error != 0)
            showMessage("Can't get file names (error %ld)", static_cast<long>(error));
        return;
    }
    addChosenFiles(choice.paths, withAssociated);
}

void SheetFileList::addChosenFiles(const std::vector<std::string>& paths, bool withAssociated) {
    // One guard spans the whole loop, so the last row is selected once after all the chosen files.
    QuietAdding quiet(*this);
    for (const std::string& path : paths)
        addChosen(path, withAssociated);
}

}  // namespace scrivan
