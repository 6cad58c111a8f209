// Dialog field values: display, formula entry, checks, check boxes, combo boxes and buttons.
#include "items/dialog_field_values.h"

#include <cctype>
#include <cstdint>

#include "base/host.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/help_files.h"
#include "formula/expression.h"
#include "formula/expression_lexer.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_values.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Ten numbers may be typed, but "$d" reads a single digit, so a formula can refer only to the
// first nine.
constexpr int MaxEntryNumbers = 10;
// Eight digits make at most 99999999, which still fits a 32-bit integer.
constexpr int MaxEntryDigits = 8;
constexpr size_t MaxExtractedChars = 255;  // the built text of formula entry
constexpr size_t MaxComboLabelChars = 512;

SymbolTable* tableOf(FileInfo* sheet) { return sheet ? sheet->symbolTable : nullptr; }

const char* variableName(const DialogField& field) { return field.name.c_str(); }

// Shows the "Uninterpretable Value" message for the text with the engine's present error.
void showUninterpretable(std::string_view text) {
    std::string shown(text);
    std::string cause = utf8Cut(getExpressionError(), 128);
    showMessageBox("Uninterpretable Value", MsgIconWarning,
                   "The value entered (%s) cannot be interpreted. Enter a number or valid expression.\r\n\r\n(Cause: %s)",
                   shown.c_str(), cause.c_str());
}

// The text evaluated in the sheet, as text; none after the "Uninterpretable Value" message.
std::optional<std::string> evaluateEntry(FileInfo* sheet, std::string_view text) {
    TypedValue result;
    if (parseExp(tableOf(sheet), text, &result) != 0) {
        showUninterpretable(text);
        return std::nullopt;
    }
    return valueToText(result);
}

// The evaluated check as an integer (a float truncated); none after an evaluation error.
std::optional<int32_t> evaluateCheck(FileInfo* sheet, std::string_view expression) {
    // Shows no message on an error; each caller words its own, since only it knows which field or
    // dialog the check belongs to.
    TypedValue result;
    if (parseExp(tableOf(sheet), expression, &result) != 0)
        return std::nullopt;
    return valueToInt(result);
}

bool checkingOn() { return settingOn(setting::CheckReq); }
bool disallowOn() { return settingOn(setting::DisallowIfNotSatisfied); }
bool noBadValueDialog() { return settingOn(setting::NoBadValueDlg); }

// The remembered answers of the "Unacceptable Value" question.
struct UnacceptableAnswers {
    // Only compared by address, never followed. There is one record for the whole program, so only
    // one control's answers are remembered at a time.
    const DialogField* control = nullptr;
    std::vector<std::string> accepted;
} answers;

// A filter on characters, not a test for a valid number: an empty text, "1-2" and "." all pass.
bool onlyNumberChars(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            return false;
    return true;
}

// The numbers typed in a formula-entry field; none after a message.
std::optional<std::vector<std::string>> enteredNumbers(std::string_view text) {
    // Every character that is not a digit separates numbers, signs and decimal points included:
    // "3d6+2" gives 3, 6 and 2, while "-1.5" gives 1 and 5.
    std::vector<std::string> numbers;
    size_t at = 0;
    while (at < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        if (static_cast<int>(numbers.size()) == MaxEntryNumbers) {
            showMessageBox("Error", MsgIconWarning, "Too many values in dialog item formula");
            return std::nullopt;
        }
        size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end - at > MaxEntryDigits) {
            showMessageBox("Error", MsgIconWarning, "Value too long");
            return std::nullopt;
        }
        numbers.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return numbers;
}

