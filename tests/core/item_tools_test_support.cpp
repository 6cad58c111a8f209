// Symbol-table helpers for the tests of item tools, options and costs.
#include "item_tools_test_support.h"

#include "engine/symbol_table.h"

namespace scrivan::test {

// Passes each call straight on to the symbol table functions, with no checks or state of its own.
// A table comes from newTestTable, is handed to the define, bonus and resolver calls, and ends
// with freeTestTable.
SymbolTable* newTestTable() { return newSymbolTable(); }
void freeTestTable(SymbolTable* table) { freeSymbolTable(table); }

Symbol* defineTestArray(SymbolTable* table, std::string_view declaration, std::string_view elements) {
    return defineArray(table, declaration, elements);
}

Symbol* defineTestVariable(SymbolTable* table, std::string_view name, std::string_view formula) {
    return defineVariable(table, name, formula);
}

void setTestBonus(SymbolTable* table, Symbol* symbol, float bonus) { setVariableBonus(table, symbol, bonus); }

SymbolResolver setTestResolver(SymbolTable* table, SymbolResolver resolver) {
    return setSymbolResolver(table, resolver);
}

}  // namespace scrivan::test
