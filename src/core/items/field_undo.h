// Undo of dialog field values: the action that puts a field's former text back and shows it, the
// typed or stepped commit that records it, and Reset All Fields recorded as one group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "items/dialog_field_values.h"
#include "sheet/undo_stack.h"

namespace scrivan {

// Keeps the field's committed text (for an editable variable its formula text, not its formatted
// display, which formula entry would read back differently). Apply sets it again as a commit does,
// without formula entry, then has the program show the field.
class FieldTextUndo final : public UndoAction {
public:
    FieldTextUndo(FileInfo* sheet, DialogField* field);
    void apply(FileInfo* sheet) override;
    const DialogField* field() const { return field_; }
    const std::string& text() const { return text_; }

private:
    FileInfo* sheet_;
    DialogField* field_;
    std::string text_;
};

// Shows a field whose value an undo set: its dialog window opened or activated, the value in its
// control, the control focused with its text selected. The program installs it.
using FieldUndoShower = void (*)(FileInfo* sheet, DialogField* field);
FieldUndoShower setFieldUndoShower(FieldUndoShower shower);

// setFieldValue recorded for undo: when the value was taken and the field's text changed, the
// former text is pushed as a field edit (type 7) made by the window.
FieldValueResult setFieldValueWithUndo(FileInfo* sheet, DialogField& field, std::string_view text, bool check,
                                       bool extract, HostWindow* window);
// stepFieldValue (Add 1, Subtract 1) recorded the same way.
std::optional<FieldValueResult> stepFieldValueWithUndo(FileInfo* sheet, DialogField& field,
                                                       std::string_view controlText, int delta, HostWindow* window);
// Reset All Fields over the fields: every editable variable whose default differs from its text is
// reset; the resets taken form one group pushed as type 8 (nothing when none was). The fields reset.
std::vector<DialogField*> resetFieldsWithUndo(FileInfo* sheet, const std::vector<DialogField*>& fields,
                                              HostWindow* window);

}  // namespace scrivan