// The field's formula with "$d" replaced by the d-th number; none after a message.
std::optional<std::string> buildEntryFormula(std::string_view formula, const std::vector<std::string>& values) {
    // With the values 3 and 6, the formula "$1*$2+$3" becomes "3*6+0". The replacement is purely
    // textual; the result is evaluated only later, by extractFormulaValue.
    std::string built;
    for (size_t at = 0; at < formula.size(); ++at) {
        char c = formula[at];
        std::string piece(1, c);
        if (c == '$') {
            char d = at + 1 < formula.size() ? formula[at + 1] : '\0';
            if (!std::isdigit(static_cast<unsigned char>(d))) {
                showMessageBox("Error", MsgIconWarning, "Bad argument number: $%c.", d);
                return std::nullopt;
            }
            size_t index = static_cast<size_t>(d - '0');
            // "$0" and references beyond the numbers typed become "0", so a short entry still
            // makes a complete formula.
            piece = index >= 1 && index <= values.size() ? values[index - 1] : "0";
            ++at;
        } else if (c == '\\') {
            // A backslash takes the next character literally, so "\$" puts a dollar sign in the
            // formula instead of starting a reference.
            if (at + 1 >= formula.size()) {
                showMessageBox("Error", MsgIconWarning, "Missing escaped character");
                return std::nullopt;
            }
            piece = std::string(1, formula[++at]);
        }
        // Tested before the piece is appended, so the built text never grows past the limit;
        // exactly 255 characters still pass.
        if (built.size() + piece.size() > MaxExtractedChars) {
            showMessageBox("Error", MsgIconWarning, "String length exceeded in extracted value.");
            return std::nullopt;
        }
        built += piece;
    }
    return built;
}

// The range check of an editable variable: its own, else the dialog's default.
void rangeCheckOf(const DialogField& field, std::string& expression, std::string& message) {
    // Expression and message come from the same place. A field with its own expression but no
    // message does not borrow the dialog's message; runRangeCheck makes up a text instead.
    if (!field.checkExpression.empty()) {
        expression = field.checkExpression;
        message = field.checkMessage;
    } else if (field.dialog) {
        expression = field.dialog->defaultCheckExpression;
        message = field.dialog->defaultCheckMessage;
    }
}

// The range check of an editable variable for a text: accepted, refused, or an error.
enum class RangeCheck { Accepted, Refused, Failed };

// Refused means that the check worked and turned the value down, which the caller reports as a bad
// value. Failed means that the check could not be evaluated, and the caller stops without that
// mark.
RangeCheck runRangeCheck(FileInfo* sheet, DialogField& field, std::string_view text) {
    std::string expression, message;
    rangeCheckOf(field, expression, message);
    if (expression.empty() || !checkingOn())
        return RangeCheck::Accepted;
    // An empty entry is checked as 0, so a range that excludes 0 also turns down an empty text.
    std::string value = text.empty() ? std::string("0") : std::string(text);
    // The text itself takes the place of the token x: for 25, a check "x<=20" is evaluated as
    // "25<=20" and yields 0, which leads to the refusal below.
    replaceTokenInString(expression, "x", value);
    std::optional<int32_t> passed = evaluateCheck(sheet, expression);
    if (!passed && holdsNumberTooLarge(value)) {
        showUninterpretable(value);  // the typed number is at fault, not the check
        return RangeCheck::Failed;
    }
    if (!passed) {
        showMessage("Bad check expression in %s", variableName(field));
        return RangeCheck::Failed;
    }
    if (*passed != 0)
        return RangeCheck::Accepted;
    // Without the dialog there is nobody to ask, so the value is refused with a beep even when the
    // user would otherwise be allowed to accept it.
    if (noBadValueDialog()) {
        host().beep();
        return RangeCheck::Refused;
    }
    if (message.empty())
        message = formatText("The value entered (%s) is not in the acceptable range for %s.", value.c_str(),
                             variableName(field));
    std::string shown = evalMessageText(sheet, nullptr, message, value);
    // When disallow is on, the question is only a notice and the value is refused whatever the
    // answer. Otherwise only Cancel refuses it.
    bool disallow = disallowOn();
    int answer = confirmUnacceptableValue(&field, shown, disallow);
    return disallow || answer == ResultCancel ? RangeCheck::Refused : RangeCheck::Accepted;
}

