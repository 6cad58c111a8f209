// The symbol operations of the item rules, over the symbol table.
#include "items/item_symbols.h"

#include <algorithm>
#include <vector>

#include "base/numbers.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"

namespace scrivan {

// Gives item code access to symbols without showing it their layout. Lookups, definitions and
// edits are passed on to the symbol table's functions, while the reading functions accept a null
// symbol and answer with zero, an empty text, false or null. Handles let a caller refer to a
// symbol without keeping its pointer. The two text dumps at the end share sortedVariables, so they
// list the same variables in the same order.
Symbol* findItemSymbol(SymbolTable* table, std::string_view name) { return findSymbol(table, name); }

Symbol* defineItemSymbol(SymbolTable* table, std::string_view name, std::string_view formula, ChangeCallback callback,
                         void* data, ListItem* owner) {
    return defineVariable(table, name, formula, callback, data, owner);
}

int setSymbolFormula(SymbolTable* table, Symbol* symbol, std::string_view formula) {
    return setVariableFormula(table, symbol, formula);
}

int setSymbolValue(SymbolTable* table, Symbol* symbol, const TypedValue& value) {
    return setVariableValue(table, symbol, value);
}

int setSymbolBonus(SymbolTable* table, Symbol* symbol, float bonus) { return setVariableBonus(table, symbol, bonus); }

int removeItemSymbol(SymbolTable* table, Symbol* symbol) { return deleteSymbol(table, symbol); }

// A symbol that isn't a variable also reads as integer 0, whereas symbolBonus tests for null
// alone.
TypedValue symbolValue(const Symbol* symbol) {
    return symbol && symbol->isVariable() ? symbol->value : integerValue(0);
}

float symbolBonus(const Symbol* symbol) { return symbol ? symbol->bonus : 0.0f; }

// The view points into the symbol's own string, so copy it before changing the formula or removing
// the symbol.
std::string_view symbolFormula(const Symbol* symbol) {
    return symbol ? std::string_view(symbol->formula) : std::string_view();
}

std::string_view symbolName(const Symbol* symbol) { return symbol ? std::string_view(symbol->name) : std::string_view(); }

bool isVariableSymbol(const Symbol* symbol) { return symbol && symbol->isVariable(); }

bool isPlaceholderSymbol(const Symbol* symbol) { return symbol && symbol->is(SymbolPlaceholder); }

ListItem* symbolOwner(const Symbol* symbol) { return symbol ? symbol->owningItem : nullptr; }

void setSymbolOwner(Symbol* symbol, ListItem* item) { setVariableItem(symbol, item); }

// Returns the function without its data pointer; putting a callback back with setSymbolCallback
// needs that pointer from elsewhere.
ChangeCallback symbolCallback(const Symbol* symbol) { return symbol ? symbol->changeCallback : nullptr; }

void setSymbolCallback(Symbol* symbol, ChangeCallback callback, void* data) { setChangeCallback(symbol, callback, data); }

SymbolHandle symbolHandle(const Symbol* symbol) { return symbol ? symbol->handle : 0; }

// Handle 0 stands for no symbol, as symbolHandle returns it for null, and is never looked up.
Symbol* symbolOfHandle(SymbolHandle handle) { return handle ? symbolFromHandle(handle) : nullptr; }

namespace {

// The table's variables, sorted without case.
std::vector<const Symbol*> sortedVariables(SymbolTable* table) {
    std::vector<const Symbol*> variables;
    // A null table leaves the list empty, so both dumps return an empty text.
    if (table)
        table->forEach([&](const Symbol* symbol) {
            if (symbol->isVariable())
                variables.push_back(symbol);
        });
    // Sorting makes the output independent of the order in which the table visits its symbols.
    std::sort(variables.begin(), variables.end(),
              [](const Symbol* a, const Symbol* b) { return a->sortKey < b->sortKey; });
    return variables;
}

}  // namespace

std::string variableSnapshot(SymbolTable* table) {
    std::vector<const Symbol*> variables = sortedVariables(table);
    std::string out;
    for (const Symbol* symbol : variables) {
        out += symbol->name;
        out += ' ';
        out += valueToText(symbol->value);
        out += ' ';
        // The bonus is wrapped as a float value so that valueToText formats it too; it is written
        // even when zero.
        out += valueToText(floatValue(symbol->bonus));
        out += symbol->hasCode() ? " code" : "";
        out += symbol->is(SymbolPlaceholder) ? " placeholder" : "";
        out += '\n';
    }
    return out;
}

std::string dumpVariableValues(SymbolTable* table) {
    std::vector<const Symbol*> variables = sortedVariables(table);
    std::string out;
    for (const Symbol* symbol : variables) {
        TypedValue v = symbolValue(symbol);
        float bonus = symbolBonus(symbol);
        out += "value." + symbol->name + ": ";
        // Strings are handled first, so an empty one is shown as a pair of quotes and isn't
        // replaced by the bonus.
        if (v.type == TypeString)
            out += "\"" + valueToText(v) + "\"";
        else
            out += formatDouble(valueToDouble(v) == 0 ? bonus : valueToDouble(v));
        // With bonus 2, a value of 0 is shown as 2 and a value of 5 as 5, each followed by the
        // bonus.
        if (bonus != 0)
            out += " bonus " + formatDouble(bonus);
        out += "\n";
    }
    return out;
}

}  // namespace scrivan

namespace scrivan {

// Returns the pointer held at the time of the call; later changes to the table don't show in it.
FileInfo* tableSheet(const SymbolTable* table) { return table ? table->sheet : nullptr; }
ListItem* tableCurrentItem(const SymbolTable* table) { return table ? table->currentItem : nullptr; }
ListItem* tableContextItem(const SymbolTable* table) { return table ? table->contextItem : nullptr; }

}  // namespace scrivan
