// Reading names files: the header checked, then every table, list and text bounded by the file
// before anything is allocated or read.
#include "media/names_file.h"

#include <algorithm>
#include <new>

#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"

namespace scrivan {
namespace {

int16_t int16At(const unsigned char* bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }

int32_t int32At(const unsigned char* bytes) {
    return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24);
}

NamesFileHeader decodeHeader(const unsigned char* bytes) {
    NamesFileHeader header;
    std::copy(bytes, bytes + 4, header.magic);
    header.version = int16At(bytes + 4);
    header.attributeCount = int16At(bytes + 6);
    header.attributeOffset = int32At(bytes + 8);
    header.nameListSize = int32At(bytes + 12);
    header.nameListOffset = int32At(bytes + 16);
    header.notesSize = int32At(bytes + 20);
    header.notesOffset = int32At(bytes + 24);
    header.primaryCount = int16At(bytes + 28);
    return header;
}

// No negative count, size or offset, and the primary attributes within the table.
bool fieldsAreSound(const NamesFileHeader& header) {
    int lastEntry = std::max(0, header.attributeCount - 1);
    return header.attributeCount >= 0 && header.primaryCount >= 0 && header.primaryCount <= lastEntry &&
           header.attributeOffset >= 0 && header.nameListSize >= 0 && header.nameListOffset >= 0 &&
           header.notesSize >= 0 && header.notesOffset >= 0;
}

// The text of bytes up to the first zero byte or the end.
std::string zeroEnded(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

// The text from pos up to the next zero byte or the end of the list; pos moves past the zero.
std::string_view nextText(std::string_view list, size_t& pos) {
    size_t end = std::min(list.find('\0', pos), list.size());
    std::string_view text = list.substr(pos, end - pos);
    pos = std::min(end + 1, list.size());
    return text;
}

// The records up to the first empty name or the end of the stored list; a record the end cuts
// off keeps what was stored of it, and indices beyond the attribute table are left out.
std::vector<NameRecord> parseNameList(std::string_view list, size_t attributeCount) {
    std::vector<NameRecord> records;
    size_t pos = 0;
    while (pos < list.size() && list[pos] != '\0') {
        NameRecord record;
        record.name = nextText(list, pos);
        for (unsigned char index : nextText(list, pos))
            if (index < attributeCount)
                record.attributes.push_back(index);
        record.information = nextText(list, pos);
        records.push_back(std::move(record));
    }
    return records;
}

// Every text of the file in UTF-8: kept when all of them are valid UTF-8, else read as Windows-1252.
void decodeTexts(NamesFile& names) {
    std::vector<std::string*> texts;
    for (std::string& attribute : names.attributes)
        texts.push_back(&attribute);
    for (NameRecord& record : names.names) {
        texts.push_back(&record.name);
        texts.push_back(&record.information);
    }
    if (names.notes)
        texts.push_back(&*names.notes);
    if (std::all_of(texts.begin(), texts.end(), [](const std::string* text) { return isValidUtf8(*text); }))
        return;
    for (std::string* text : texts)
        *text = windows1252ToUtf8(*text);
}

class NamesFileReader {
public:
    NamesFileReader(std::string path, NamesFile& names) : path_(std::move(path)), names_(names) {}

    bool read();

private:
    bool fail(std::string_view text);
    bool failNaming(const char* format);
    bool readHeader();
    bool readRegion(int32_t offset, int64_t size, std::string& bytes, const char* readError, const char* memoryError);
    bool readAttributes();
    bool readNameList();
    bool readNotes();

    std::string path_;
    NamesFile& names_;
    FileHandle file_;
    long long fileSize_ = 0;
};

bool NamesFileReader::fail(std::string_view text) {
    showMessage("%.*s", static_cast<int>(text.size()), text.data());
    file_.reset();
    freeNames(names_);
    return false;
}

bool NamesFileReader::failNaming(const char* format) {
    std::string text = formatText(format, path_.c_str());
    return fail(text);
}

bool NamesFileReader::readHeader() {
    unsigned char bytes[NamesFileHeaderSize];
    fileSize_ = getFileSize(file_.get());
    if (fileSize_ < static_cast<long long>(NamesFileHeaderSize) ||
        std::fread(bytes, 1, sizeof bytes, file_.get()) != sizeof bytes)
        return failNaming("Error reading name file header for %s");
    names_.header = decodeHeader(bytes);
    if (std::string_view(names_.header.magic, 4) != NamesFileMagic)
        return failNaming("The file %s is not a properly formatted names file");
    if (names_.header.version != NamesFileVersion)
        return failNaming("The file %s is not compatible with this version of the application.");
    if (!fieldsAreSound(names_.header))
        return failNaming("The file %s is not a properly formatted names file");
    return true;
}

// The bytes of a region that lies within the file; a region beyond its end, a failing seek and a
// short read are the region's read error.
bool NamesFileReader::readRegion(int32_t offset, int64_t size, std::string& bytes, const char* readError,
                                 const char* memoryError) {
    if (int64_t{offset} + size > fileSize_)
        return fail(readError);
    try {
        bytes.assign(static_cast<size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        return fail(memoryError);
    }
    if (std::fseek(file_.get(), offset, SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
        return fail(readError);
    return true;
}

bool NamesFileReader::readAttributes() {
    std::string table;
    int64_t size = int64_t{names_.header.attributeCount} * static_cast<int64_t>(NamesAttributeEntrySize);
    if (!readRegion(names_.header.attributeOffset, size, table, "Error reading attribute list",
                    "No memory for attribute list"))
        return false;
    for (size_t at = 0; at < table.size(); at += NamesAttributeEntrySize)
        names_.attributes.push_back(zeroEnded(std::string_view(table).substr(at, NamesAttributeEntrySize)));
    return true;
}

bool NamesFileReader::readNameList() {
    std::string list;
    if (!readRegion(names_.header.nameListOffset, names_.header.nameListSize, list, "Error reading name list",
                    "No memory for name list"))
        return false;
    names_.names = parseNameList(list, names_.attributes.size());
    return true;
}

bool NamesFileReader::readNotes() {
    if (names_.header.notesOffset <= 0 || names_.header.notesSize <= 0)
        return true;
    std::string notes;
    if (!readRegion(names_.header.notesOffset, names_.header.notesSize, notes, "Error reading notes",
                    "Error allocating space for name notes"))
        return false;
    names_.notes = zeroEnded(notes);
    return true;
}

bool NamesFileReader::read() {
    freeNames(names_);
    file_ = openFile(path_, FileAccess::Read);
    if (!file_)
        return failNaming("Can't open names file '%s'");
    if (!readHeader() || !readAttributes() || !readNameList() || !readNotes())
        return false;
    file_.reset();
    decodeTexts(names_);
    names_.path = path_;
    names_.loaded = true;
    return true;
}

}  // namespace

bool readNamesFile(std::string_view name, NamesFile& names) {
    bool isPath = name.find_first_of("\\/") != std::string_view::npos;
    return NamesFileReader(isPath ? std::string(name) : sourceFilePath(name), names).read();
}

void freeNames(NamesFile& names) { names = NamesFile{}; }

std::vector<int> primaryAttributes(const NamesFile& names) {
    std::vector<int> indices;
    for (int index = 1; index <= names.header.primaryCount && index < static_cast<int>(names.attributes.size()); ++index)
        indices.push_back(index);
    return indices;
}

std::vector<int> secondaryAttributes(const NamesFile& names) {
    std::vector<int> indices;
    for (int index = std::max(1, names.header.primaryCount + 1); index < static_cast<int>(names.attributes.size());
         ++index)
        indices.push_back(index);
    return indices;
}

}  // namespace scrivan
