// Loading data sheets into their game systems: the loads that sheets and the settings ask for, with
// the data sheets each names, unloading, reloading all, and freeing every game system at exit.
#include "gamesystem/data_sheet_loading.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/files.h"
#include "files/help_files.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_list.h"
#include "gamesystem/data_sheet_reader.h"
#include "gamesystem/game_systems.h"
#include "gamesystem/sheet_data_sheets.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_reader.h"

namespace scrivan {
namespace {

// The data sheets being read with the data sheets they name: one named again while it is read
// counts as loaded, so that data sheets naming each other load once each.
std::vector<std::string> sheetsBeingLoaded;

// The tags of the data sheets unloaded, with their file names: the open sheets' copies of their
// definitions are replaced when a data sheet of that file name is read again.
struct UnloadedTag {
    int32_t tag;
    std::string fileName;
};
std::vector<UnloadedTag> unloadedTags;

std::vector<int32_t> takeUnloadedTags(std::string_view fileName) {
    std::vector<int32_t> tags;
    std::erase_if(unloadedTags, [&](const UnloadedTag& unloaded) {
        if (!equalsNoCase(unloaded.fileName, fileName))
            return false;
        tags.push_back(unloaded.tag);
        return true;
    });
    return tags;
}

// Shown when a load, unload or reload is asked for while a read is running (the shell dispatches
// events during a read, so a command can arrive then).
bool refuseWhileReading() {
    if (!dataSheetReadInProgress())
        return false;
    showMessageBox("Data Sheets", MsgIconWarning,
                   "A data sheet is being read. Try again when the reading has finished.");
    return true;
}

int cannotOpen(std::string_view fileName) {
    std::string name(fileName);
    showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning, "Cannot open data sheet '%s'.", name.c_str());
    return 0;
}

// What a read leaves in its record once the game system took its definitions.
void releaseDataSheetRecord(FileInfo& record) {
    clearFileInfo(&record);
    closeStoredFile(record.reader);
}

void discardDataSheetRecord(FileInfo* record) {
    if (record)
        releaseDataSheetRecord(*record);
    delete record;
}

// Reads the file with a record and registers it when the read succeeds; the record is released
// unless the caller keeps it.
int readAndRegister(FileInfo& record, std::string_view path, std::string_view fileName, bool keep = false) {
    record.kind = FileDataSheet;
    record.name = fileName;
    record.path = path;
    int32_t tag = 0;
    int32_t level = 0;
    sheetsBeingLoaded.emplace_back(fileName);
    int ok = readDataSheet(record, allGameSystems(), &tag, true, true, &level);
    sheetsBeingLoaded.pop_back();
    if (ok)
        ok = registerOpenDataSheet(record.gameSystemName.view(), path, tag, record.help.view(), level);
    if (!keep || !ok)
        releaseDataSheetRecord(record);
    return ok;
}

// Unloads without the checks of the command (loading and reloading unload first).
int unloadFrom(GameSystem& system, std::string_view fileName) {
    std::string name = fileNamePart(fileName);
    OpenDataSheet** link = &system.dataSheets;
    while (*link && !equalsNoCase((*link)->fileName, name))
        link = &(*link)->next;
    if (!*link)
        return 0;
    OpenDataSheet* sheet = *link;
    for (FileInfo* open : openSheetsOfGameSystem(system.name.view()))
        keepItemsDataSheet(*open, sheet->dataSheetTag);
    unloadedTags.push_back({sheet->dataSheetTag, sheet->fileName});
    removeDataSheetContents(system, sheet->dataSheetTag);
    *link = sheet->next;
    delete sheet;
    // The game system's level is that of the data sheets still loaded (the first of them, as loading
    // them in their order would give it), so a data sheet read again is compared with the others and
    // not with its own old version; with none left the next data sheet loaded gives it its own.
    system.level = system.dataSheets ? system.dataSheets->level : -1;
    return 1;
}

// The missing data sheets a gathering holds back, each with the files that named it.
struct MissingDataSheet {
    std::string fileName;
    std::vector<std::string> namers;
};
int gatherings = 0;
std::vector<MissingDataSheet> missing;

void showNotFound(const MissingDataSheet& file) {
    std::string named;
    for (size_t i = 0; i < file.namers.size(); ++i)
        named += (i == 0 ? "" : i + 1 == file.namers.size() ? " and " : ", ") + file.namers[i];
    showMessageBox("Data Sheet Not Found", MsgIconWarning,
                   "The data sheet file %s%s cannot be found. It should be located in the directory where the "
                   "application was installed.",
                   file.fileName.c_str(), named.empty() ? "" : (", named by " + named + ",").c_str());
}

void notFound(const std::string& fileName, const std::string& namer) {
    MissingDataSheet* file = nullptr;
    if (gatherings > 0)
        for (MissingDataSheet& held : missing)
            if (equalsNoCase(held.fileName, fileName))
                file = &held;
    if (!file) {
        missing.push_back({fileName, {}});
        file = &missing.back();
    }
    if (!namer.empty() && std::find(file->namers.begin(), file->namers.end(), namer) == file->namers.end())
        file->namers.push_back(namer);
    if (gatherings == 0) {
        MissingDataSheet shown = std::move(missing.back());
        missing.pop_back();
        showNotFound(shown);
    }
}

// The data sheets that did not read under the gathering, and the noting of the sheet being read.
std::vector<std::string> unreadGathered;
DataSheetLoadsNoted* noting = nullptr;

void noteLoad(const FileInfo* sheet, const std::string& fileName, bool loaded) {
    if (!noting)
        return;
    if (sheet && sheet->kind == FileDataSheet) {  // one data sheet naming another: not the sheet's
        if (loaded)
            noting->loadedThrough.emplace_back(fileName, fileNamePart(sheet->name.view()));
        return;
    }
    std::vector<std::string>& into = loaded ? noting->loaded : noting->unread;
    if (std::none_of(into.begin(), into.end(), [&](const std::string& name) { return equalsNoCase(name, fileName); }))
        into.push_back(fileName);
}

}  // namespace

