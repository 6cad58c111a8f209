// Narrow reads of symbols, over the symbol table.
#include "formula/symbol_access.h"

#include "formula/symbol_table.h"

namespace scrivan {

const TypedValue* findArrayElements(SymbolTable* table, std::string_view name, size_t* count) {
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    // The count is written when the array is found and left untouched otherwise. The pointer
    // reaches into the symbol's own vector, so replacing or freeing the elements ends its use.
    if (!symbol || symbol->kind != KindArray)
        return nullptr;
    *count = symbol->elements.size();
    return symbol->elements.data();
}

bool readVariable(const Symbol* symbol, TypedValue* value, float* bonus) {
    if (!symbol || !symbol->isVariable())
        return false;
    // Either output may be null when the caller needs just the other.
    if (value)
        *value = symbol->value;
    if (bonus)
        *bonus = symbol->bonus;
    return true;
}

SymbolTable* spareSymbolTable() {
    static SymbolTable* spare = newSymbolTable();  // kept to the end of the program
    return spare;
}

SymbolResolver installSymbolResolver(SymbolTable* table, SymbolResolver resolver) {
    return setSymbolResolver(table, resolver);
}

}  // namespace scrivan
