// dialog, getfilename, dieroller, openwindow, notes, error and warn, and the
// progress statements: each reads its text, then asks the user through the host or the interaction.
#include "script/interaction_statements.h"

#include "base/host.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/modal_loops.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "formula/expression.h"
#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "media/dice.h"
#include "script/dialog_fields.h"
#include "script/interpreter.h"
#include "script/run_state.h"
#include "script/script_dialog.h"
#include "script/script_interaction.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Carries out the script statements that talk to the user. A statement gets the position after its
// keyword and returns the position after its own text, or null when the run has to stop. Most
// parts pass through readPart, which scans to a stop character, substitutes "$" and strips quotes;
// the results then go to the host, the script interaction or a variable of the context's table.
// Errors and the cancelled state of the progress window are kept in the shared run state, and the
// progress statements work on one shared progress record.
constexpr size_t DialogNameBytes = 64;
constexpr size_t TitleBytes = 256;
constexpr int IllegalFileNameError = 12290;

// A statement part: scanned to one of the stops, "$"-substituted and unquoted (in the order given).
const char* readPart(ScriptContext& context, const char* p, std::string& text, std::string_view stops,
                     unsigned char* terminator = nullptr, bool substituteFirst = true, size_t size = RunBufferBytes) {
    // The size limits only this scan; the substitution below works with RunBufferBytes, so a part
    // may grow beyond the size given.
    p = scanStatement(p, text, size, stops, terminator);
    if (!p)
        return nullptr;
    // The order decides what happens to quotes that a substitution brings in. Substituting first
    // lets stripNameQuotes see them, as for titles and labels; unquoting first leaves them in the
    // text, as for notes, messages and dice.
    if (substituteFirst) {
        if (!substituteExpression(context, text, RunBufferBytes) || !stripNameQuotes(text))
            return nullptr;
    } else if (!stripNameQuotes(text) || !substituteExpression(context, text, RunBufferBytes)) {
        return nullptr;
    }
    return p;
}

// A variable that is not there yet is defined with the formula "0". Null means that there is no
// table or that the definition failed, and callers report it with their own message.
Symbol* findOrDefine(SymbolTable* table, const std::string& name) {
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    return symbol ? symbol : (table ? defineVariable(table, name, "0") : nullptr);
}

// ---- dialog

bool isComboValue(std::string_view text) {
    // An empty number is refused here, since the loop below would let it pass.
    if (text.empty())
        return false;
    for (char c : text)
        if (!(c >= '0' && c <= '9') && c != '-')
            return false;
    return true;
}

// Entry texts separated by "," up to ";"; with values, each text is followed by "," and its number.
const char* readEntries(const char* p, ScriptControl& control, bool withValues) {
    // Starts as "," so that the first entry is read; after that the stop character of the last
    // scan decides. With values, the text Red,1,Blue,2; gives Red with 1, whose "," leads to
    // another round, then Blue with 2, whose ";" ends the loop.
    unsigned char terminator = ',';
    while (terminator == ',') {
        std::string text;
        p = scanStatement(p, text, RunBufferBytes, ",;", &terminator);
        // Entries are unquoted but not "$"-substituted, unlike labels.
        if (!p || !stripNameQuotes(text))
            return nullptr;
        ScriptDialogEntry entry{std::string(trimSpaces(text)), 0};
        if (withValues) {
            // A text that ended at ";" has no number after it, and scanning on would run into the
            // next statement.
            if (terminator != ',') {
                scriptError("Value for combobox entry %s must be number", entry.text.c_str());
                return nullptr;
            }
            std::string number;
            p = scanStatement(p, number, RunBufferBytes, ",;", &terminator);
            if (!p)
                return nullptr;
            std::string_view digits = trimSpaces(number);
            if (!isComboValue(digits)) {
                showMessage("Value for combobox entry %s must be number", entry.text.c_str());
                runState().errorReported = true;
                return nullptr;
            }
            entry.value = leadingInteger(digits);
        }
        control.entries.push_back(std::move(entry));
    }
    return p;
}

// A label: substituted and unquoted.
const char* readLabel(ScriptContext& context, const char* p, std::string& label, std::string_view stops,
                      unsigned char* terminator = nullptr) {
    return readPart(context, p, label, stops, terminator);
}

