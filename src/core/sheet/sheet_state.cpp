// The modified flag, the field being edited, the deferred-post queue and the busy test.
#include "sheet/sheet_state.h"

#include "base/text.h"
#include "sheet/undo_stack.h"

namespace scrivan {
namespace {

DialogField* editField = nullptr;
DeferredPostQueue* postQueue = nullptr;
std::string gameSystemName;

// The changes that push a record of their own (and type 2) leave the stack as it is.
bool keepsUndo(int undoType) { return undoType == 2 || (undoType >= 4 && undoType <= 8); }

}  // namespace

int32_t setModified(FileInfo* sheet, int value, int undoType) {
    if (!sheet)
        return 0;
    if (!keepsUndo(undoType))
        clearUndo(sheet);
    if (value & 1)
        sheet->flags |= SheetModified;
    else
        sheet->flags &= ~SheetModified;
    return sheet->flags;
}

const std::string& currentGameSystem() { return gameSystemName; }
void setCurrentGameSystem(std::string_view name) { gameSystemName = utf8Cut(name, MaxGameSystemChars); }

void setEditField(DialogField* field) { editField = field; }
void clearEditField() { editField = nullptr; }
DialogField* currentEditField() { return editField; }
bool editFieldHasEdit() { return editField && (editField->flags & FieldEdited); }

DeferredPostQueue* deferredPosts() { return postQueue; }
void setDeferredPosts(DeferredPostQueue* queue) { postQueue = queue; }

bool isBusy() {
    if (editField)
        return !editField->script.empty() && (editField->flags & FieldEdited);
    return postQueue && postQueue->postPending();
}

}  // namespace scrivan
