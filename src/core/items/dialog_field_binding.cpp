// Change callbacks of shown fields, field fonts and the default-value font rule.
#include "items/dialog_field_binding.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "base/messages.h"
#include "base/text.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"

namespace scrivan {
namespace {

// Stays null until setFieldDisplayHook is called; a change arriving before that still runs the
// variable's earlier callback but redisplays nothing.
FieldDisplayHook displayHook = nullptr;

// A bound field and the callback its variable had before.
struct FieldBinding {
    // A raw pointer, also used as the map key, so the field must stay at its address while it is
    // bound.
    DialogField* field = nullptr;
    ChangeCallback previous = nullptr;
    void* previousData = nullptr;
};

// The unique_ptr keeps each record at a fixed address when the map rehashes, which matters because
// that address is the data handed to the variable's callback.
std::unordered_map<const DialogField*, std::unique_ptr<FieldBinding>>& bindings() {
    static std::unordered_map<const DialogField*, std::unique_ptr<FieldBinding>> all;
    return all;
}

void fieldVariableChanged(Symbol* symbol, void* data) {
    auto* binding = static_cast<FieldBinding*>(data);
    if (binding->previous)
        binding->previous(symbol, binding->previousData);
    // Tested after the earlier callback has run, so only the redisplay depends on the field having
    // a sheet.
    if (!binding->field->sheet) {
        showMessage("Got NULL file info pointer");
        return;
    }
    if (displayHook)
        displayHook(binding->field);
}

bool followsVariable(const DialogField& field) {
    return field.kind == FieldFormula || field.kind == FieldEditVar || field.kind == FieldBitmap;
}

}  // namespace

void setFieldDisplayHook(FieldDisplayHook hook) { displayHook = hook; }

void bindFieldVariable(DialogField& field) {
    // A second binding must be stopped here: emplace would not insert it, and the record the
    // variable then points to would be destroyed.
    if (!field.variable || !followsVariable(field) || bindings().count(&field))
        return;
    auto binding = std::make_unique<FieldBinding>();
    binding->field = &field;
    getChangeCallback(field.variable, &binding->previous, &binding->previousData);
    setChangeCallback(field.variable, fieldVariableChanged, binding.get());
    bindings().emplace(&field, std::move(binding));
}

void unbindFieldVariable(DialogField& field) {
    auto found = bindings().find(&field);
    if (found == bindings().end())
        return;
    FieldBinding* binding = found->second.get();
    ChangeCallback callback = nullptr;
    void* data = nullptr;
    if (field.variable && getChangeCallback(field.variable, &callback, &data) == 0 &&
        callback == fieldVariableChanged && data == binding)
        setChangeCallback(field.variable, binding->previous, binding->previousData);
    // Erasing frees the record, so this must follow the restore above, which reads the earlier
    // callback from it.
    bindings().erase(found);
}

bool fieldVariableBound(const DialogField& field) { return bindings().count(&field) != 0; }

int fieldFontIndex(FileInfo* sheet, const DialogField& field) {
    int index = field.fontIndex;
    if (index == 0 && !field.fontExpression.empty()) {
        TypedValue result;
        if (parseExp(sheet ? sheet->symbolTable : nullptr, field.fontExpression, &result) != 0)
            showMessage("Bad font expression: %s", field.fontExpression.c_str());
        else
            index = valueToInt(result);
    }
    // The count itself is a permitted index: with three fonts 7 becomes 3 and -1 becomes 0. A
    // field without a dialog gets 0.
    int count = field.dialog ? static_cast<int>(field.dialog->fontList.size()) : 0;
    return std::clamp(index, 0, count);
}

bool fieldShowsDefault(const DialogField& field) {
    // An empty default never counts as shown, even when the field's text is empty too.
    return field.kind == FieldEditVar && !field.defaultText.empty() && equalsNoCase(field.text, field.defaultText);
}

}  // namespace scrivan
