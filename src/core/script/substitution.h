// "$" substitution: the script's "$" forms (line, script, sheet and item variables, fields of the
// current item and option) and the "$+" functions, replaced by text before a statement evaluates an
// expression or uses a name.
#pragma once

#include <cstddef>
#include <string>

namespace scrivan {

struct ListItem;
struct ScriptContext;
struct SymbolTable;

// Replaces the "$" forms in text, then the "$+" functions. The result is never cut: a result longer
// than size - 1 characters fails with "Expression overflow". False after a reported error, and
// without a message when $+currentWindow or $+currentField has nothing to name.
bool substituteExpression(ScriptContext& context, std::string& text, size_t size);

// The text of the variable reference at position (the name after "$*", "$@" or "$$", with an
// optional "~" or "&" before it) in the table, "@" names through the item; the position after the
// name is passed back through end.
std::string substituteVariable(SymbolTable* table, const char* position, const char** end, ListItem* item);

}  // namespace scrivan
