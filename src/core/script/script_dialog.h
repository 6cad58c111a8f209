// A dialog that a script describes (its dialog statement) or that the game-system preferences build:
// the controls in statement order, the values they show, the buttons that end it and the writing
// back of the values into script variables (or into the controls' texts without a variable table).
// The interface shows it; every decision is taken here, so a headless run answers it the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/typed_value.h"

namespace scrivan {

struct Symbol;
struct SymbolTable;
class MatchBoxModel;
class MatchListModel;

// ScriptControl::flags.
constexpr uint32_t ControlDefaultButton = 1u << 0;
constexpr uint32_t ControlMultipleSelection = 1u << 1;

// Button ids of the dialog's own buttons and where script buttons and controls start.
constexpr int DialogOkId = 1;
constexpr int DialogCancelId = 2;
constexpr int DialogHelpId = 99;
constexpr int FirstScriptControlId = 100;

struct ScriptDialogEntry {
    std::string text;
    int32_t value = 0;  // combobox only
};

// One row a list control shows: its text, its item datum (combobox) and its depth (treelist).
struct ScriptControlRow {
    std::string text;
    int32_t value = 0;
    int depth = 0;
    bool hasChildren = false;
};

struct ScriptControl {
    int kind = 0;  // the keyword code of the control's statement word
    uint32_t flags = 0;
    std::string variable;  // matchbox: the names array
    std::string label;
    std::string text;      // button: the value expression; matchbox: the values array; preferences: the value
    std::vector<ScriptDialogEntry> entries;

    // What the open dialog shows, and what the user changes: set when the dialog opens.
    int id = 0;                     // buttons: the id a press gives (1 OK, 2 Cancel, 99 Help, else its own)
    std::vector<ScriptControlRow> rows;
    std::string editText;           // edittext, number, editcombo
    int checkState = 0;             // checkbox
    std::vector<int> selectedRows;  // list kinds: the selected rows (at most one unless multiple)
};

struct ScriptDialog {
    std::string title;
    SymbolTable* table = nullptr;  // none: the preferences dialog
    std::string name;              // the variable that tells how the dialog ended
    std::string helpFile;
    std::string helpKeyword;       // empty: the title serves
    std::vector<ScriptControl> controls;
    bool cancelled = false;
    // Set when the dialog opens with a matchbox (and a matchlist).
    std::shared_ptr<MatchBoxModel> matchBox;
    std::shared_ptr<MatchListModel> matchList;

    ScriptDialog();
    ~ScriptDialog();
};

// Which kinds a control of that code is.
bool isListControl(int kind);
bool isLabelledControl(int kind);

// Prepares the controls for showing (ids, rows with "$$" entries expanded, initial values, the
// match controls). False after the message of a creation fault: the dialog ends with 0.
bool openScriptDialog(ScriptDialog& dialog);

// The outcome of a press.
struct DialogPress {
    bool ended = false;
    int result = 0;  // when ended: non-zero when the script may go on
};

// A press of the button with that id (OK, Cancel, Help or a script button's id) with the values the
// controls show now. A value fault shows its message and leaves the dialog open.
DialogPress pressScriptDialogButton(ScriptDialog& dialog, int id);

// Writes the controls' values back (into the variables, or into the controls' texts without a
// table). False after the message of a value fault.
bool setDialogValues(ScriptDialog& dialog);

// The value of a name: a parameter of the current subroutine, else the table's variable.
bool getDialogValue(SymbolTable* table, const std::string& name, TypedValue& value);
bool setDialogVariable(SymbolTable* table, const std::string& name, const TypedValue& value);
bool defineDialogVariable(SymbolTable* table, const std::string& name, int32_t value);

// Runs the dialog through the script interaction: opened, shown, ended. 0 when it failed.
int runScriptDialog(ScriptDialog& dialog);

}  // namespace scrivan
