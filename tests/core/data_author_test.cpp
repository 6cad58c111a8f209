// What a data author's mistakes do to the sheets built on them: an item whose cost formula does not
// compile is never added and never costs a stored character, and each mistake is told once, naming
// the item, the text as written and where it stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "files/paths.h"
#include "formula/value_conversion.h"
#include "format/block_container.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "script/script_runs.h"
#include "script/script_services.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_writer.h"
#include "item_values_test_support.h"
#include "support/found.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Herblore's formula lacks its ")"; Woodwise names a list the sheets lack.
constexpr const char* DataSheet = R"("Data Sheet file v. 1"
gamesystem Tarn
level 1
cat "Skills"
	item "Archery"
		varname "ARCH"
		level "1"
		formula "x*2"
		cat "Wild"
	item "Herblore"
		varname "HERB"
		level "1"
		formula "x*(CUN+&CUN>=12 ? 2 : 3"
		checkexp "x<=5"
		cat "Wild"
end
cat "Advantages"
	item "Woodwise"
		cost 3
		adj "Skillz:Wild+1"
end
end
)";

constexpr const char* Sheet = R"("Character Sheet file v. 1"
version 244
gamesystem Tarn
level 1
datafile "tarn.cds" end
define
	var CUN "11"
end
list "Skills"
	catname "Skills"
	var SkillCost 0
end
list "Advantages"
	catname "Advantages"
	var AdvantageCost 0
end
end
)";

// The stored Herblore of a sheet saved before its add was refused: the formula came with it.
constexpr const char* StoredHerblore = R"(	item "Herblore"
		varname "HERB"
		level "2"
		formula "x*(CUN+&CUN>=12 ? 2 : 3"
		checkexp "x<=5"
)";

class DataAuthor : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / (std::string("scrivan_author_") + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::vector<uint8_t> bytes = packBlocks(DataSheet);
        std::ofstream(dir_ / "tarn.cds", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        previousSource_ = sourceDirectory();
        setSourceDirectory(dir_.string());
        savedHooks_ = sheetReadHooks();
        installGameSystemHooks();
        installScriptServices();
    }
    void TearDown() override {
        freeAllGameSystems();
        sheetReadHooks() = savedHooks_;
        setSourceDirectory(previousSource_);
        std::filesystem::remove_all(dir_);
    }

    // The sheet with the given items in its Skills list.
    static std::string sheetWithSkills(const std::string& items) {
        std::string text = Sheet;
        std::string skills = "\tvar SkillCost 0\n";
        text.insert(text.find(skills) + skills.size(), items);
        return text;
    }
    ListItem* addMaster(FileInfo& sheet, std::string_view listName, std::string_view name) {
        ListWindow* list = test::found(findList(&sheet, listName), listName);
        ListItem* master = test::found(findItem(findSheetMasterList(&sheet, list->category.view())->items, name), name);
        ListItem* item = copyItem(master, master->name, master->levelText);
        item->levelVariable = nullptr;
        item->costVariable = nullptr;
        if (!addItemToList(&sheet, list, nullptr, item, nullptr, nullptr, true)) {
            discardItem(item);
            return nullptr;
        }
        return item;
    }
    std::string messages() const {
        std::string all;
        for (const MessageRequest& message : host.messages)
            all += message.text + "\n";
        return all;
    }
    static EngineSheet reopen(FileInfo& sheet) {
        std::optional<std::string> payload = writeSheetPayload(sheet, TokenForm::Text);
        return payload ? readEngineSheet(*payload) : EngineSheet();
    }

    ScriptedHost host;
    ScopedSettings settings;

private:
    std::filesystem::path dir_;
    std::string previousSource_;
    SheetReadHooks savedHooks_;
};

