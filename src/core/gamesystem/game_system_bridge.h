// The symbol-table questions of the game-system layer: two calls, so that the layer reaches the
// engine's table without depending on its layout.
#pragma once

#include <string_view>

namespace scrivan {

struct Symbol;
struct SymbolTable;

// True when the symbol is the table's symbol of its name.
bool symbolIsInTable(SymbolTable* table, const Symbol* symbol);
// True when the table holds a symbol of that name that is more than a placeholder.
bool tableDefines(SymbolTable* table, std::string_view name);

}  // namespace scrivan
