// Names files (".nam"): a fixed header, a table of attributes (a culture, a gender...), the names,
// each tagged with some attributes and followed by an information text, and optional notes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

// The little-endian header at the start of the file.
struct NamesFileHeader {
    char magic[4] = {};        // "NMKB"
    int16_t version = 0;       // NamesFileVersion
    int16_t attributeCount = 0;  // entries of the attribute table, the unused entry 0 included
    int32_t attributeOffset = 0;
    int32_t nameListSize = 0;    // bytes
    int32_t nameListOffset = 0;
    int32_t notesSize = 0;       // bytes
    int32_t notesOffset = 0;     // 0 when there are none
    int16_t primaryCount = 0;    // entries 1 to primaryCount are primary, the rest secondary
};

constexpr size_t NamesFileHeaderSize = 30;
constexpr int16_t NamesFileVersion = 5;
constexpr size_t NamesAttributeEntrySize = 32;
inline constexpr std::string_view NamesFileMagic = "NMKB";

// One name of the list with the attribute-table indices it carries (1 to the table's last entry).
struct NameRecord {
    std::string name;
    std::vector<uint8_t> attributes;
    std::string information;
};

// A names file as the name finder holds it while it is open. Texts are UTF-8: a file whose texts
// are not valid UTF-8 is read as Windows-1252.
struct NamesFile {
    bool loaded = false;  // a name list was read
    std::string path;
    NamesFileHeader header;
    std::vector<std::string> attributes;  // the table; entry 0 is not used
    std::vector<NameRecord> names;        // in the order of the file
    std::optional<std::string> notes;
};

// Reads a names file: a name with "\" or "/" is the path, any other lies in the source directory.
// On failure after its message, names holds nothing and the result is false.
bool readNamesFile(std::string_view name, NamesFile& names);
// Frees the name list, the attribute table and the notes.
void freeNames(NamesFile& names);

// The indices of the primary attributes (1 to primaryCount) and of the secondary ones (the rest).
std::vector<int> primaryAttributes(const NamesFile& names);
std::vector<int> secondaryAttributes(const NamesFile& names);

}  // namespace scrivan
