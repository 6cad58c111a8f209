// Applying an answer line to a script dialog, and the dialog's one-line description.
#include "script/dialog_answers.h"

#include "base/text.h"
#include "base/text_utils.h"
#include "formula/values.h"
#include "script/match_controls.h"
#include "script/script_dialog.h"
#include "script/script_keywords.h"

namespace scrivan {
namespace {

// Empty pieces are kept, so "a;;b" gives "a", "" and "b", and even an empty text gives one piece.
// answerScriptDialog relies on that when it reads parts[0].
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Compares the exact text, case included; the first of several equal rows wins, and -1 means none.
int rowOf(const ScriptControl& control, const std::string& text) {
    for (size_t row = 0; row < control.rows.size(); ++row)
        if (control.rows[row].text == text)
            return static_cast<int>(row);
    return -1;
}

void pressMatchBox(MatchBoxModel& box, const std::string& presses) {
    for (const std::string& press : split(presses, ',')) {
        std::string_view word = trimSpaces(press);
        // A press needs its letter and at least one character after it; anything else is skipped,
        // and the remaining presses still run.
        if (word.size() < 2 || (word[0] != 'n' && word[0] != 'v'))
            continue;
        int row = leadingInteger(word.substr(1));
        // Each press is followed by its release, as a mouse click would be. "n2,v0" clicks name
        // row 2, then value row 0; the flag is true for the name side.
        box.press(row, word[0] == 'n');
        box.release(row, word[0] == 'n');
    }
}

// Clicks the first row with exactly that name and stops; an unknown name leaves the list as it
// was.
void pickFromMatchList(MatchListModel& list, const std::string& name) {
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.row(row) == name) {
            list.press(row);
            list.release(row);
            return;
        }
}

void applySetting(ScriptDialog& dialog, ScriptControl& control, const std::string& value) {
    switch (control.kind) {
    case ScCheckbox: control.checkState = leadingInteger(value); break;
    case ScEditText: case ScNumber: case ScEditCombo: control.editText = value; break;
    case ScCombobox: case ScDropdown: case ScListbox: case ScTreeList:
        // The value replaces the old selection instead of adding to it. Texts that match no row
        // are dropped, so a value without a match leaves nothing selected. The rows are stored in
        // the order written, not in list order.
        control.selectedRows.clear();
        for (const std::string& text : split(value, '|'))
            if (int row = rowOf(control, text); row >= 0)
                control.selectedRows.push_back(row);
        break;
    case ScMatchbox:
        // The match box model hangs on the dialog, not on the control, and may be absent.
        if (dialog.matchBox)
            pressMatchBox(*dialog.matchBox, value);
        break;
    case ScMatchlist:
        if (dialog.matchList)
            pickFromMatchList(*dialog.matchList, value);
        break;
    default: break;
    }
}

ScriptControl* controlNamed(ScriptDialog& dialog, std::string_view name) {
    for (ScriptControl& control : dialog.controls) {
        const std::string& key = control.kind == ScMatchlist ? control.label : control.variable;
        // Controls with an empty key are passed over, so a setting such as "=5" cannot land on one
        // that has no variable.
        if (!key.empty() && equalsNoCase(key, name))
            return &control;
    }
    return nullptr;
}

// The fixed words come first, then button labels, and only then is the text read as a number:
// "105" is button id 105 unless a button carries that label.
int buttonIdOf(const ScriptDialog& dialog, std::string_view button) {
    if (button.empty() || equalsNoCase(button, "ok"))
        return DialogOkId;
    if (equalsNoCase(button, "cancel"))
        return DialogCancelId;
    for (const ScriptControl& control : dialog.controls)
        if (control.kind == ScButton && equalsNoCase(control.label, button))
            return control.id;
    return leadingInteger(button);
}

std::string controlValue(const ScriptDialog& dialog, const ScriptControl& control) {
    switch (control.kind) {
    case ScCheckbox: return std::to_string(control.checkState);
    case ScEditText: case ScNumber: case ScEditCombo: return control.editText;
    case ScMatchbox: {
        std::string rows;
        // Gives "name:value" pairs joined by ",". The model is tested in the loop condition, so a
        // dialog without one gives an empty text.
        for (int row = 0; dialog.matchBox && row < dialog.matchBox->rowCount(); ++row)
            rows += (row ? "," : "") + dialog.matchBox->nameText(row) + ":" + dialog.matchBox->valueText(row);
        return rows;
    }
    default: break;
    }
    std::string selected;
    // Joins the row texts with "|", the form applySetting accepts for lists. The stored indexes
    // must lie within the control's rows.
    for (int row : control.selectedRows)
        selected += (selected.empty() ? "" : "|") + control.rows[static_cast<size_t>(row)].text;
    return selected;
}

}  // namespace

int answerScriptDialog(ScriptDialog& dialog, const std::string& answer) {
    std::vector<std::string> parts = split(answer, ';');
    // Starts at 1 because part 0 is the button.
    for (size_t i = 1; i < parts.size(); ++i) {
        // Only the first "=" splits, so "Name=a=b" sets Name to "a=b". Spaces around the name are
        // trimmed, those in the value are kept.
        size_t equals = parts[i].find('=');
        if (equals == std::string::npos)
            continue;
        if (ScriptControl* control = controlNamed(dialog, trimSpaces(parts[i].substr(0, equals))))
            applySetting(dialog, *control, parts[i].substr(equals + 1));
    }
    // Pressed after all settings, since the press may end the dialog and its checks must see the
    // new values.
    DialogPress press = pressScriptDialogButton(dialog, buttonIdOf(dialog, trimSpaces(parts[0])));
    if (!press.ended)
        press = pressScriptDialogButton(dialog, DialogCancelId);
    return press.ended ? press.result : 0;
}

// Controls are joined with "; ", for example "[Age=12]" after the keyword and label. A control
// without a variable shows no value.
std::string describeScriptDialog(const ScriptDialog& dialog) {
    std::string text;
    for (const ScriptControl& control : dialog.controls) {
        if (!text.empty())
            text += "; ";
        text += std::string(scriptKeywordName(control.kind)) + " " + control.label;
        if (!control.variable.empty())
            text += " [" + control.variable + "=" + controlValue(dialog, control) + "]";
    }
    return text;
}

}  // namespace scrivan
