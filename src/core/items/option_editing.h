// The models behind the option dialogs: the value-form draft of the value dialog, the check
// expression and its message, the kind names of the option editor and how it shows and rebuilds a
// value, and the rules of the kind chooser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "items/option_application.h"
#include "items/option_values.h"
#include "sheet/sheet_records.h"

namespace scrivan {

struct FileInfo;
struct ListItem;
struct SymbolTable;

// The longest value an option holds, in characters.
constexpr size_t MaxOptionValueLength = 511;

// ---- the value dialog ("Change Option Value Type")

enum ValueDialogForm : int {
    ValueFormPlain = 101,
    ValueFormList = 102,
    ValueFormItemRef = 103,
    ValueFormToggle = 104,
    ValueFormExpression = 105,
};

// What the value dialog's controls hold.
struct OptionValueDraft {
    int form = ValueFormPlain;
    std::string plain;                 // the plain text
    std::vector<std::string> entries;  // list entries: "label, value", the label or the value alone
    int selected = -1;                 // the selected entry, -1 none
    std::string itemRef;               // text after "?!"
    bool toggleOn = false;
    std::string toggleText;
    std::string costExpression;
    std::string checkExpression;
    std::string checkMessage;
};

// The draft a value text opens with.
OptionValueDraft readValueDraft(std::string_view value);
// A list entry made from a label and a value.
std::string listEntryText(std::string_view label, std::string_view value);
// An entry split at its first comma into label and value (leading blanks of the value skipped).
std::pair<std::string, std::string> splitListEntry(std::string_view entry);
// Refuses (with its message) a label or value that the list form cannot hold: ";" in either, ","
// in the label. True when both can be stored.
bool listEntryAllowed(std::string_view label, std::string_view value);

// The list part's operations; each keeps the selection as the dialog shows it.
void addListEntry(OptionValueDraft& draft, std::string entry);
void changeListEntry(OptionValueDraft& draft, std::string entry);
void deleteListEntry(OptionValueDraft& draft);
void moveListEntry(OptionValueDraft& draft, int step);

// The enabled state of the value dialog's buttons for the draft and the label and value typed.
struct ValueDialogButtons {
    bool ok = true, add = false, change = false, remove = false, up = false, down = false;
};
ValueDialogButtons valueDialogButtons(const OptionValueDraft& draft, std::string_view label,
                                      std::string_view value);
// The control ids enabled for a form, and the one that takes the focus.
const std::vector<int>& valueFormControls(int form);
int valueFormFocus(int form);

// The value the dialog writes for the draft (the previous value gives an expression's label; the
// table evaluates its cost). Nothing after a message: the dialog stays open.
std::optional<std::string> writeValueDraft(const OptionValueDraft& draft, std::string_view previousValue,
                                           SymbolTable* table);

// ---- the check expression dialog

struct CheckExpressionParts {
    std::string expression;  // without "?!"
    bool referenceItem = false;
    std::string message;
};
CheckExpressionParts splitCheckExpression(std::string_view text);
// The stored text, or nothing after "Check expression and message are too long".
std::optional<std::string> joinCheckExpression(const CheckExpressionParts& parts);

// ---- the option editor

// The kind's name on the editor ("Missing case in editAdjDlg" for a kind it does not know).
std::string_view optionKindName(int32_t kind);
bool optionKindHasExpression(int32_t kind);

// How the editor shows the value of a buffer.
struct OptionValueView {
    OptionValueForm form = OptionValueForm::Plain;
    std::string field;                 // the value field
    std::string side;                  // the text beside it (fill-in result)
    std::vector<std::string> choices;  // a choice value's entries
    int selected = -1;                 // the choice shown, -1 none
};
OptionValueView viewOptionValue(std::string_view value);

// What the editor's controls hold when OK (or Modify) is pressed.
struct OptionEditorInput {
    bool fullEditor = true;
    std::string valueField;
    int choiceSelected = -1;
    std::optional<std::string> itemRefChoice;  // the variable name chosen, "" for "(None)"; none: unchanged
    std::string name, alias, expression, displayExpression, category, itemRefCategory, qualifier;
    bool display = true, editOnInsertion = true, keepOnConversion = false;
};
// Writes the editor's controls into the buffer; false (message shown) when the value is refused and
// the editor stays open. The item and sheet evaluate fill-ins and normalise the value.
bool commitOptionEditor(FileInfo* sheet, ListItem* item, const OptionEditorInput& input, OptionEditBuffer& buffer);

// The auxiliary cost shown beside the value: the expression with "x" replaced by the value,
// evaluated for the item. Nothing when it fails (reported).
std::optional<std::string> auxiliaryCostText(ListItem* item, std::string_view expression, std::string_view value);

// The value field stepped by the spin buttons (a fill-in Fraction steps as an Addition). For a
// fill-in the stepped value is stored and the side text given too. Nothing when it cannot step.
struct SteppedView {
    std::string field;
    std::optional<std::string> side;
};
std::optional<SteppedView> stepEditorValue(FileInfo* sheet, ListItem* item, OptionEditBuffer& buffer,
                                           std::string_view field, int step);

// The buffer flags the dialogs touch.
constexpr uint32_t BufferNoPrint = 1u << 0;
constexpr uint32_t BufferNoEdit = 1u << 1;
constexpr uint32_t BufferKeepOld = 1u << 2;
inline int bufferEditMode(const OptionEditBuffer& buffer) { return static_cast<int>((buffer.flags >> 4) & 7u); }

// ---- the kind chooser ("New Option")

struct KindChoice {
    int control;
    int32_t kind;
    const char* itemText;    // in "EditOptionNew"
    const char* folderText;  // in "newOption"
};
// The choices in control order; the last one (kind 13) is the folder of "newOption".
const std::vector<KindChoice>& kindChoices();
constexpr int32_t OptionFolderKind = 13;

struct KindChooserState {
    bool offerFolder = false;
    int32_t kind = OptionExp;
    std::string folderName;
    bool nameEnabled() const { return kind == OptionFolderKind; }
    bool okEnabled() const { return kind != OptionFolderKind || !folderName.empty(); }
};
// The state the chooser opens with for the buffer: a kind of -13 offers no folder.
KindChooserState openKindChooser(const OptionEditBuffer& buffer, bool folderChooser);
// OK: the kind (and a folder's name) into the buffer.
void commitKindChooser(const KindChooserState& state, OptionEditBuffer& buffer);

}  // namespace scrivan

namespace scrivan {

// Whether the file system of this build compares names without case.
#if defined(_WIN32) || defined(__APPLE__)
constexpr bool FileSystemIgnoresCase = true;
#else
constexpr bool FileSystemIgnoresCase = false;
#endif

// The value a chosen character-sheet path is stored as: the bare file name when the sheet has been
// saved and the file lies in its folder (folders compared as the file system compares them), else
// the path.
std::string optionFileValue(std::string_view sheetPath, std::string_view chosen,
                            bool ignoreCase = FileSystemIgnoresCase);

}  // namespace scrivan
