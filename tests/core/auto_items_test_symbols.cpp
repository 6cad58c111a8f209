// The state of a symbol table for the effects tests: every symbol with its value, bonus and code.
// A source of its own, because the engine's table header and the sheet records cannot share one.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/symbol_table.h"
#include "foundation/value_conversion.h"

namespace scrivan::test {

std::string tableSnapshot(SymbolTable* table) {
    if (!table)
        return {};
    std::vector<const Symbol*> symbols;
    table->forEach([&](const Symbol* symbol) { symbols.push_back(symbol); });
    std::sort(symbols.begin(), symbols.end(), [](const Symbol* a, const Symbol* b) { return a->sortKey < b->sortKey; });
    std::string out;
    for (const Symbol* symbol : symbols) {
        if (symbol->is(SymbolPlaceholder))
            continue;
        // The code as bytes: the same formula compiles to the same bytes.
        unsigned long long hash = 1469598103934665603ull;
        const auto* bytes = reinterpret_cast<const unsigned char*>(symbol->code.data());
        for (size_t i = 0; i < symbol->code.size() * sizeof(symbol->code[0]); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        out += symbol->name + " kind " + std::to_string(symbol->kind) + " = " +
               (symbol->isVariable() ? valueToText(symbol->value) : std::string("-")) + " bonus " +
               valueToText([&] {
                   TypedValue bonus;
                   bonus.type = TypeFloat;
                   bonus.f = symbol->bonus;
                   return bonus;
               }()) +
               " code " + std::to_string(symbol->code.size()) + ":" + std::to_string(hash) + "\n";
    }
    return out;
}

}  // namespace scrivan::test
