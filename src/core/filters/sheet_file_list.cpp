// The sheet-file list of multiple filtering and the reader of ".clist" character lists.
#include "filters/sheet_file_list.h"

#include <filesystem>
#include <fstream>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/files.h"
#include "files/paths.h"
#include "gamesystem/catalogue.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Gives a file one full spelling, which the duplicate check in addOne relies on. A relative name
// is joined to the folder, or taken from the current directory when the folder is empty. With
// folder "/lists", "../pc/a.chr" becomes "/lists/../pc/a.chr" and then "/pc/a.chr"; the last step
// works on the text alone and does not resolve links.
std::string absolutePath(const std::string& name, const std::string& folder) {
    fs::path path = toFsPath(name);
    if (isRelativePath(name) && !folder.empty())
        path = toFsPath(folder) / path;
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return fromFsPath((error ? path : absolute).lexically_normal());
}

}  // namespace

// Appends to paths without clearing it and keeps repeated names; addOne drops those later. Missing
// files still give true, since only a list that cannot be opened counts as failure.
bool readCharacterList(const std::string& path, std::vector<std::string>& paths) {
    std::ifstream in(locateFile(path), std::ios::binary);
    if (!in) {
        showMessageBox("Cannot Open File", MsgIconWarning, "The character list file cannot be opened: %s.",
                       path.c_str());
        return false;
    }
    std::string folder = getDirectoryPart(path);
    bool missing = false;
    std::string line;
    while (std::getline(in, line)) {
        // The line is cut to the length limit before it is trimmed, so leading blanks count
        // towards the limit.
        std::string name(trimSpaces(utf8Cut(decodeTextFile(line), MaxPathChars)));
        if (name.empty())
            continue;
        std::string full = absolutePath(name, folder);
        if (fileExists(full))
            paths.push_back(full);
        else
            missing = true;
    }
    if (missing)
        showMessageBox("Files Not Found", MsgIconWarning,
                       "One or more of the files referenced in %s cannot be found.", path.c_str());
    return true;
}

const std::string* SheetFileList::pathAt(int index) const {
    return index >= 0 && index < count() ? &paths_[static_cast<size_t>(index)] : nullptr;
}

void SheetFileList::removeAt(int index) {
    if (index < 0 || index >= count())
        return;
    // The two vectors run in parallel, entry for entry, so both must lose the same index before
    // the common system is worked out again.
    paths_.erase(paths_.begin() + index);
    gameSystems_.erase(gameSystems_.begin() + index);
    updateCommonGameSystem();
}

void SheetFileList::clear() {
    paths_.clear();
    gameSystems_.clear();
    commonGameSystem_.clear();
}

// Paths are compared byte for byte, so callers pass them through absolutePath first. A sheet whose
// game system comes back empty is still listed, and its empty name then differs from a named
// system and clears the common one.
bool SheetFileList::addOne(const std::string& path) {
    for (const std::string& listed : paths_)
        if (listed == path)
            return false;
    std::string gameSystem;
    getFileKind(path, &gameSystem, MaxGameSystemChars + 1, nullptr);
    paths_.push_back(path);
    gameSystems_.push_back(gameSystem);
    updateCommonGameSystem();
    return true;
}

// Goes one level deep: the files found are added with addOne, and their own associated files are
// not followed. A sheet that cannot be loaded is passed over without a message.
void SheetFileList::addAssociated(const std::string& sheetPath, int& added) {
    auto sheet = loadSheetFile(locateFile(sheetPath));
    if (!sheet)
        return;
    for (const std::string& name : sheet->associatedFiles) {
        std::string full = resolveSheetPath(sheetPath, name);
        if (fileExists(full) && addOne(absolutePath(full, std::string())))
            ++added;
    }
}

int SheetFileList::add(const std::string& path, bool includeAssociated) {
    std::vector<std::string> sheets;
    // The result of reading the list is not needed: on failure the user has already seen the
    // message, sheets stays empty and the count is 0.
    if (isCharacterListFile(path))
        readCharacterList(path, sheets);
    else
        sheets.push_back(absolutePath(path, std::string()));
    int added = 0;
    for (const std::string& sheet : sheets) {
        if (addOne(sheet))
            ++added;
        // Done even when addOne refused the sheet as a duplicate, so adding a listed sheet again
        // with this option can still bring in its associated files.
        if (includeAssociated)
            addAssociated(sheet, added);
    }
    return added;
}

bool SheetFileList::selectFiles(const std::string& title, int helpContext, bool includeAssociated,
                                const std::string& gameSystem) {
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = title;
    request.multipleSelection = true;
    request.mustExist = true;
    request.helpContext = helpContext;
    request.filters = {{"Character Sheet", "*.chr;*.clist"}, {"Character Sheet Template", "*.cst"},
                       {"Character List", "*.clist"}};
    std::string examples = sourceFilePath("Examples");
    std::string systemFolder = examples + "/" + removeBadFileChars(gameSystem);
    std::error_code error;
    request.folder = !gameSystem.empty() && fs::is_directory(locateFile(systemFolder), error) ? systemFolder : examples;
    FileChoice choice;
    int failure = 0;
    // A false result with failure at 0 ends quietly; another code is shown to the user first.
    if (!runOpenDialog(std::move(request), choice, failure)) {
        if (failure != 0)
            showMessage("Can't get file names (error %d)", failure);
        return false;
    }
    for (const std::string& path : choice.paths)
        add(path, includeAssociated);
    // Tells whether files were chosen, not whether the list grew: choosing only files already
    // listed gives true as well.
    return !choice.paths.empty();
}

// Runs after each entry added or removed and so replaces a value given through
// setCommonGameSystem. Case is ignored and the first entry's spelling is kept: "Alpha" and "ALPHA"
// give "Alpha", while "Alpha" and "Beta" give an empty name.
void SheetFileList::updateCommonGameSystem() {
    commonGameSystem_ = gameSystems_.empty() ? std::string() : gameSystems_.front();
    for (const std::string& system : gameSystems_)
        if (!equalsNoCase(system, commonGameSystem_)) {
            commonGameSystem_.clear();
            break;
        }
}

}  // namespace scrivan
