// Script dialogs: the controls' rows and initial values, the presses that end them, and the values
// written back into the script's variables.
#include "script/script_dialog.h"

#include <cstdint>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/host.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "script/match_controls.h"
#include "script/script_interaction.h"
#include "script/script_keywords.h"
#include "script/subroutines.h"

namespace scrivan {
namespace {

// Opening a dialog builds each control's rows, then its initial value; pressing a button writes
// the values back and may end the dialog. With a symbol table, values live in script variables, or
// in subroutine parameters, which hide variables of the same name. Without a table, a control's
// text is both the source and the target of its value. Selections are indexes into the rows built
// at opening, so the rows must stay unchanged while the dialog is in use. The match list is tied
// to the match box only after the controls have been opened.
constexpr size_t ShownValueChars = 256;
constexpr size_t EditComboChars = 512;

// Trims outside the quotes only: "1" in quotes becomes 1 and is taken as OK by buttonIdOf, while a
// quoted 1 with a space inside keeps the space and is not.
std::string unquoted(std::string text) {
    text = std::string(trimSpaces(text));
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// A button's id from its value expression: 0 Cancel, 1 OK, "Help" Help, else its running number.
int buttonIdOf(const ScriptControl& control, int running) {
    std::string value = unquoted(control.text);
    if (value == "0")
        return DialogCancelId;
    if (value == "1")
        return DialogOkId;
    if (equalsNoCase(value, "Help"))
        return DialogHelpId;
    return running;
}

bool isParameter(const std::string& name) { return findParameter(name) != nullptr; }

// Null covers three cases alike: no table, an unknown name, and a symbol that is not an array.
Symbol* arrayOf(SymbolTable* table, const std::string& name) {
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    return symbol && symbol->kind == KindArray ? symbol : nullptr;
}

// The rows of a list control, "$$" entries expanded, "{" and "}" opening and closing tree levels.
bool buildRows(ScriptDialog& dialog, ScriptControl& control) {
    int depth = 0;
    // "{" makes the last entry a parent, its children one level below it. A "{" with no entry since
    // the one before goes no deeper, and its "}" then changes nothing: each "}" goes back to the
    // depth before its own "{".
    std::vector<int> opens;
    // SIZE_MAX equals no real row count, so the first "{" after an entry goes deeper. The entries
    // A { { B } C } give A depth 0 and B and C depth 1: the second "{" finds the row count still 1
    // and leaves the depth alone.
    size_t rowsAtOpen = SIZE_MAX;
    for (const ScriptDialogEntry& entry : control.entries) {
        if (control.kind == ScTreeList && entry.text == "{") {
            opens.push_back(depth);
            if (!control.rows.empty() && control.rows.size() != rowsAtOpen) {
                control.rows.back().hasChildren = true;
                depth = control.rows.back().depth + 1;
            }
            rowsAtOpen = control.rows.size();
            continue;
        }
        if (control.kind == ScTreeList && entry.text == "}") {
            // A "}" without an open "{" is ignored and the depth stays.
            if (!opens.empty()) {
                depth = opens.back();
                opens.pop_back();
            }
            continue;
        }
        if (!entry.text.starts_with("$$")) {
            control.rows.push_back({entry.text, entry.value, depth, false});
            continue;
        }
        std::string name = entry.text.substr(2);
        TypedValue value;
        // A parameter hides an array of the same name and then gives a single row. An array gives
        // a row for each element, all with the entry's value; an empty one adds none.
        if (Symbol* array = isParameter(name) ? nullptr : arrayOf(dialog.table, name)) {
            for (const TypedValue& element : array->elements)
                control.rows.push_back({valueToText(element), entry.value, depth, false});
        } else if (getDialogValue(dialog.table, name, value)) {
            control.rows.push_back({valueToText(value), entry.value, depth, false});
        } else {
            showMessage("The variable named %s is not defined but is referenced in a list.", name.c_str());
            return false;
        }
    }
    return true;
}

// Returns the first match in row order: with prefix set, the text "Re" finds a row "Red"; without
// it the whole text must agree.
int firstRowWhere(const ScriptControl& control, bool prefix, const std::string& text) {
    for (size_t row = 0; row < control.rows.size(); ++row) {
        const std::string& shown = control.rows[row].text;
        if (prefix ? shown.starts_with(text) : shown == text)
            return static_cast<int>(row);
    }
    return -1;
}

void selectRow(ScriptControl& control, int row) {
    control.selectedRows.clear();
    if (row >= 0)
        control.selectedRows.push_back(row);
}

// The initial value of a control from its variable (with a table) or from its text (without).
void showInitialValue(ScriptDialog& dialog, ScriptControl& control) {
    TypedValue value;
    bool known = dialog.table ? getDialogValue(dialog.table, control.variable, value) : false;
    // Without a table the control's own text acts as a string value, which is why the string cases
    // below ask for the table again.
    if (!dialog.table) {
        known = true;
        setTextValue(value, control.text);
    }
    std::string text = known ? valueToText(value, ShownValueChars + 1) : std::string();
    switch (control.kind) {
    // A string variable checks the box whenever it is not empty, even when it holds "0". Without a
    // table the text is read as a number, so "0" leaves the box unchecked and "2" gives state 2.
    case ScCheckbox:
        if (!known)
            control.checkState = 0;
        else if (value.type == TypeString)
            control.checkState = dialog.table ? (text.empty() ? 0 : 1) : leadingInteger(text);
        else
            control.checkState = valueToInt(value);
        break;
    case ScEditText: case ScNumber:
        control.editText = text;
        break;
    case ScCombobox: {
        // Rows are matched by value, not by text. Without a table the text "3" selects the row
        // with value 3; an unknown variable or a string variable looks for -1, the number
        // storeControlValue writes when no row is selected.
        int32_t wanted = !known ? -1 : value.type == TypeString ? (dialog.table ? -1 : leadingInteger(text)) : valueToInt(value);
        for (size_t row = 0; row < control.rows.size(); ++row)
            if (control.rows[row].value == wanted) {
                selectRow(control, static_cast<int>(row));
                break;
            }
        break;
    }
    case ScTreeList:
        if (known && value.type == TypeString)
            selectRow(control, firstRowWhere(control, false, text));
        break;
    case ScEditCombo:
        if (known && value.type == TypeString)
            control.editText = text;
        break;
    case ScDropdown: case ScListbox:
        if (control.flags & ControlMultipleSelection) {
            Symbol* array = arrayOf(dialog.table, control.variable);
            // Rows are the outer loop, so the selection comes out in row order, and the break
            // keeps a row from being added twice when the array repeats a text.
            for (size_t row = 0; array && row < control.rows.size(); ++row)
                for (const TypedValue& element : array->elements)
                    if (valueToText(element) == control.rows[row].text) {
                        control.selectedRows.push_back(static_cast<int>(row));
                        break;
                    }
        } else if (known && value.type == TypeString && !text.empty()) {
            // An empty text is kept out above because it is a prefix of every row and would select
            // the first one.
            selectRow(control, firstRowWhere(control, true, text));
        }
        break;
    default: break;
    }
    // Only the value made from the text here is freed; one obtained through getDialogValue is left
    // alone.
    if (!dialog.table)
        freeValue(value);
}

// The control's variable names the names array and its text the values array. Without a table,
// names is null and the function leaves before the table is used. A second match box has its
// arrays looked up too but shares the first one's model.
bool openMatchBox(ScriptDialog& dialog, ScriptControl& control) {
    Symbol* names = dialog.table ? findSymbol(dialog.table, control.variable) : nullptr;
    if (!names) {
        showMessage("%s", "Names array for matchbox does not exist.");
        return false;
    }
    Symbol* values = findSymbol(dialog.table, control.text);
    if (!values) {
        showMessage("%s", "Values array for matchbox does not exist.");
        return false;
    }
    if (!dialog.matchBox) {
        dialog.matchBox = std::make_shared<MatchBoxModel>();
        dialog.matchBox->setArrays(names, values);
    }
    return true;
}

// Creates the control's state: false ends the dialog.
bool openControl(ScriptDialog& dialog, ScriptControl& control, int& matchLists) {
    control.rows.clear();
    control.selectedRows.clear();
    // This must come before showInitialValue, which reads the flag to choose between matching
    // array elements and matching one text.
    if (control.kind == ScListbox && dialog.table && arrayOf(dialog.table, control.variable) &&
        !isParameter(control.variable))
        control.flags |= ControlMultipleSelection;
    if (control.kind == ScMatchlist && ++matchLists > 1) {
        showMessage("%s", "Only one matchlist allowed per dialog.");
        return false;
    }
    // The rows come first, because the initial value is shown by selecting among them.
    if (isListControl(control.kind) && !buildRows(dialog, control))
        return false;
    if (control.kind == ScMatchbox)
        return openMatchBox(dialog, control);
    if (control.kind != ScMatchlist)
        showInitialValue(dialog, control);
    return true;
}

// Runs after the controls are open, so a match list may stand before its match box in the dialog.
// The list model keeps a plain pointer to the box model, which therefore has to live at least as
// long.
bool attachMatchList(ScriptDialog& dialog) {
    for (const ScriptControl& control : dialog.controls) {
        if (control.kind != ScMatchlist)
            continue;
        if (!dialog.matchBox) {
            showMessageBox("Missing Matchbox", MsgIconError, "%s", "Matchlist requires a matchbox in the same dialog.");
            return false;
        }
        dialog.matchList = std::make_shared<MatchListModel>(dialog.matchBox.get());
        for (const ScriptControlRow& row : control.rows)
            dialog.matchList->add(row.text);
    }
    return true;
}

// Gives the first selected row only; an empty selection or an index outside the rows gives null.
const ScriptControlRow* selectedRowOf(const ScriptControl& control) {
    if (control.selectedRows.empty())
        return nullptr;
    int row = control.selectedRows.front();
    return row >= 0 && row < static_cast<int>(control.rows.size()) ? &control.rows[static_cast<size_t>(row)] : nullptr;
}

// The local value is freed whether or not storing it succeeded, so the variable must not depend on
// it afterwards.
bool setTextVariable(SymbolTable* table, const std::string& name, const std::string& text) {
    TypedValue value;
    if (!setTextValue(value, text)) {
        showOutOfMemory();
        return false;
    }
    bool ok = setDialogVariable(table, name, value);
    freeValue(value);
    return ok;
}

// The array is resized to the selection: with rows Red, Green, Blue and selected rows 0 and 2 it
// ends up holding Red and Blue. With nothing selected it is asked for zero elements.
bool refillArray(SymbolTable* table, const ScriptControl& control) {
    Symbol* array = arrayOf(table, control.variable);
    if (!array || !allocArrayElements(array, static_cast<int>(control.selectedRows.size()))) {
        showMessage("%s", "Insufficient memory.");
        return false;
    }
    for (size_t i = 0; i < control.selectedRows.size(); ++i) {
        TypedValue value;
        if (!setTextValue(value, control.rows[static_cast<size_t>(control.selectedRows[i])].text)) {
            showMessage("%s", "Insufficient memory.");
            return false;
        }
        putArrayElement(array, static_cast<int>(i), value);
    }
    return true;
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Every name in the text is a variable of the table or a function called: the engine reads an
// unknown name as 0, which a number field must not take for a number.
bool namesAreKnown(SymbolTable* table, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '"') {
            // Quoted text is skipped whole, since words in it are not names; an unclosed quote
            // skips the rest.
            size_t end = text.find('"', i + 1);
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        // A letter right after a digit or another name character does not start a name, so the d
        // in 2d6 is passed over and not looked up.
        if (!isNameStart(text[i]) || (i > 0 && isNameChar(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        // Spaces and tabs may stand between a function's name and its parenthesis. Whether the
        // function exists is not checked here.
        size_t next = text.find_first_not_of(" \t", end);
        bool called = next != std::string::npos && text[next] == '(';
        if (!called && !(table && findSymbol(table, std::string_view(text).substr(i, end - i))))
            return false;
        i = end;
    }
    return true;
}

// The value of a number field: the text evaluated; empty gives 0.
bool numberValue(SymbolTable* table, const std::string& text, TypedValue& value) {
    if (trimSpaces(text).empty()) {
        value = integerValue(0);
        return true;
    }
    TypedValue result;
    // The names are checked before anything is evaluated. A result that is neither integer nor
    // float is refused, and the caller's value is then left untouched.
    if (!namesAreKnown(table, text) || parseExp(table, text, &result) != 0 ||
        (result.type != TypeInteger && result.type != TypeFloat)) {
        showMessage("Illegal numerical value: %s", text.c_str());
        return false;
    }
    value = result;
    return true;
}

// The value of a control as text for a dialog without variables; false: keep the old text.
bool valueAsText(const ScriptControl& control, std::string& text) {
    const ScriptControlRow* row = selectedRowOf(control);
    switch (control.kind) {
    case ScCheckbox: text = formatText("%d", control.checkState); return true;
    case ScCombobox: text = formatText("%d", row ? row->value : -1); return true;
    case ScEditText: case ScNumber: case ScEditCombo: text = control.editText; return true;
    case ScDropdown: case ScListbox: case ScTreeList:
        // With no row selected, false makes setDialogValues keep the control's old text, whereas a
        // combobox reports -1.
        if (!row)
            return false;
        text = row->text;
        return true;
    default: return false;
    }
}

// Writes one control's value to its variable. With no row selected, a dropdown, tree or
// single-selection list leaves the variable as it was and still succeeds, while a combobox stores
// -1. False stops setDialogValues.
bool storeControlValue(ScriptDialog& dialog, ScriptControl& control) {
    SymbolTable* table = dialog.table;
    const ScriptControlRow* row = selectedRowOf(control);
    switch (control.kind) {
    case ScCheckbox: return setDialogVariable(table, control.variable, integerValue(control.checkState));
    case ScCombobox: return setDialogVariable(table, control.variable, integerValue(row ? row->value : -1));
    case ScDropdown: case ScTreeList: return !row || setTextVariable(table, control.variable, row->text);
    case ScEditCombo: return setTextVariable(table, control.variable, utf8Cut(control.editText, EditComboChars));
    case ScListbox:
        if (control.flags & ControlMultipleSelection)
            return refillArray(table, control);
        return !row || setTextVariable(table, control.variable, row->text);
    case ScEditText:
        // An empty edit field stores the integer 0, not an empty string.
        if (control.editText.empty())
            return setDialogVariable(table, control.variable, integerValue(0));
        return setTextVariable(table, control.variable, control.editText);
    case ScNumber: {
        TypedValue value;
        return numberValue(table, control.editText, value) && setDialogVariable(table, control.variable, value);
    }
    // Kinds that hasNoValue does not name need a case above. One without a case shows this
    // message, but the remaining controls are still stored.
    default:
        showMessage("%s", "Missing case in setValues");
        return true;
    }
}

bool hasNoValue(int kind) {
    return kind == ScButton || kind == ScKeyword || kind == ScMatchbox || kind == ScMatchlist || kind == ScText;
}

// Marks a press that ends the dialog with the given result; pressScriptDialogButton returns {} for
// a press that does not.
DialogPress ended(int result) { return {true, result}; }

}  // namespace

ScriptDialog::ScriptDialog() = default;
ScriptDialog::~ScriptDialog() = default;

bool isListControl(int kind) {
    switch (kind) {
    case ScCombobox: case ScDropdown: case ScEditCombo: case ScListbox: case ScMatchlist: case ScTreeList: return true;
    default: return false;
    }
}

bool isLabelledControl(int kind) {
    return isListControl(kind) || kind == ScEditText || kind == ScMatchbox || kind == ScNumber;
}

bool openScriptDialog(ScriptDialog& dialog) {
    dialog.cancelled = false;
    // openMatchBox creates a model only when there is none, so models from an earlier opening have
    // to go first.
    dialog.matchBox.reset();
    dialog.matchList.reset();
    int matchLists = 0;
    int running = FirstScriptControlId;
    for (ScriptControl& control : dialog.controls) {
        // The number advances for buttons too, so an id follows from the position: the third
        // control gets FirstScriptControlId + 2, unless it is a button for OK, Cancel or Help.
        int number = running++;
        control.id = control.kind == ScButton ? buttonIdOf(control, number) : number;
        if (!openControl(dialog, control, matchLists))
            return false;
    }
    return attachMatchList(dialog);
}

// Stores in control order, so of two controls with the same variable the later one wins. After a
// failure the values already written stay written.
bool setDialogValues(ScriptDialog& dialog) {
    for (ScriptControl& control : dialog.controls) {
        if (hasNoValue(control.kind))
            continue;
        if (!dialog.table) {
            std::string text;
            if (valueAsText(control, text))
                control.text = text;
            continue;
        }
        if (!storeControlValue(dialog, control))
            return false;
    }
    return true;
}

DialogPress pressScriptDialogButton(ScriptDialog& dialog, int id) {
    switch (id) {
    case DialogOkId:
        // When a value cannot be stored, for instance an illegal number, the press does not end
        // the dialog. The dialog's own variable is set to 1 only after the controls, so it wins if
        // a control uses the same name.
        if (!setDialogValues(dialog))
            return {};
        return ended(defineDialogVariable(dialog.table, dialog.name, 1) ? 1 : 0);
    case DialogCancelId:
        // No control values are stored. The result is still 1 when the variable could be set to 0,
        // so the flag is what tells a cancel from an OK.
        dialog.cancelled = true;
        return ended(defineDialogVariable(dialog.table, dialog.name, 0) ? 1 : 0);
    case DialogHelpId:
        if (!dialog.helpFile.empty())
            host().showHelp(dialog.helpFile, dialog.helpKeyword.empty() ? dialog.title : dialog.helpKeyword);
        return {};
    default: break;
    }
    for (ScriptControl& control : dialog.controls) {
        if (control.kind != ScButton || control.id != id)
            continue;
        // Without a table there is no variable to receive the button's value; the dialog ends and
        // the controls' texts stay as they were.
        if (!dialog.table)
            return ended(1);
        TypedValue value;
        // The button's expression is evaluated before the controls are stored, so it sees the
        // variables as they were before the user's changes.
        if (parseExp(dialog.table, control.text, &value) != 0) {
            reportExpressionError(control.text);
            return ended(defineDialogVariable(dialog.table, dialog.name, 0) ? 1 : 0);
        }
        // Storing the controls can change variables and evaluate further expressions, so the
        // button's value is copied first and written last.
        TypedValue kept;
        copyValue(kept, value);
        bool ok = setDialogValues(dialog) && setDialogVariable(dialog.table, dialog.name, kept);
        freeValue(kept);
        return ended(ok ? 1 : 0);
    }
    return {};
}

bool getDialogValue(SymbolTable* table, const std::string& name, TypedValue& value) {
    // Parameters are asked first, in the same order as setDialogVariable, so reading and writing a
    // name reach the same place.
    if (getParameterValue(name.c_str(), &value))
        return true;
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    return symbol && getVariableValue(symbol, &value) == 0;
}

bool setDialogVariable(SymbolTable* table, const std::string& name, const TypedValue& value) {
    if (ScriptParameter* parameter = findParameter(name)) {
        TypedValue copy;
        // The copy is made before the old value is freed: a failed copy leaves the parameter as it
        // was, and a value that shares data with the parameter can still be read.
        if (!copyValue(copy, value))
            return false;
        freeValue(parameter->value);
        parameter->value = copy;
        return true;
    }
    // Having nowhere to store counts as success, so an OK in a dialog without a table or without a
    // name still gives 1.
    if (!table || name.empty())
        return true;
    Symbol* symbol = findSymbol(table, name);
    // A missing variable is first defined as 0 and then given the real value below.
    if (!symbol)
        symbol = defineVariable(table, name, "0");
    if (!symbol) {
        showMessage("Error defining '%s'", name.c_str());
        return false;
    }
    if (setVariableValue(table, symbol, value) != 0) {
        showMessage("Error setting '%s'", name.c_str());
        return false;
    }
    return true;
}

bool defineDialogVariable(SymbolTable* table, const std::string& name, int32_t value) {
    return setDialogVariable(table, name, integerValue(value));
}

int runScriptDialog(ScriptDialog& dialog) {
    // A dialog that fails to open gives 0 and is not shown; the functions that refused it have
    // already reported why.
    if (!openScriptDialog(dialog))
        return 0;
    return scriptInteraction().runDialog(dialog);
}

}  // namespace scrivan
