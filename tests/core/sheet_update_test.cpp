// Updating a sheet's items to the master items of the loaded data sheets: a sheet saved against an
// old definition (one that no longer compiles among them) reads with the new one and keeps the
// player's choices; an item without a master item is reported and kept; the file is saved with
// its backup, and a sheet already up to date is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/registry_settings.h"
#include "core/data_sheet_test_support.h"
#include "files/files.h"
#include "gamesystem/data_sheet_list.h"
#include "items/item_values.h"
#include "rules/sheet_update.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

// Today's data sheet: Herblore costs twice its level, offers three focuses and asks for Tracking.
constexpr const char* DataSheet = R"("Data Sheet file v. 1"
gamesystem Updland
level 1
version 244
cat "Skills"
	item "Herblore"
		varname "HERB"
		level "1"
		formula "x*2"
		checkexp "x>=1 and x<=5"
		notes "Knowing the marsh plants."
		opt
			text "Focus" "?:1;Roots,1;Leaves,2;Bark,3"
			text "Named" "??;;;;"
			percent "Guild Mark" "?+0;+50%"
		end
		prereq "Skills:Tracking"
	item "Tracking"
		varname "TRK"
		level "1"
		formula "x*3"
end
options
	list "Extras"
		text "Practised" "yes"
	end
end
end
)";

// A character saved when Herblore's formula was written without its closing parenthesis: the
// player renamed it, raised it to 3, chose Leaves, named it, switched the guild mark on, wrote a
// note, added an option of the option lists and one of their own; Mystery comes from no data sheet.
constexpr const char* Sheet = R"("Character Sheet file v. 1"
version 244
gamesystem Updland
level 1
datafile "updland.cds" end
list "Skills"
	catname "Skills"
	var SkillCost 0
	item "Herb-Craft"
		original "Herblore"
		varname "HERB"
		level "3"
		cost 0
		formula "x*(2"
		checkexp "x>=1 and x<=3"
		notes "Learnt from Gran."
		opt
			text "Focus" "?:2;Roots,1;Leaves,2"
			text "Named" "??Old Willow;Old Willow;;;"
			percent "Guild Mark" "?+1;+50%"
			text "Jotting" "written by the player"
			text "Practised" "yes"
		end
	item "Mystery"
		cost 4
end
end
)";

class SheetUpdate : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        installItemValueEngine();
        writePacked("updland.cds", DataSheet);
        sheetPath = writePacked("hero.chr", Sheet);
    }

    static const ListItem* item(FileInfo& sheet, const char* name) {
        ListWindow* list = test::found(findList(&sheet, "Skills"), "Skills");
        return list ? findItem(list->items, name) : nullptr;
    }
    static std::string options(const ListItem& item) {
        std::string out;
        for (const ItemOption* option = item.options; option; option = option->next)
            out += option->name + "=" + option->value + "|";
        return out;
    }

    std::string sheetPath;
};

TEST_F(SheetUpdate, ASheetStuckOnABrokenDefinitionReadsWithTheNewOneAndKeepsTheChoices) {
    // As stored, the sheet opens with its Herblore item kept as it was and one message: its
    // formula does not compile.
    {
        auto stuck = loadSheetFile(sheetPath);
        ASSERT_NE(stuck, nullptr) << allMessages();
        ASSERT_NE(item(*stuck, "Herb-Craft"), nullptr);
        EXPECT_EQ(item(*stuck, "Herb-Craft")->formula, "x*(2");
        EXPECT_NE(allMessages().find("Unable to set list item 'Herb-Craft' for list 'Skills'"), std::string::npos)
            << allMessages();
    }
    host.messages.clear();

    SheetUpdateReport report;
    std::ifstream in(sheetPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UpdatedSheet sheet = readUpdatedSheet(bytes, "hero.chr", FileCharacterSheet, report);
    ASSERT_NE(sheet, nullptr) << allMessages();
    EXPECT_TRUE(host.messages.empty()) << allMessages();

    const ListItem* herb = item(*sheet, "Herb-Craft");
    ASSERT_NE(herb, nullptr);
    EXPECT_EQ(herb->formula, "x*2");
    EXPECT_EQ(herb->checkExpression, "x>=1 and x<=5");
    EXPECT_EQ(herb->requirements, "Skills:Tracking");
    EXPECT_EQ(herb->levelText, "3");
    EXPECT_EQ(herb->cost, 6);
    EXPECT_EQ(herb->notes, "Learnt from Gran.");
    EXPECT_EQ(herb->original, "Herblore");
    EXPECT_EQ(options(*herb), "Focus=?:2;Roots,1;Leaves,2;Bark,3|Named=??Old Willow;Old Willow;;;|"
                              "Guild Mark=?+1;+50%|Jotting=written by the player|Practised=yes|");
    ASSERT_NE(item(*sheet, "Mystery"), nullptr);
    EXPECT_EQ(item(*sheet, "Mystery")->cost, 4);

    EXPECT_EQ(report.changed,
              (std::vector<std::string>{"Skills: Herb-Craft: formula, check, options, requirements"}));
    EXPECT_EQ(report.unmatched, (std::vector<std::string>{"Skills: Mystery"}));
    EXPECT_EQ(report.notes, (std::vector<std::string>{
                                "Herb-Craft: option Jotting is kept, though the master item does not offer it"}));
}

TEST_F(SheetUpdate, AChoiceTheMasterNoLongerOffersIsNotedAndTheMastersDefaultStands) {
    std::string text = DataSheet;
    text.replace(text.find("Leaves,2;"), 9, "");
    writePacked("updland.cds", text);
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(sheetPath, report)) << allMessages();
    auto sheet = loadSheetFile(sheetPath);
    ASSERT_NE(sheet, nullptr) << allMessages();
    EXPECT_EQ(options(*item(*sheet, "Herb-Craft")).substr(0, 26), "Focus=?:1;Roots,1;Bark,3|N");
    ASSERT_FALSE(report.notes.empty());
    EXPECT_EQ(report.notes[0], "Herb-Craft: the choice \"Leaves\" of Focus is no longer offered");
}

