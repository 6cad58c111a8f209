// Names files built byte by byte: the records, attributes and notes read back; every bad header
// field, table, list and text beyond the file is refused with its message and leaves nothing read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files/paths.h"
#include "media/names_file.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Byte offsets of the header fields.
enum HeaderField : size_t {
    FieldMagic = 0,
    // The distance to the next offset gives a field's width: version and attribute count take two
    // bytes, the sizes and offsets four. A write with the wrong width would run into the
    // neighbouring field.
    FieldVersion = 4,
    FieldAttributeCount = 6,
    FieldAttributeOffset = 8,
    FieldNameListSize = 12,
    FieldNameListOffset = 16,
    FieldNotesSize = 20,
    FieldNotesOffset = 24,
    FieldPrimaryCount = 28,
};

// Stores the low bytes of the value, lowest byte first, over bytes that must already exist. A
// value of 32767 with width 2 becomes FF 7F, and -1 becomes FF FF, which is how the tests put
// negative numbers into a header.
void putInt(std::string& bytes, size_t at, int64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(static_cast<uint64_t>(value) >> (8 * i) & 0xFF);
}

// The three texts are stored one after another, each closed by a zero byte. Index 0 can therefore
// not appear among the attributes, because its byte would end them.
struct Name {
    std::string name;
    std::string attributes;  // one byte per attribute index
    std::string information;
};

// A names file laid out as header, attribute table, name list and notes.
struct NamesFileBytes {
    // Entry 0 is an empty placeholder. With a primary count of 2, indices 1 and 2 are the primary
    // attributes and 3 and 4 the secondary ones.
    std::vector<std::string> attributes{"", "Marsh", "Stilt Town", "Female", "Male"};
    int16_t primaryCount = 2;
    std::vector<Name> names{{"Wenna", "\x01\x03", "A reed name."}, {"osric", "\x02\x04", "Of the towers."}};
    std::string notes = "Names of the delta.";

    // The extra zero byte at the end reads as an empty name and closes the list. Without any names
    // the list is just that one byte, which the test of list endings relies on.
    std::string nameList() const {
        std::string list;
        for (const Name& name : names)
            list += name.name + '\0' + name.attributes + '\0' + name.information + '\0';
        return list + '\0';
    }

    // Builds table and list first, since the header needs their sizes. out holds nothing but the
    // header until the return, so its size serves as the base of the offsets.
    std::string bytes() const {
        std::string table;
        for (const std::string& attribute : attributes) {
            // An entry has a fixed size: longer text is cut, shorter text is filled with zero
            // bytes. Text that fills the entry has no zero byte after it.
            std::string entry = attribute.substr(0, NamesAttributeEntrySize);
            table += entry + std::string(NamesAttributeEntrySize - entry.size(), '\0');
        }
        std::string list = nameList();
        // Starting from zero bytes leaves a header byte that no field writes at a defined value.
        std::string out(NamesFileHeaderSize, '\0');
        out.replace(FieldMagic, 4, NamesFileMagic);
        putInt(out, FieldVersion, NamesFileVersion, 2);
        putInt(out, FieldAttributeCount, static_cast<int64_t>(attributes.size()), 2);
        putInt(out, FieldAttributeOffset, static_cast<int64_t>(out.size()), 4);
        putInt(out, FieldNameListSize, static_cast<int64_t>(list.size()), 4);
        putInt(out, FieldNameListOffset, static_cast<int64_t>(out.size() + table.size()), 4);
        putInt(out, FieldNotesSize, static_cast<int64_t>(notes.size()), 4);
        // Absent notes are marked by offset 0 and not by a position at the end of the file.
        putInt(out, FieldNotesOffset, notes.empty() ? 0 : static_cast<int64_t>(out.size() + table.size() + list.size()),
               4);
        putInt(out, FieldPrimaryCount, primaryCount, 2);
        return out + table + list + notes;
    }
};

class NamesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number in the folder name keeps test processes that run at the same time out
        // of each other's files.
        std::random_device random;
        dir = fs::temp_directory_path() / ("scrivan-names-" + std::to_string(random()));
        fs::create_directories(dir);
        savedSource = sourceDirectory();
        // Bare file names are looked up in the source directory, so it has to point at the folder
        // the test writes to.
        setSourceDirectory(dir.string());
    }
    void TearDown() override {
        setSourceDirectory(savedSource);
        fs::remove_all(dir);
    }
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. The stream is a
    // temporary and closes at the end of its statement, so the file is complete before the path is
    // returned. A second write under the same name replaces the first.
    std::string write(const std::string& bytes, const char* name = "test.nam") {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }

    test::ScriptedHost host;
    fs::path dir;
    std::string savedSource;
};

