// How a typed text becomes a dialog field's value: display texts, formula entry, the range check
// of a field and the check expression of its dialog with the "Unacceptable Value" question,
// check boxes, combo boxes, buttons, stepping and resetting. The window shows the results; every
// message goes through the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_records.h"

namespace scrivan {

// The display text of the field's variable: its value's text, or for an editable variable with a
// display format the format with every "x" replaced by that text, evaluated (a failure shows the
// plain text). The text is kept whole.
std::string formatFieldValue(FileInfo* sheet, const DialogField& field);

// Formula entry of an editable variable with a display format: up to ten numbers of at most eight
// digits typed in any layout, combined by the field's formula ("$1*12+$2": 5 feet 10 gives 70).
// A field without a display format gets the text back unchanged. None after a message.
std::optional<std::string> extractFormulaValue(FileInfo* sheet, const DialogField& field, std::string_view text);

struct FieldValueResult {
    bool taken = false;     // the value was taken, or was already the field's
    bool badValue = false;  // a check refused the text
};

// Sets the field from a text: check boxes and combo boxes by their own rules; an editable
// variable through its range check (with check), formula entry (with extract), its formula (and
// "forceconst") and the dialog's check; an edit text by its text. The edited flag is cleared.
FieldValueResult setFieldValue(FileInfo* sheet, DialogField& field, std::string_view text, bool check, bool extract);

// The dialog's check expression: passes when "CheckReq" is off or the dialog has none; otherwise
// a false result asks the "Unacceptable Value" question for the control given.
bool checkDialogExpression(FileInfo* sheet, DialogWindow& dialog, const DialogField* focusControl);

// The "Unacceptable Value" question for a control (a field): the same message is asked once while
// the user stays in that control and answers OK; with disallow it has OK alone and is always shown.
int confirmUnacceptableValue(const DialogField* control, std::string_view message, bool disallow);
// Focus moved into another edit control: the remembered answers belong to none any more.
void forgetUnacceptableAnswers(const DialogField* newFocus);

// A combo box's rows: each label with its pair number, in the order of the text. None when a
// label has no ";" after it (the control cannot be filled).
struct ComboRow {
    std::string label;
    int pair = 0;
};
std::optional<std::vector<ComboRow>> comboRowsOf(const DialogField& field);
// The user chose the pair: the variable takes its value; when the dialog's check passes the pair
// becomes the selection, otherwise the previous pair's value goes back. True when taken.
bool selectComboEntry(FileInfo* sheet, DialogField& field, int pair, const DialogField* focusControl);
// Chooses the first pair whose label equals the text without case: shown (the combo box is on
// screen) as selectComboEntry does, else by setting the variable directly. False when no label
// matches.
bool setComboByLabel(FileInfo* sheet, DialogField& field, std::string_view label, bool shown);

// A check box click: the variable takes the new state; when the dialog's check passes the stored
// state follows and the sheet is modified, otherwise the old state goes back. The state now stored.
bool clickCheckbox(FileInfo* sheet, DialogField& field, bool checked);
// The state read from a signed integer text (none: 0), stored in the variable and the field.
void setCheckboxValue(FileInfo* sheet, DialogField& field, std::string_view text);

// A button press: the button's variable (made an integer) grows by 1.
void pressFieldButton(FileInfo* sheet, DialogField& field);

// Add 1 and Subtract 1 (or 5 with Shift): the control's text through formula entry, read as an
// integer, stepped and set with the range check. None when the text could not be read.
std::optional<FieldValueResult> stepFieldValue(FileInfo* sheet, DialogField& field, std::string_view controlText,
                                               int delta);
// The field's default differs (without case) from its current text, so Reset Field changes it.
bool fieldDiffersFromDefault(const DialogField& field);
// Reset Field: the default set with the range check.
FieldValueResult resetFieldValue(FileInfo* sheet, DialogField& field);

}  // namespace scrivan
