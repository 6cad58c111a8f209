// The data-file catalogue: rescans that read only new or changed files and drop deleted ones, names
// that differ only in case, filtering by game system and by kind, and the suffix test.
#include <gtest/gtest.h>

#include "core/data_sheet_test_support.h"
#include "gamesystem/catalogue.h"

namespace scrivan::test {
namespace {

class Catalogue : public DataSheetTest {
protected:
    // The catalogue outlives a single test, so its entries are dropped before the base class
    // cleans up. Otherwise the next test would begin with files of this one.
    void TearDown() override {
        freeCatalog();
        DataSheetTest::TearDown();
    }
    // Writes a small packed template and returns its path. The first line gives the kind of file,
    // the level is fixed at 2, and an empty gameSystem leaves that line out, which makes a
    // template of no system.
    std::string writeTemplate(const std::string& name, const std::string& gameSystem, const std::string& description) {
        std::string text = "\"Character Sheet file v. 1\"\n";
        if (!gameSystem.empty())
            text += "gamesystem \"" + gameSystem + "\"\n";
        return writePacked(name, text + "level 2\ndescription \"" + description + "\"\nend\n");
    }
    // Joins a list into one "name=description;" text, so that a single comparison checks the
    // names, the descriptions and their order.
    static std::string rows(const std::vector<FileListRow>& list) {
        std::string out;
        for (const FileListRow& row : list)
            out += row.text + "=" + std::string(fileListDescription(row.entry)) + ";";
        return out;
    }
};

TEST_F(Catalogue, ARescanReadsOnlyNewOrChangedFilesAndDropsDeletedOnes) {
    std::string fighter = writeTemplate("fighter.cst", "Testland", "A fighter");
    writeTemplate("mage.cst", "Testland", "A mage");
    EXPECT_EQ(rows(fillFileList(nullptr, "*.cst", FileCharacterTemplate)), "mage.cst=A mage;fighter.cst=A fighter;");
    // The counter runs on across scans, so the test remembers it here and compares differences.
    int64_t reads = catalogHeaderReads();
    EXPECT_EQ(rows(fillFileList(nullptr, "*.cst", FileCharacterTemplate)), "mage.cst=A mage;fighter.cst=A fighter;");
    EXPECT_EQ(catalogHeaderReads(), reads);  // unchanged files cost a time comparison only

    auto written = std::filesystem::last_write_time(fighter);
    writeTemplate("fighter.cst", "Testland", "A seasoned fighter");
    // The rewrite may fall within the clock step of the first write. Moving the time five seconds
    // past the old one makes the file look changed for certain; with an equal time the scan would
    // keep the old header.
    std::filesystem::last_write_time(fighter, written + std::chrono::seconds(5));
    std::filesystem::remove(dir / "mage.cst");
    std::vector<FileListRow> list = fillFileList(nullptr, "*.cst", FileCharacterTemplate);
    EXPECT_EQ(rows(list), "fighter.cst=A seasoned fighter;");
    // One read for the rewritten fighter. Dropping the deleted mage costs none.
    EXPECT_EQ(catalogHeaderReads(), reads + 1);
    ASSERT_NE(fileListHeader(list[0].entry), nullptr);
    EXPECT_EQ(fileListHeader(list[0].entry)->level, 2);
    // The lookup ignores case, so null here means the entry is really gone and not just spelled
    // differently.
    EXPECT_EQ(findCatalogEntry("MAGE.CST"), nullptr);
    EXPECT_EQ(fileListDescription(nullptr), "");
}

TEST_F(Catalogue, ListsFilterByGameSystemAndKind) {
    writeTemplate("knight.cst", "Testland", "Knight");
    writeTemplate("pilot.cst", "Starways", "Pilot");
    writeTemplate("plain.cst", "", "Plain");
    writePacked("hero.chr", "\"Character Sheet file v. 1\"\ngamesystem Testland\nend\n");
    writePacked("notes.cst", "\"Data Sheet file v. 1\"\ngamesystem Testland\nend\n");  // a template by name only
    std::string testland = "TESTLAND";
    // The game system is compared without case. Under a filter, a template that names no system is
    // left out, while a null filter lists it with the others.
    EXPECT_EQ(rows(fillFileList(&testland, "*.cst", FileCharacterTemplate)), "knight.cst=Knight;");
    EXPECT_EQ(rows(fillFileList(nullptr, "*.cst", FileCharacterTemplate)),
              "plain.cst=Plain;pilot.cst=Pilot;knight.cst=Knight;");
    // The pattern admits every file, so the kind found in the header does the choosing here.
    // hero.chr has no description line and shows an empty one.
    EXPECT_EQ(rows(fillFileList(nullptr, "*.*", FileCharacterSheet)), "hero.chr=;");
    // Reading a header registers the game system it names.
    bool starways = false;
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        starways = starways || system->name.view() == std::string_view("Starways");
    EXPECT_TRUE(starways);
}

TEST_F(Catalogue, NamesThatDifferOnlyInCaseAreOneEntry) {
    // Where the file system tells case apart, these are two files; elsewhere the second write
    // replaces the first. One row is expected either way, and the test leaves open which
    // description it shows.
    writeTemplate("Rogue.cst", "Testland", "Upper");
    writeTemplate("rogue.cst", "Testland", "Lower");
    std::vector<FileListRow> list = fillFileList(nullptr, "*.cst", FileCharacterTemplate);
    EXPECT_EQ(list.size(), 1u);
}

TEST(CatalogueNames, SuffixesAreComparedWithoutCase) {
    EXPECT_TRUE(endsWithNoCase("party.CLIST", ".clist"));
    EXPECT_TRUE(isCharacterListFile("C:\\games\\party.Clist"));
    // The dot belongs to the suffix, so a bare "clist" does not count. A suffix longer than the
    // text fails, and an empty suffix fits any text.
    EXPECT_FALSE(isCharacterListFile("clist"));
    EXPECT_FALSE(endsWithNoCase("", ".x"));
    EXPECT_TRUE(endsWithNoCase("abc", ""));
}

}  // namespace
}  // namespace scrivan::test
