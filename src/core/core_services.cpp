// Connects the item value engine, the requirements, the game-system parameters, the dice and the
// cross-file layers to the formula built-ins, and the text filters to the file kinds.
#include "core_services.h"

#include <optional>
#include <string>

#include "filters/filter_file.h"
#include "formula/builtins.h"
#include "gamesystem/game_system_params.h"
#include "items/builtins_items.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "items/list_format.h"
#include "items/option_strings.h"
#include "media/dice.h"
#include "print/print_services.h"
#include "rules/list_operations.h"
#include "rules/requirement_eval.h"
#include "script/script_services.h"
#include "sheet/cross_file_values.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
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
    installFormulaServices();
    installScriptServices();
    installPrintServices();
    installFilterHooks();
    installListFormatter();
    watchSelectionRecords();
}

void installFormulaServices() {
    installItemBuiltins();
    BuiltinServices services = builtinServices();
    services.gameSystemTable = [](FileInfo* sheet) -> SymbolTable* {
        return sheet && sheet->gameSystem ? sheet->gameSystem->sheet.symbolTable : nullptr;
    };
    services.externalValue = getExternalValue;
    services.gameSystemParam = getGameSystemParam;
    services.setGameSystemParam = setGameSystemParam;
    services.rollDice = rollDice;
    setBuiltinServices(services);
    setGameSystemParamReader(getGameSystemParam);
    setCategoryTallyArrays(categoryTallyArrays);
    setListCheckFunction(listCheckPasses);
}

}  // namespace scrivan
