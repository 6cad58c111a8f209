// External converter descriptions: the ".csx" keys, which converters a data folder offers, and the
// converter a file name finds.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "files/paths.h"
#include "script/conversion_choices.h"
#include "script/converters.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

TEST(ConverterDescription, NeedsExtensionApplicationAndDescription) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // Section and key names are read without case. A required key that is absent or empty, or that
    // stands under another section, makes the description unusable.
    const Case cases[] = {
        {"[Conversion]\nExtension=*.txt\nApplication=conv.py\nDescription=Plain lists\n", true},
        {"[conversion]\nextension=*.txt\napplication=conv.py\ndescription=Plain lists\n", true},
        {"[Conversion]\nExtension=*.txt\nApplication=conv.py\n", false},
        {"[Conversion]\nExtension=*.txt\nApplication=\nDescription=Plain lists\n", false},
        {"[Other]\nExtension=*.txt\nApplication=conv.py\nDescription=Plain lists\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no value from an accepted text can help the next one.
        Converter converter;
        EXPECT_EQ(parseConverter(c.text, converter), c.accepted) << c.text;
    }
}

TEST(ConverterDescription, TemplateAndScriptAreOptionalAndValuesAreCut) {
    Converter converter;
    std::string longName(300, 'd');
    // Lines may end in CR LF; the comparison with "*.TXT" would fail if the CR stayed in the
    // value. An empty Template counts as none and does not spoil the description.
    ASSERT_TRUE(parseConverter("[Conversion]\r\nExtension=*.TXT\r\nApplication=conv.py\r\nDescription=" + longName +
                                   "\r\nTemplate=\r\n",
                               converter));
    EXPECT_EQ(converter.extension, "*.TXT");
    // The 300 characters are cut to 255, and the converter is still accepted.
    EXPECT_EQ(converter.description.size(), 255u);
    EXPECT_TRUE(converter.templateName.empty());
    EXPECT_TRUE(converter.script.empty());

    ASSERT_TRUE(parseConverter(
        "[Conversion]\nExtension=*.txt\nApplication=conv.py\nDescription=D\nTemplate=a.cst\nScript=b.cnv\n", converter));
    EXPECT_EQ(converter.templateName, "a.cst");
    EXPECT_EQ(converter.script, "b.cnv");
}

// Each test works in a folder of its own that stands in as the data folder. It writes the files
// first and then calls scanConverters(), which looks at what is there at that moment.
class ConverterScan : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        folder = fs::temp_directory_path() / ("scrivan-csx-" + std::to_string(::getpid()) +
                                             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, as a stray ".csx"
        // would add a converter.
        fs::remove_all(folder);
        fs::create_directories(folder);
        previous = sourceDirectory();
        setSourceDirectory(folder.string());
    }
    void TearDown() override {
        // The converter list and the source directory are process-wide, so both are reset before
        // the folder goes.
        freeConverters();
        setSourceDirectory(previous);
        fs::remove_all(folder);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a scan reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    // Uses the file's own name as the description, so a test can tell from a converter which
    // ".csx" it came from. The extra lines follow in the same section.
    void describe(const std::string& name, const std::string& extension, const std::string& application,
                  const std::string& extra = "") {
        write(name, "[Conversion]\nExtension=" + extension + "\nApplication=" + application + "\nDescription=" + name +
                        "\n" + extra);
    }

    fs::path folder;
    std::string previous;
};

TEST_F(ConverterScan, OffersOnlyConvertersWhoseFilesAreThere) {
    write("conv.py", "");
    write("list.cnv", "");
    describe("a.csx", "*.txt", "conv.py", "Template=missing.cst\n");
    describe("b.csx", "*.txt", "conv.py");                          // same extension: a wins
    describe("c.csx", "*.lst", "absent.py");                        // no program
    describe("d.csx", "*.roll", "conv.py", "Script=absent.cnv\n");  // no script
    describe("e.csx", "*.list", "conv.py", "Script=list.cnv\n");
    write("f.csx", "[Conversion]\nExtension=*.f\nApplication=conv.py\n");  // no description
    scanConverters();

    // a, b and e remain. An absent template does not rule out a, but an absent program or script
    // rules out c and d. b stays in the list although a is the one found for "*.txt".
    ASSERT_EQ(converters().size(), 3u);
    EXPECT_EQ(converters()[0].description, "a.csx");
    EXPECT_EQ(converters()[0].templateName, "missing.cst");
    EXPECT_EQ(converters()[2].description, "e.csx");
    EXPECT_EQ(converterOpenFilters().front(), "a.csx (*.txt)");

    struct Case {
        const char* file;
        const char* found;  // description, or null for none
    };
    // The last extension of the file name decides, without case. "hero.old.list" is therefore a
    // ".list" file, "hero.txt.bak" finds nothing, and a dot in a folder name does not count.
    const Case cases[] = {
        {"hero.txt", "a.csx"},      {"/x/y/HERO.TXT", "a.csx"}, {"hero.old.list", "e.csx"},
        {"hero.txt.bak", nullptr},  {"hero", nullptr},          {"dir.txt/hero", nullptr},
        {"hero.lst", nullptr},      {"hero.roll", nullptr},
    };
    for (const Case& c : cases) {
        const Converter* converter = findConverter(c.file);
        EXPECT_EQ(converter ? converter->description : std::string("(none)"), c.found ? c.found : "(none)") << c.file;
    }
}

