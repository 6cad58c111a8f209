// The working copy of a sheet's associated files and the file choices that fill it.
#include "sheet/associated_files.h"

#include <algorithm>
#include <filesystem>

#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "sheet/sheet_file_list.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The folder a sheet's file choices start in: its own (none for a sheet never saved).
std::string sheetFolder(const FileInfo& sheet) {
    return sheet.path.empty() ? std::string() : getDirectoryPart(sheet.path.view());
}

}  // namespace

AssociatedFileList::AssociatedFileList(const FileInfo& sheet) : sheet_(sheet) {
    // The names are copied: edits stay in this list, and the sheet sees them only through
    // storeInto.
    for (const std::string& name : sheet.associatedFiles)
        names_.push_back(name);
}

std::string AssociatedFileList::resolved(int row) const {
    if (row < 0 || row >= count())
        return {};
    // Stored names can be relative to the sheet, so its path is needed to find the file. A row out
    // of range gives an empty string above.
    return resolveSheetPath(sheet_.path.view(), names_[static_cast<size_t>(row)]);
}

bool AssociatedFileList::exists(int row) const {
    std::error_code error;
    // The row is tested before resolved is used, and the error_code form makes a failing file
    // query return false instead of throwing. A folder does not count as existing.
    return row >= 0 && row < count() && std::filesystem::is_regular_file(locateFile(resolved(row)), error);
}

// Gives the form in which names are kept. add and change compare and store a name as passed,
// without converting it, so paths should go through here first.
std::string AssociatedFileList::storedName(std::string_view path) const {
    return makeSheetRelativePath(sheet_.path.view(), path);
}

// Returns the new row, 3 for a list that had three names, or -1 for an empty or already listed
// name. Nothing is shown to the user, unlike change.
int AssociatedFileList::add(std::string_view name) {
    if (name.empty())
        return -1;
    for (const std::string& listed : names_)
        if (sameFileName(listed, name))
            return -1;
    names_.emplace_back(name);
    changed_ = true;
    return count() - 1;
}

AssociatedFileList::Change AssociatedFileList::change(int row, std::string_view name) {
    if (row < 0 || row >= count() || name.empty() || names_[static_cast<size_t>(row)] == name)
        return Change::Unchanged;
    // The row itself is left out of the comparison, so a name can be replaced by another spelling
    // that sameFileName treats as equal.
    for (size_t i = 0; i < names_.size(); ++i)
        if (static_cast<int>(i) != row && sameFileName(names_[i], name)) {
            // A string_view need not end in a zero, which "%s" requires, hence the copy.
            std::string shown(name);
            showMessageBox("Already Present", MsgIconWarning, "The file '%s' is already present in the list.",
                           shown.c_str());
            return Change::AlreadyPresent;
        }
    names_[static_cast<size_t>(row)] = std::string(name);
    changed_ = true;
    return Change::Changed;
}

void AssociatedFileList::remove(int row) {
    if (row < 0 || row >= count())
        return;
    // Later rows move up by one, so row numbers held by a caller are stale after this.
    names_.erase(names_.begin() + row);
    changed_ = true;
}

void AssociatedFileList::storeInto(FileInfo& sheet) const {
    // Without an edit the sheet is neither rewritten nor marked modified. The flag is not reset by
    // storing, and it stays set even if edits cancel each other out.
    if (!changed_)
        return;
    sheet.associatedFiles.clear();
    for (const std::string& name : names_)
        sheet.associatedFiles.add(name);
    markModified(&sheet, 1);
}

std::optional<std::string> chooseAssociatedFile(const FileInfo& sheet, int helpContext, std::string_view name) {
    FileDialogRequest request;
    request.title = "Character Sheet File Name";
    request.filters = {{"Character Sheet", "*.chr"}};
    request.folder = sheetFolder(sheet);
    request.fileName = std::string(utf8Cut(name, MaxPathChars - 1));
    request.mustExist = true;
    request.helpContext = helpContext;
    currentHelpContext = helpContext;
    FileChoice choice;
    int error = 0;
    // The error starts at 0 and a message appears only if the dialog changed it; otherwise the
    // user gets no choice and no message. The test for empty paths protects front() below.
    if (!runOpenDialog(request, choice, error) || choice.paths.empty()) {
        if (error != 0)
            showMessage("Can't get file name (error %ld)", static_cast<long>(error));
        return std::nullopt;
    }
    return makeSheetRelativePath(sheet.path.view(), choice.paths.front());
}

std::vector<std::string> chooseFiles(std::string_view title, int helpContext) {
    FileDialogRequest request;
    request.title = std::string(title);
    request.filters = {{"Character Sheet", "*.chr;*.clist"},
                       {"Character Sheet Template", "*.cst"},
                       {"Character List", "*.clist"}};
    request.multipleSelection = true;
    request.mustExist = true;
    request.helpContext = helpContext;
    FileChoice choice;
    int error = 0;
    std::vector<std::string> chosen;
    if (!runOpenDialog(request, choice, error)) {
        if (error != 0)
            showMessage("Can't get file names (error %ld)", static_cast<long>(error));
        return chosen;
    }
    for (const std::string& path : choice.paths) {
        // A chosen character list is replaced by the files read from it: one sheet and a list of
        // three give four paths. The callback's comma expression stores the path and returns true.
        // Duplicates are not removed here.
        if (isCharacterList(path))
            readCharacterList(path, [&](const std::string& file) { return chosen.push_back(file), true; });
        else
            chosen.push_back(path);
    }
    return chosen;
}

// Despite its name it leaves the list unchanged and only returns names in stored form. The caller
// passes them to add, which turns down duplicates.
std::vector<std::string> addAssociatedFiles(const AssociatedFileList& list, int helpContext) {
    std::vector<std::string> names;
    for (const std::string& path : chooseFiles("Add Associated Files", helpContext))
        names.push_back(list.storedName(path));
    return names;
}

}  // namespace scrivan
