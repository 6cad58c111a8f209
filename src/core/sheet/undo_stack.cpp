// The undo stack of a sheet, its records and the group action.
#include "sheet/undo_stack.h"

#include <new>

#include "base/registry_settings.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {

// Holds what a sheet needs to take its changes back. pushUndo makes the stack on first use and
// passes it an action, push wraps that in a record with the sheet's modified flag, and undo pops
// the newest record, applies it and sets the flag again. The sheet holds the stack by a raw
// pointer, which stands until releaseUndo deletes it.
void UndoGroup::add(std::unique_ptr<UndoAction> action) {
    if (action)
        actions_.push_back(std::move(action));
}

void UndoGroup::apply(FileInfo* sheet) {
    // A later action may rest on what an earlier one did, so A, B, C are applied as C, B, A.
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it)
        (*it)->apply(sheet);
}

bool UndoStack::push(FileInfo* sheet, int type, HostWindow* window, std::unique_ptr<UndoAction>& action) {
    try {
        auto record = std::make_unique<UndoRecord>();
        record->type = type;
        record->sheet = sheet;
        record->window = window;
        record->keptModified = isModified(sheet) ? 1 : 0;
        long limit = settingValue(setting::MaxUndo);
        // With a limit of 3, the fifth push finds 4 records, drops the oldest and leaves 4 again.
        // A negative limit drops nothing.
        if (limit >= 0 && static_cast<long>(records.size()) > limit) {
            if (records.front()->action)
                records.front()->action->discard();
            records.erase(records.begin());
        }
        // The room is made while the caller still owns the action. The push_back below then has no
        // need to allocate, so a false return never loses the action.
        records.reserve(records.size() + 1);
        record->action = std::move(action);
        records.push_back(std::move(record));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::unique_ptr<UndoRecord> UndoStack::pop() {
    if (records.empty())
        return nullptr;
    std::unique_ptr<UndoRecord> record = std::move(records.back());
    records.pop_back();
    return record;
}

void UndoStack::undo(FileInfo* sheet) {
    std::unique_ptr<UndoRecord> record = pop();
    if (!record || !record->action)
        return;
    record->action->apply(sheet);
    // A change pushed while the sheet was unmodified kept 0, so undoing it whole makes the sheet
    // unmodified again.
    setModified(sheet, record->action->restoredAll() ? record->keptModified : 1, record->type);
}

void UndoStack::clear(FileInfo*) {
    while (std::unique_ptr<UndoRecord> record = pop())
        if (record->action)
            record->action->discard();
}

bool pushUndo(FileInfo* sheet, int type, HostWindow* window, std::unique_ptr<UndoAction>& action) {
    if (!sheet || !action)
        return false;
    if (!sheet->undoStack) {
        sheet->undoStack = new (std::nothrow) UndoStack;
        if (!sheet->undoStack)
            return false;
    }
    return sheet->undoStack->push(sheet, type, window, action);
}

void undoLast(FileInfo* sheet) {
    if (sheet && sheet->undoStack)
        sheet->undoStack->undo(sheet);
}

bool canUndo(const FileInfo* sheet) { return sheet && sheet->undoStack && !sheet->undoStack->isEmpty(); }

void clearUndo(FileInfo* sheet) {
    if (sheet && sheet->undoStack)
        sheet->undoStack->clear(sheet);
}

void forgetUndoWindow(FileInfo* sheet, const HostWindow* window) {
    if (!sheet || !sheet->undoStack || !window)
        return;
    for (std::unique_ptr<UndoRecord>& record : sheet->undoStack->records)
        if (record->window == window)
            record->window = nullptr;
}

void releaseUndo(FileInfo* sheet) {
    if (!sheet || !sheet->undoStack)
        return;
    UndoStack* stack = sheet->undoStack;
    // Cleared first, so a discard that calls canUndo or undoLast for this sheet finds no stack.
    sheet->undoStack = nullptr;
    stack->release(sheet);
    delete stack;
}

}  // namespace scrivan
