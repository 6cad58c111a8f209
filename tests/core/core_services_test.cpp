// The services that connect the layers reach the formula built-ins once installed.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins.h"
#include "engine/core_services.h"
#include "engine/symbol_table.h"
#include "foundation/game_system_records.h"
#include "foundation/sheet_engine.h"
#include "item_values_test_support.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

TEST(CoreServices, FormulasReachTheGameSystemAndTheCategoryTallies) {
    test::ScriptedHost host;
    BuiltinServices previous = builtinServices();
    installCoreServices();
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
    setBuiltinServices(previous);
}

}  // namespace
}  // namespace scrivan
