// The symbol operations requirements need.
#include "engine/requirement_symbols.h"

#include "engine/symbol_table.h"

namespace scrivan::reqsymbols {

// Thin pass-through to the symbol table that turns its integer results into true or false; valueOf
// gives a reference into the symbol, not a copy.
const TypedValue& valueOf(const Symbol* symbol) { return symbol->value; }
void freeElements(Symbol* array) { freeArrayElements(array); }
bool allocElements(Symbol* array, int count) { return allocArrayElements(array, count) != 0; }
bool putElement(Symbol* array, int index, const TypedValue& value) { return putArrayElement(array, index, value) != 0; }

}  // namespace scrivan::reqsymbols
