// File > New: the game-system rows, the templates of a game system from the catalogue of the
// packed sample, the rows chosen at the start and what OK stores.
#include <gtest/gtest.h>

#include "base/registry_settings.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "gamesystem/new_file_choices.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

struct NewFileChoices : ::testing::Test {
    void SetUp() override {
        previousStore = setSettingsStore(&store);
        previousSource = sourceDirectory();
        setSourceDirectory(SCRIVAN_SAMPLE_DIR);
        freeCatalog();
    }
    void TearDown() override {
        freeCatalog();
        setSourceDirectory(previousSource);
        setSettingsStore(previousStore);
    }
    ScriptedHost host;
    MemorySettingsStore store;
    SettingsStore* previousStore = nullptr;
    std::string previousSource;
};

TEST_F(NewFileChoices, TemplatesByGameSystem) {
    registerGameSystem("Dravik");
    registerGameSystem("Fenwick");
    std::vector<std::string> systems = newFileGameSystemRows();
    ASSERT_GE(systems.size(), 3u);
    EXPECT_EQ(systems[0], "(All)");
    EXPECT_EQ(chooseGameSystemRow(systems, ""), 0);
    int dravik = chooseGameSystemRow(systems, "drav");
    EXPECT_EQ(systems[static_cast<size_t>(dravik)], "Dravik");
    EXPECT_EQ(chooseGameSystemRow(systems, "Nowhere"), 0);

    std::vector<FileListRow> all = newFileTemplateRows("(All)");
    // The sample holds the template and its second version (the conversion script's destination).
    ASSERT_EQ(all.size(), 2u);
    size_t first = all[0].text == "dravik.cst" ? 0 : 1;
    EXPECT_EQ(all[first].text, "dravik.cst");
    EXPECT_EQ(all[1 - first].text, "dravik_v2.cst");
    EXPECT_NE(fileListDescription(all[first].entry).find("Dravik character"), std::string_view::npos);
    EXPECT_EQ(newFileTemplateRows("Dravik").size(), 2u);
    EXPECT_TRUE(newFileTemplateRows("Fenwick").empty());
    EXPECT_EQ(chooseTemplateRow(all, "DRAV"), 0);
    EXPECT_EQ(chooseTemplateRow({}, "x"), -1);
}

TEST_F(NewFileChoices, StartAndStoreThroughTheSettings) {
    storeNewFileGameSystem("(All)");
    EXPECT_EQ(readNewFileStart().gameSystem, "");
    storeNewFileGameSystem("Dravik");
    storeDefaultTemplate("dravik.cst");
    NewFileStart start = readNewFileStart();
    EXPECT_EQ(start.gameSystem, "Dravik");
    EXPECT_EQ(start.templateName, "dravik.cst");
}

}  // namespace
}  // namespace scrivan::test
