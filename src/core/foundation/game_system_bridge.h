// The path and engine calls of the game-system layer, in a header that needs neither paths.h nor the
// engine's own headers (their limits share names with the records' limits).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace scrivan {

struct Symbol;
struct SymbolTable;

// Sets the data folder (the setting "Source Directory" as the start-up would).
void useSourceDirectory(const std::string& folder);
// The file of that name in the source directory (the name itself while there is none).
std::string sourceFilePath(std::string_view fileName);
// The file a stored name means, looked up without case where the exact name is missing.
std::filesystem::path locateStoredFile(std::string_view name);
// The name as a file-system path, and back as UTF-8 text.
std::filesystem::path storedNameToPath(std::string_view name);
std::string pathToText(const std::filesystem::path& path);

// True when the symbol is the table's symbol of its name.
bool symbolIsInTable(SymbolTable* table, const Symbol* symbol);
// True when the table holds a symbol of that name that is more than a placeholder.
bool tableDefines(SymbolTable* table, std::string_view name);

}  // namespace scrivan
