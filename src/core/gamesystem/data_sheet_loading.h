// Loading data sheets into their game systems: on a sheet's demand, from the settings at start-up,
// by command (load, unload, reload all), and freeing every game system at exit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/records.h"

namespace scrivan {

// Reads the data sheet whose file the record's reader has open into the record (kind 6, name and path set by
// the caller) and its game system, found by name in the list. On success, the data sheets it names
// are loaded when asked, and its definitions are defined in the open sheets of its game system and
// handed to the game system. The tag and level of the read come back. 1, or 0 after a message;
// a failed read leaves the game system as it was before.
int readDataSheet(FileInfo& record, GameSystem*& list, int32_t* tagOut, bool loadReferenced, bool removeDuplicates,
                  int32_t* levelOut);

// Loads the data sheet of that file name from the source directory unless it is loaded (a folder in
// the name is dropped); records the file name in the sheet's references when asked. 1 or 0.
int ensureDataSheetLoaded(FileInfo* sheet, std::string_view name, bool addReference);
// While one lives, "Data Sheet Not Found" waits: once the outermost ends, one box comes for each
// missing file, naming every file that asked for it (and its line where known), so that a command
// over many sheets asks once.
class MissingDataSheetsGathered {
public:
    MissingDataSheetsGathered();
    ~MissingDataSheetsGathered();
    MissingDataSheetsGathered(const MissingDataSheetsGathered&) = delete;
    MissingDataSheetsGathered& operator=(const MissingDataSheetsGathered&) = delete;
};
// While one lives, the data sheets that a sheet's read loads because the sheet names them, and
// those it names that could not be read, are noted in it by file name (the innermost one notes).
// Under a MissingDataSheetsGathered, a data sheet that could not be read is not read again for
// another sheet: its message comes once.
class DataSheetLoadsNoted {
public:
    DataSheetLoadsNoted();
    ~DataSheetLoadsNoted();
    DataSheetLoadsNoted(const DataSheetLoadsNoted&) = delete;
    DataSheetLoadsNoted& operator=(const DataSheetLoadsNoted&) = delete;
    std::vector<std::string> loaded;
    std::vector<std::string> unread;
    // The data sheets loaded because a data sheet loaded so named them: {file name, named by}.
    std::vector<std::pair<std::string, std::string>> loadedThrough;

private:
    DataSheetLoadsNoted* previous_;
};
// Installs the sheet reader's hooks of this layer: the game system of a "gamesystem" name, the
// loading of the data sheets a sheet names (ensureDataSheetLoaded) and the shared definitions.
void installGameSystemHooks();
// Loads the data sheet at the path, replacing a loaded one of the same file name. 1 or 0.
int loadDataSheet(std::string_view path, std::string_view fileName);
// Loads as loadDataSheet does and keeps the record read (its header and lists, for the data-sheet
// listing); null after a message.
std::unique_ptr<FileInfo, void (*)(FileInfo*)> loadDataSheetRecord(std::string_view path, std::string_view fileName);
// Removes what the loaded data sheet added to its game system. 1, or 0 when it is not loaded.
int unloadDataSheet(std::string_view gameSystemName, std::string_view fileName);
// Loads every "datasheet%d" of the settings section "Data Sheets", from 0 to the first empty one.
void loadStartupDataSheets();
// Unloads every loaded data sheet and loads each again from the path it was loaded from. 1 or 0.
int reloadAllDataSheets();

// Frees every game system of the list and empties it (at exit, and before a rebuild). Refused
// (false) while a data sheet is being read.
bool freeAllGameSystems();

}  // namespace scrivan
