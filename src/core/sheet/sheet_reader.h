// The character-sheet reader: a stored sheet or template read into its FileInfo (info, definitions,
// dialogs, lists, data-file references, associated files, Window menu order), the kinds of data
// files, and the map of open sheets by id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/file_header.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// Prepares a record for reading: creation stamp, modified flag cleared, read buffer reset, the notes
// window unplaced, and a new symbol table owned by the sheet. 1, or 0 when the table cannot be made.
int initFileInfo(FileInfo& sheet);

// Reads the sheet whose file is open in sheet.reader (the opener has set kind, name and path):
// readCharacterSheet with data-sheet tag 0, loading the data sheets it names. 1, or 0 after a message;
// on 0 the sheet's symbol table is freed and the caller discards the record.
int readSheet(FileInfo& sheet);
// While one lives, a sheet read (readSheet and what calls it) records the data sheets it names
// without loading them: a look at a file that should not bring in data sheets the user never chose.
class DataSheetLoadsHeld {
public:
    DataSheetLoadsHeld();
    ~DataSheetLoadsHeld();
    DataSheetLoadsHeld(const DataSheetLoadsHeld&) = delete;
    DataSheetLoadsHeld& operator=(const DataSheetLoadsHeld&) = delete;
};
// Reads the whole file; the tag is given to every list item read. 1, or 0 after a message.
int readCharacterSheet(FileInfo& sheet, int32_t dataSheetTag, bool loadDataSheets);

// Opens the file into the record (kind by extension: ".cst" a template, else a sheet; name and path
// set), reads it with readSheet and closes it. 1, or 0 after a message ("Cannot open file %s." when
// it cannot be opened).
int readSheetFile(FileInfo& sheet, const std::filesystem::path& path);
// The same for stored bytes held in memory, shown under the name.
int readSheetBytes(FileInfo& sheet, std::vector<uint8_t> bytes, std::string_view name, int32_t kind);

// A new record read from the file, or null after a message (the record is freed).
std::unique_ptr<FileInfo, void (*)(FileInfo*)> loadSheetFile(const std::filesystem::path& path);
std::unique_ptr<FileInfo, void (*)(FileInfo*)> loadSheetBytes(std::vector<uint8_t> bytes, std::string_view name,
                                                              int32_t kind = FileCharacterSheet);

// ---- sections (each returns 1, or 0 after its message)

int readInfoSection(FileInfo& sheet);
// Reads "define" entries into the chain of the record; when `define` is set each is defined in the
// table (failures are reported and the entry stays without a symbol).
int readDefineSection(FileInfo& sheet, SymbolTable* table, int32_t dataSheetTag, bool define);
int readDataFileList(FileInfo& sheet, bool load);
int readAssocFiles(FileInfo& sheet);

// Adds the file-name part of a data sheet's name to the sheet's data-file references unless it is
// there (without case); the reference, new or found.
DataFileRef* addDataFileRef(FileInfo& sheet, std::string_view name);

// ---- item levels (through the item value engine's hooks)

int setSheetItemLevels(FileInfo& sheet);
int setListItemLevels(FileInfo& sheet, ListWindow& list);
int setSublistItemLevels(FileInfo& sheet, ListWindow& list, ListItem& sublist);

// ---- open sheets

// The open sheet with that id, or null.
FileInfo* findOpenSheet(int32_t id);
void unregisterOpenSheet(FileInfo* sheet);

// ---- file kinds

// The FileKind of a file: -2 when it cannot be opened (a folder too), -1 when not recognised. Fills the game-system
// name (cut to size - 1 bytes) and, when asked, a new header.
int getFileKind(const std::string& path, std::string* gameSystem, size_t size, std::unique_ptr<FileHeader>* header);

}  // namespace scrivan
