// The catalogue of data files that the pickers list: every file a picker has scanned, with its kind,
// header facts and last-write time, so that a rescan reads only new or changed files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/file_header.h"

namespace scrivan {

// One catalogued file; the chain holds the entry added last first.
struct CatalogEntry {
    CatalogEntry* next = nullptr;
    int32_t kind = 0;  // FileKind
    FileHeader header;
    std::string fileName;  // without folder
    int64_t lastWrite = 0;
    bool seen = false;
};

// What a picker shows for a catalogued file: the file name as the row text and the entry behind it.
struct FileListRow {
    std::string text;
    const CatalogEntry* entry = nullptr;
};

// Rescans the source directory for the pattern, then lists every entry of the kind whose header
// names the game system (without case; any game system for null), in chain order. The entries stay
// valid until the next scan or freeCatalog.
std::vector<FileListRow> fillFileList(const std::string* gameSystem, std::string_view pattern, int kind);
// Brings the entries of the kind up to date with the files of the source directory that match the
// pattern: new and changed files are read, files gone are dropped.
void scanCatalog(std::string_view pattern, int kind);
// The description of the entry; empty for none.
std::string_view fileListDescription(const CatalogEntry* entry);
// The header of the entry, or null.
const FileHeader* fileListHeader(const CatalogEntry* entry);
// The entry of the file name (without case), or null.
CatalogEntry* findCatalogEntry(std::string_view fileName);
// The first entry of the chain.
const CatalogEntry* catalogEntries();
// How many file headers the scans have read so far.
int64_t catalogHeaderReads();
// Frees every entry (at the end of the program).
void freeCatalog();

// The text is at least as long as the suffix and ends with it, compared without case.
bool endsWithNoCase(std::string_view text, std::string_view suffix);
// A character list (".clist").
bool isCharacterListFile(std::string_view path);

}  // namespace scrivan