int readDataSheet(FileInfo& record, GameSystem*& list, int32_t* tagOut, bool loadReferenced, bool removeDuplicates,
                  int32_t* levelOut) {
    if (!readDataSheetBody(record, list, tagOut, removeDuplicates, levelOut))
        return 0;
    if (loadReferenced)
        for (DataFileRef* ref = record.dataFiles; ref; ref = ref->next)
            ensureDataSheetLoaded(&record, ref->name, false);
    GameSystem* system = record.gameSystem;
    if (!system || !record.definitions)
        return 1;
    std::string fileName = fileNamePart(record.name.view());
    pushDefinitionsToOpenSheets(system->name.view(), record.definitions, takeUnloadedTags(fileName), fileName);
    Definition** tail = &system->definitions;
    while (*tail)
        tail = &(*tail)->next;
    *tail = record.definitions;
    record.definitions = nullptr;
    return 1;
}

int ensureDataSheetLoaded(FileInfo* sheet, std::string_view name, bool addReference) {
    std::string fileName = fileNamePart(name);
    if (addReference && sheet)
        addDataFileRef(*sheet, fileName);
    if (findOpenDataSheet(fileName, nullptr))
        return 1;
    for (const std::string& loading : sheetsBeingLoaded)
        if (equalsNoCase(loading, fileName))
            return 1;
    if (refuseWhileReading())
        return 0;
    std::string path = sourceFilePath(fileName);
    if (fileName.empty() || !fileExists(path)) {
        std::string namer;
        if (sheet && !sheet->name.empty()) {
            namer = fileNamePart(sheet->name.view());
            for (const DataFileRef* ref = sheet->dataFiles; ref; ref = ref->next)
                if (equalsNoCase(ref->name, fileName) && ref->sourceLine > 0)
                    namer += " (line " + std::to_string(ref->sourceLine) + ")";
        }
        notFound(fileName, namer);
        return 0;
    }
    if (gatherings > 0 && std::any_of(unreadGathered.begin(), unreadGathered.end(),
                                      [&](const std::string& name) { return equalsNoCase(name, fileName); })) {
        noteLoad(sheet, fileName, false);
        return 0;
    }
    auto record = std::make_unique<FileInfo>();
    int ok = openStoredFile(record->reader, locateFile(path)) ? readAndRegister(*record, path, fileName)
                                                              : cannotOpen(fileName);
    noteLoad(sheet, fileName, ok != 0);
    if (!ok && gatherings > 0 && suppressMessages == 0)  // told: not read again for the next sheet
        unreadGathered.push_back(fileName);
    return ok;
}

DataSheetLoadsNoted::DataSheetLoadsNoted() : previous_(std::exchange(noting, this)) {}

