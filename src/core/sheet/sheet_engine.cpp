// The sheet readers' engine calls, over the engine's entry points.
#include "sheet/sheet_engine.h"

#include <unordered_set>
#include <utility>

#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"

namespace scrivan {

// The table points back to its sheet from the start, before any symbol is defined in it. A null
// from newSymbolTable is passed on to the caller.
SymbolTable* newSheetSymbolTable(FileInfo* sheet) {
    SymbolTable* table = newSymbolTable();
    if (table)
        table->sheet = sheet;
    return table;
}

void freeSheetSymbolTable(SymbolTable* table) { freeSymbolTable(table); }

Symbol* defineSheetVariable(SymbolTable* table, std::string_view name, std::string_view formula) {
    return defineVariable(table, name, formula);
}

Symbol* defineSheetProcedure(SymbolTable* table, std::string_view header, std::string_view body) {
    return defineProcedure(table, header, body);
}

Symbol* defineSheetArray(SymbolTable* table, std::string_view declaration, std::string_view elements) {
    return defineArray(table, declaration, elements);
}

void deleteSheetSymbol(SymbolTable* table, Symbol* symbol) { deleteSymbol(table, symbol); }

void removeSheetVariables(SymbolTable* table, const std::vector<Symbol*>& symbols) {
    if (!table || symbols.empty())
        return;
    // Pointers from the records are only looked up in this set, never followed, until they prove
    // to be in the table.
    std::unordered_set<const Symbol*> live;
    table->forEach([&live](const Symbol* symbol) { live.insert(symbol); });
    // Handles tell, without touching a symbol, whether it is still there when its turn comes.
    std::vector<std::pair<Symbol*, SymbolHandle>> doomed;
    for (Symbol* symbol : symbols) {
        // Erasing also drops duplicates: for A, A, B the second A is no longer found and is
        // skipped.
        if (!symbol || !live.erase(symbol))
            continue;
        setChangeCallback(symbol, nullptr, nullptr);
        setVariableItem(symbol, nullptr);
        doomed.emplace_back(symbol, symbol->handle);
    }
    // Deleting one symbol may take another with it, so each handle must still lead to its own
    // symbol.
    for (const auto& [symbol, handle] : doomed)
        if (symbolFromHandle(handle) == symbol)
            deleteSymbol(table, symbol);
}

// On a parse error the caller's result is left as it was.
bool evaluateToText(SymbolTable* table, std::string_view text, std::string& result) {
    TypedValue value;
    if (parseExp(table, text, &value) != 0)
        return false;
    result = valueToText(value);
    return true;
}

std::string engineErrorText() { return getExpressionError(); }

}  // namespace scrivan
