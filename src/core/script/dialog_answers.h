// Answers given in advance to script dialogs, for headless runs (scrivan-tool script --answers and
// tests): one line sets controls and names the button that ends the dialog.
#pragma once

#include <string>

namespace scrivan {

struct ScriptDialog;

// The answer "BUTTON;NAME=VALUE;..." on an opened dialog. NAME is a control's variable (the matchlist:
// its label); VALUE is a number for a check box, the text of an edit field, the row text of a list
// ("|" between the rows of a multiple selection), for a matchbox the presses "n2" (name row 2) and
// "v0" (value row 0) separated by ",", for the matchlist the name chosen. BUTTON is "ok", "cancel", a
// button id or a button's label. The settings are applied, then the button is pressed; a press that
// leaves the dialog open (a value fault) is followed by Cancel. The dialog's result.
int answerScriptDialog(ScriptDialog& dialog, const std::string& answer);

// One line describing the dialog's controls and their values, for the tool's transcript.
std::string describeScriptDialog(const ScriptDialog& dialog);

}  // namespace scrivan
