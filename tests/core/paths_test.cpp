// Path helpers: names with "\" or "/" in any case, path texts for menus and sheets, the program's
// folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "files/paths.h"

namespace scrivan {
namespace {
namespace fs = std::filesystem;

// Checks the path helpers with real files and with literal path texts. Tests that touch the disk
// share a fixture that builds a randomly named folder below the system's temp directory and puts
// Examples/Dravik/Hero.CHR in it. It also saves the source and program directories, which outlive
// a single test, and its destructor puts both back before it deletes the folder. Tests that need
// only text use no fixture, so they can check Windows path forms without such files.
class PathsTest : public ::testing::Test {
protected:
    PathsTest() {
        std::random_device random;
        root = fs::temp_directory_path() / ("scrivan-paths-" + std::to_string(random()));
        fs::create_directories(root / "Examples" / "Dravik");
        std::ofstream(root / "Examples" / "Dravik" / "Hero.CHR") << "x";
        savedSource = sourceDirectory();
        savedProgram = programDirectory();
    }
    ~PathsTest() override {
        setSourceDirectory(savedSource);
        setProgramDirectory(savedProgram);
        fs::remove_all(root);
    }
    // Joins with "/" and leaves the rest as given, so backslashes in the argument reach the helper
    // under test.
    std::string under(const std::string& relative) const { return root.string() + "/" + relative; }
    fs::path root;
    std::string savedSource, savedProgram;
};

TEST_F(PathsTest, NamesAreFoundWhateverTheirSeparatorsAndCase) {
    fs::path hero = root / "Examples" / "Dravik" / "Hero.CHR";
    struct Case { std::string name; } cases[] = {
        {under("Examples/Dravik/Hero.CHR")},
        {under("examples/DRAVIK/hero.chr")},
        {root.string() + "\\Examples\\dravik\\HERO.chr"},
        {under("Examples/./Dravik/hero.chr")},
    };
    for (const Case& c : cases) {
        fs::path found = locateFile(c.name);
        // Compares the files on disk rather than the spelling, so the form of the returned path
        // does not matter here.
        EXPECT_TRUE(fs::equivalent(found, hero)) << c.name;
    }
    // A name that matches nothing comes back converted but otherwise unchanged, not empty.
    EXPECT_EQ(locateFile(under("Examples/Nobody/hero.chr")), toFsPath(under("Examples/Nobody/hero.chr")));

    fs::path accented = root / "\xC3\x84rger" / "\xC3\x89lan.chr";  // Ärger/Élan.chr
    fs::create_directories(accented.parent_path());
    std::ofstream(accented) << "x";
    // Case is folded beyond ASCII and in folder names too: C3 A4 has to match C3 84, and C3 A9 has
    // to match C3 89.
    EXPECT_TRUE(fs::equivalent(locateFile(under("\xC3\xA4RGER\\\xC3\xA9LAN.CHR")), accented));  // äRGER\éLAN.CHR
}

TEST_F(PathsTest, AnExactNameWinsOverOneThatDiffersInCase) {
    // Puts a second file beside Hero.CHR whose name differs only in case, which needs a file
    // system that tells the two apart.
    std::ofstream(root / "Examples" / "Dravik" / "hero.chr") << "y";
    EXPECT_EQ(locateFile(under("Examples/Dravik/hero.chr")).filename(), "hero.chr");
    EXPECT_EQ(locateFile(under("Examples/Dravik/Hero.CHR")).filename(), "Hero.CHR");
}

TEST(Paths, DirectoryPartsAndRelativePaths) {
    EXPECT_EQ(getDirectoryPart("c:\\games\\hero.chr"), "c:\\games");
    // The cut is at the last separator of either kind, and the separators before it stay as they
    // were.
    EXPECT_EQ(getDirectoryPart("games/dravik\\hero.chr"), "games/dravik");
    EXPECT_EQ(getDirectoryPart("hero.chr"), "");

    // A drive without a separator after it still counts as relative, while a leading separator
    // without a drive does not.
    struct Case { const char* path; bool relative; } cases[] = {
        {"hero.chr", true}, {"c:hero.chr", true}, {"Examples\\hero.chr", true},
        {"c:\\hero.chr", false}, {"C:/hero.chr", false}, {"\\hero.chr", false}, {"/home/hero.chr", false},
        {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isRelativePath(c.path), c.relative) << c.path;

    EXPECT_EQ(removeBadFileChars("a\\b/c:d*e?f<g>h|i\"j.chr"), "abcdefghij.chr");
    // The bytes of a multi-byte character are no bad characters and must survive.
    EXPECT_EQ(removeBadFileChars("Sir \xC2\xBD-Elf"), "Sir \xC2\xBD-Elf");
}

TEST(Paths, LongPathsAreShortenedFolderByFolder) {
    // Every byte is one unit wide, so the widths below are text lengths. The full path takes 30,
    // and dropping Chars gives 28, which just fits 28. Dropping Dravik as well gives 21, the
    // longest form that fits 24.
    auto width = [](std::string_view text) { return static_cast<int>(text.size()); };
    std::string path = "C:\\Games\\Dravik\\Chars\\hero.chr";
    struct Case { int width; const char* text; } cases[] = {
        {100, "C:\\Games\\Dravik\\Chars\\hero.chr"},
        {28, "C:\\Games\\Dravik\\...\\hero.chr"},
        {24, "C:\\Games\\...\\hero.chr"},
        {18, "C:\\...\\hero.chr"},
        {3, "C:\\...\\hero.chr"},  // too narrow even for the shortest form
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitPathToWidth(width, c.width, path), c.text) << c.width;
    EXPECT_EQ(fitPathToWidth(width, 10, "/home/me/games/hero.chr"), "/home/.../hero.chr");
    EXPECT_EQ(fitPathToWidth(width, 3, "C:\\hero.chr"), "C:\\hero.chr");  // nothing to drop
}

TEST(Paths, SheetRelativeNamesRoundTrip) {
    std::string sheet = "C:\\Games\\Dravik\\hero.chr";
    // The sheet's folder is matched without regard to case or kind of separator. A picture
    // anywhere else keeps its full path.
    EXPECT_EQ(makeSheetRelativePath(sheet, "c:\\games\\DRAVIK\\hero.jpg"), "hero.jpg");
    EXPECT_EQ(makeSheetRelativePath(sheet, "C:/Games/Dravik/hero.jpg"), "hero.jpg");
    EXPECT_EQ(makeSheetRelativePath(sheet, "C:\\Games\\Pictures\\hero.jpg"), "C:\\Games\\Pictures\\hero.jpg");
    EXPECT_EQ(makeSheetRelativePath(sheet, "hero.jpg"), "hero.jpg");
    EXPECT_EQ(makeSheetRelativePath("", "C:\\Games\\Dravik\\hero.jpg"), "C:\\Games\\Dravik\\hero.jpg");

    EXPECT_EQ(resolveSheetPath(sheet, "hero.jpg"), "C:\\Games\\Dravik\\hero.jpg");
    EXPECT_EQ(resolveSheetPath(sheet, "D:\\Art\\hero.jpg"), "D:\\Art\\hero.jpg");
    // The joined path takes the separator the sheet's own path uses.
    EXPECT_EQ(resolveSheetPath("/home/me/hero.chr", "pics/hero.jpg"), "/home/me/pics/hero.jpg");
    // Without a sheet there is no folder to join, yet the result must still be absolute.
    fs::path absolute = resolveSheetPath("", "hero.jpg");
    EXPECT_TRUE(absolute.is_absolute());
    EXPECT_EQ(absolute.filename(), "hero.jpg");
}

TEST_F(PathsTest, TheTempFolderIsMadeBelowTheSourceDirectory) {
    setSourceDirectory(root.string());
    fs::path temp = getTempFolder();
    EXPECT_EQ(temp, root / "temp");
    EXPECT_TRUE(fs::is_directory(temp));

    fs::remove(temp);
    fs::create_directory(root / "Temp");  // an existing folder in another case is the one
    // Paths compare by spelling here, so this fails if a second folder named "temp" is returned
    // instead.
    EXPECT_EQ(fs::path(getTempFolder()), root / "Temp");
}

TEST_F(PathsTest, DataFilesComeFromTheSourceDirectoryFirst) {
    fs::create_directories(root / "source");
    fs::create_directories(root / "program");
    std::ofstream(root / "program" / "first.nam") << "p";
    setSourceDirectory((root / "source").string());
    setProgramDirectory((root / "program").string());
    EXPECT_EQ(fs::path(findDataFile("first.nam").value()), root / "program" / "first.nam");
    // The source directory wins even though the program directory holds the exact spelling.
    std::ofstream(root / "source" / "First.nam") << "s";
    EXPECT_EQ(fs::path(findDataFile("first.nam").value()), root / "source" / "First.nam");
    EXPECT_FALSE(findDataFile("dice\\cards.wav").has_value());
    fs::create_directories(root / "program" / "dice");
    std::ofstream(root / "program" / "dice" / "cards.wav") << "w";
    EXPECT_TRUE(findDataFile("dice\\cards.wav").has_value());
}

}  // namespace
}  // namespace scrivan
