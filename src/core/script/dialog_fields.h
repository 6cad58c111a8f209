// Dialog fields as scripts read and write them: a field's value as text, setting a field from a
// text by its kind, and the sheet's modified mark that such changes set.
#pragma once

#include <string>

namespace scrivan {

struct DialogField;
struct DialogWindow;
struct FileInfo;

enum class FieldSetResult {
    Set,       // the field took the text (or its kind keeps none)
    Refused,   // the kind cannot take the text, or the text is no value of the field
    Reported,  // a message has been shown already
};

// Sets the field from the text: a check box by the number, an edit field's text and variable, a
// combo box's entry by its label, a picture by the picture file the text names (a missing or
// unreadable file is reported); formula, text and group box fields take nothing and succeed. The
// interface is told of the change (ScriptHostHooks::dialogFieldChanged).
FieldSetResult setDialogFieldText(FileInfo* sheet, DialogWindow* dialog, int index, DialogField* field,
                                  const std::string& text);

// The text of a source field for an assignment: a check box's state as a number, an edit field's
// text, a combo box's selected value (empty when none). False for the other kinds.
bool dialogFieldText(const DialogField& field, std::string& text);

// A script's change of the sheet: a plain change (markModified with 1, so nothing before it can be
// undone), then the interface is told.
void markSheetModified(FileInfo* sheet);

}  // namespace scrivan
