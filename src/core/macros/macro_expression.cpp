// "$$if" and "$$exp": expressions evaluated by the formula engine in the macro symbol table, with the
// arguments and named values of the expansion supplied as texts.
#include "base/messages.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "macros/macro_internal.h"

namespace scrivan {
namespace {

SymbolTable* handedTable = nullptr;
SymbolTable* privateTable = nullptr;

// The stream whose values the resolver supplies while an expression is compiled.
MacroStream* resolvingStream = nullptr;
// The text of the last name supplied (the engine copies it at once).
std::string resolvedText;

SymbolTable* macroSymbolTable() {
    if (handedTable)
        return handedTable;
    if (!privateTable)
        privateTable = newSymbolTable();
    return privateTable;
}

}  // namespace

void setMacroSymbolTable(SymbolTable* table) { handedTable = table; }

namespace macro {

// A name that is an argument or a named value gives its text as a string value.
int macroValueResolver(const char* name, TypedValue* value) {
    if (!resolvingStream)
        return 0;
    LookedUpValue found = lookupMacroValue(*resolvingStream, name);
    if (!found.found)
        return 0;
    resolvedText.assign(found.text);
    value->type = TypeString;
    value->s = resolvedText.data();
    return 1;
}

MacroExpressionResult evaluateMacroExpression(MacroStream& s, const std::string& expression) {
    MacroExpressionResult result;
    SymbolTable* table = macroSymbolTable();
    if (!table) {
        result.errorText = expressionErrorText(ErrNoMemory);
        return result;
    }
    MacroStream* previousStream = resolvingStream;
    resolvingStream = &s;
    SymbolResolver previous = setSymbolResolver(table, macroValueResolver);
    TypedValue value;
    int status = parseExp(table, expression, &value);
    setSymbolResolver(table, previous);
    resolvingStream = previousStream;
    // Names an expression refers to without a definition stay behind as placeholders; the private
    // table holds nothing else, so it is emptied rather than left to grow with every such name.
    if (table == privateTable)
        clearSymbolTable(table);
    if (status != 0) {
        result.errorText = getExpressionError();
        return result;
    }
    result.ok = true;
    result.asInt = valueToInt(value);
    result.asText = valueToText(value);
    return result;
}

bool macroExp(MacroStream& s, bool active) {
    if (skipMacroSpace(s, false) != '(') {
        macroMessage("Missing '(' in $$exp (line %d, macro %s)", macroLine(s), currentMacroName(s));
        return false;
    }
    pushBack(s, skipMacroSpace(s, true));
    std::string text;
    if (!readQuotedArgument(s, MaxExpTextChars, text)) {
        macroMessage("Error reading string in $$exp (line %d, macro %s)", macroLine(s), currentMacroName(s));
        return false;
    }
    if (skipMacroSpace(s, true) != ')') {
        macroMessage("Missing '(' in $$exp (line %d, macro %s)", macroLine(s), currentMacroName(s));
        return false;
    }
    if (!active)
        return true;
    MacroExpressionResult result = evaluateMacroExpression(s, text);
    if (!result.ok) {
        macroMessage("Error in expression in $$exp: %s (line %d, macro %s)", result.errorText.c_str(), macroLine(s),
                     currentMacroName(s));
        return false;
    }
    return appendExpansion(s, result.asText);
}

}  // namespace macro
}  // namespace scrivan
