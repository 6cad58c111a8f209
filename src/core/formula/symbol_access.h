// Narrow reads of symbols for the records' layer and the item code, which need a symbol's value,
// not the symbol table's layout.
#pragma once

#include <cstddef>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct Symbol;
struct SymbolTable;

// The same type as the engine's SymbolResolver (redeclaring an alias of one type is allowed).
using SymbolResolver = int (*)(const char* name, TypedValue* value);

// The elements of the table's array of that name, with their count; null when there is none.
const TypedValue* findArrayElements(SymbolTable* table, std::string_view name, size_t* count);
// The variable's value (its text shared, not to be freed) and bonus; false for no variable.
bool readVariable(const Symbol* symbol, TypedValue* value, float* bonus);
// A table without symbols for evaluating texts of items that belong to no sheet (made on first use).
SymbolTable* spareSymbolTable();
// Installs a resolver on the table and returns the one it replaces.
SymbolResolver installSymbolResolver(SymbolTable* table, SymbolResolver resolver);

}  // namespace scrivan
