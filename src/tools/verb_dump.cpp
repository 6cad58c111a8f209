// scrivan-tool dump [--source DIR] FILE: reads a character sheet or template and prints the canonical
// dump of every stored field (one per line), so that two sheets can be compared with diff, followed
// by the computed value of every variable ("value.NAME: ..."); a data sheet is loaded (with the data sheets it names,
// from DIR) and its game systems' contents printed. With DIR a sheet's data sheets come from there.
#include <cstdio>

#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_dump.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_reader.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

int usage() {
    std::fprintf(stderr, "usage: scrivan-tool dump [--source DIR] FILE\n");
    return ExitUsage;
}

int dumpDataSheet(const std::string& file, const std::string& sourceDir) {
    std::string folder = sourceDir;
    if (folder.empty()) {
        size_t slash = file.find_last_of("/\\");
        folder = slash == std::string::npos ? "." : file.substr(0, slash);
    }
    setSourceDirectory(folder);
    installGameSystemHooks();
    if (!loadDataSheet(file, fileNamePart(file))) {
        std::fprintf(stderr, "scrivan-tool: '%s' could not be read\n", file.c_str());
        freeAllGameSystems();
        return 1;
    }
    // The list holds the newest game system first; the dump shows them in the order they were made.
    std::vector<const GameSystem*> systems;
    for (const GameSystem* system = allGameSystems(); system; system = system->next)
        systems.insert(systems.begin(), system);
    std::string dump;
    for (const GameSystem* system : systems)
        if (system->dataSheets)
            dump += describeGameSystem(*system);
    freeAllGameSystems();
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runDump(const std::vector<std::string>& args) {
    std::string sourceDir;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--source" && i + 1 < args.size())
            sourceDir = args[++i];
        else if (file.empty())
            file = args[i];
        else
            return usage();
    }
    if (file.empty())
        return usage();
    std::string gameSystem;
    int kind = getFileKind(file, &gameSystem, MaxGameSystemChars + 1, nullptr);
    if (kind == FileDataSheet || kind == FileMacroDataSheet)
        return dumpDataSheet(file, sourceDir);
    if (!sourceDir.empty()) {
        setSourceDirectory(sourceDir);
        installGameSystemHooks();  // the sheet's data sheets are loaded from there as it is read
    }
    installCoreServices();  // the dump shows every item's computed level, cost and total
    auto sheet = loadSheetFile(file);
    if (!sheet) {
        std::fprintf(stderr, "scrivan-tool: '%s' could not be read\n", file.c_str());
        freeAllGameSystems();
        return 1;
    }
    std::string dump = dumpSheet(*sheet) + dumpVariableValues(sheet->symbolTable);
    sheet.reset();
    freeAllGameSystems();
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const ToolVerbRegistrar registrar{
    "dump", "dump [--source DIR] FILE   print every stored field of a character sheet, or a data sheet's lists",
    runDump};

}  // namespace
}  // namespace scrivan::tool
