// Installation of the standard built-ins, the services other layers supply to them, and the argument and
// result helpers that every builtins_*.cpp file uses.
#include "formula/builtins.h"

#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan {

namespace {

// Created on first use, so it is ready even for a caller that runs while other static objects are
// being set up.
BuiltinServices& services() {
    static BuiltinServices installed;
    return installed;
}

}  // namespace

void installStandardBuiltins() {
    builtins::installNumberBuiltins();
    builtins::installTextBuiltins();
    builtins::installFormatBuiltin();
    builtins::installPatternBuiltins();
    builtins::installArrayBuiltins();
    builtins::installGlobalBuiltins();
    builtins::installFileBuiltins();
    builtins::installDiceBuiltins();
}

// Replaces the whole set and returns the earlier one, so a caller can put it back with a second
// call.
BuiltinServices setBuiltinServices(const BuiltinServices& replacement) {
    BuiltinServices previous = services();
    services() = replacement;
    return previous;
}

// Refers to the installed set itself, so a later setBuiltinServices shows through a reference that
// was kept.
const BuiltinServices& builtinServices() { return services(); }

namespace builtins {

// Converts the argument in place, so call.args[i] holds a string afterwards. Callers test the
// result as a condition, which relies on ErrNone being 0.
int textArgument(BuiltinCall& call, int i, std::string_view* text) {
    TypedValue& value = call.args[i];
    if (value.type != TypeString) {
        // Noted before the conversion, because the error depends on the type the argument came
        // with.
        bool reference = value.type == TypeArrayRef || value.type == TypeLocalRef;
        if (!forceString(value)) return setExprError(reference ? ErrWrongTypeForIndexing : ErrNoMemory);
    }
    *text = textOf(value);
    return ErrNone;
}

Symbol* arrayArgument(BuiltinCall& call, int i) {
    const TypedValue& value = call.args[i];
    if (value.type != TypeArrayRef || !value.array || value.array->kind != KindArray) return nullptr;
    return value.array;
}

int setTextResult(BuiltinCall& call, std::string_view text) {
    freeValue(call.result);
    if (!setTextValue(call.result, text)) return setExprError(ErrNoMemory);
    return ErrNone;
}

void takeArgument(BuiltinCall& call, int i) {
    freeValue(call.result);
    call.result = call.args[i];
    // The result now holds the value; the integer left behind keeps the argument from being a
    // second owner of it.
    call.args[i] = integerValue(0);
}

}  // namespace builtins
}  // namespace scrivan