TEST_F(DataAuthor, AnAddWhoseCostFormulaDoesNotCompileAddsNothingAndSaysSoOnce) {
    EngineSheet sheet = readEngineSheet(Sheet);
    ASSERT_TRUE(sheet) << messages();
    EXPECT_EQ(runSheetScript(sheet.get(), nullptr, "addherb.scp", "add Skills.Herblore = 2;\n"), 0);
    // One message: the item, the formula as written and the data sheet with the item's line.
    ASSERT_EQ(host.messages.size(), 1u) << messages();
    const std::string& text = host.messages[0].text;
    EXPECT_NE(text.find("Herblore"), std::string::npos) << text;
    EXPECT_NE(text.find("x*(CUN+&CUN>=12 ? 2 : 3"), std::string::npos) << text;
    EXPECT_NE(text.find("(tarn.cds, line 10)"), std::string::npos) << text;
    EXPECT_EQ(test::found(findList(sheet.get(), "Skills"), "Skills")->items, nullptr);
    EXPECT_EQ(findItemSymbol(sheet->symbolTable, "c_HERB"), nullptr);
    EXPECT_EQ(findItemSymbol(sheet->symbolTable, "HERB"), nullptr);
    // The run goes on being usable: the next add of a sound item is set and the sheet reopens whole.
    host.messages.clear();
    EXPECT_EQ(runSheetScript(sheet.get(), nullptr, "addarch.scp", "add Skills.Archery = 3;\n"), 1) << messages();
    EngineSheet back = reopen(*sheet);
    ASSERT_TRUE(back) << messages();
    EXPECT_TRUE(host.messages.empty()) << messages();
    ListItem* archery = findItem(test::found(findList(back.get(), "Skills"), "Skills")->items, "Archery");
    ASSERT_NE(archery, nullptr);
    EXPECT_EQ(archery->cost, 6);
    // Adding it again reports the formula again, not a name left behind.
    EXPECT_EQ(addMaster(*back, "Skills", "Herblore"), nullptr);
    EXPECT_EQ(addMaster(*back, "Skills", "Herblore"), nullptr);
    ASSERT_EQ(host.messages.size(), 2u) << messages();
    EXPECT_EQ(host.messages[1].text, host.messages[0].text);
}

TEST_F(DataAuthor, ASheetWithAnItemItCannotSetOpensKeepingItAndEverythingElse) {
    std::string text = sheetWithSkills(std::string("\titem \"Archery\"\n\t\tvarname \"ARCH\"\n\t\tlevel \"3\"\n"
                                                   "\t\tformula \"x*2\"\n") +
                                       StoredHerblore);
    EngineSheet sheet = readEngineSheet(text);
    ASSERT_TRUE(sheet) << messages();
    std::string shown = messages();
    size_t unable = shown.find("Unable to set list item 'Herblore' for list 'Skills'");
    EXPECT_NE(unable, std::string::npos) << shown;
    EXPECT_EQ(shown.find("Unable to set", unable + 1), std::string::npos) << shown;
    EXPECT_EQ(shown.find("redefined"), std::string::npos) << shown;
    ListWindow* skills = test::found(findList(sheet.get(), "Skills"), "Skills");
    ListItem* herblore = findItem(skills->items, "Herblore");
    ASSERT_NE(herblore, nullptr);
    EXPECT_EQ(herblore->levelText, "2");
    EXPECT_EQ(herblore->formula, "x*(CUN+&CUN>=12 ? 2 : 3");
    EXPECT_EQ(test::found(findItem(skills->items, "Archery"), "Archery")->cost, 6);
    EXPECT_EQ(valueToDouble(symbolValue(findItemSymbol(sheet->symbolTable, "SkillCost"))), 6);
    // An edit of the item is refused with the one message about its formula, not about the value.
    host.messages.clear();
    EXPECT_EQ(setItemLevelText(sheet.get(), skills, herblore, "3", true, true), 0);
    ASSERT_EQ(host.messages.size(), 1u) << messages();
    EXPECT_NE(host.messages[0].text.find("x*(CUN+&CUN>=12 ? 2 : 3"), std::string::npos) << messages();
    EXPECT_EQ(messages().find("not allowed"), std::string::npos) << messages();
    // Saved again, it still holds the item.
    host.messages.clear();
    EngineSheet back = reopen(*sheet);
    ASSERT_TRUE(back) << messages();
    EXPECT_NE(findItem(test::found(findList(back.get(), "Skills"), "Skills")->items, "Herblore"), nullptr);
    EXPECT_NE(findItem(test::found(findList(back.get(), "Skills"), "Skills")->items, "Archery"), nullptr);
}

TEST_F(DataAuthor, ACategoryBonusForAMissingListIsToldOnceNamingTheItemAndTheText) {
    EngineSheet sheet = readEngineSheet(Sheet);
    ASSERT_TRUE(sheet) << messages();
    ListItem* woodwise = addMaster(*sheet, "Advantages", "Woodwise");
    ASSERT_NE(woodwise, nullptr);
    ListWindow* advantages = test::found(findList(sheet.get(), "Advantages"), "Advantages");
    // An edit takes the effects back and applies them again; the delete takes them back.
    EXPECT_EQ(setItemLevelText(sheet.get(), advantages, woodwise, "", true, true), 1);
    EXPECT_EQ(deleteItemWithAutoItems(sheet.get(), advantages, woodwise), 1);
    ASSERT_EQ(host.messages.size(), 1u) << messages();
    const std::string& text = host.messages[0].text;
    EXPECT_EQ(text.rfind("Non-existent list window name: Skillz", 0), 0u) << text;
    EXPECT_NE(text.find("Woodwise"), std::string::npos) << text;
    EXPECT_NE(text.find("Skillz:Wild+1"), std::string::npos) << text;
}

}  // namespace
}  // namespace scrivan::test
