// The data-file catalogue: scanning the source directory by pattern and kind, and the lists the
// pickers show.
#include "gamesystem/catalogue.h"

#include <filesystem>
#include <memory>

#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "sheet/sheet_reader.h"

namespace scrivan {
namespace {

// Keeps a chain of data-file entries in step with the source directory and builds picker rows from
// it. A scan marks the entries of one kind unseen, walks the matching files, keeps those with an
// unchanged write time, reads the headers of the others and finally drops what stayed unseen. The
// chain and the read counter are shared by all functions here without locking.
CatalogEntry* catalog = nullptr;
int64_t headerReads = 0;

int64_t lastWriteOf(const std::string& path) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(locateFile(path), error);
    // The count is used only to test for equality with a stored one; a failed query gives 0.
    return error ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

// Unlinks and frees the entries the test picks.
template <class Test>
void removeEntries(Test test) {
    // Pointing at the link instead of the entry lets the first entry be removed like any other.
    CatalogEntry** link = &catalog;
    while (*link) {
        CatalogEntry* entry = *link;
        if (!test(*entry)) {
            link = &entry->next;
            continue;
        }
        *link = entry->next;
        delete entry;
    }
}

// Reads the file's header and enters it when it is of the kind asked.
void catalogueFile(const std::string& fileName, int kind, int64_t lastWrite) {
    std::string gameSystem;
    std::unique_ptr<FileHeader> header;
    // Counted before the kind is known, so files that turn out to be of another kind count too.
    ++headerReads;
    int found = getFileKind(sourceFilePath(fileName), &gameSystem, MaxGameSystemChars + 1, &header);
    // A file of another kind leaves no entry, so the next scan that meets it reads its header
    // again.
    if (found != kind)
        return;
    if (!gameSystem.empty())
        registerGameSystem(gameSystem);
    auto* entry = new CatalogEntry;
    if (header) {
        entry->header = *header;
    } else {
        // Without a header the game system name is still stored, because fillFileList filters by
        // it.
        entry->header.gameSystem = gameSystem;
    }
    entry->kind = kind;
    entry->fileName = fileName;
    entry->lastWrite = lastWrite;
    // Must be set here, or the removal that ends scanCatalog would drop the new entry.
    entry->seen = true;
    entry->next = catalog;
    catalog = entry;
}

}  // namespace

void scanCatalog(std::string_view pattern, int kind) {
    for (CatalogEntry* entry = catalog; entry; entry = entry->next)
        if (entry->kind == kind)
            entry->seen = false;
    for (const FoundFile& file : findFiles(sourceFilePath(pattern), false)) {
        if (file.isFolder)
            continue;
        int64_t lastWrite = lastWriteOf(sourceFilePath(file.name));
        if (CatalogEntry* known = findCatalogEntry(file.name)) {
            if (known->lastWrite == lastWrite) {
                known->seen = true;
                continue;
            }
            // The old entry goes before the file is read again, so a file name has no second
            // entry, and a file whose kind has changed disappears from this kind's list.
            removeEntries([known](const CatalogEntry& entry) { return &entry == known; });
        }
        catalogueFile(file.name, kind, lastWrite);
    }
    // Other kinds are left alone. Entries of this kind that an earlier scan found under a
    // different pattern are dropped as well, unless this pattern matches them.
    removeEntries([kind](const CatalogEntry& entry) { return entry.kind == kind && !entry.seen; });
}

std::vector<FileListRow> fillFileList(const std::string* gameSystem, std::string_view pattern, int kind) {
    scanCatalog(pattern, kind);
    std::vector<FileListRow> rows;
    for (const CatalogEntry* entry = catalog; entry; entry = entry->next)
        if (entry->kind == kind && (!gameSystem || equalsNoCase(entry->header.gameSystem.view(), *gameSystem)))
            rows.push_back({entry->fileName, entry});
    return rows;
}

std::string_view fileListDescription(const CatalogEntry* entry) {
    return entry ? std::string_view(entry->header.description) : std::string_view();
}

const FileHeader* fileListHeader(const CatalogEntry* entry) { return entry ? &entry->header : nullptr; }

CatalogEntry* findCatalogEntry(std::string_view fileName) {
    for (CatalogEntry* entry = catalog; entry; entry = entry->next)
        if (equalsNoCase(entry->fileName, fileName))
            return entry;
    return nullptr;
}

const CatalogEntry* catalogEntries() { return catalog; }

int64_t catalogHeaderReads() { return headerReads; }

void freeCatalog() {
    removeEntries([](const CatalogEntry&) { return true; });
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    // Compared as whole characters: the tail of the same byte length, when it starts a character.
    std::string_view tail = text.substr(text.size() - suffix.size());
    // A tail that begins with a continuation byte would start inside a character, so it does not
    // count as a match. An empty suffix matches every text.
    return (tail.empty() || (static_cast<unsigned char>(tail[0]) & 0xC0) != 0x80) && equalsNoCase(tail, suffix);
}

bool isCharacterListFile(std::string_view path) { return endsWithNoCase(path, ".clist"); }

}  // namespace scrivan
