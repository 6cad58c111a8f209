// A saved sheet whose item formulas call a function of the data sheet's define section reads back as
// it was built: the data sheet's definitions are there before the item levels are set, so no formula
// fails and the category bonuses of its items stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "formula/builtins.h"
#include "formula/value_conversion.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "item_values_test_support.h"
#include "script/script_runs.h"
#include "sheet/records.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Crafts cost a triangular number of their rank times two, written as a call of the data sheet's
// function Tri or written out; Deep Delver gives every Mountain craft one rank.
std::string dataSheet(const std::string& formula) {
    return "\"Data Sheet file v. 1\"\ngamesystem Forgeland\nlevel 1\nversion 244\n"
           "define\n\tfunc \"Tri(n)\" \"{ return n*(n+1)/2; }\"\nend\n"
           "cat \"Talents\"\n\titem \"Deep Delver\"\n\t\tcost 5\n\t\tadj \"Crafts:Mountain+1\"\nend\n"
           "cat \"Crafts\"\n"
           "\titem \"Tunnelling\"\n\t\tvarname \"TUNL\"\n\t\tlevel \"1\"\n\t\tformula \"" + formula +
           "\"\n\t\tcat \"Mountain\"\n"
           "\titem \"Smithing\"\n\t\tvarname \"SMI\"\n\t\tlevel \"1\"\n\t\tformula \"" + formula +
           "\"\n\t\tcat \"Forge\"\nend\nend\n";
}

constexpr const char* Template = R"("Character Sheet file v. 1"
version 244
gamesystem Forgeland
level 1
datafile "forge.cds" end
list "Talents"
	catname "Talents"
	var TalentCost 0
end
list "Crafts"
	catname "Crafts"
	var CraftCost 0
end
end
)";

constexpr const char* Build = R"("Conversion script v. 1"
gamesystem Forgeland Forgeland
title "Delver"
add Talents.Deep Delver;
add Crafts.Tunnelling = 2;
add Crafts.Smithing = 3;
)";

class SheetReadOrder : public ::testing::Test {
protected:
    void SetUp() override {
        previousStore_ = setSettingsStore(&store_);
        previousSource_ = sourceDirectory();
        previousHooks_ = sheetReadHooks();
        previousServices_ = builtinServices();
        // A folder of its own: the tests of this fixture run side by side in processes of their own.
        dir_ = fs::temp_directory_path() / ("scrivan_sheet_read_order_" + std::to_string(std::random_device()()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setSourceDirectory(dir_.string());
        installGameSystemHooks();
        installCoreServices();
    }
    void TearDown() override {
        freeAllGameSystems();
        setBuiltinServices(previousServices_);
        sheetReadHooks() = previousHooks_;
        setSourceDirectory(previousSource_);
        setSettingsStore(previousStore_);
        fs::remove_all(dir_);
    }

    void writePacked(const std::string& name, const std::string& text) {
        std::vector<uint8_t> bytes = packBlocks(text);
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string messages() const {
        std::string all;
        for (const MessageRequest& message : host_.messages)
            all += message.text + "\n";
        return all;
    }

    // What the sheet computes: every variable, the category bonuses and each craft's rank and cost.
    static std::string values(FileInfo& sheet) {
        std::string out = test::allVariables(sheet) + test::categoryBonuses(sheet);
        for (const char* name : {"Tunnelling", "Smithing"})
            if (const ListItem* item = test::findTestItem(sheet, name))
                out += std::string(name) + " " + valueToText(item->level) + " cost " + std::to_string(static_cast<int>(item->cost)) + "\n";
        return out;
    }

    // Builds the character on the data sheet with the formula, saves it, and reads the saved sheet:
    // the values as built and as read back.
    std::pair<std::string, std::string> buildAndReadBack(const std::string& formula) {
        freeAllGameSystems();
        writePacked("forge.cds", dataSheet(formula));
        writePacked("forge.cst", Template);
        std::ofstream(dir_ / "build.scp") << Build;
        host_.messages.clear();
        auto sheet = loadSheetFile(dir_ / "forge.cst");
        EXPECT_TRUE(sheet) << messages();
        if (!sheet)
            return {};
        sheet->kind = FileCharacterSheet;
        sheet->flags |= SheetNew;
        EXPECT_EQ(runScriptFile(sheet.get(), "build.scp", 1), 1) << messages();
        std::string built = values(*sheet);
        auto saved = writeSheetBytes(*sheet, TokenForm::Text);
        EXPECT_TRUE(saved);
        sheet.reset();
        if (!saved)
            return {};
        auto read = loadSheetBytes(*saved, "delver.chr");
        EXPECT_TRUE(read) << messages();
        EXPECT_EQ(messages(), "");
        return {built, read ? values(*read) : std::string()};
    }

    test::ScriptedHost host_;
    MemorySettingsStore store_;
    fs::path dir_;
    SettingsStore* previousStore_ = nullptr;
    std::string previousSource_;
    SheetReadHooks previousHooks_;
    BuiltinServices previousServices_;
};

TEST_F(SheetReadOrder, AFormulaCallingADataSheetFunctionReadsBackAsBuiltAndAsWrittenOut) {
    auto [builtWithCall, readWithCall] = buildAndReadBack("Tri(x)*2");
    auto [builtWrittenOut, readWrittenOut] = buildAndReadBack("x*(x+1)/2*2");
    // Tunnelling 2 stands at rank 3 with Deep Delver's bonus and costs Tri(2)*2; Smithing 3 costs
    // Tri(3)*2.
    EXPECT_NE(builtWrittenOut.find("Crafts:Mountain 1"), std::string::npos) << builtWrittenOut;
    EXPECT_NE(builtWrittenOut.find("Tunnelling 3 cost 6\nSmithing 3 cost 12\n"), std::string::npos)
        << builtWrittenOut;
    EXPECT_EQ(builtWithCall, builtWrittenOut);
    EXPECT_EQ(readWrittenOut, builtWrittenOut);
    EXPECT_EQ(readWithCall, builtWithCall);
}

}  // namespace
}  // namespace scrivan
