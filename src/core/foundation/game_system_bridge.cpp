// The path and engine calls of the game-system layer.
#include "foundation/game_system_bridge.h"

#include "engine/symbol_table.h"
#include "foundation/paths.h"

namespace scrivan {

// Thin forwards that let the game-system layer use paths and symbol tables without their headers;
// the two table tests accept null.
void useSourceDirectory(const std::string& folder) { setSourceDirectory(folder); }

std::string sourceFilePath(std::string_view fileName) {
    const std::string& folder = sourceDirectory();
    // With no folder set, the name is returned unchanged.
    if (folder.empty())
        return std::string(fileName);
    return fromFsPath(toFsPath(folder) / toFsPath(fileName));
}

std::filesystem::path locateStoredFile(std::string_view name) { return locateFile(name); }

std::filesystem::path storedNameToPath(std::string_view name) { return toFsPath(name); }

std::string pathToText(const std::filesystem::path& path) { return fromFsPath(path); }

bool symbolIsInTable(SymbolTable* table, const Symbol* symbol) {
    // Pointers are compared, so a same-named symbol from another table gives false. The symbol's
    // name is read, so it must still be alive.
    return table && symbol && findSymbol(table, symbol->name) == symbol;
}

bool tableDefines(SymbolTable* table, std::string_view name) {
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    return symbol && !symbol->is(SymbolPlaceholder);
}

}  // namespace scrivan
