// The services that connect the layers reach the formula built-ins once installed.
#include <gtest/gtest.h>

#include <string>

#include "base/message_style.h"
#include "core_services.h"
#include "formula/builtins.h"
#include "formula/symbol_table.h"
#include "item_values_test_support.h"
#include "items/level_search.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_read_support.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Installs the services for one test; the sheet reader's hooks and the built-ins' services are put
// back after it, so that tests of the bare reader keep reading without the engine.
struct InstalledServices {
    SheetReadHooks hooks = sheetReadHooks();
    BuiltinServices services = builtinServices();
    InstalledServices() { installCoreServices(); }
    ~InstalledServices() {
        sheetReadHooks() = hooks;
        setBuiltinServices(services);
    }
};

TEST(CoreServices, FormulasReachTheGameSystemAndTheCategoryTallies) {
    test::ScriptedHost host;
    InstalledServices installed;
    test::EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    GameSystem system;
    system.sheet.symbolTable = newSymbolTable();
    sheet->gameSystem = &system;
    std::string result;
    ASSERT_TRUE(evaluateToText(sheet->symbolTable, "setglobal('Moons', 3)", result)) << engineErrorText();
    EXPECT_TRUE(evaluateToText(sheet->symbolTable, "getglobal('moons')", result));
    EXPECT_EQ(result, "3");
    EXPECT_NE(findSymbol(system.sheet.symbolTable, "Moons"), nullptr);

    ASSERT_NE(defineArray(sheet->symbolTable, "names[]", "0"), nullptr);
    ASSERT_TRUE(evaluateToText(sheet->symbolTable, "getcategorylist('Skills', names)", result)) << engineErrorText();
    EXPECT_EQ(result, "2");  // Combat and Physical
    EXPECT_TRUE(evaluateToText(sheet->symbolTable, "names[0]", result));
    EXPECT_EQ(result, "Combat");

    sheet->gameSystem = nullptr;
    freeSymbolTable(system.sheet.symbolTable);
    system.sheet.symbolTable = nullptr;
}

TEST(CoreServices, AListsCheckRefusesATypedCost) {
    test::ScriptedHost host;
    test::ScopedSettings settings;
    InstalledServices installed;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
list Skills
  var total 0
  checkexp "total <= 30"
  checkmsg "Over budget"
  item Tens
    varname tens
    level "1"
    formula "10 * x"
end)"));
    ListItem* tens = test::findTestItem(*sheet, "Tens");
    LevelCostEdit edit;
    edit.editedControl = CostField;
    edit.levelField = "1";
    edit.costField = "20";
    std::string newLevel;
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], tens, edit, "1", newLevel), 1);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    edit.costField = "50";
    host.queueAnswer(ResultCancel);
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], tens, edit, "2", newLevel), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Over budget");
    EXPECT_EQ(sheet->lists[0].total, 20);
}

}  // namespace
}  // namespace scrivan
