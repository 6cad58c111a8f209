// The engine calls of the sheet readers and writer: the few entry points they use, so that the
// readers need none of the engine's own headers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

struct FileInfo;
struct Symbol;
struct SymbolTable;

// A new symbol table owned by the sheet (its sheet set), or null.
SymbolTable* newSheetSymbolTable(FileInfo* sheet);
void freeSheetSymbolTable(SymbolTable* table);
// defineVariable, defineProcedure and defineArray of the engine; null with the cause in the
// engine's error when it refuses.
Symbol* defineSheetVariable(SymbolTable* table, std::string_view name, std::string_view formula);
Symbol* defineSheetProcedure(SymbolTable* table, std::string_view header, std::string_view body);
Symbol* defineSheetArray(SymbolTable* table, std::string_view declaration, std::string_view elements);
void deleteSheetSymbol(SymbolTable* table, Symbol* symbol);
// Removes the variables from the table, each once (deletion keeps a placeholder for dependants).
// A variable the table no longer holds, removed already through another record that shared it,
// is passed over. Their change callbacks and owning items are cleared before the first goes, so
// recomputing the dependants calls back none of the records being freed. A null table removes
// nothing.
void removeSheetVariables(SymbolTable* table, const std::vector<Symbol*>& symbols);
// Evaluates the text once in the table; true with the result's text.
bool evaluateToText(SymbolTable* table, std::string_view text, std::string& result);
// The text of the engine's present error.
std::string engineErrorText();

}  // namespace scrivan
