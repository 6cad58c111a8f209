// The built-ins over variables outside the running formula: getglobal and setglobal (the game system's
// table), setvariable (the running table), configparam and setconfigparam (game-system parameters).
#include "formula/builtins.h"
#include "formula/expression_error.h"
#include "formula/expression_lexer.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan::builtins {

namespace {

FileInfo* runningSheet(const BuiltinCall& call) { return call.table ? call.table->sheet : nullptr; }

// The variable of that name in the table, defined as "0" when missing; null when it cannot be.
Symbol* variableIn(SymbolTable* table, std::string_view name) {
    if (!table) return nullptr;
    Symbol* symbol = findSymbol(table, name);
    if (!symbol) symbol = defineVariable(table, name, "0");
    return symbol && symbol->isVariable() ? symbol : nullptr;
}

// Sets the variable named by argument 0 to argument 1: integer 1 on success, else 0.
void setNamedVariable(BuiltinCall& call, SymbolTable* table) {
    if (call.args[0].type != TypeString || !isPlainValue(call.args[1])) return;
    Symbol* symbol = variableIn(table, textOf(call.args[0]));
    if (symbol && setVariableValue(table, symbol, call.args[1]) == 0) call.result = integerValue(1);
}

// The game system's table of the running sheet: 0 with the table (null when the sheet, its game system or
// its table is missing), or -26 when no layer supplies game systems.
int gameSystemTable(const BuiltinCall& call, SymbolTable** table) {
    *table = nullptr;
    FileInfo* sheet = runningSheet(call);
    if (!sheet) return ErrNone;
    auto lookup = builtinServices().gameSystemTable;
    if (!lookup) return setExprError(ErrInternal);
    *table = lookup(sheet);
    return ErrNone;
}

int builtinGetglobal(BuiltinCall& call) {
    if (call.args[0].type != TypeString) return ErrNone;
    SymbolTable* globals = nullptr;
    if (int error = gameSystemTable(call, &globals)) return error;
    Symbol* symbol = variableIn(globals, textOf(call.args[0]));
    if (!symbol) return ErrNone;
    TypedValue shared;
    if (getVariableValue(symbol, &shared) != 0) return ErrNone;
    if (!copyValue(call.result, shared)) return setExprError(ErrNoMemory);
    return ErrNone;
}

int builtinSetglobal(BuiltinCall& call) {
    if (call.args[0].type != TypeString) return ErrNone;
    SymbolTable* globals = nullptr;
    if (int error = gameSystemTable(call, &globals)) return error;
    setNamedVariable(call, globals);
    return ErrNone;
}

int builtinSetvariable(BuiltinCall& call) {
    setNamedVariable(call, call.table);
    return ErrNone;
}

// A parameter value made only of digits, "-" and "." after leading blanks is a number: a float when it
// holds a ".", else an integer. Anything else stays a text.
int parameterValue(BuiltinCall& call, std::string_view value) {
    std::string_view number = value.substr(std::min(value.find_first_not_of(" \t"), value.size()));
    bool numeric = !number.empty() && number.find_first_not_of("0123456789-.") == std::string_view::npos;
    if (!numeric) return setTextResult(call, value);
    if (number.find('.') != std::string_view::npos)
        call.result = floatValue(static_cast<float>(parseDecimal(number)));
    else
        call.result = integerValue(leadingInteger(number));
    return ErrNone;
}

int builtinConfigparam(BuiltinCall& call) {
    auto lookup = builtinServices().gameSystemParam;
    if (!lookup) return setExprError(ErrInternal);
    std::string_view name;
    if (int error = textArgument(call, 0, &name)) return error;
    std::optional<std::string> value = lookup(runningSheet(call), name);
    if (!value) return ErrNone;  // integer 0
    return parameterValue(call, *value);
}

int builtinSetconfigparam(BuiltinCall& call) {
    auto store = builtinServices().setGameSystemParam;
    if (!store) return setExprError(ErrInternal);
    std::string_view name, value;
    if (int error = textArgument(call, 0, &name)) return error;
    if (int error = textArgument(call, 1, &value)) return error;
    call.result = integerValue(store(runningSheet(call), name, value));
    return ErrNone;
}

}  // namespace

void installGlobalBuiltins() {
    setBuiltinFunction(IdGetglobal, builtinGetglobal);
    setBuiltinFunction(IdSetglobal, builtinSetglobal);
    setBuiltinFunction(IdSetvariable, builtinSetvariable);
    setBuiltinFunction(IdConfigparam, builtinConfigparam);
    setBuiltinFunction(IdSetconfigparam, builtinSetconfigparam);
}

}  // namespace scrivan::builtins
