// The services that connect the layers reach the formula built-ins once installed.
#include <gtest/gtest.h>

#include <string>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "core_services.h"
#include "formula/builtins.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "item_values_test_support.h"
#include "items/level_search.h"
#include "items/option_strings.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_read_support.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Installs the services for one test; the sheet reader's hooks and the built-ins' services are put
// back after it, so that tests of the bare reader keep reading without the engine.
struct InstalledServices {
    // Both members are copied before the constructor body runs, so they hold the state from before
    // installCoreServices(). Copying inside the body after the call would save the new services
    // instead.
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
    // Declared before the sheet, so the services are in place while it is read and are taken back
    // after it is gone.
    InstalledServices installed;
    test::EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    GameSystem system;
    // The game system is made by hand and needs a table of its own, since setglobal stores there
    // and not in the sheet's table.
    system.sheet.symbolTable = newSymbolTable();
    sheet->gameSystem = &system;
    std::string result;
    ASSERT_TRUE(evaluateToText(sheet->symbolTable, "setglobal('Moons', 3)", result)) << engineErrorText();
    EXPECT_TRUE(evaluateToText(sheet->symbolTable, "getglobal('moons')", result));
    EXPECT_EQ(result, "3");
    EXPECT_NE(findSymbol(system.sheet.symbolTable, "Moons"), nullptr);

    // getcategorylist fills an existing array from index 0 and returns the number of categories,
    // so the array has to be defined first.
    ASSERT_NE(defineArray(sheet->symbolTable, "names[]", "0"), nullptr);
    ASSERT_TRUE(evaluateToText(sheet->symbolTable, "getcategorylist('Skills', names)", result)) << engineErrorText();
    EXPECT_EQ(result, "2");  // Combat and Physical
    EXPECT_TRUE(evaluateToText(sheet->symbolTable, "names[0]", result));
    EXPECT_EQ(result, "Combat");

    // system is destroyed before the sheet, being declared after it, so the sheet must let go of
    // it first. The table was made here and is freed here, and the pointer is cleared so that
    // nothing reaches the freed table.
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
    // The cost is the field being edited, so the level has to follow from it. With the formula 10
    // * x, a cost of 20 means level 2, and the total of 20 passes the check of 30.
    edit.editedControl = CostField;
    edit.levelField = "1";
    edit.costField = "20";
    std::string newLevel;
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], tens, edit, "1", newLevel), 1);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    edit.costField = "50";
    // The answer must be queued before the call, as the message appears during it. A cost of 50
    // would bring the total to 50, above 30; Cancel refuses the edit.
    host.queueAnswer(ResultCancel);
    EXPECT_EQ(applyEditedLevelOrCost(sheet.get(), &sheet->lists[0], tens, edit, "2", newLevel), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Over budget");
    // The refused edit leaves the total at the 20 of the accepted one.
    EXPECT_EQ(sheet->lists[0].total, 20);
}

// A sheet of a game system with one item whose parent lends it its options.
class GameSystemParams : public ::testing::Test {
protected:
    GameSystemParams() {
        system.name = "Dravik";
        // The sheet was read while the members were built, so it exists here. It only borrows the
        // system, which is a member of the fixture too.
        sheet->gameSystem = &system;
        // -1 forgets the unit held in memory, so the next question reads it from this test's
        // settings. The destructor does the same, so that the unit does not carry over into the
        // next test.
        setMeasureUnit(-1);
    }
    ~GameSystemParams() override {
        // The sheet is detached before the system's contents are freed, so it does not point at
        // released data while it is destroyed.
        sheet->gameSystem = nullptr;
        freeGameSystemContents(&system);
        setMeasureUnit(-1);
    }

    // The formula's value as a text, evaluated for Rope.
    std::string eval(std::string_view formula) {
        ListItem* rope = test::findTestItem(*sheet, "Rope");
        // Starts as a valid integer. On a failure the text begins with "error: ", which no
        // expected value in these tests does, so the reason shows up in the failed comparison.
        TypedValue result = integerValue(0);
        if (evaluateForItem(sheet->symbolTable, rope, rope, formula, &result) != 0)
            return "error: " + engineErrorText();
        return valueToText(result);
    }

    // The order of the members matters: they are built from top to bottom, so the host, the
    // settings and the services are there before the sheet is read.
    test::ScriptedHost host;
    test::ScopedSettings settings;
    InstalledServices installed;
    GameSystem system;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
list Gear
  sublist Pack
    inheritopts
    opt
      text "Owner" "me"
    end
    memlist
      item Rope
        varname rope
        level "1"
        opt
          text "Length" "10"
        end
    end
end)"));
};