TEST_F(NamesFileTest, ReadsTheTablesNamesAndNotes) {
    NamesFileBytes file;
    // This becomes index 5. The builder cuts the 40 letters to the entry size, and the reader must
    // stop at that size as well, or it would run on into the name list.
    file.attributes.push_back(std::string(40, 'L'));  // a full entry without its zero byte
    file.names.push_back({"Cut", "\x01\x09\xC8\x05", ""});  // 9 and 200 lie beyond the table
    NamesFile names;
    EXPECT_FALSE(readNamesFile("test.nam", names));  // not written yet
    EXPECT_EQ(host.lastText(), "Can't open names file '" + (dir / "test.nam").string() + "'");
    write(file.bytes());
    ASSERT_TRUE(readNamesFile("test.nam", names)) << host.lastText();  // a bare name lies in the source directory
    EXPECT_TRUE(names.loaded);
    EXPECT_EQ(names.path, (dir / "test.nam").string());
    EXPECT_EQ(names.attributes,
              (std::vector<std::string>{"", "Marsh", "Stilt Town", "Female", "Male", std::string(32, 'L')}));
    // Index 0 belongs to neither group: the primary ones start at 1, and the secondary ones take
    // the rest of the table up to 5.
    EXPECT_EQ(primaryAttributes(names), (std::vector<int>{1, 2}));
    EXPECT_EQ(secondaryAttributes(names), (std::vector<int>{3, 4, 5}));
    ASSERT_EQ(names.names.size(), 3u);
    EXPECT_EQ(names.names[0].name, "Wenna");
    EXPECT_EQ(names.names[0].attributes, (std::vector<uint8_t>{1, 3}));
    EXPECT_EQ(names.names[0].information, "A reed name.");
    EXPECT_EQ(names.names[1].name, "osric");
    // Indices beyond the table are dropped while the others stay: of 1, 9, 200 and 5, just 1 and 5
    // remain.
    EXPECT_EQ(names.names[2].attributes, (std::vector<uint8_t>{1, 5}));
    EXPECT_EQ(names.names[2].information, "");
    EXPECT_EQ(names.notes, "Names of the delta.");

    freeNames(names);
    EXPECT_FALSE(names.loaded);
    EXPECT_TRUE(names.attributes.empty() && names.names.empty() && !names.notes);
}

