// Field edits and Reset All Fields on the undo stack.
#include "items/field_undo.h"

#include <memory>

#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Records the setting of dialog field values so that it can be reversed. The former text is
// captured in an action before the value is set, and the action goes on the undo stack only once
// the set has succeeded and the text has moved. A reset of many fields gathers its actions in one
// group and pushes that. Applying an action runs setFieldValue with the kept text, then hands the
// field to the shower held here, which is null until one is installed.
FieldUndoShower theShower = nullptr;

// Pushes the action when the field's text moved away from the kept one; otherwise it goes.
void pushIfChanged(FileInfo* sheet, const DialogField& field, std::unique_ptr<FieldTextUndo> undo,
                   HostWindow* window) {
    // A value can count as taken because it was already the field's, so the texts decide whether
    // there is anything to undo.
    if (undo->text() == field.text)
        return;
    std::unique_ptr<UndoAction> action = std::move(undo);
    pushUndo(sheet, UndoFieldEdit, window, action);
}

}  // namespace

FieldTextUndo::FieldTextUndo(FileInfo* sheet, DialogField* field)
    : sheet_(sheet), field_(field), text_(field ? field->text : std::string()) {}

void FieldTextUndo::apply(FileInfo* sheet) {
    if (!field_)
        return;
    // The sheet passed in wins; the one kept at construction only stands in for null.
    FileInfo* owner = sheet ? sheet : sheet_;
    setFieldValue(owner, *field_, text_, true, false);
    if (theShower)
        theShower(owner, field_);
}

FieldUndoShower setFieldUndoShower(FieldUndoShower shower) {
    FieldUndoShower previous = theShower;
    theShower = shower;
    return previous;
}

FieldValueResult setFieldValueWithUndo(FileInfo* sheet, DialogField& field, std::string_view text, bool check,
                                       bool extract, HostWindow* window) {
    // Must come before the set, because the constructor copies the field's current text.
    auto undo = std::make_unique<FieldTextUndo>(sheet, &field);
    FieldValueResult result = setFieldValue(sheet, field, text, check, extract);
    if (result.taken && !result.badValue)
        pushIfChanged(sheet, field, std::move(undo), window);
    return result;
}

std::optional<FieldValueResult> stepFieldValueWithUndo(FileInfo* sheet, DialogField& field,
                                                       std::string_view controlText, int delta, HostWindow* window) {
    auto undo = std::make_unique<FieldTextUndo>(sheet, &field);
    std::optional<FieldValueResult> result = stepFieldValue(sheet, field, controlText, delta);
    if (result && result->taken && !result->badValue)
        pushIfChanged(sheet, field, std::move(undo), window);
    return result;
}

std::vector<DialogField*> resetFieldsWithUndo(FileInfo* sheet, const std::vector<DialogField*>& fields,
                                              HostWindow* window) {
    auto group = std::make_unique<UndoGroup>();
    std::vector<DialogField*> reset;
    for (DialogField* field : fields) {
        if (!field || !fieldDiffersFromDefault(*field))
            continue;
        auto undo = std::make_unique<FieldTextUndo>(sheet, field);
        // A refused reset drops its own action, and the loop goes on with the remaining fields.
        if (!resetFieldValue(sheet, *field).taken)
            continue;
        group->add(std::move(undo));
        reset.push_back(field);
    }
    if (group->count() > 0) {
        std::unique_ptr<UndoAction> action = std::move(group);
        pushUndo(sheet, UndoResetAllFields, window, action);
    }
    return reset;
}

}  // namespace scrivan
