// The table of the formula language's 65 built-in functions and the one dispatch through which
// the interpreter calls them. The functions themselves live in builtins_*.cpp and register here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct SymbolTable;
struct ListItem;

constexpr int BuiltinCount = 65;

struct BuiltinEntry {
    const char* name;
    uint8_t id;
    uint8_t operation;  // the argument class: OpBuiltin1, OpBuiltin2, OpBuiltin3, OpBuiltin4 or OpBuiltinN
};

// The entries sorted by name without case.
std::span<const BuiltinEntry> builtinTable();
// Binary search without case; null when the name is no built-in.
const BuiltinEntry* findBuiltin(std::string_view name);
// The entry of an id (0 to 64), or null.
const BuiltinEntry* builtinById(int id);

// One call of a built-in. The arguments are in the order written; the function may change or take over
// them (the interpreter frees whatever is left in them afterwards). The result starts as integer 0 and
// is owned by the call; on failure the interpreter frees it.
struct BuiltinCall {
    SymbolTable* table;  // the running table (may be null for constant-only formulas)
    TypedValue* args;
    int argCount;
    TypedValue result;
};

// Returns 0, or a negative ExprError code that fails the evaluation.
using BuiltinFunction = int (*)(BuiltinCall& call);

// Calls built-in id with the arguments. A built-in without an implementation fails with -26
// ("Internal error") and leaves the result integer 0.
int callBuiltin(int id, SymbolTable* table, TypedValue* args, int argCount, TypedValue& result);

// Installs the implementation of a built-in id; returns the previous one (null when none).
BuiltinFunction setBuiltinFunction(int id, BuiltinFunction function);
BuiltinFunction builtinFunction(int id);

// For builtins_*.cpp: static const BuiltinRegistrar registerAbs{22, builtinAbs};
// Registrars run only when their object file is linked: scrivan_core is a static library, so its
// consumers must take every object of it (an OBJECT library, or $<LINK_LIBRARY:WHOLE_ARCHIVE,...>),
// or something already linked must refer to a symbol of that file.
struct BuiltinRegistrar {
    BuiltinRegistrar(int id, BuiltinFunction function) { setBuiltinFunction(id, function); }
};

// The item the item built-ins use: the running item of the interpreter when set, else the table's
// current item, else null.
ListItem* builtinItem(const SymbolTable* table);

}  // namespace scrivan
