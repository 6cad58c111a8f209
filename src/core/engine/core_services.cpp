// Connects the item value engine, the requirements and the game-system and cross-file layers to the
// formula built-ins.
#include "engine/core_services.h"

#include "engine/builtins.h"
#include "engine/builtins_items.h"
#include "engine/item_values.h"
#include "engine/requirement_eval.h"
#include "foundation/cross_file_values.h"
#include "foundation/game_system_records.h"
#include "foundation/sheet_records.h"

namespace scrivan {

void installCoreServices() {
    installItemValueEngine();
    BuiltinServices services = builtinServices();
    services.gameSystemTable = [](FileInfo* sheet) -> SymbolTable* {
        return sheet && sheet->gameSystem ? sheet->gameSystem->sheet.symbolTable : nullptr;
    };
    services.externalValue = getExternalValue;
    setBuiltinServices(services);
    setCategoryTallyArrays(categoryTallyArrays);
}

}  // namespace scrivan
