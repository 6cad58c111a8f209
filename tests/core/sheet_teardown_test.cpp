// Freeing a list or a dialog while its sheet stays open takes the variables it defined out of the
// sheet's table, and a freed sheet leaves the map of open sheets.
#include <gtest/gtest.h>

#include <string>

#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "item_values_test_support.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_reader.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// The dialog's check box and the list's item both name "Knack": the item takes the check box's
// variable over, so two records point at one symbol.
constexpr std::string_view TeardownSheet = R"(
define
  var uses "sword + 1"
end
dialog Main 100 100
  checkbox "Brave?" 1 1 10 10 brave 1
  checkbox "Knack?" 1 12 10 10 knack 0
  list "Pack" 1 30 50 50 list Pack
    var packTotal 0
    item Rope
      varname rope
      level "2"
      formula "x"
    end
end
list Skills
  var skillTotal 0
  item Sword
    varname sword
    level "3"
    formula "x * 2"
  sublist Tricks
    memlist
      item Juggle
        varname juggle
        level "4"
        formula "x"
    end
  item Knack
    varname knack
    level "5"
end
list Feats
  item Reader
    varname reader
    level "uses"
end)";

std::string valueText(SymbolTable* table, std::string_view name) {
    std::string text;
    return evaluateToText(table, name, text) ? text : "error";
}

bool holds(SymbolTable* table, std::string_view name) {
    Symbol* symbol = findSymbol(table, name);
    return symbol && !symbol->is(SymbolPlaceholder);
}

TEST(SheetTeardown, AFreedListTakesItsVariablesAndTheRestFollows) {
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(TeardownSheet));
    ASSERT_TRUE(sheet) << host.lastText();
    SymbolTable* table = sheet->symbolTable;
    ASSERT_EQ(sheet->lists[1].name, "Feats");
    ListItem* reader = test::findTestItem(*sheet, "Reader");
    EXPECT_EQ(valueText(table, "uses"), "4");
    for (const char* name : {"sword", "c_sword", "juggle", "knack", "skillTotal"})
        EXPECT_TRUE(holds(table, name)) << name;

    freeListWindowContents(&sheet->lists[0]);
    for (const char* name : {"sword", "c_sword", "juggle", "c_juggle", "knack", "skillTotal"})
        EXPECT_FALSE(holds(table, name)) << name;
    // What used a freed variable reads it as 0, and the items of other lists follow.
    EXPECT_EQ(valueText(table, "uses"), "1");
    EXPECT_EQ(valueToText(reader->level), "1");
    EXPECT_EQ(sheet->lists[0].totalVariable, nullptr);
    EXPECT_EQ(sheet->lists[0].name, "Skills");

    // The dialog's variables go with it, the list field's total and items among them; the check
    // box whose variable the freed item had taken over is passed over, not freed twice.
    freeDialogWindow(sheet.get(), &sheet->dialogs[0]);
    for (const char* name : {"brave", "knack", "packTotal", "rope", "c_rope"})
        EXPECT_FALSE(holds(table, name)) << name;
    EXPECT_TRUE(holds(table, "uses"));
    EXPECT_TRUE(holds(table, "reader"));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(SheetTeardown, DialogFirstThenListsFreeEachSharedVariableOnce) {
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(TeardownSheet));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(test::findTestItem(*sheet, "Knack")->levelVariable, sheet->dialogs[0].fields->next->variable);
    freeDialogWindow(sheet.get(), &sheet->dialogs[0]);
    EXPECT_FALSE(holds(sheet->symbolTable, "knack"));
    for (int i = 0; i < sheet->listCount; ++i)
        freeListWindowContents(&sheet->lists[i]);
    EXPECT_FALSE(holds(sheet->symbolTable, "reader"));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(SheetTeardown, AFreedSheetIsNoLongerOpen) {
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(TeardownSheet));
    ASSERT_TRUE(sheet);
    int32_t id = sheet->id;
    EXPECT_EQ(findOpenSheet(id), sheet.get());
    sheet.reset();
    EXPECT_EQ(findOpenSheet(id), nullptr);
}

}  // namespace
}  // namespace scrivan