TEST_F(SheetUpdate, TheFileIsSavedWithItsBackupAndASecondUpdateChangesNothing) {
    SheetUpdateReport first;
    ASSERT_TRUE(updateSheetFile(sheetPath, first)) << allMessages();
    EXPECT_EQ(first.changed.size(), 1u);
    std::string backup = backupNameOf(sheetPath);
    ASSERT_TRUE(std::filesystem::exists(backup));
    {
        auto before = loadSheetFile(backup);  // the backup is the file as it was
        ASSERT_NE(before, nullptr) << allMessages();
        EXPECT_EQ(item(*before, "Herb-Craft")->formula, "x*(2");
    }
    host.messages.clear();

    auto reopened = loadSheetFile(sheetPath);
    ASSERT_NE(reopened, nullptr) << allMessages();
    EXPECT_EQ(item(*reopened, "Herb-Craft")->formula, "x*2");
    EXPECT_EQ(item(*reopened, "Herb-Craft")->cost, 6);
    reopened.reset();

    std::filesystem::remove(backup);
    auto written = std::filesystem::last_write_time(sheetPath);
    SheetUpdateReport second;
    ASSERT_TRUE(updateSheetFile(sheetPath, second)) << allMessages();
    EXPECT_TRUE(second.changed.empty());
    EXPECT_EQ(second.unmatched, (std::vector<std::string>{"Skills: Mystery"}));
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_EQ(std::filesystem::last_write_time(sheetPath), written);
    EXPECT_EQ(describeSheetUpdate(second), "No master item (kept as it was):\n    Skills: Mystery\n"
                                           "\nNotes:\n    Herb-Craft: option Jotting is kept, though the master "
                                           "item does not offer it\n");
}

TEST_F(SheetUpdate, TheStartUpListIsWrittenInOrderAndAShorterListLeavesNoOldNamesBehind) {
    ASSERT_TRUE(writeStartupDataSheets({"a.mds", "b.cds", "c.cds"}));
    EXPECT_EQ(startupDataSheets(), (std::vector<std::string>{"a.mds", "b.cds", "c.cds"}));
    ASSERT_TRUE(writeStartupDataSheets({"c.cds"}));
    EXPECT_EQ(startupDataSheets(), (std::vector<std::string>{"c.cds"}));
    ASSERT_TRUE(writeStartupDataSheets({"c.cds", "d.cds"}));
    EXPECT_EQ(startupDataSheets(), (std::vector<std::string>{"c.cds", "d.cds"}));

    // The listing: the data sheets of the folder, which are loaded and into what, and the
    // start-up names, a missing one among them.
    ASSERT_TRUE(writeStartupDataSheets({"gone.cds", "updland.cds"}));
    writePacked("other.mds", "\"Data Sheet file v. 1\" gamesystem Elsewhere title \"Other things\" end\n");
    ASSERT_EQ(load("updland.cds"), 1);
    std::string rows;
    for (const DataSheetListing& row : listDataSheets())
        rows += row.fileName + " " + row.gameSystem + " " + (row.loaded ? "loaded" : "-") + " " +
                std::to_string(row.startup) + (row.exists ? "" : " missing") + " " + row.description + "\n";
    EXPECT_EQ(rows, "other.mds Elsewhere - -1 Other things\nupdland.cds Updland loaded 1 \ngone.cds  - 0 missing \n");
}

}  // namespace
}  // namespace scrivan::test
