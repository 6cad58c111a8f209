// Several character sheets chosen for one operation: a list box of file names carrying full
// paths, a set that keeps each path in once, and the game system common to all; files come from
// a multiple-selection Open dialog or a character list (".clist", one path a line), optionally
// followed through each sheet's associated files. Also openSheetFile, which reads a sheet
// without opening a window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers.h"
#include "base/list_box.h"
#include "sheet/records.h"

namespace scrivan {

using SheetRecord = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

// The sheet at the path read into a new record (no window), or null: "Cannot open file %s" when
// it cannot be opened, string 32 when it has no dialogs, the reader's own message on a failed read.
SheetRecord openSheetFile(std::string_view path);

// Whether the path names a character list (".clist").
bool isCharacterList(std::string_view path);
// Reads a character list file: each line trimmed and made full against the list's folder; every
// existing file goes to `add` (false: "Unable to add file %s to list." and the reading stops);
// the missing ones are named together at the end.
void readCharacterList(std::string_view listFile, const std::function<bool(const std::string&)>& add);

class SheetFileList {
public:
    // A result of addFile: the file was there already, or something failed.
    static constexpr int AlreadyListed = -2;
    static constexpr int Failed = -1;

    SheetFileList() = default;
    ~SheetFileList();
    SheetFileList(const SheetFileList&) = delete;
    SheetFileList& operator=(const SheetFileList&) = delete;

    // Takes the list box the rows go into; the rows so far are removed and the game system emptied.
    void attach(std::unique_ptr<ListBox> listBox);
    // Removes every row, last first, and lets go of the list box.
    void clear();

    // Adds the file (and, when asked, its associated files first, recursively). The row, or
    // AlreadyListed, or Failed (also without a list box).
    int addFile(std::string_view path, bool withAssociated);
    void removeAt(int row);
    void removeCurrent();
    int count() const { return listBox_ ? listBox_->count() : -1; }
    int curSel() const { return listBox_ ? listBox_->curSel() : -1; }
    // The full path of a row, or null.
    const std::string* pathAt(int row) const;
    // The game system of every file so far; empty once two differ.
    const std::string& gameSystem() const { return gameSystem_; }

    // Every path of a character list file, each line trimmed and made full against the list's
    // folder; missing files are named together at the end.
    void readCharacterList(std::string_view listFile, bool withAssociated);
    // The Open dialog (multiple selection, sheets and character lists) and each chosen file.
    void selectFiles(std::string_view title, int helpContext, bool withAssociated);
    // Each chosen file (a character list: its files) as addFile adds it; the last row added is
    // selected once at the end rather than each in turn.
    void addChosenFiles(const std::vector<std::string>& paths, bool withAssociated);

private:
    void mergeGameSystem(std::string_view system);
    int addRow(std::string_view path);
    // addFile once the path is in the set: the associated files, then the row (or Failed).
    int addListed(std::string_view path, bool withAssociated);
    void addChosen(std::string_view path, bool withAssociated);
    // While many files come in: their rows are not selected one by one (each selection lays out
    // every row to show it), and the last one is selected at the end.
    class QuietAdding;

    std::unique_ptr<ListBox> listBox_;
    StringSet paths_;
    std::string gameSystem_;
};

}  // namespace scrivan
