// The symbol operations of the item rules: null-safe reads and the few writes that item code makes,
// with symbols kept opaque to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct ListItem;
struct Symbol;
struct SymbolTable;

// The same types as the engine's (redeclaring an alias of one type is allowed).
using ChangeCallback = void (*)(struct Symbol* symbol, void* data);
using SymbolHandle = uint32_t;

Symbol* findItemSymbol(SymbolTable* table, std::string_view name);
// defineVariable: null with the cause in ExprError.
Symbol* defineItemSymbol(SymbolTable* table, std::string_view name, std::string_view formula,
                         ChangeCallback callback = nullptr, void* data = nullptr, ListItem* owner = nullptr);
// setVariableFormula, setVariableValue, setVariableBonus: 0, or -1.
int setSymbolFormula(SymbolTable* table, Symbol* symbol, std::string_view formula);
int setSymbolValue(SymbolTable* table, Symbol* symbol, const TypedValue& value);
int setSymbolBonus(SymbolTable* table, Symbol* symbol, float bonus);
// deleteSymbol: 1, or 0.
int removeItemSymbol(SymbolTable* table, Symbol* symbol);

// The value shares the symbol's text (integer 0 for no symbol).
TypedValue symbolValue(const Symbol* symbol);
float symbolBonus(const Symbol* symbol);
// The text of the variable's present formula (empty when its value was set directly).
std::string_view symbolFormula(const Symbol* symbol);
std::string_view symbolName(const Symbol* symbol);
bool isVariableSymbol(const Symbol* symbol);
bool isPlaceholderSymbol(const Symbol* symbol);
ListItem* symbolOwner(const Symbol* symbol);
void setSymbolOwner(Symbol* symbol, ListItem* item);
ChangeCallback symbolCallback(const Symbol* symbol);
void setSymbolCallback(Symbol* symbol, ChangeCallback callback, void* data);

// A stable reference that resolves to null once the symbol is freed.
SymbolHandle symbolHandle(const Symbol* symbol);
Symbol* symbolOfHandle(SymbolHandle handle);

// Every variable of the table as "name value bonus" lines (name order without case, code presence
// marked), for comparing the state of two sheets.
std::string variableSnapshot(SymbolTable* table);
// Every variable as a formula reads it (its value, or its bonus when the value is zero), with a
// non-zero bonus after it, one "value.NAME: ..." line each, sorted without case.
std::string dumpVariableValues(SymbolTable* table);

}  // namespace scrivan

namespace scrivan {

struct FileInfo;

// The table's sheet and its current and context items (null for no table).
FileInfo* tableSheet(const SymbolTable* table);
ListItem* tableCurrentItem(const SymbolTable* table);
ListItem* tableContextItem(const SymbolTable* table);

}  // namespace scrivan