TEST_F(GameSystemParams, StoredUnderTheGameSystemAndReadBack) {
    EXPECT_EQ(eval("configparam('Armour')"), "0");
    EXPECT_EQ(eval("setconfigparam('Armour', 'heavy')"), "1");
    // The game system's name is part of the section, which keeps the parameters of different
    // systems apart in one store.
    EXPECT_EQ(settings.store.read("ConfigParams\\Dravik", "Armour").value_or("missing"), "heavy");
    EXPECT_EQ(eval("configparam('ARMOUR')"), "heavy");
    EXPECT_EQ(eval("setconfigparam('Rounds', '3')"), "1");
    // The value was stored as the text '3' but is read back as a number, so the sum is 4.
    EXPECT_EQ(eval("configparam('Rounds') + 1"), "4");  // a number
    // Another game system keeps its own values; a sheet without one has none.
    system.name = "Other";
    EXPECT_EQ(eval("configparam('Armour')"), "0");
    sheet->gameSystem = nullptr;
    EXPECT_EQ(eval("configparam('Armour')"), "0");
    EXPECT_EQ(eval("setconfigparam('Armour', 'none')"), "0");
    // The refused call without a game system must not have touched the value stored before.
    EXPECT_EQ(settings.store.read("ConfigParams\\Dravik", "Armour").value_or("missing"), "heavy");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    // A value the store refuses is reported by the settings layer.
    sheet->gameSystem = &system;
    settings.store.setFailWrites(true);
    // The failed write shows in two ways: the formula gets 0, and one system box appears. A plain
    // message is not used for it.
    EXPECT_EQ(eval("setconfigparam('Armour', 'light')"), "0");
    EXPECT_EQ(host.systemBoxes.size(), 1u);
}

TEST_F(GameSystemParams, UseMetricFollowsTheMeasurementUnit) {
    EXPECT_EQ(eval("configparam('UseMetric')"), "0");  // no unit stored, none of the system: English
    settings.store.write("intl", "iMeasure", "0");
    // The unit is kept in memory once read, so it has to be forgotten before the value just
    // written can take effect.
    setMeasureUnit(-1);
    EXPECT_EQ(eval("configparam('usemetric')"), "1");
    EXPECT_EQ(eval("setconfigparam('UseMetric', '0')"), "1");
    // The parameter and the unit run opposite ways: UseMetric 0 is stored as unit 1, and UseMetric
    // 1 as unit 0.
    EXPECT_EQ(measureUnit(), 1);
    EXPECT_EQ(settings.store.read("scrivan", "Measure").value_or("missing"), "1");
    // Setting returns 1, and the read after it in the same formula already sees the new value 1,
    // which makes 2.
    EXPECT_EQ(eval("setconfigparam('UseMetric', '1') + configparam('UseMetric')"), "2");
    EXPECT_EQ(settings.store.read("scrivan", "Measure").value_or("missing"), "0");
    // Without a sheet too.
    SymbolTable* bare = newSymbolTable();
    std::string result;
    EXPECT_TRUE(evaluateToText(bare, "configparam('UseMetric')", result));
    EXPECT_EQ(result, "1");
    freeSymbolTable(bare);
}

TEST_F(GameSystemParams, PrintInheritedOptionsCountsOnlyWhenTheGameSystemDeclaresIt) {
    ListItem* rope = test::findTestItem(*sheet, "Rope");
    // Stored but not declared: options are inherited as without it.
    settings.store.write("ConfigParams\\Dravik", "PrintInheritedOptions", "0");
    // Length is Rope's own option and Owner comes from Pack, so two options show that the stored
    // "0" was ignored.
    EXPECT_EQ(eval("listoptions('optname', '', ', ')"), "Length, Owner");
    EXPECT_EQ(countPrintableOptions(rope, sheet.get()), 2);
    // Handed over to the system, whose contents the fixture's destructor frees; the test does not
    // delete it.
    auto* declared = new PreferenceParam;
    declared->name = "PrintInheritedOptions";
    declared->value = "1";
    system.preferences = declared;
    EXPECT_EQ(eval("configparam('printinheritedoptions')"), "1");
    EXPECT_EQ(eval("setconfigparam('PrintInheritedOptions', '0')"), "1");
    // Setting a declared parameter also changes the declaration in memory, so the option list
    // below follows at once without reading the game system again.
    EXPECT_EQ(declared->value, "0");
    // Owner is gone because it was inherited; Rope's own Length stays. The printable count has to
    // agree with this list.
    EXPECT_EQ(eval("listoptions('optname', '', ', ')"), "Length");
    EXPECT_EQ(countPrintableOptions(rope, sheet.get()), 1);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(CoreServices, RolldiceEvaluatesADiceText) {
    test::ScriptedHost host;
    InstalledServices installed;
    SymbolTable* table = newSymbolTable();
    std::string result;
    // Dice texts are worked out from left to right with no precedence: 2 + 3 is 5, times 4 is 20.
    // Multiplying first would give 14.
    EXPECT_TRUE(evaluateToText(table, "rolldice('2 + 3x4')", result)) << engineErrorText();
    EXPECT_EQ(result, "20");
    // A bad expression shows its message; the text built before the fault stands.
    EXPECT_TRUE(evaluateToText(table, "rolldice('7;3:2d6')", result)) << engineErrorText();
    EXPECT_EQ(result, "7; ");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Illegal Die Specification");
    EXPECT_EQ(host.messages[0].text, "Number of dice to total is greater than dice rolled.");
    freeSymbolTable(table);
}

}  // namespace
}  // namespace scrivan