// A variable name, taken as written, ending at ",".
const char* readVariableName(const char* p, std::string& name) {
    // The scan also stops at ";", so that a missing comma is noticed at the end of this statement
    // instead of taking text from the next one.
    unsigned char terminator = 0;
    p = scanStatement(p, name, RunBufferBytes, ",;", &terminator);
    if (!p)
        return nullptr;
    if (terminator != ',') {
        scriptError("%s", "Comma missing in command.");
        return nullptr;
    }
    name = std::string(trimSpaces(name));
    return p;
}

// One control line after its keyword; the control is appended to the dialog.
const char* readControl(ScriptContext& context, const char* p, int code, const std::string& word, ScriptDialog& dialog) {
    // Built locally and appended only when all its parts were read, so a failed line adds no
    // control to the dialog.
    ScriptControl control;
    // A default button is an ordinary button with a flag; code that handles the dialog later finds
    // ScButton for both and must look at the flag to tell them apart.
    control.kind = code == ScDefButton ? ScButton : code;
    if (code == ScDefButton)
        control.flags |= ControlDefaultButton;
    switch (code) {
    case ScCheckbox: case ScEditText: case ScNumber:
        // In these chains a null position skips the remaining reads and reaches the test after the
        // switch, so the first failure is the one reported.
        p = readVariableName(p, control.variable);
        p = p ? readLabel(context, p, control.label, ";") : nullptr;
        break;
    case ScButton: case ScDefButton: {
        // This part is substituted but keeps its quotes, unlike the label after it.
        p = scanStatement(p, control.text, RunBufferBytes, ",");
        if (!p || !substituteExpression(context, control.text, RunBufferBytes))
            return nullptr;
        p = readLabel(context, p, control.label, ";");
        break;
    }
    case ScCombobox: case ScDropdown: case ScEditCombo: case ScListbox: case ScTreeList:
        p = readVariableName(p, control.variable);
        p = p ? readLabel(context, p, control.label, ",") : nullptr;
        // Only ScCombobox has a number after each text; for the other list kinds a number would be
        // read as an entry of its own.
        p = p ? readEntries(p, control, code == ScCombobox) : nullptr;
        break;
    case ScMatchlist:
        p = readLabel(context, p, control.label, ",");
        p = p ? readEntries(p, control, false) : nullptr;
        break;
    case ScMatchbox:
        p = readVariableName(p, control.variable);
        // The second variable name is kept in text, as the control has a single field for a
        // variable.
        p = p ? readVariableName(p, control.text) : nullptr;
        p = p ? readLabel(context, p, control.label, ";") : nullptr;
        break;
    case ScText:
        p = readLabel(context, p, control.label, ";");
        break;
    case ScKeyword:
        p = readLabel(context, p, control.label, ";");
        // The keyword belongs to the dialog as a whole, so with several such lines the last one
        // counts. The line still adds a control like the others.
        if (p)
            dialog.helpKeyword = control.label;
        break;
    default:
        scriptError("Unknown token found in dialog: %s", word.c_str());
        return nullptr;
    }
    if (p)
        dialog.controls.push_back(std::move(control));
    return p;
}

}  // namespace

// Reads the name, the title and then control lines up to the end keyword, and runs the dialog only
// when all of them were read. The work string receives the keyword of the current line, which
// readControl needs for its message.
const char* dialogStatement(ScriptContext& context, const char* p, std::string& work) {
    // An open progress window and its cancelled state end here, before any text is read, so they
    // are gone even when the statement fails.
    closeUserProgress();
    runState().progressCanceled = false;
    ScriptDialog dialog;
    dialog.table = context.table;
    p = scanStatement(p, dialog.name, DialogNameBytes, ",");
    if (!p)
        return nullptr;
    dialog.name = std::string(trimSpaces(dialog.name));
    p = readPart(context, p, dialog.title, ";");
    if (!p)
        return nullptr;
    if (context.destination)
        dialog.helpFile = context.destination->help.str();
    for (;;) {
        int code = 0;
        p = readToken(p, work, RunBufferBytes, code);
        if (!p)
            return nullptr;
        // Without this test a script that lacks the end keyword would fall to readControl and be
        // reported as an unknown token.
        if (code == ScEndOfText) {
            scriptError("%s", "Premature end of script");
            return nullptr;
        }
        if (code == ScEnd)
            break;
        p = readControl(context, p, code, work, dialog);
        if (!p)
            return nullptr;
    }
    // The result 0 means that the dialog could not be run; the error is marked here and the script
    // stops.
    if (runScriptDialog(dialog) == 0) {
        runState().errorReported = true;
        return nullptr;
    }
    return p;
}