TEST_F(NamesFileTest, ListsAndNotesEndWhereTheFileSaysAndTextsBecomeUtf8) {
    const struct {
        // The length is given wherever a text holds zero bytes, because building a string from a
        // plain literal stops at the first one.
        std::string list;   // the stored name list
        // Notes end at their first zero byte even when the stored size goes further: ten bytes
        // with a zero after Up to read back as those five characters.
        std::string notes;  // the stored notes
        std::vector<std::string> names;
        std::vector<std::string> informations;
        // No value means that the file has no notes, which differs from notes that are empty.
        std::optional<std::string> readNotes;
    } cases[] = {
        // An empty name ends the list; what follows is not read.
        {std::string("A\0\x01\0one\0\0B\0\0\0", 14), "Short", {"A"}, {"one"}, "Short"},
        // The stored size ends a record cut off in its attributes or its information.
        {std::string("Ann\0\x01\x02", 6), "", {"Ann"}, {""}, std::nullopt},
        {std::string("Ann\0\x01\0Lo", 8), std::string("Up to\0here", 10), {"Ann"}, {"Lo"}, "Up to"},
        {"", "", {}, {}, std::nullopt},
        // Texts that are not UTF-8 are read as Windows-1252, the notes with them.
        {std::string("Jos\xE9\0\0caf\xE9\0", 11), "\x93quoted\x94", {"Jos\xC3\xA9"}, {"caf\xC3\xA9"},
         "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"Jos\xC3\xA9", "", {"Jos\xC3\xA9"}, {""}, std::nullopt},
    };
    for (const auto& c : cases) {
        NamesFileBytes file;
        file.names.clear();
        file.notes = c.notes;
        std::string bytes = file.bytes();
        size_t listOffset = NamesFileHeaderSize + file.attributes.size() * NamesAttributeEntrySize;
        bytes.replace(listOffset, 1, c.list);  // the builder's list is the one ending zero byte
        // Swapping the one-byte list for a longer one moves the notes, so size and offset no
        // longer fit. A list of 14 bytes pushes the notes 13 bytes further back.
        putInt(bytes, FieldNameListSize, static_cast<int64_t>(c.list.size()), 4);
        if (!c.notes.empty())
            putInt(bytes, FieldNotesOffset, static_cast<int64_t>(listOffset + c.list.size()), 4);
        NamesFile names;
        ASSERT_TRUE(readNamesFile(write(bytes), names)) << host.lastText();
        std::vector<std::string> read;
        std::vector<std::string> informations;
        for (const NameRecord& record : names.names) {
            read.push_back(record.name);
            informations.push_back(record.information);
        }
        EXPECT_EQ(read, c.names) << c.list;
        EXPECT_EQ(informations, c.informations) << c.list;
        EXPECT_EQ(names.notes, c.readNotes) << c.list;
    }
    // A list cut off in the middle of a record is accepted quietly and yields the part that was
    // there.
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(NamesFileTest, BadHeadersAndRegionsBeyondTheFileAreRefused) {
    // The unchanged builder output is a valid file, so a refusal in the loop comes from the single
    // field that the case overwrites.
    const std::string good = NamesFileBytes{}.bytes();
    const int64_t size = static_cast<int64_t>(good.size());
    const std::string notFormatted = "The file %s is not a properly formatted names file";
    const struct {
        size_t field;
        // Width 1 for the magic replaces its first byte alone; one wrong character is enough to
        // refuse the file.
        size_t width;
        // With INT32_MAX in a size or an offset, the sum of both no longer fits 32 bits. A check
        // done in 32-bit arithmetic could wrap around and accept the region.
        int64_t value;
        std::string message;
    } cases[] = {
        {FieldMagic, 1, 'X', notFormatted},
        {FieldVersion, 2, 4, "The file %s is not compatible with this version of the application."},
        {FieldVersion, 2, 6, "The file %s is not compatible with this version of the application."},
        {FieldAttributeCount, 2, -1, notFormatted},
        {FieldAttributeOffset, 4, -1, notFormatted},
        {FieldNameListSize, 4, -2, notFormatted},
        {FieldNameListOffset, 4, -30, notFormatted},
        {FieldNotesSize, 4, -1, notFormatted},
        {FieldNotesOffset, 4, INT32_MIN, notFormatted},
        {FieldPrimaryCount, 2, -1, notFormatted},
        {FieldPrimaryCount, 2, 5, notFormatted},  // the table's last entry is 4
        // Tables, lists and notes that would run past the end of the file, however large.
        {FieldAttributeCount, 2, 32767, "Error reading attribute list"},
        {FieldAttributeOffset, 4, size, "Error reading attribute list"},
        {FieldNameListSize, 4, INT32_MAX, "Error reading name list"},
        {FieldNameListOffset, 4, size - 1, "Error reading name list"},
        {FieldNotesSize, 4, INT32_MAX, "Error reading notes"},
        {FieldNotesOffset, 4, INT32_MAX, "Error reading notes"},
    };
    std::string path = (dir / "test.nam").string();
    for (const auto& c : cases) {
        std::string bytes = good;
        putInt(bytes, c.field, c.value, c.width);
        write(bytes);
        NamesFile names;
        ASSERT_TRUE(!readNamesFile(path, names)) << c.field << " " << c.value;
        std::string expected = c.message;
        // Messages about the attribute list, the name list and the notes carry no path, so there
        // is nothing to replace in them.
        if (size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);
        EXPECT_EQ(host.lastText(), expected) << c.field << " " << c.value;
        EXPECT_FALSE(names.loaded);
        // A failure in one region leaves nothing of the others: when just the notes lie beyond the
        // file, path, attributes and names are empty too.
        EXPECT_TRUE(names.path.empty() && names.attributes.empty() && names.names.empty() && !names.notes);
    }
    // A header cut short; and a file read before stays read no longer after a failing read.
    NamesFile names;
    // The same object is filled first and then used for the failing read, so the checks below show
    // that old contents are dropped.
    ASSERT_TRUE(readNamesFile(write(good), names));
    EXPECT_FALSE(readNamesFile(write(good.substr(0, NamesFileHeaderSize - 1)), names));
    EXPECT_EQ(host.lastText(), "Error reading name file header for " + path);
    EXPECT_FALSE(names.loaded);
    EXPECT_TRUE(names.names.empty());
    // No notes when either their offset or their size is 0.
    for (size_t field : {FieldNotesSize, FieldNotesOffset}) {
        std::string bytes = good;
        // The other of the two fields keeps its valid value, so a single zero is enough to mean no
        // notes, and the read still succeeds.
        putInt(bytes, field, 0, 4);
        ASSERT_TRUE(readNamesFile(write(bytes), names)) << host.lastText();
        EXPECT_FALSE(names.notes);
    }
}

TEST_F(NamesFileTest, TheSampleNamesFileReads) {
    // TearDown puts back the directory saved in SetUp, so changing it again here is harmless to
    // later tests.
    setSourceDirectory(SCRIVAN_SAMPLE_DIR);
    NamesFile names;
    ASSERT_TRUE(readNamesFile("first.nam", names)) << host.lastText();
    EXPECT_FALSE(primaryAttributes(names).empty());
    EXPECT_FALSE(secondaryAttributes(names).empty());
    EXPECT_GE(names.names.size(), 40u);
    ASSERT_TRUE(names.notes);
    for (const NameRecord& record : names.names) {
        EXPECT_FALSE(record.attributes.empty()) << record.name;
        EXPECT_FALSE(record.information.empty()) << record.name;
    }
}

}  // namespace
}  // namespace scrivan
