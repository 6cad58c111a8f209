// SectionReader: sections, comments, blank lines, separators and every kind of line end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "files/section_reader.h"

namespace scrivan {
namespace {

// Writes exact bytes to a temporary file and checks what SectionReader makes of them through
// nextEntry, readRawLine and the single-byte getChar and ungetChar. The fixture keeps one path_,
// so a second write in a test overwrites the first file, and the destructor removes it. A reader
// has to be opened before it yields anything, and it accepts one successful open in its life.
class SectionFile : public ::testing::Test {
protected:
    // Process id and test name keep parallel runs apart. The unnamed stream closes at the end of
    // its statement, so the bytes are on disk before a reader opens them, and binary mode keeps
    // "\r\n" untranslated.
    std::string write(const std::string& bytes) {
        path_ = std::filesystem::temp_directory_path() /
                ("scrivan_section_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_.string();
    }
    ~SectionFile() override {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    struct Entry {
        std::string section, key, value;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries(const std::string& bytes, char separator = '=') {
        SectionReader reader(separator);
        EXPECT_TRUE(reader.open(write(bytes)));
        std::vector<Entry> result;
        Entry e;
        while (reader.nextEntry(e.section, e.key, e.value))
            result.push_back(e);
        return result;
    }

    std::filesystem::path path_;
};

TEST_F(SectionFile, CommentsAndBlankLinesLeaveOneEntry) {
    EXPECT_EQ(entries("[Info]\r\n# a comment\r\n\r\nName = Value # note\r\n"),
              (std::vector<Entry>{{"Info", "Name", "Value"}}));
}

TEST_F(SectionFile, LinesWithoutSeparatorAndSectionsWithComments) {
    // Without a separator the whole line becomes the value, with an empty key. The first ':' alone
    // splits, so "Hero: tall" keeps its own.
    EXPECT_EQ(entries("loose line\n[Files]  # pictures\nhero.bmp: Hero: tall\n", ':'),
              (std::vector<Entry>{{"", "", "loose line"}, {"Files", "hero.bmp", "Hero: tall"}}));
}

TEST_F(SectionFile, EveryLineEndAndAMissingLastOne) {
    // "\r\n" ends one line, while a lone "\r" ends one too: "a\r\r\nb" gives "a", an empty line
    // and "b". No bytes give no line, but "\n" gives one empty line.
    struct Case { const char* bytes; std::vector<std::string> lines; } cases[] = {
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"a\r", {"a"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        SectionReader reader('=');
        ASSERT_TRUE(reader.open(write(c.bytes)));
        std::vector<std::string> lines;
        std::string line;
        while (reader.readRawLine(line))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

TEST_F(SectionFile, LongLinesCrossTheReadBuffer) {
    std::string longLine(1500, 'x');
    SectionReader reader('=');
    ASSERT_TRUE(reader.open(write("k=" + longLine + "\r\nnext=1")));
    std::string section, key, value;
    ASSERT_TRUE(reader.nextEntry(section, key, value));
    EXPECT_EQ(value, longLine);
    ASSERT_TRUE(reader.nextEntry(section, key, value));
    EXPECT_EQ(key, "next");
    EXPECT_FALSE(reader.nextEntry(section, key, value));
    // Asking again at the end must stay false.
    EXPECT_FALSE(reader.nextEntry(section, key, value));
}

TEST_F(SectionFile, OpenFailuresAndClosing) {
    SectionReader reader('=');
    std::string section, key, value;
    EXPECT_FALSE(reader.open((std::filesystem::temp_directory_path() / "scrivan_no_such_dir/none.txt").string()));
    EXPECT_FALSE(reader.nextEntry(section, key, value));
    std::string path = write("a=1\n");
    // The failed open above does not use the reader up.
    ASSERT_TRUE(reader.open(path));
    EXPECT_FALSE(reader.open(path));
    reader.close();
    EXPECT_FALSE(reader.nextEntry(section, key, value));
    EXPECT_FALSE(reader.open(path));
}

TEST_F(SectionFile, PushedBackByteIsReadAgain) {
    SectionReader reader('=');
    ASSERT_TRUE(reader.open(write("ab")));
    reader.ungetChar('z');  // nothing read yet: no effect
    EXPECT_EQ(reader.getChar(), 'a');
    // The byte given is returned, not the 'a' that was read.
    reader.ungetChar('y');
    EXPECT_EQ(reader.getChar(), 'y');
    EXPECT_EQ(reader.getChar(), 'b');
    EXPECT_EQ(reader.getChar(), -1);
}

}  // namespace
}  // namespace scrivan