// Sets the variable's formula from the text; with "forceconst" the value is kept as a constant and
// the text becomes its text. False after the "Uninterpretable Value" message.
bool storeEditVariable(FileInfo* sheet, DialogField& field, std::string& text) {
    // The formula must be set first, because the constant below is taken from the value that this
    // gives the variable.
    if (setVariableFormula(tableOf(sheet), field.variable, text) != 0) {
        showUninterpretable(text);
        return false;
    }
    if (field.flags & FieldForceConst) {
        TypedValue value;
        // The value is copied so that setVariableValue is not handed the very storage it is about
        // to replace.
        copyValue(value, field.variable->value);
        int failed = setVariableValue(tableOf(sheet), field.variable, value);
        // The text is the caller's, so it ends up in field.text as the constant: a typed "2+3" is
        // kept as "5".
        if (failed == 0)
            text = valueToText(field.variable->value);
        // Freed before the failure test so that both ways out release the copy.
        freeValue(value);
        if (failed != 0) {
            showUninterpretable(text);
            return false;
        }
    }
    return true;
}

// Works in a fixed order: entry formula, range check on the extracted value, store in the
// variable, then the dialog's check. The field's text is replaced only at the end, so until then
// it still holds the last value taken. The result is marked bad when the range check refuses or
// the dialog's check does not pass; other failures have shown their own message.
FieldValueResult setEditVariable(FileInfo* sheet, DialogField& field, std::string_view typed, bool check,
                                 bool extract) {
    FieldValueResult result;
    std::string text(typed);
    if (extract && !field.format.empty()) {
        std::optional<std::string> extracted = extractFormulaValue(sheet, field, text);
        if (!extracted)
            return result;
        text = *extracted;
    }
    // The flag switches off only the range check; the dialog's expression further down is tested
    // in either case.
    if (check) {
        RangeCheck range = runRangeCheck(sheet, field, text);
        if (range == RangeCheck::Failed)
            return result;
        if (range == RangeCheck::Refused) {
            result.badValue = true;
            return result;
        }
    }
    if (!field.variable) {
        showUninterpretable(text);
        return result;
    }
    if (!storeEditVariable(sheet, field, text))
        return result;
    // Runs after the store because the expression is evaluated against the sheet's variables and
    // has to see the new value.
    if (field.dialog && !checkDialogExpression(sheet, *field.dialog, &field)) {
        result.badValue = true;
        // field.text has not been touched yet, so it serves to put the earlier formula back.
        setVariableFormula(tableOf(sheet), field.variable, field.text);
        return result;
    }
    field.text = text;
    setModified(sheet, 1, UndoFieldEdit);
    result.taken = true;
    return result;
}

// Holds the busy cursor for a scope.
struct BusyCursor {
    // Tied to a scope so that the cursor is put back on every return path of setFieldValue.
    BusyCursor() { showBusyCursor(true); }
    ~BusyCursor() { showBusyCursor(false); }
};

}  // namespace

std::string formatFieldValue(FileInfo* sheet, const DialogField& field) {
    // The field shows what its variable reads as in formulas: a value of 0 raised by adjustments
    // shows the bonus, as the formulas, the print and the filters read it.
    std::string text = field.text;
    if (field.variable) {
        const TypedValue& value = field.variable->value;
        // Only a value of exactly 0 gives way to the bonus: 0 with a bonus of 2 shows the bonus, 3
        // with a bonus of 2 shows 3.
        bool zero = (value.type == TypeInteger && value.i == 0) || (value.type == TypeFloat && value.f == 0.0f);
        text = zero && field.variable->bonus != 0.0f ? formatNumber(field.variable->bonus) : valueToText(value);
    }
    if (field.kind != FieldEditVar || field.format.empty())
        return text;
    std::string formula = field.format;
    replaceTokenInString(formula, "x", text);
    TypedValue result;
    // A format that cannot be evaluated falls back to the plain text without a message, so the
    // field still shows its value.
    if (parseExp(tableOf(sheet), formula, &result) != 0)
        return text;
    return valueToText(result);
}

