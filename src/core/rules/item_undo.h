// Undo of deleted list items: the action that owns one removed item with its path and puts it back,
// the group that puts back a whole deletion list by list, and pushing a deletion on the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sheet/undo_stack.h"

namespace scrivan {

class ListBox;
struct ListItem;
struct ListWindow;

// From the deletion until its record goes, the removed item belongs to this action: apply gives it
// back to its list at its former path (recomputed), discard (or a failed re-insertion) frees it.
// The list box is not kept: its window may close meanwhile; the list's view is asked for anew.
class ItemInsertUndo final : public UndoAction {
public:
    // The path is where the item stood when it was taken out (itemPath at that moment).
    ItemInsertUndo(ListWindow* list, ListItem* item, std::vector<int32_t> path);
    ~ItemInsertUndo() override;
    void discard() override;
    void apply(FileInfo* sheet) override;
    // Puts the item back showing it in the list box (or none; a box that refuses the row leaves it in
    // the list alone); false when its place is gone (the item is then freed).
    bool insertInto(FileInfo* sheet, ListWindow* list, ListBox* box);
    const std::string& listName() const { return listName_; }
    ListItem* item() const { return item_; }
    const std::vector<int32_t>& path() const { return path_; }

private:
    ListWindow* list_;
    std::string listName_;
    ListItem* item_;
    std::vector<int32_t> path_;
};

// The items of one deletion, put back in array order (the exact reverse of their removal, so that
// each finds the list as it was when it was taken out), in runs of the
// same list (found again by name); each run's rows are selected afterwards. A list that is gone
// ends it with "Unable to find list %s to perform undo.": the items not put back are freed and the
// sheet stays modified.
class ItemGroupUndo final : public UndoAction {
public:
    void add(std::unique_ptr<ItemInsertUndo> action) { actions_.push_back(std::move(action)); }
    int count() const { return static_cast<int>(actions_.size()); }
    void discard() override;
    void apply(FileInfo* sheet) override;
    bool restoredAll() const override { return restoredAll_; }

private:
    std::vector<std::unique_ptr<ItemInsertUndo>> actions_;
    bool restoredAll_ = true;
};

// The list box showing a list, its window (a list window, or the dialog window of a list field)
// opened or activated first; null when it cannot be shown. The program installs it.
using UndoListShower = ListBox* (*)(FileInfo* sheet, ListWindow* list);
UndoListShower setUndoListShower(UndoListShower shower);

// The list or list field of the sheet whose name equals the name, without case; null when none.
ListWindow* findListByName(FileInfo* sheet, const std::string& name);

// One removed item and where it came from: its path in the list when it was taken out.
struct RemovedItem {
    ListWindow* list = nullptr;
    ListBox* box = nullptr;
    ListItem* item = nullptr;
    std::vector<int32_t> path;
};

// Builds the deletion's group (last entry first) and pushes it as type 6, then marks the sheet
// modified with type 6. True when pushed; otherwise every removed item is freed here ("Insufficient
// memory." when the group or the record could not be made), so nothing leaks or is freed twice.
bool pushItemsDelete(HostWindow* window, FileInfo* sheet, const std::vector<RemovedItem>& entries);

}  // namespace scrivan