TEST_F(ConverterScan, ProgramStaysInTheDataFolder) {
    write("conv.py", "");
    // The folder part of the application is dropped and the bare name looked up in the data
    // folder. conv.py exists there, so the converter is offered and its path leads there.
    describe("a.csx", "*.txt", "../elsewhere/conv.py");
    scanConverters();
    ASSERT_EQ(converters().size(), 1u);
    EXPECT_EQ(fs::path(converterProgramPath(converters()[0])), folder / "conv.py");
}

// Catalogue entries made by hand: a template of a game system and level, scripts with their
// destination game system and conversion levels.
struct ScriptChoice : ::testing::Test {
    // Returns a reference that the rows keep as a pointer. It stays valid as more entries are
    // made, because a deque does not move its elements when it grows at the end; a vector would.
    CatalogEntry& entry(const char* destination, int level, int secondLevel) {
        CatalogEntry& made = entries.emplace_back();
        made.header.sheetType = destination;
        made.header.gameSystem = destination;
        made.header.level = level;
        made.header.secondLevel = secondLevel;
        return made;
    }
    std::vector<FileListRow> scripts(std::initializer_list<std::pair<const char*, CatalogEntry*>> rows) {
        // Row 0 is the "no script" row with a null entry, so the scripts a test names start at
        // index 1, and a result of 0 means that none was chosen.
        std::vector<FileListRow> list{{std::string(NoScriptRow), nullptr}};
        for (auto [name, made] : rows)
            list.push_back({name, made});
        return list;
    }
    std::deque<CatalogEntry> entries;
};

TEST_F(ScriptChoice, TheFittingScriptWinsOverFallbacksAndOtherSystems) {
    CatalogEntry& target = entry("Dravik", 2, 0);
    FileListRow templateRow{"dravik_v2.cst", &target};
    // Rows 1 to 5 in this order. The two numbers are the level a script converts from and the
    // level it converts to; a second level of 0 marks a fallback that fits when no exact script
    // does.
    auto list = scripts({{"other.cnv", &entry("Elsewhere", 1, 2)},
                         {"any1.cnv", &entry("dravik", 0, 0)},
                         {"exact.cnv", &entry("DRAVIK", 1, 2)},
                         {"any2.cnv", &entry("Dravik", 3, 0)},
                         {"wrong.cnv", &entry("Dravik", 1, 3)}});
    // The sheet has level 1 and the template level 2, so exact.cnv (1 to 2) in row 3 wins, even
    // with a fallback on either side. System names are compared without case.
    EXPECT_EQ(selectMatchingScript(&templateRow, list, 1, ""), 3);
    // No script goes from 2 to 2, so the fallbacks any1 and any2 remain, and the later one in row
    // 4 is taken.
    EXPECT_EQ(selectMatchingScript(&templateRow, list, 2, ""), 4) << "the last fallback counts";
    list.erase(list.begin() + 2, list.begin() + 5);  // only other.cnv and wrong.cnv stay
    EXPECT_EQ(selectMatchingScript(&templateRow, list, 1, ""), 0) << "no fitting script: (None)";
    // The preset is matched as the beginning of a row's name, without case. After the erase,
    // wrong.cnv is row 2, and it is chosen although its levels do not fit.
    EXPECT_EQ(selectMatchingScript(&templateRow, list, 1, "WRO"), 2) << "the preset's first row";
    EXPECT_EQ(selectMatchingScript(&templateRow, list, 1, "absent"), 0);
    EXPECT_EQ(selectMatchingScript(nullptr, list, 1, "oth"), 1) << "without a template the preset decides";
}

}  // namespace
}  // namespace scrivan::test
