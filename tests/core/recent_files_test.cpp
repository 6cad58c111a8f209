// The recent-files list: order, limit, its settings form and the menu texts.
#include <gtest/gtest.h>

#include "base/registry_settings.h"
#include "files/recent_files.h"

namespace scrivan::test {
namespace {

// The order of the members matters: store must exist before its address is handed over. The
// destructor puts the previous store back before this one is destroyed.
struct ScopedStore {
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    ~ScopedStore() { setSettingsStore(previous); }
};

TEST(RecentFiles, NewestFirstEightAtMostAndAReopenedOneMovesUp) {
    RecentFiles files;
    for (int i = 1; i <= 9; ++i)
        files.add("/sheets/" + std::to_string(i) + ".chr");
    ASSERT_EQ(files.count(), 8);
    EXPECT_EQ(files.at(0), "/sheets/9.chr");
    EXPECT_EQ(files.at(7), "/sheets/2.chr") << "the ninth pushed the oldest out";
    // Found without regard to case, the entry moves from place 4 to the front: 9 8 7 6 5 4 3 2
    // becomes 5 9 8 7 6 4 3 2. Entries behind its old place stay where they were.
    files.add("/SHEETS/5.CHR");
    EXPECT_EQ(files.at(0), "/sheets/5.chr") << "the entry keeps its spelling";
    EXPECT_EQ(files.at(1), "/sheets/9.chr");
    EXPECT_EQ(files.at(4), "/sheets/6.chr");
    EXPECT_EQ(files.at(5), "/sheets/4.chr");
    // An empty path is ignored.
    files.add("");
    EXPECT_EQ(files.count(), 8);
}

TEST(RecentFiles, LoadSkipsGapsAndSaveClearsWhatLiesBeyondTheCount) {
    ScopedStore scoped;
    auto key = openProgramKey();
    // File3 and File5 are left out, so the loaded list closes up and /f4 takes index 3.
    for (int n : {0, 1, 2, 4, 6})
        writeRegistryString(key.get(), "Recent Files", "File" + std::to_string(n), "/f" + std::to_string(n));
    RecentFiles files;
    files.load(key.get());
    ASSERT_EQ(files.count(), 5);
    EXPECT_EQ(files.at(3), "/f4") << "an empty fourth value leaves no gap";

    RecentFiles shorter;
    shorter.add("/only.chr");
    shorter.save(key.get());
    // Saving also empties the list in memory.
    EXPECT_EQ(shorter.count(), 0);
    // Loading replaces the five entries held from before.
    files.load(key.get());
    ASSERT_EQ(files.count(), 1) << "old entries beyond the count do not come back";
    EXPECT_EQ(files.at(0), "/only.chr");
}

TEST(RecentFiles, MenuTextDropsTheCurrentFolderOnlyBeforeASeparator) {
    EXPECT_EQ(recentFileShownPath("c:\\data\\hero.chr", "c:\\data"), "hero.chr");
    EXPECT_EQ(recentFileShownPath("C:\\DATA\\sub\\hero.chr", "c:\\data"), "sub\\hero.chr");
    // The folder matches as a prefix, but the next character is "2" and not a separator, so the
    // path stays whole.
    EXPECT_EQ(recentFileShownPath("c:\\data2\\hero.chr", "c:\\data"), "c:\\data2\\hero.chr");
    // An ampersand is doubled because a menu would take a single one as the shortcut mark.
    EXPECT_EQ(recentFileShownPath("/home/a&b.chr", "/"), "home/a&&b.chr");
    // Index 2 is shown as number 3.
    EXPECT_EQ(recentFileMenuText(2, "hero.chr"), "&3 hero.chr");
}

}  // namespace
}  // namespace scrivan::test
