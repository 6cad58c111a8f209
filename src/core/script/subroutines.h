// Script subroutines: "sub" definitions with value parameters, their calls as statements and from
// assignments, the parameters every expression sees during a call, and the current chain that the
// runners swap a sheet's own chain in and out of.
#pragma once

#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct ScriptContext;

struct ScriptParameter {
    ScriptParameter* next = nullptr;
    std::string name;
    TypedValue value;  // empty (integer 0) outside a call; an owned text for strings
};

struct ScriptSubroutine {
    ScriptSubroutine* next = nullptr;
    std::string name;
    std::string body;        // from after the opening "{" up to and including the closing "}"
    std::string sourceFile;  // the script file current at the definition
    int line = 0;            // the line of the opening "{"
    ScriptParameter* parameters = nullptr;
    int parameterCount = 0;
    int active = 0;          // 1 while a call of it is under way
};

// Defines the subroutine after "sub"; the position after its "}", or null after a script error
// (nothing is defined then).
const char* defineSubroutine(ScriptContext& context, const char* position);
// Calls the subroutine whose name stands at position; the position after the call's ")", or null
// when the run must stop. With a result, it receives the value given by return, or the integer 0
// when the body ends without one.
const char* callSubroutine(ScriptContext& context, const char* position, TypedValue* result);

ScriptSubroutine* findSubroutine(std::string_view name);
// The parameter of that name of the innermost call, or null.
ScriptParameter* findParameter(std::string_view name);
// The symbol resolver of calls: a parameter of the innermost call gives its value (its text shared),
// else the resolver that was installed before the outermost call answers.
int getParameterValue(const char* name, TypedValue* value);

// True while a call is under way: its parameters are visible to expressions.
bool parametersVisible();

ScriptSubroutine* getSubroutines();
// Installs the chain as current; returns the previous one.
ScriptSubroutine* swapSubroutines(ScriptSubroutine* chain);
// Frees the chain given, or the current chain when none is; the current chain is empty afterwards.
void freeSubroutines(ScriptSubroutine* chain);
// A copy of the chain's definitions (no call under way, parameters without values); null when the
// chain is empty or memory ran out.
ScriptSubroutine* copySubroutines(const ScriptSubroutine* chain);
void freeSubroutine(ScriptSubroutine* subroutine);
void freeParameters(ScriptParameter* parameters);

}  // namespace scrivan
