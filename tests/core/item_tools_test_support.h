// Symbol-table helpers for the tests of item tools, options and costs. They live in their own
// source because the engine's limits header and the sheet records header cannot share one.
#pragma once

#include <string_view>

#include "engine/symbol_access.h"

namespace scrivan {
struct Symbol;
struct SymbolTable;
}  // namespace scrivan

namespace scrivan::test {

SymbolTable* newTestTable();
void freeTestTable(SymbolTable* table);
Symbol* defineTestArray(SymbolTable* table, std::string_view declaration, std::string_view elements);
Symbol* defineTestVariable(SymbolTable* table, std::string_view name, std::string_view formula);
void setTestBonus(SymbolTable* table, Symbol* symbol, float bonus);
SymbolResolver setTestResolver(SymbolTable* table, SymbolResolver resolver);

}  // namespace scrivan::test
