// A sheet's undo stack: the records of its undoable changes (field edits, Reset All Fields, item
// deletions), newest last, each owning the action that takes its change back, bounded by "MaxUndo".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace scrivan {

struct FileInfo;
struct HostWindow;

// Takes one change back. A record that is dropped without being applied (the limit, emptying,
// the sheet going) is discarded first, then deleted.
class UndoAction {
public:
    virtual ~UndoAction() = default;
    virtual void discard() {}
    virtual void apply(FileInfo* sheet) = 0;
    // False after an apply that could put back only part of the change: the sheet stays modified.
    virtual bool restoredAll() const { return true; }
};

// One undoable change: its type (UndoType), the sheet, the window that made it (kept for the
// record, never used to undo), the action, and the sheet's modified flag when it was pushed.
struct UndoRecord {
    int32_t type = 0;
    FileInfo* sheet = nullptr;
    HostWindow* window = nullptr;
    std::unique_ptr<UndoAction> action;
    int32_t keptModified = 0;
};

// Actions applied together, the last added first.
class UndoGroup final : public UndoAction {
public:
    // Null is ignored.
    void add(std::unique_ptr<UndoAction> action);
    int count() const { return static_cast<int>(actions_.size()); }
    void apply(FileInfo* sheet) override;

private:
    std::vector<std::unique_ptr<UndoAction>> actions_;
};

struct UndoStack {
    // The oldest record goes (discarded) when more than "MaxUndo" are held, then the new one is
    // pushed: at most "MaxUndo" + 1 records stand. True when pushed; on false the action is still
    // the caller's.
    bool push(FileInfo* sheet, int type, HostWindow* window, std::unique_ptr<UndoAction>& action);
    // Pops the newest record, applies its action and gives the sheet back the kept flag (modified
    // when the action put back only part of its change).
    void undo(FileInfo* sheet);
    // The newest record, taken off the stack; null when empty.
    std::unique_ptr<UndoRecord> pop();
    // Discards and deletes every record, newest first.
    void clear(FileInfo* sheet);
    // The same as the sheet is freed.
    void release(FileInfo* sheet) { clear(sheet); }
    bool isEmpty() const { return records.empty(); }
    int count() const { return static_cast<int>(records.size()); }
    // The newest record, or null.
    const UndoRecord* top() const { return records.empty() ? nullptr : records.back().get(); }

    std::vector<std::unique_ptr<UndoRecord>> records;  // oldest first
};

// Pushes on the sheet's stack, made on first use; the modified flag is not touched. False when no
// record could be made: the action is then still the caller's.
bool pushUndo(FileInfo* sheet, int type, HostWindow* window, std::unique_ptr<UndoAction>& action);
// Undo on the sheet's stack (nothing without one).
void undoLast(FileInfo* sheet);
// The sheet holds something to undo.
bool canUndo(const FileInfo* sheet);
// Empties the sheet's stack (nothing without one).
void clearUndo(FileInfo* sheet);
// Empties and deletes the sheet's stack as the sheet is freed.
void releaseUndo(FileInfo* sheet);
// The window is going: the sheet's records no longer name it.
void forgetUndoWindow(FileInfo* sheet, const HostWindow* window);

}  // namespace scrivan