// Shortens a path only when it lies below the folder, compared without case. With the folder
// "/data/sheets", "/data/sheets/a.txt" becomes "a.txt", while "/data/sheets2/a.txt" stays whole
// because the character after the folder's name is "2" and no separator. The folder is expected
// without a separator at its end; with one, the path comes back unchanged.
std::string pathRelativeToFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() || compareNoCase(path, folder, folder.size()) != 0)
        return path;
    char next = path[folder.size()];
    if (next != '/' && next != '\\')
        return path;
    return path.substr(folder.size() + 1);
}

namespace {

std::vector<FileFilter> filtersOf(const std::string& pattern) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Cuts at each "|" and keeps empty pieces, because the pairing below goes by position and a
    // dropped piece would shift the ones after it.
    for (size_t bar = pattern.find('|'); ; bar = pattern.find('|', start)) {
        parts.push_back(pattern.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<FileFilter> filters;
    // Pieces go in pairs of description and pattern: "Text|*.txt|All|*.*" gives two filters. A
    // last piece without a partner is ignored, so "*.txt" alone gives none, and a pair of two
    // empty pieces is left out.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty() || !parts[i + 1].empty())
            filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

// Accepts a leading slash or backslash, or a colon as second character, as in "C:\a.txt". The
// forms are tested alike on every platform.
bool isAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

}  // namespace

// Takes a variable name, a title and a pattern expression, and leaves the chosen path in the
// variable. Choosing nothing does not stop the script: the variable becomes 0, which the script
// can test.
const char* getFileNameStatement(ScriptContext& context, const char* p) {
    std::string name, title, pattern;
    unsigned char terminator = 0;
    p = scanStatement(p, name, DialogNameBytes, ",;", &terminator);
    if (!p)
        return nullptr;
    if (terminator != ',') {
        scriptError("%s", "Missing ',' for getfilename after variable name.");
        return nullptr;
    }
    if (!substituteExpression(context, name, RunBufferBytes) || !stripNameQuotes(name))
        return nullptr;
    name = std::string(trimSpaces(name));
    // The variable is defined before the title and pattern are read, so it can exist afterwards
    // even when one of those fails.
    Symbol* variable = findOrDefine(context.table, name);
    if (!variable) {
        scriptError("Unable define %s for getfilename", name.c_str());
        return nullptr;
    }
    p = readPart(context, p, title, ",;", &terminator, true, TitleBytes);
    if (!p)
        return nullptr;
    if (terminator != ',') {
        scriptError("%s", "Missing ',' for getfilename after title.");
        return nullptr;
    }
    p = scanStatement(p, pattern, RunBufferBytes, ";", &terminator);
    if (!p)
        return nullptr;
    if (terminator != ';') {
        scriptError("%s", "Missing ';' for getfilename after file pattern.");
        return nullptr;
    }
    if (!substituteExpression(context, pattern, RunBufferBytes))
        return nullptr;
    TypedValue value;
    // The pattern is an expression and not plain text: after substitution it is evaluated, and
    // only a string result is accepted.
    if (parseExp(context.table, pattern, &value) != 0) {
        scriptError("Error in file pattern for getfilename: %s. Error: %s", pattern.c_str(), getExpressionError().c_str());
        return nullptr;
    }
    if (value.type != TypeString) {
        scriptError("%s", "File pattern for getfilename must be string.");
        return nullptr;
    }
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = title;
    request.folder = sourceDirectory();
    request.filters = filtersOf(value.s);
    request.mustExist = true;
    TypedValue current;
    // The variable's present text is offered as the file name. A number, such as the 0 of a new
    // variable or of an earlier cancel, offers nothing. A relative name is completed with the data
    // folder, which matches the shortened form stored below.
    if (getVariableValue(variable, &current) == 0 && current.type == TypeString && current.s[0]) {
        std::string offered = current.s;
        request.fileName = isAbsolute(offered) ? offered : joinPath(sourceDirectory(), offered);
    }
    // The lambda limits the life of the hold to the file dialog; it is released before the result
    // is handled and messages are shown.
    FileChoice choice = [&] {
        ModalLoopHold hold;
        return host().chooseFile(request);
    }();
    if (!choice.paths.empty()) {
        // A file below the data folder is stored relative to it, others with their full path. Only
        // the first path counts.
        std::string chosen = pathRelativeToFolder(choice.paths.front(), sourceDirectory());
        TypedValue text;
        if (!setTextValue(text, chosen) || setVariableValue(context.table, variable, text) != 0) {
            freeValue(text);
            scriptError("Error setting '%s'", name.c_str());
            return nullptr;
        }
        freeValue(text);
        return p;
    }
    // Reached when no path came back. A nonzero error is shown to the user, but the script goes on
    // in that case too.
    setVariableFormula(context.table, variable, "0");
    if (choice.error == IllegalFileNameError)
        showMessage("%s", "Illegal file name specified.");
    else if (choice.error != 0)
        showMessage("Can't get file name: %d.", choice.error);
    return p;
}

// Rolls the dice text and stores the result when a variable is named. Without a name the roll
// still takes place and only its result is dropped.
const char* dieRollerStatement(ScriptContext& context, const char* p) {
    std::string dice, name;
    unsigned char terminator = 0;
    p = readPart(context, p, dice, ";,", &terminator, false);
    if (!p)
        return nullptr;
    if (terminator == ',') {
        p = readPart(context, p, name, ";", nullptr, false);
        if (!p)
            return nullptr;
        name = std::string(trimSpaces(name));
    }
    std::string result;
    scriptRollDice(dice, &result);
    if (name.empty())
        return p;
    // Looked up after the roll, so a variable that cannot be defined stops the script when the
    // dice have already been rolled.
    Symbol* variable = findOrDefine(context.table, name);
    if (!variable) {
        scriptError("Error defining '%s'", name.c_str());
        return nullptr;
    }
    TypedValue value;
    // A result that is a number is stored as an integer so that expressions can calculate with it;
    // anything else is kept as text.
    if (isNumber(result))
        value = integerValue(leadingInteger(result));
    else if (!setTextValue(value, result)) {
        scriptError("%s", "Out of memory in dieroller.");
        return nullptr;
    }
    int set = setVariableValue(context.table, variable, value);
    // Released before the outcome is tested, so that the error return below does not leak the
    // text.
    freeValue(value);
    if (set != 0) {
        scriptError("Error setting '%s' in dieroller.", name.c_str());
        return nullptr;
    }
    return p;
}

// Dialogs are searched before lists, so a dialog hides a list of the same name, and the first
// match decides. The index is set as soon as a name matches, even if the window then turns out not
// to be available: the dialog's index, or -1 for a list. Without a match it is left untouched.
bool openSheetWindowByName(FileInfo* sheet, std::string_view name, int* dialogIndex) {
    if (!sheet)
        return false;
    // The count stored in the sheet is also checked against the limit, so a count that is too
    // large does not lead past the array.
    for (int i = 0; i < sheet->dialogCount && i < MaxSheetDialogs; ++i)
        if (equalsNoCase(sheet->dialogs[static_cast<size_t>(i)].name.view(), name)) {
            if (dialogIndex)
                *dialogIndex = i;
            return scriptInteraction().openDialogWindow(sheet, i) != WindowAnswer::NotAvailable;
        }
    for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i) {
        ListWindow& list = sheet->lists[static_cast<size_t>(i)];
        if (equalsNoCase(list.name.view(), name)) {
            if (dialogIndex)
                *dialogIndex = -1;
            return scriptInteraction().openListWindow(sheet, &list) != WindowAnswer::NotAvailable;
        }
    }
    return false;
}

namespace {

}  // namespace

const char* openWindowStatement(ScriptContext& context, const char* p) {
    std::string name;
    unsigned char terminator = 0;
    p = readPart(context, p, name, ";", &terminator, false);
    if (!p)
        return nullptr;
    if (terminator != ';') {
        scriptError("%s", "Missing ';' for openwindow");
        return nullptr;
    }
    name = std::string(trimSpaces(name));
    // The same message covers a name that was not found, a window that is not available and a run
    // without a destination sheet.
    if (!openSheetWindowByName(context.destination, name)) {
        scriptError("No window named %s found for openwindow", name.c_str());
        return nullptr;
    }
    return p;
}

const char* notesStatement(ScriptContext& context, const char* p) {
    std::string text;
    p = readPart(context, p, text, ";", nullptr, false);
    // Without a destination sheet the text is still read, so the script continues after the
    // statement, but nothing is stored.
    if (!p || !context.destination)
        return p;
    context.destination->notes = text;
    // The notes are the sheet's: they are saved with it and an open notes window shows them.
    markSheetModified(context.destination);
    // Called after the text is in place, as only the sheet is handed over and not the new text.
    scriptInteraction().notesChanged(context.destination);
    return p;
}

// An error stops the run whichever button is pressed; a warning lets it go on only after button 1.
// Both stops mark the error as reported.
const char* messageStatement(ScriptContext& context, const char* p, bool warning) {
    std::string text;
    p = readPart(context, p, text, ";", nullptr, false);
    if (!p)
        return nullptr;
    int button = runMessageDlg(text, warning ? "Warning" : "Error", MsgOkCancel | MsgIconWarning);
    if (warning && button == 1)
        return p;
    runState().errorReported = true;
    return nullptr;
}

// ---- the user progress window

namespace {

// A title and, after ",", a text.
const char* readTitleAndText(ScriptContext& context, const char* p, std::string& title, std::string& text,
                             bool& hasText, size_t titleBytes) {
    unsigned char terminator = 0;
    p = readPart(context, p, title, ",;", &terminator, true, titleBytes);
    if (!p)
        return nullptr;
    // Tells a missing text from an empty one: a title ended by ";" has none, and showprogress then
    // keeps the text that is already there.
    hasText = terminator == ',';
    if (hasText)
        p = readPart(context, p, text, ";");
    return p;
}

}  // namespace

const char* showProgressStatement(ScriptContext& context, const char* p) {
    // The progress record is created before the statement is read, so it exists even when reading
    // the title fails.
    if (!createUserProgress(""))
        return nullptr;
    std::string title, text;
    bool hasText = false;
    p = readTitleAndText(context, p, title, text, hasText, RunBufferBytes);
    if (!p)
        return nullptr;
    UserProgress& progress = userProgress();
    // Taken over even when empty, whereas pausing keeps the old title in that case.
    progress.title = title;
    if (hasText)
        progress.text = text;
    scriptInteraction().showProgress(progress);
    return p;
}

const char* appendProgressStatement(ScriptContext& context, const char* p) {
    std::string text;
    p = readPart(context, p, text, ";");
    if (!p)
        return nullptr;
    // Created only after the text was read, so a faulty statement opens no window. The title is
    // handed over for the case that no progress exists yet.
    if (!createUserProgress("Progess Dialog"))
        return nullptr;
    UserProgress& progress = userProgress();
    // The line break goes between texts only, so the first one does not begin with an empty line.
    if (!progress.text.empty())
        progress.text += "\r\n";
    progress.text += text;
    scriptInteraction().showProgress(progress);
    return p;
}

const char* pauseProgressStatement(ScriptContext& context, const char* p) {
    std::string title, text;
    bool hasText = false;
    p = readTitleAndText(context, p, title, text, hasText, TitleBytes);
    if (!p)
        return nullptr;
    // Failing to create the window does not stop the script here, unlike in the two statements
    // above; the pause is simply left out.
    if (!createUserProgress(title))
        return p;
    UserProgress& progress = userProgress();
    // Empty parts keep what the window shows, so a script can pause without repeating its title or
    // text.
    if (!title.empty())
        progress.title = title;
    if (!text.empty())
        progress.text = text;
    ScriptInteraction& interaction = scriptInteraction();
    // The new title and text are shown before the pause begins, since pauseProgress returns only
    // with the user's answer.
    interaction.showProgress(progress);
    // The flag is only ever set here, so a later pause that is not cancelled does not take it
    // back; dialogStatement clears it.
    if (interaction.pauseProgress(progress))
        runState().progressCanceled = true;
    return p;
}

}  // namespace scrivan
