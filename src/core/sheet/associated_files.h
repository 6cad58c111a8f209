// A sheet's associated files as the Associated Files dialog edits them: a working copy of the names
// (relative to the sheet's folder where they lie in it), whether each file exists, choosing files
// one at a time or several (character lists included), and storing the copy back in the sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_records.h"

namespace scrivan {

class AssociatedFileList {
public:
    // The result of change.
    enum class Change { Unchanged, AlreadyPresent, Changed };

    explicit AssociatedFileList(const FileInfo& sheet);

    const std::vector<std::string>& names() const { return names_; }
    int count() const { return static_cast<int>(names_.size()); }
    // Whether the file the row names exists (resolved against the sheet's folder).
    bool exists(int row) const;
    // The row's full path.
    std::string resolved(int row) const;
    // Adds a name that is not empty and not listed; the new row, or -1.
    int add(std::string_view name);
    // Replaces the row's name; a name listed already shows "Already Present".
    Change change(int row, std::string_view name);
    void remove(int row);
    bool changed() const { return changed_; }
    // Empties the sheet's set and fills it from the copy, marking the sheet modified (when changed).
    void storeInto(FileInfo& sheet) const;

    // A name as stored: relative to the sheet's folder when the file lies in it.
    std::string storedName(std::string_view path) const;

private:
    const FileInfo& sheet_;
    std::vector<std::string> names_;
    bool changed_ = false;
};

// The Open dialog for one sheet file ("Character Sheet File Name"), starting at the name; the
// chosen name as stored, or nothing (cancelled; a failure shows its message).
std::optional<std::string> chooseAssociatedFile(const FileInfo& sheet, int helpContext, std::string_view name);
// The Open dialog with multiple selection: every chosen file, a character list's files in its place.
std::vector<std::string> chooseFiles(std::string_view title, int helpContext);
// "Add Associated Files": the chosen files, as stored.
std::vector<std::string> addAssociatedFiles(const AssociatedFileList& list, int helpContext);

}  // namespace scrivan