// Turns what was typed into the value to store. With the formula "$1*12+$2", the entry "5'10"
// gives the numbers 5 and 10, then "5*12+10", and so 70. The format decides whether this happens
// at all: without one the text comes back as typed, even if the field has a formula.
std::optional<std::string> extractFormulaValue(FileInfo* sheet, const DialogField& field, std::string_view text) {
    if (field.format.empty())
        return std::string(text);
    std::optional<std::vector<std::string>> numbers = enteredNumbers(text);
    if (!numbers)
        return std::nullopt;
    std::vector<std::string> values;
    for (const std::string& number : *numbers) {
        std::optional<std::string> value = evaluateEntry(sheet, number);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    // An entry without digits counts as 0, and the formula is not run for it.
    if (values.empty())
        return std::string("0");
    // Without a formula only the first number counts; the others are dropped, though they had to
    // evaluate too.
    if (field.formula.empty())
        return values.front();
    std::optional<std::string> built = buildEntryFormula(field.formula, values);
    if (!built)
        return std::nullopt;
    return evaluateEntry(sheet, *built);
}

FieldValueResult setFieldValue(FileInfo* sheet, DialogField& field, std::string_view text, bool check, bool extract) {
    FieldValueResult result;
    // Cleared before anything is tested, so the flag is gone even when the value is then refused.
    field.flags &= ~FieldEdited;
    switch (field.kind) {
    case FieldCheckbox:
        setCheckboxValue(sheet, field, text);
        markModified(sheet, 1);
        result.taken = true;
        return result;
    case FieldComboBox:
        if (!setComboByLabel(sheet, field, text, true)) {
            std::string shown(text);
            showMessageBox("Set Error", MsgIconWarning, "Unable to set the value of combo box %s. to %s",
                           variableName(field), shown.c_str());
            return result;
        }
        markModified(sheet, 1);
        result.taken = true;
        return result;
    case FieldEditVar:
        // Only an unchanged plain number is skipped, and with it the checks. An unchanged text
        // such as "a+1" is set again, since its result can depend on other values.
        if (onlyNumberChars(text) && text == field.text) {
            result.taken = true;
            return result;
        }
        break;
    case FieldEditText:
        if (text == field.text) {
            result.taken = true;
            return result;
        }
        break;
    default:
        showMessageId(MsgIconWarning, StrEditedWrongType, static_cast<int>(field.kind));
        return result;
    }
    // Declared after the early returns, so unchanged texts, check boxes and combo boxes do not
    // switch the cursor.
    BusyCursor busy;
    if (field.kind == FieldEditVar)
        return setEditVariable(sheet, field, text, check, extract);
    // Plain text goes straight into the field: the check and extract flags have no effect here,
    // and no variable is set.
    field.text = std::string(text);
    setModified(sheet, 1, UndoFieldEdit);
    result.taken = true;
    return result;
}

// Evaluates what the sheet holds now, so callers store the new value first and put the old one
// back when this returns false.
bool checkDialogExpression(FileInfo* sheet, DialogWindow& dialog, const DialogField* focusControl) {
    if (!checkingOn() || dialog.checkExpression.empty())
        return true;
    std::optional<int32_t> passed = evaluateCheck(sheet, dialog.checkExpression);
    if (!passed) {
        showMessage("Error in check expression for dialog %s", dialog.name.c_str());
        // A broken expression counts as not passed, so the callers undo the change just as for a
        // refused value.
        return false;
    }
    if (*passed != 0)
        return true;
    if (noBadValueDialog()) {
        host().beep();
        return false;
    }
    std::string message =
        dialog.checkMessage.empty() ? std::string("The requirements are not met by this value") : dialog.checkMessage;
    std::string shown = evalMessageText(sheet, nullptr, message, "");
    bool disallow = disallowOn();
    int answer = confirmUnacceptableValue(focusControl, shown, disallow);
    // Only an explicit OK lets the value stand, and only when disallow is off.
    return !disallow && answer == ResultOk;
}

// Asks once per control and message: after OK, the same message for the same control returns OK
// without a dialog. A call for another control drops the remembered answers first. With disallow
// on, answers are neither looked up nor added.
int confirmUnacceptableValue(const DialogField* control, std::string_view message, bool disallow) {
    if (control != answers.control) {
        answers.control = nullptr;
        answers.accepted.clear();
    }
    int style = MsgIconInformation | (disallow ? MsgOk : MsgOkCancel);
    if (disallow)
        return runMessageDlg(std::string(message), "Unacceptable Value", style);
    answers.control = control;
    // The finished message is compared, so where it includes the value, as the built-in range text
    // does, accepting 25 does not accept 30.
    for (const std::string& accepted : answers.accepted)
        if (accepted == message)
            return ResultOk;
    int answer = runMessageDlg(std::string(message), "Unacceptable Value", style);
    if (answer == ResultOk)
        answers.accepted.emplace_back(message);
    return answer;
}

void forgetUnacceptableAnswers(const DialogField* newFocus) {
    // Answers are kept while the focus stays on the control they were given for.
    if (newFocus != answers.control) {
        answers.control = nullptr;
        answers.accepted.clear();
    }
}

// Labels and values alternate: "Low;1;High;2" gives the rows Low with pair 0 and High with pair 1.
// An empty text gives no rows, which is not the failure result.
std::optional<std::vector<ComboRow>> comboRowsOf(const DialogField& field) {
    std::vector<ComboRow> rows;
    std::string_view text = field.comboEntries;
    size_t at = 0;
    for (int pair = 0; at < text.size(); ++pair) {
        size_t labelEnd = text.find(';', at);
        // A label must be closed by a semicolon, so "Low;1;High" fails as a whole, and the rows
        // already read are dropped.
        if (labelEnd == std::string_view::npos)
            return std::nullopt;
        rows.push_back({std::string(text.substr(at, labelEnd - at)), pair});
        size_t valueEnd = text.find(';', labelEnd + 1);
        // The last value may end with the text instead of a semicolon.
        at = valueEnd == std::string_view::npos ? text.size() : valueEnd + 1;
    }
    return rows;
}

bool selectComboEntry(FileInfo* sheet, DialogField& field, int pair, const DialogField* focusControl) {
    std::optional<std::string> value = comboValueAt(field.comboEntries, pair);
    if (!value) {
        showMessage("Can't get combo box value.");
        return false;
    }
    // When the value cannot be set, this returns before the selection or the field's text is
    // changed.
    if (field.variable && setVariableFormula(tableOf(sheet), field.variable, *value) != 0) {
        std::string error = utf8Cut(getExpressionError(), 128);
        showMessageId(MsgIconWarning, StrExpressionError, error.c_str(), value->c_str());
        return false;
    }
    if (!field.dialog || checkDialogExpression(sheet, *field.dialog, focusControl)) {
        field.comboSelection = pair;
        // The field's text holds the pair number, not the label or the value.
        field.text = std::to_string(pair);
        return true;
    }
    // comboSelection changes only after the check has passed, so here it still names the earlier
    // entry.
    if (std::optional<std::string> previous = comboValueAt(field.comboEntries, field.comboSelection);
        previous && field.variable)
        setVariableFormula(tableOf(sheet), field.variable, *previous);
    return false;
}

bool setComboByLabel(FileInfo* sheet, DialogField& field, std::string_view label, bool shown) {
    // The loop has no bound of its own; it ends at the first pair for which comboLabelAt finds no
    // label. With equal labels the first one wins.
    for (int pair = 0;; ++pair) {
        std::optional<std::string> candidate = comboLabelAt(field.comboEntries, pair, MaxComboLabelChars + 1);
        if (!candidate)
            return false;
        if (!equalsNoCase(*candidate, label))
            continue;
        // A shown field takes the full path with the dialog's check and its messages. A field that
        // is not shown is set quietly below, without that check.
        if (shown) {
            selectComboEntry(sheet, field, pair, &field);
            return true;
        }
        std::optional<std::string> value = comboValueAt(field.comboEntries, pair);
        if (value && field.variable)
            setVariableFormula(tableOf(sheet), field.variable, *value);
        field.comboSelection = pair;
        field.text = std::to_string(pair);
        return true;
    }
}

// Returns the state that holds afterwards, which is the old one when the dialog's check turns the
// click down. The variable is set before the check so that the expression sees the new state.
bool clickCheckbox(FileInfo* sheet, DialogField& field, bool checked) {
    bool stored = field.checkState != 0;
    if (checked == stored)
        return stored;
    if (field.variable)
        setVariableValue(tableOf(sheet), field.variable, integerValue(checked ? 1 : 0));
    if (!field.dialog || checkDialogExpression(sheet, *field.dialog, &field)) {
        field.checkState = checked ? 1 : 0;
        markModified(sheet, 1);
        return checked;
    }
    // The variable gets 0 or 1 back according to the stored check state, which has not been
    // changed yet.
    if (field.variable)
        setVariableValue(tableOf(sheet), field.variable, integerValue(stored ? 1 : 0));
    return stored;
}

void setCheckboxValue(FileInfo* sheet, DialogField& field, std::string_view text) {
    // Any non-zero number counts as checked and is stored as 1, so "5" puts 1 in the variable.
    // Unlike clickCheckbox, this does not run the dialog's check.
    bool checked = leadingInteger(text) != 0;
    field.checkState = checked ? 1 : 0;
    if (field.variable)
        setVariableValue(tableOf(sheet), field.variable, integerValue(checked ? 1 : 0));
}

void pressFieldButton(FileInfo* sheet, DialogField& field) {
    if (!field.variable)
        return;
    TypedValue value;
    copyValue(value, field.variable->value);
    // The value has to be an integer before value.i is read, since the variable may hold another
    // type.
    forceInteger(value);
    // At the largest 32-bit integer the count stays where it is, as adding 1 would overflow.
    if (value.i < INT32_MAX)
        value.i += 1;
    setVariableValue(tableOf(sheet), field.variable, value);
}

std::optional<FieldValueResult> stepFieldValue(FileInfo* sheet, DialogField& field, std::string_view controlText,
                                               int delta) {
    // Steps what stands in the control, not field.text, so an entry typed but not yet taken is
    // counted.
    std::optional<std::string> entered = extractFormulaValue(sheet, field, controlText);
    if (!entered)
        return std::nullopt;
    // Summed in 64 bits so that a step at either end of the integer range does not overflow.
    long long stepped = static_cast<long long>(leadingInteger(*entered)) + delta;
    // Extraction is off because it has been done above; running it again would apply the entry
    // formula twice. An entry read as 70 and stepped by 1 is set as "71", with the range check on.
    return setFieldValue(sheet, field, std::to_string(stepped), true, false);
}

bool fieldDiffersFromDefault(const DialogField& field) {
    // Not the exact opposite of fieldShowsDefault: when text and default are both empty, both
    // functions return false.
    return field.kind == FieldEditVar && !equalsNoCase(field.defaultText, field.text);
}

FieldValueResult resetFieldValue(FileInfo* sheet, DialogField& field) {
    // The default goes through the range check like a typed value but is not extracted, so it must
    // be in the stored form, not in the form the user types.
    return setFieldValue(sheet, field, field.defaultText, true, false);
}

}  // namespace scrivan
