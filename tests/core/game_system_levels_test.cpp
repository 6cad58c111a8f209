// The level of a game system of two data sheets (a main data sheet and a gear data sheet naming
// it) as its data sheets are read again at a new level: by Reload, or by Unload and Load.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/data_sheet_test_support.h"
#include "items/item_values.h"
#include "rules/sheet_update.h"
#include "sheet/sheet_reader.h"

namespace scrivan::test {
namespace {

std::string mainSheet(int level) {
    return "\"Data Sheet file v. 1\"\ngamesystem Tide\nlevel " + std::to_string(level) +
           "\ncat \"Skills\"\n\titem \"Knotting\"\n\t\tcost 2\nend\nend\n";
}

std::string gearSheet(int level) {
    return "\"Data Sheet file v. 1\"\ngamesystem Tide\nlevel " + std::to_string(level) +
           "\ndatafile \"tide.cds\" end\ncat \"Gear\"\n\titem \"Hook\"\n\t\tcost 1\nend\nend\n";
}

std::string characterSheet(int level) {
    return "\"Character Sheet file v. 1\"\nversion 244\ngamesystem Tide\nlevel " + std::to_string(level) +
           "\ndatafile \"tide.cds\" \"tide_gear.cds\" end\nlist \"Gear\"\n\tcatname \"Gear\"\n\tvar GearCost 0\nend\nend\n";
}

class GameSystemLevels : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        installItemValueEngine();
    }

    GameSystem* tide() {
        for (GameSystem* system = allGameSystems(); system; system = system->next)
            if (system->name.view() == std::string_view("Tide"))
                return system;
        return nullptr;
    }
    void ship(int level) {
        writePacked("tide.cds", mainSheet(level));
        writePacked("tide_gear.cds", gearSheet(level));
    }
    // Read again as the Load Data Sheet window does it: Reload, or Unload and then Load.
    void readAgain(const std::string& name, bool unloadFirst) {
        if (unloadFirst)
            ASSERT_EQ(unloadDataSheet("Tide", name), 1);
        ASSERT_EQ(loadDataSheet((dir / name).string(), name), 1) << allMessages();
    }
};

TEST_F(GameSystemLevels, BothDataSheetsReadAgainAtANewLevelGiveTheGameSystemTheirLevel) {
    for (bool unloadFirst : {false, true}) {
        SCOPED_TRACE(unloadFirst ? "Unload and Load" : "Reload");
        freeAllGameSystems();
        host.messages.clear();
        ship(1);
        ASSERT_EQ(loadDataSheet((dir / "tide_gear.cds").string(), "tide_gear.cds"), 1) << allMessages();
        ASSERT_NE(tide(), nullptr);
        EXPECT_EQ(tide()->level, 1);
        std::string closed = writePacked("pell.chr", characterSheet(1));
        std::string newer = writePacked("made.cst", characterSheet(2));

        ship(2);
        readAgain("tide.cds", unloadFirst);
        // The gear data sheet still loaded is level 1: the one box is right.
        ASSERT_EQ(host.messages.size(), 1u) << allMessages();
        EXPECT_EQ(host.messages[0].caption, "Level Mismatch");
        EXPECT_NE(host.messages[0].text.find("(2) is greater than the level of the data sheets already loaded (1)"),
                  std::string::npos)
            << host.messages[0].text;
        host.messages.clear();
        readAgain("tide_gear.cds", unloadFirst);
        EXPECT_TRUE(host.messages.empty()) << allMessages();
        EXPECT_EQ(tide()->level, 2);

        SheetUpdateReport raised;
        ASSERT_TRUE(updateSheetFile(closed, raised)) << allMessages();
        EXPECT_NE(describeSheetUpdate(raised).find("the sheet's level: now 2"), std::string::npos)
            << describeSheetUpdate(raised);
        SheetUpdateReport level2;
        ASSERT_TRUE(updateSheetFile(newer, level2)) << allMessages();
        EXPECT_EQ(describeSheetUpdate(level2).find("Not updated"), std::string::npos) << describeSheetUpdate(level2);
        host.messages.clear();
        EXPECT_NE(loadSheetFile(closed), nullptr);
        EXPECT_TRUE(host.messages.empty()) << allMessages();  // no "less than the level of the game system"
    }
}

// After an unload the level is that of the data sheets left; with none left the next one gives its own.
TEST_F(GameSystemLevels, AnUnloadLeavesTheLevelOfTheDataSheetsStillLoaded) {
    ship(1);
    ASSERT_EQ(loadDataSheet((dir / "tide_gear.cds").string(), "tide_gear.cds"), 1) << allMessages();
    writePacked("tide.cds", mainSheet(3));
    readAgain("tide.cds", false);
    EXPECT_EQ(tide()->level, 1);  // the gear data sheet's, with a box
    ASSERT_EQ(unloadDataSheet("Tide", "tide_gear.cds"), 1);
    EXPECT_EQ(tide()->level, 3);
    ASSERT_EQ(unloadDataSheet("Tide", "tide.cds"), 1);
    EXPECT_EQ(tide()->level, -1);
    host.messages.clear();
    writePacked("tide_gear.cds", gearSheet(2));
    writePacked("tide.cds", mainSheet(2));
    ASSERT_EQ(loadDataSheet((dir / "tide_gear.cds").string(), "tide_gear.cds"), 1) << allMessages();
    EXPECT_EQ(tide()->level, 2);
    EXPECT_TRUE(host.messages.empty()) << allMessages();
}

}  // namespace
}  // namespace scrivan::test
