// The Data menu of a sheet: entries in the window-menu order and their mnemonics.
#include <gtest/gtest.h>

#include "sheet/data_menu.h"

namespace scrivan::test {
namespace {

TEST(DataMenu, FollowsTheWindowMenuOrderWithMnemonics) {
    FileInfo sheet;
    sheet.listCount = 2;
    sheet.lists[0].name = "Skills";
    sheet.lists[1].name = "Spells";
    sheet.dialogCount = 2;
    sheet.dialogs[0].name = "Main";
    sheet.dialogs[1].name = "Purse";
    sheet.dialogs[1].menuChar = "r";
    sheet.windowMenuCount = 4;
    // Each entry pairs a kind with an index into the sheet's lists or dialogs; the index of a
    // separator is not used for a name.
    sheet.windowMenu[0] = {MenuEntryList, 0};
    sheet.windowMenu[1] = {MenuEntrySeparator, 0};
    sheet.windowMenu[2] = {MenuEntryDialog, 1};
    sheet.windowMenu[3] = {MenuEntryList, 1};
    std::vector<DataMenuEntry> entries = buildDataMenu(sheet);
    ASSERT_EQ(entries.size(), 4u);
    // List commands are 1800 plus the list's index and dialog commands 1700 plus the dialog's
    // index, so dialog 1 gives 1701. A separator has command 0.
    EXPECT_EQ(entries[0].command, 1800);
    EXPECT_EQ(entries[0].text, "&Skills");
    EXPECT_EQ(entries[1].command, 0);
    EXPECT_EQ(entries[2].command, 1701);
    EXPECT_EQ(entries[2].text, "Pu&rse");
    EXPECT_EQ(entries[3].command, 1801);
    EXPECT_EQ(entries[3].text, "S&pells") << "S is taken by Skills";
}

TEST(DataMenu, MnemonicRules) {
    // The letters taken so far pass from call to call, so the order of these lines matters: L goes
    // to the first name, "Load" then takes o, and "Lo" finds both letters gone.
    std::string used;
    EXPECT_EQ(makeMnemonic("Lantern Sheet", used, "L"), "&Lantern Sheet");
    EXPECT_EQ(makeMnemonic("Load", used, ""), "L&oad");
    EXPECT_EQ(makeMnemonic("Lo", used, ""), "&Lo") << "no free letter: before the first";
    EXPECT_EQ(makeMnemonic("Purse", used, "z"), "&Purse") << "a menu character the name lacks";
}

}  // namespace
}  // namespace scrivan::test
