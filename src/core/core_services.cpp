// Connects the item value engine, the requirements and the game-system and cross-file layers to the
// formula built-ins.
#include "core_services.h"

#include <optional>
#include <string>

#include "filters/filter_file.h"
#include "formula/builtins.h"
#include "items/builtins_items.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "rules/requirement_eval.h"
#include "sheet/cross_file_values.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// A typed level or cost is refused when the list's own check expression fails.
int listCheckPasses(FileInfo* sheet, ListWindow* list, std::string* message) {
    std::optional<std::string> failed;
    if (!checkListExpression(sheet, list, failed))
        return 1;  // out of memory, already reported: no verdict to refuse by
    if (!failed)
        return 1;
    *message = *failed;
    return 0;
}

}  // namespace

void installCoreServices() {
    installItemValueEngine();
    installItemBuiltins();
    BuiltinServices services = builtinServices();
    services.gameSystemTable = [](FileInfo* sheet) -> SymbolTable* {
        return sheet && sheet->gameSystem ? sheet->gameSystem->sheet.symbolTable : nullptr;
    };
    services.externalValue = getExternalValue;
    setBuiltinServices(services);
    setCategoryTallyArrays(categoryTallyArrays);
    setListCheckFunction(listCheckPasses);
    installFilterHooks();
}

}  // namespace scrivan