DataSheetLoadsNoted::~DataSheetLoadsNoted() { noting = previous_; }

MissingDataSheetsGathered::MissingDataSheetsGathered() { ++gatherings; }

MissingDataSheetsGathered::~MissingDataSheetsGathered() {
    if (--gatherings > 0)
        return;
    unreadGathered.clear();
    std::vector<MissingDataSheet> shown = std::move(missing);
    missing.clear();
    for (const MissingDataSheet& file : shown)
        showNotFound(file);
}

void installGameSystemHooks() {
    SheetReadHooks& hooks = sheetReadHooks();
    hooks.findGameSystem = [](std::string_view name) {
        registerGameSystem(name);
        return getGameSystem(name, allGameSystems());
    };
    hooks.ensureDataSheetLoaded = [](FileInfo& sheet, std::string_view name) {
        return ensureDataSheetLoaded(&sheet, name, false);
    };
    hooks.defineDataSheetValues = [](FileInfo& sheet) {
        return sheet.gameSystem ? defineDataSheetValues(sheet, sheet.gameSystem->definitions) : 1;
    };
    hooks.nameDataSheets = [](FileInfo& sheet) { nameSheetDataSheets(sheet); };
}

int loadDataSheet(std::string_view path, std::string_view fileName) {
    if (refuseWhileReading())
        return 0;
    GameSystem* system = nullptr;
    if (!fileName.empty() && findOpenDataSheet(fileName, &system))
        unloadFrom(*system, fileName);
    auto record = std::make_unique<FileInfo>();
    if (!openStoredFile(record->reader, locateFile(path)))
        return cannotOpen(fileName);
    showBusyCursor(true);
    int ok = readAndRegister(*record, path, fileNamePart(fileName.empty() ? path : fileName));
    showBusyCursor(false);
    return ok;
}

std::unique_ptr<FileInfo, void (*)(FileInfo*)> loadDataSheetRecord(std::string_view path, std::string_view fileName) {
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> none(nullptr, discardDataSheetRecord);
    if (refuseWhileReading())
        return none;
    GameSystem* system = nullptr;
    if (!fileName.empty() && findOpenDataSheet(fileName, &system))
        unloadFrom(*system, fileName);
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> record(new FileInfo, discardDataSheetRecord);
    if (!openStoredFile(record->reader, locateFile(path))) {
        cannotOpen(fileName);
        return none;
    }
    showBusyCursor(true);
    int ok = readAndRegister(*record, path, fileNamePart(fileName.empty() ? path : fileName), true);
    showBusyCursor(false);
    return ok ? std::move(record) : std::move(none);
}

int unloadDataSheet(std::string_view gameSystemName, std::string_view fileName) {
    if (refuseWhileReading())
        return 0;
    GameSystem* system = findGameSystem(gameSystemName);
    return system ? unloadFrom(*system, fileName) : 0;
}

void loadStartupDataSheets() {
    MissingDataSheetsGathered gathered;
    for (const std::string& name : startupDataSheets())
        loadDataSheet(sourceFilePath(name), name);
}

int reloadAllDataSheets() {
    if (refuseWhileReading())
        return 0;
    struct Loaded {
        std::string path;
        std::string fileName;
    };
    std::vector<Loaded> loaded;
    for (GameSystem* system = allGameSystems(); system; system = system->next) {
        std::vector<std::string> names;
        for (OpenDataSheet* sheet = system->dataSheets; sheet; sheet = sheet->next) {
            names.push_back(sheet->fileName);
            loaded.push_back({sheet->path.empty() ? sourceFilePath(sheet->fileName) : sheet->path, sheet->fileName});
        }
        for (const std::string& name : names)
            unloadFrom(*system, name);
        freeSheetSymbolTable(system->sheet.symbolTable);
        system->sheet.symbolTable = nullptr;
        for (Definition* definition = system->definitions; definition; definition = definition->next)
            definition->symbol = nullptr;
    }
    int all = 1;
    MissingDataSheetsGathered gathered;
    for (const Loaded& sheet : loaded)
        all &= loadDataSheet(sheet.path, sheet.fileName);
    return all;
}

bool freeAllGameSystems() {
    if (dataSheetReadInProgress())
        return false;
    GameSystem*& list = allGameSystems();
    while (list) {
        GameSystem* system = list;
        list = system->next;
        freeGameSystemContents(system);
        delete system;
    }
    return true;
}

}  // namespace scrivan
