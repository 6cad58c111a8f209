// The symbol-table questions of the game-system layer, over the engine's table.
#include "gamesystem/game_system_bridge.h"

#include "formula/symbol_table.h"

namespace scrivan {

bool symbolIsInTable(SymbolTable* table, const Symbol* symbol) {
    return table && symbol && findSymbol(table, symbol->name) == symbol;
}

bool tableDefines(SymbolTable* table, std::string_view name) {
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    return symbol && !symbol->is(SymbolPlaceholder);
}

}  // namespace scrivan
