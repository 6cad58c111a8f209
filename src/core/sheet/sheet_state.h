// Shared state of open sheets: the modified flag with its rule for the undo stack, the run-time
// flags of dialog fields, the field being edited, the deferred-post queue of field scripts and
// the busy test built on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/deferred_posts.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// DialogField::flags kept while a dialog window shows the field (never stored).
constexpr int32_t FieldEdited = 1 << 0;             // the control's text changed and is not committed
constexpr int32_t FieldDefaultFontShown = 1 << 5;   // the default-value font is on the control
constexpr int32_t FieldMultiLine = 1 << 6;          // a multi-line edit control
constexpr int32_t FieldScriptRunning = 1 << 8;      // the field's script is running

// The message that runs a dialog field's script, through the deferred-post queue only.
constexpr int RunFieldScriptMessage = 0x5408;

// Undo types of setModified: the changes that push their own undo record keep the undo stack.
enum UndoType : int {
    UndoPlainChange = 1,
    UndoItemDeleted = 5,
    UndoItemsDeleted = 6,
    UndoFieldEdit = 7,
    UndoResetAllFields = 8,
};

// Sets bit 0 of the sheet's flags from the value. The types 5 to 8 record their own undo and keep
// the sheet's undo stack (2 and 4 too); every other type is a plain change, which empties it first,
// so nothing before it can be undone. Returns the new flags.
int32_t setModified(FileInfo* sheet, int value, int undoType);
// A plain change (value 1), or a sheet just opened (value 0).
inline int32_t markModified(FileInfo* sheet, int value) { return setModified(sheet, value, UndoPlainChange); }
inline bool isModified(const FileInfo* sheet) { return sheet && (sheet->flags & SheetModified); }

// The current game system: the setting "gameSystem" at start, then the game system of each
// sheet opened (at most 23 characters).
const std::string& currentGameSystem();
void setCurrentGameSystem(std::string_view name);

// The field whose edit control has the focus, or none.
void setEditField(DialogField* field);
void clearEditField();
DialogField* currentEditField();
// The field being edited holds an uncommitted edit.
bool editFieldHasEdit();

// The program's deferred-post queue; the program installs it with its clock and delivery.
DeferredPostQueue* deferredPosts();
void setDeferredPosts(DeferredPostQueue* queue);

// While a field with a script is being edited, or a post is in flight (for 10 seconds at most),
// the sheet windows and the program refuse to close. A current edit field without a script is
// never busy.
bool isBusy();

}  // namespace scrivan
