// The declarations and the assignment statement.
#include "script/variables.h"

#include <string_view>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/builtins_items.h"
#include "items/item_values.h"
#include "script/dialog_fields.h"
#include "script/interpreter.h"
#include "script/item_statements.h"
#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/subroutines.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_variables.h"

namespace scrivan {
namespace {

// Bytes from 0x80 up count as letters, so names in multi-byte UTF-8 pass.
bool isLetter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

// Digits may follow but not lead: "x2" is a name, "2x" is not. Blanks, brackets and dots are
// refused as well.
bool isVariableName(std::string_view name) {
    if (name.empty() || !isLetter(name[0]))
        return false;
    for (char c : name)
        if (!isLetter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

// The name up to its first "[" or "(".
std::string_view baseName(std::string_view name) { return name.substr(0, name.find_first_of("[(")); }

// Gives the error messages something to show when the scan failed before it had read a name.
std::string declaredName(const std::string& name) { return name.empty() ? scriptmsg::UnknownName : name; }

// ---- declarations

const char* declareVar(ScriptContext& context, const char* p) {
    std::string name;
    std::string text;
    // "var x = 5;" is read in two scans, "x" up to "=" and "5" up to ";". The text goes to
    // defineVariable as it stands, without substitution. A failed scan falls through to the test
    // below, so DefineFailed follows the scanner's own message.
    p = scanStatement(p, name, DeclarationNameBytes, "=");
    if (p)
        p = scanStatement(p, text, RunBufferBytes, ";");
    if (!p || name.empty() || !defineVariable(context.table, name, text)) {
        scriptError(scriptmsg::DefineFailed, declaredName(name).c_str());
        return nullptr;
    }
    return p;
}

const char* declareArray(ScriptContext& context, const char* p) {
    std::string name;
    std::string elements;
    unsigned char terminator = 0;
    // Both terminators are accepted because the elements are optional: after ";" the statement is
    // over and elements stays empty.
    p = scanStatement(p, name, DeclarationNameBytes, "=;", &terminator);
    if (p && terminator == '=')
        p = scanStatement(p, elements, RunBufferBytes, ";");
    if (!p) {
        scriptError(scriptmsg::DefineFailed, declaredName(name).c_str());
        return nullptr;
    }
    // The lookup uses the name without its brackets, "a" for "a[10]". It comes after the elements
    // were scanned, so p already stands behind the whole statement when an existing array is kept.
    if (Symbol* existing = findSymbol(context.table, baseName(name))) {
        // Declaring an array again is no error and leaves its contents alone; the elements just
        // read are dropped. A declaration that is run repeatedly therefore does not reset the
        // array.
        if (existing->kind == KindArray)
            return p;
        scriptError(scriptmsg::RedefinedAsArray, name.c_str());
        scriptError(scriptmsg::DefineFailed, name.c_str());
        return nullptr;
    }
    if (!defineArray(context.table, name, elements)) {
        scriptError(scriptmsg::DefineFailed, name.c_str());
        return nullptr;
    }
    return p;
}

const char* declareFunc(ScriptContext& context, const char* p) {
    std::string head;
    std::string body;
    unsigned char terminator = 0;
    // The terminator tells the two forms apart: "=" leads to an expression ended by ";", "{" to a
    // braced body that needs no ";" after it.
    p = scanStatement(p, head, DeclarationNameBytes, "={", &terminator);
    if (p && terminator == '=') {
        p = scanStatement(p, body, RunBufferBytes, ";");
    } else if (p) {
        // The braced form: the body from "{" to the first "}" outside quotes, braces included.
        p = scanStatement(p, body, RunBufferBytes - 2, "}");
        // The scans consumed both braces without storing them, so they are put back here. The
        // limit of RunBufferBytes - 2 above leaves room for these two characters.
        body = "{" + body + "}";
    }
    if (!p || !defineProcedure(context.table, head, body)) {
        scriptError(scriptmsg::DefineFailed, declaredName(head).c_str());
        return nullptr;
    }
    return p;
}

// ---- values

std::string valueText(const TypedValue& value) { return valueToText(value); }

// Substitutes and evaluates the expression into its text.
bool evaluatedText(ScriptContext& context, std::string expression, std::string& text) {
    // The expression is a parameter by value because the substitution rewrites it in place; the
    // caller's text stays as written.
    if (!substituteExpression(context, expression, RunBufferBytes))
        return false;
    // Frees a text result on each way out, after valueText has made its own string from it.
    OwnedValue value;
    if (!evaluateAssignedValue(context, expression, value.value))
        return false;
    text = valueText(value.value);
    return true;
}

// "$$" dialog "." field: the expression names a field of a source dialog (no operators before the ".").
bool isSourceFieldReference(std::string_view expression) {
    if (!expression.starts_with("$$"))
        return false;
    size_t dot = expression.find('.');
    if (dot == std::string_view::npos)
        return false;
    // An operator before the dot means a calculation: "$$Stats.Strength" is a field reference,
    // while "$$a+1.5" is not, as its "+" stands between "$$" and the dot.
    return expression.substr(2, dot - 2).find_first_of("+-*/()<>=!&|,?:\"'") == std::string_view::npos;
}

// ---- list items

const char* assignItemLevel(ScriptContext& context, const char* p, ListWindow* list, const std::string& itemName,
                            const std::string& listName, const std::string& expression) {
    ListItem* item = findItem(list->items, itemName);
    // The guard is tied to this local pointer. Evaluating, running options and setting the level
    // can leave item null, so keep the tests that follow those calls.
    ItemSlotGuard guard(item);
    std::string text;
    if (item && !evaluatedText(context, expression, text))
        return nullptr;
    // Placed after the evaluation on purpose of order: it catches a name that was not found, for
    // which nothing was evaluated, and an item that is null once the expression has run.
    if (!item) {
        scriptError(scriptmsg::ItemNotInList, itemName.c_str(), listName.c_str());
        return nullptr;
    }
    ScriptRunState& run = runState();
    // readToken below only looks ahead for an option, but it moves the line count while doing so;
    // the saved position lets that be undone.
    const ScriptPosition saved = run.position;
    std::string token;
    int code = 0;
    const char* next = readToken(p, token, RunBufferBytes, code);
    if (!next)
        return nullptr;
    if (code == ScOption) {
        // The options go first; the level below is then set with them in place.
        p = optionStatement(context, item, next, token);
        if (!p || !item)
            return nullptr;
    } else {
        // No option follows. The count goes back and p was not moved, so the same token is read
        // again as the start of the next statement and its lines are not counted twice.
        run.position = saved;
    }
    // The flag is up just while the level is being set. It is cleared before the result is tested,
    // so a failed call does not leave it on an item that is still there.
    item->flags |= ItemApplyingLevel;
    int set = setItemLevel(context.destination, list, item, text, true, true);
    if (item)
        item->flags &= ~ItemApplyingLevel;
    if (!set)
        return nullptr;
    // The sheet is marked modified here only when the stored text really differs, so assigning the
    // same level text again does not do it.
    if (item && item->levelText != text) {
        item->levelText = text;
        markSheetModified(context.destination);
    }
    return p;
}

// ---- dialog fields

// The value of the source field named after "$$" in a field assignment; done is set when the
// statement has nothing more to do (a picture copied, a kind without a value).
bool sourceFieldValue(ScriptContext& context, const std::string& expression, DialogField* target, std::string& text,
                      bool& done) {
    // The caller has checked for the leading "$$". The names around the first dot are trimmed and
    // then used literally, with no substitution, unlike the field name in assignedValue.
    std::string reference = expression.substr(2);
    size_t dot = reference.find('.');
    if (dot == std::string::npos) {
        scriptError(scriptmsg::FieldReferenceColon);
        return false;
    }
    std::string dialogName(trimSpaces(reference.substr(0, dot)));
    std::string fieldName(trimSpaces(reference.substr(dot + 1)));
    DialogField* source = getDialogField(context.source, dialogName, fieldName);
    if (!source) {
        scriptError(scriptmsg::NotADialogField, dialogName.c_str(), fieldName.c_str());
        return false;
    }
    if (source->kind == FieldPicture) {
        if (target->kind != FieldPicture) {
            // A plain message, yet it is the run's error report: no second message follows.
            showMessage(scriptmsg::PictureToNonPicture, target->name.c_str());
            runState().errorReported = true;
            return false;
        }
        // The picture goes straight from field to field, not through text, so done tells the
        // caller to skip setting a text.
        target->picture = source->picture;
        markSheetModified(context.destination);
        done = true;
        return true;
    }
    // A combo box is set by its label: one combo box takes the label of the other's selection.
    if (source->kind == FieldComboBox && target->kind == FieldComboBox) {
        // A selection that has no label gives an empty text, not an error.
        text = comboLabelAt(source->comboEntries, source->comboSelection).value_or(std::string());
        return true;
    }
    // A field that yields no text ends the statement successfully, with the target left unchanged.
    done = !dialogFieldText(*source, text);
    return true;
}

const char* assignDialogField(ScriptContext& context, const char* p, const std::string& dialogName,
                              const std::string& fieldName, std::string expression) {
    DialogWindow* dialog = nullptr;
    DialogField* field = nullptr;
    int index = 0;
    // The target is found before the expression is evaluated, so a wrong field name stops the
    // statement before a subroutine in the expression can run.
    if (!findNamedDialogField(context.destination, dialogName, fieldName, &dialog, &index, &field)) {
        scriptError(scriptmsg::NotADialogFieldTarget, dialogName.c_str(), fieldName.c_str());
        return nullptr;
    }
    std::string text;
    if (expression.starts_with("$$")) {
        bool done = false;
        if (!sourceFieldValue(context, expression, field, text, done))
            return nullptr;
        if (done)
            return p;
    } else {
        if (!substituteExpression(context, expression, RunBufferBytes))
            return nullptr;
        // When the whole expression is the name of a text variable, its text is taken as it is and
        // the evaluator is bypassed. Anything else, numeric variables included, is evaluated and
        // turned into text.
        Symbol* named = findSymbol(context.table, trimSpaces(expression));
        if (named && named->isVariable() && named->value.type == TypeString) {
            text = std::string(textOf(named->value));
        } else {
            OwnedValue value;
            if (!evaluateAssignedValue(context, expression, value.value))
                return nullptr;
            text = valueText(value.value);
        }
    }
    // Each result other than Set stops the run, but only Refused gets its message here.
    switch (setDialogFieldText(context.destination, dialog, index, field, text)) {
    case FieldSetResult::Set:
        return p;
    case FieldSetResult::Refused:
        scriptError(scriptmsg::DialogFieldSetFailed, dialogName.c_str(), fieldName.c_str());
        return nullptr;
    default:
        return nullptr;
    }
}

const char* assignDotted(ScriptContext& context, const char* p, const std::string& target,
                         const std::string& expression) {
    // Splits at the first dot, so later dots belong to the second name: "Gear.Rope 1.5" gives
    // "Gear" and "Rope 1.5". assignStatement comes here only with a dot in the target.
    size_t dot = target.find('.');
    std::string first(trimSpaces(std::string_view(target).substr(0, dot)));
    std::string second(trimSpaces(std::string_view(target).substr(dot + 1)));
    // Lists are tried first: where a list and a dialog share a name, the list takes the
    // assignment.
    if (ListWindow* list = findList(context.destination, first))
        return assignItemLevel(context, p, list, second, first, expression);
    return assignDialogField(context, p, first, second, expression);
}

// ---- variables

// The value of a variable assignment: a source dialog field's, or the expression's.
bool assignedValue(ScriptContext& context, std::string expression, OwnedValue& value) {
    // A "$$" text that is not a plain field reference falls through to the ordinary substitution
    // below.
    if (isSourceFieldReference(expression)) {
        std::string reference = expression.substr(2);
        size_t dot = reference.find('.');
        std::string dialogName(trimSpaces(reference.substr(0, dot)));
        std::string fieldName = reference.substr(dot + 1);
        // Only the field name is substituted, so a script can choose the field at run time; the
        // dialog name is used as written. Trimming comes afterwards, to remove blanks the
        // substitution may bring in.
        if (!substituteExpression(context, fieldName, RunBufferBytes))
            return false;
        fieldName = std::string(trimSpaces(fieldName));
        bool found = false;
        // Two different failures: a false result ends here without a further message, while a call
        // that succeeds with found still false is reported as an unknown field.
        if (!getDialogFieldValue(context.source, dialogName, fieldName, &found, &value.value))
            return false;
        if (!found) {
            scriptError(scriptmsg::NotADialogField, dialogName.c_str(), fieldName.c_str());
            return false;
        }
        return true;
    }
    if (!substituteExpression(context, expression, RunBufferBytes))
        return false;
    return evaluateAssignedValue(context, expression, value.value);
}

// A variable of the destination sheet may not be one that a dialog field or a list defines.
bool refusedSheetVariable(FileInfo* sheet, const std::string& name) {
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next) {
            // Just these kinds reserve their names. A FieldPicture, for example, is not among them
            // and does not block a variable of the same name.
            switch (field->kind) {
            case FieldList: case FieldFormula: case FieldCheckbox: case FieldEditVar: case FieldComboBox:
            case FieldButton: case FieldBitmap:
                // Case is ignored: a field "Strength" also refuses "$@strength".
                if (equalsNoCase(field->name, name)) {
                    scriptError(scriptmsg::VariableOfDialog, name.c_str(), sheet->dialogs[d].name.c_str());
                    return true;
                }
                break;
            default:
                break;
            }
        }
    // A list reserves the name of its total variable, not its own name.
    for (int l = 0; l < sheet->listCount && l < MaxSheetLists; ++l)
        if (equalsNoCase(sheet->lists[l].totalVariableName.view(), name)) {
            scriptError(scriptmsg::VariableOfList, name.c_str(), sheet->lists[l].name.c_str());
            return true;
        }
    return false;
}

// The sheet's definition of the variable is marked as the script's and keeps the value's text.
bool keepDefinition(FileInfo* sheet, Symbol* symbol, const std::string& name, const TypedValue& value) {
    // The sheet is marked modified only when keepVariableDefinition returns true. The result of
    // this function is true in both cases and says nothing about a change.
    if (keepVariableDefinition(*sheet, symbol, name, value))
        markSheetModified(sheet);
    return true;
}

const char* assignSheetVariable(ScriptContext& context, const char* p, const std::string& name, OwnedValue& value) {
    FileInfo* sheet = context.destination;
    if (!sheet || !sheet->symbolTable) {
        scriptError(scriptmsg::SheetDefineFailed, name.c_str());
        return nullptr;
    }
    if (refusedSheetVariable(sheet, name))
        return nullptr;
    Symbol* symbol = findSymbol(sheet->symbolTable, name);
    // An unknown variable is first defined as "0" and then takes the common path below, which sets
    // its value. If that fails, the new definition stays.
    if (!symbol && !(symbol = defineVariable(sheet->symbolTable, name, "0"))) {
        scriptError(scriptmsg::SheetDefineFailed, name.c_str());
        return nullptr;
    }
    // Here 0 means success, the reverse of the bool results around it.
    if (setVariableValue(sheet->symbolTable, symbol, value.value) != 0) {
        scriptError(scriptmsg::SheetSetFailed, name.c_str());
        return nullptr;
    }
    keepDefinition(sheet, symbol, name, value.value);
    return p;
}

const char* assignScriptVariable(ScriptContext& context, const char* p, const std::string& name, OwnedValue& value) {
    // Parameters come first, so one hides a script variable of the same name while findParameter
    // finds it.
    if (ScriptParameter* parameter = findParameter(name)) {
        freeValue(parameter->value);
        // The parameter needs a copy of its own, because the value's owner in assignVariable frees
        // its text when the statement ends.
        if (!copyValue(parameter->value, value.value))
            return nullptr;
        return p;
    }
    Symbol* symbol = findSymbol(context.table, name);
    if (!symbol && !(symbol = defineVariable(context.table, name, "0"))) {
        scriptError(scriptmsg::ScriptDefineFailed, name.c_str());
        return nullptr;
    }
    if (setVariableValue(context.table, symbol, value.value) != 0) {
        scriptError(scriptmsg::ScriptSetFailed, name.c_str());
        return nullptr;
    }
    return p;
}

const char* assignVariable(ScriptContext& context, const char* p, const std::string& target,
                           const std::string& expression) {
    bool sheetVariable = target.starts_with("$@");
    // The prefix goes before the name is checked, so "$@hp" is tested as "hp". A blank after "$@"
    // makes the name illegal.
    std::string name = sheetVariable ? target.substr(2) : target;
    if (!isVariableName(name)) {
        scriptError(scriptmsg::IllegalAssignmentSymbol);
        return nullptr;
    }
    // Owns the value until this function returns. The expression is evaluated before the variable
    // is looked up, so its effects have happened even if the target is then refused.
    OwnedValue value;
    if (!assignedValue(context, expression, value))
        return nullptr;
    return sheetVariable ? assignSheetVariable(context, p, name, value) : assignScriptVariable(context, p, name, value);
}

}  // namespace

OwnedValue::~OwnedValue() {
    // Only text is freed, and only when there is some, so a value that was never filled passes
    // through. Copying is deleted in the header, which keeps two owners from freeing the same
    // text.
    if (value.type == TypeString && value.s)
        freeValue(value);
}

const char* declareVariables(ScriptContext& context, const char* p, std::string&, int code) {
    switch (code) {
    case ScVar: return declareVar(context, p);
    case ScArray: return declareArray(context, p);
    // Every code other than ScVar and ScArray is read as a func declaration, so the caller must
    // pass one of the three.
    default: return declareFunc(context, p);
    }
}

const char* assignStatement(ScriptContext& context, const char* p, std::string&) {
    std::string target;
    unsigned char terminator = 0;
    // The ";" is a terminator too so that a missing "=" is noticed: in "x; y = 2;" a scan for "="
    // alone would run into the next statement and take "x; y" as the target.
    p = scanStatement(p, target, AssignTargetBytes, "=;", &terminator);
    if (!p)
        return nullptr;
    if (terminator == ';') {
        scriptError(scriptmsg::AssignmentEqualsExpected);
        return nullptr;
    }
    // A "$@" target must keep its prefix, by which assignVariable recognises a sheet variable.
    // Other targets are substituted, so the script can compute the name it assigns to.
    if (!target.starts_with("$@") && !substituteExpression(context, target, AssignTargetBytes))
        return nullptr;
    std::string expression;
    p = scanStatement(p, expression, AssignExpressionBytes, ";");
    if (!p)
        return nullptr;
    if (expression.empty()) {
        scriptError(scriptmsg::AssignmentExpressionMissing);
        return nullptr;
    }
    // Tested after the substitution, so a dot that came in with a variable's text also selects the
    // dotted form.
    if (target.find('.') != std::string::npos)
        return assignDotted(context, p, target, expression);
    return assignVariable(context, p, target, expression);
}

bool evaluateAssignedValue(ScriptContext& context, const std::string& expression, TypedValue& value) {
    size_t paren = expression.find('(');
    // Looks at the text before the first parenthesis: "roll(3)" is a call if "roll" is a
    // subroutine, while "2*(a+b)" gives "2*", which cannot be found as one and goes to the
    // evaluator.
    if (paren != std::string::npos && findSubroutine(trimSpaces(std::string_view(expression).substr(0, paren)))) {
        // Makes the result 0 unless the call sets another. The old content is overwritten without
        // being freed, so callers must pass a value that owns no text.
        value = integerValue(0);
        return callSubroutine(context, expression.c_str(), &value) != nullptr;
    }
    if (!evaluateScriptText(context, expression, value)) {
        scriptError(scriptmsg::AssignmentExpressionError, expression.c_str());
        return false;
    }
    return true;
}

}  // namespace scrivan
