// The engine calls of the sheet readers and writer: the few entry points they use, so that the
// readers need none of the engine's own headers.
#pragma once

#include <string>
#include <string_view>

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
// Evaluates the text once in the table; true with the result's text.
bool evaluateToText(SymbolTable* table, std::string_view text, std::string& result);
// The text of the engine's present error.
std::string engineErrorText();

}  // namespace scrivan
