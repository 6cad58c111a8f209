// Dialog fields read and set by scripts.
#include "script/dialog_fields.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "base/text_utils.h"
#include "files/paths.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "print/template_pictures.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_messages.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Gives the field's variable the text as its formula; false when the variable refuses it.
bool setFieldFormula(FileInfo* sheet, DialogField* field, const std::string& text) {
    // A field without a variable, or a sheet without a symbol table, has nothing that could refuse
    // the text, so this counts as success.
    if (!field->variable || !sheet || !sheet->symbolTable)
        return true;
    // A result of 0 means that the variable took the formula.
    return setVariableFormula(sheet->symbolTable, field->variable, text) == 0;
}

// Reads the number at the start of the text and narrows it to 16 bits. The variable gets it as an
// integer value, not as a formula as edit fields do.
FieldSetResult setCheckbox(FileInfo* sheet, DialogField* field, const std::string& text) {
    int16_t state = static_cast<int16_t>(leadingInteger(text));
    field->checkState = state;
    if (field->variable && sheet && sheet->symbolTable &&
        setVariableValue(sheet->symbolTable, field->variable, integerValue(state)) != 0)
        return FieldSetResult::Refused;
    return FieldSetResult::Set;
}

FieldSetResult setEdit(FileInfo* sheet, DialogField* field, const std::string& text) {
    field->text = text;
    return setFieldFormula(sheet, field, text) ? FieldSetResult::Set : FieldSetResult::Refused;
}

// Tries entries 0, 1, 2 and on until comboLabelAt has no more, which is the refusal. With the
// labels "Low" and "High", the text "High" sets comboSelection to 1 and the field's text to "1",
// while the variable gets the value stored for entry 1, not the label.
FieldSetResult setComboByLabel(FileInfo* sheet, DialogField* field, const std::string& text) {
    for (int entry = 0;; ++entry) {
        std::optional<std::string> label = comboLabelAt(field->comboEntries, entry);
        if (!label)
            return FieldSetResult::Refused;
        if (*label != text)
            continue;
        field->comboSelection = entry;
        field->text = std::to_string(entry);
        // An entry without a value gives the variable an empty formula.
        std::string value = comboValueAt(field->comboEntries, entry).value_or(std::string());
        return setFieldFormula(sheet, field, value) ? FieldSetResult::Set : FieldSetResult::Refused;
    }
}

// A picture field takes the picture file the text names (relative names from the source directory).
FieldSetResult setPicture(DialogField* field, const std::string& text) {
    std::string name = isRelativePath(text) ? sourceFilePath(text) : text;
    std::filesystem::path file = locateFile(name);
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as missing. The
    // message shows the text as the script wrote it, not the resolved path.
    if (!std::filesystem::is_regular_file(file, error)) {
        scriptError(scriptmsg::PictureFileMissing, text.c_str());
        return FieldSetResult::Reported;
    }
    // Read into a local picture first, so an unreadable file leaves the field's present picture
    // alone.
    Picture picture;
    if (!readPictureFile(fromFsPath(file), picture)) {
        scriptError(scriptmsg::PictureFileUnreadable, text.c_str());
        return FieldSetResult::Reported;
    }
    field->picture = std::move(picture);
    return FieldSetResult::Set;
}

}  // namespace

// Each kind has its own setter, and the steps that follow a change are shared at the end: only a
// Set result marks the sheet and tells the interface.
FieldSetResult setDialogFieldText(FileInfo* sheet, DialogWindow*, int, DialogField* field, const std::string& text) {
    if (!field)
        return FieldSetResult::Refused;
    FieldSetResult result = FieldSetResult::Refused;
    switch (field->kind) {
    case FieldFormula: case FieldText: case FieldGroupBox:
        // Returns at once, past the modified mark and the hook, because nothing has changed.
        return FieldSetResult::Set;
    case FieldCheckbox:
        result = setCheckbox(sheet, field, text);
        break;
    case FieldEditText: case FieldEditVar:
        result = setEdit(sheet, field, text);
        break;
    case FieldComboBox:
        result = setComboByLabel(sheet, field, text);
        break;
    case FieldPicture:
        result = setPicture(field, text);
        break;
    default:
        return FieldSetResult::Refused;
    }
    if (result == FieldSetResult::Set) {
        // The mark comes before the hook, so the interface already finds the sheet modified when
        // it hears of the field.
        markSheetModified(sheet);
        if (auto changed = scriptHostHooks().dialogFieldChanged)
            changed(sheet, field);
    }
    return result;
}

bool dialogFieldText(const DialogField& field, std::string& text) {
    switch (field.kind) {
    case FieldCheckbox:
        text = std::to_string(field.checkState);
        return true;
    case FieldEditText: case FieldEditVar:
        text = field.text;
        return true;
    case FieldComboBox:
        // Reading gives the entry's value, whereas setting expects its label, so a text read here
        // need not be accepted when written back to the same combo box.
        text = comboValueAt(field.comboEntries, field.comboSelection).value_or(std::string());
        return true;
    default:
        return false;
    }
}

// Does nothing for a null sheet, so setDialogFieldText can call it without a check.
void markSheetModified(FileInfo* sheet) {
    if (!sheet)
        return;
    markModified(sheet, 1);
    if (auto modified = scriptHostHooks().sheetModified)
        modified(sheet);
}

}  // namespace scrivan
