// Script variables: the declarations var, array and func, and the assignment statement, whose target
// is a script variable, a destination sheet variable ("$@"), an item's level (list "." item) or a
// destination dialog field (dialog "." field).
#pragma once

#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct ScriptContext;

// A value that frees its text when it owns one.
struct OwnedValue {
    TypedValue value;
    OwnedValue() = default;
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    ~OwnedValue();
};

// The declaration after its keyword (ScVar, ScArray or ScFunc).
const char* declareVariables(ScriptContext& context, const char* position, std::string& work, int code);
// The assignment whose target begins at position.
const char* assignStatement(ScriptContext& context, const char* position, std::string& work);
// The value of an assignment's expression: the return value of a subroutine when the text before its
// first "(" names one, else the text evaluated for the current item (a text result owned by the
// caller). False after the message.
bool evaluateAssignedValue(ScriptContext& context, const std::string& expression, TypedValue& value);


}  // namespace scrivan
