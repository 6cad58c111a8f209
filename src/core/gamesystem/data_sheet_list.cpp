// The start-up list of data sheets in the settings, and the listing of the data sheets a user can
// load, unload and put on that list.
#include "gamesystem/data_sheet_list.h"

#include <algorithm>
#include <memory>

#include "base/registry_settings.h"
#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "sheet/file_header.h"
#include "sheet/sheet_reader.h"

namespace scrivan {

// A missing value reads as the empty default, so a gap ends the list too: with datasheet0,
// datasheet1 and datasheet3 set, two names come back. MaxRegistryListEntries bounds the loop.
std::vector<std::string> startupDataSheets() {
    std::vector<std::string> names;
    std::unique_ptr<ProgramKey> key = openProgramKey();
    for (int index = 0; index < MaxRegistryListEntries; ++index) {
        std::string name = readRegistryString(key.get(), setting::DataSheetsSection,
                                              "datasheet" + std::to_string(index), "", MaxPathChars + 1);
        if (name.empty())
            break;
        names.push_back(std::move(name));
    }
    return names;
}

bool writeStartupDataSheets(const std::vector<std::string>& names) {
    // Counted before the first write, because the new values would change what the old list seems
    // to hold. Going from five names to two writes 0 and 1, removes 3 to 5 and leaves 2 to be
    // emptied at the end.
    size_t before = startupDataSheets().size();
    std::unique_ptr<ProgramKey> key = openProgramKey();
    for (size_t index = 0; index < names.size(); ++index)
        if (!writeRegistryString(key.get(), setting::DataSheetsSection, "datasheet" + std::to_string(index),
                                 names[index]))
            return false;
    // The empty value ends the list; the names of a longer list past it are taken out, so that a
    // later addition does not bring them back.
    for (size_t index = names.size() + 1; index <= before; ++index)
        key->store().remove(std::string(setting::DataSheetsSection), "datasheet" + std::to_string(index));
    return writeRegistryString(key.get(), setting::DataSheetsSection, "datasheet" + std::to_string(names.size()), "");
}

// Builds the rows in three passes: files found, data sheets loaded, start-up names. Later passes
// fill in the row of the same file name, compared without case, or add one at the end, so a file
// name gets one row.
std::vector<DataSheetListing> listDataSheets() {
    std::vector<DataSheetListing> rows;
    auto rowOf = [&rows](std::string_view fileName) -> DataSheetListing* {
        for (DataSheetListing& row : rows)
            if (equalsNoCase(row.fileName, fileName))
                return &row;
        return nullptr;
    };
    // Read here rather than through the catalogue, whose scans keep one pattern to a kind.
    std::vector<DataSheetListing> found;
    for (std::string_view pattern : {"*.mds", "*.cds"})
        for (const FoundFile& file : findFiles(sourceFilePath(pattern), false)) {
            std::string path = sourceFilePath(file.name);
            std::string gameSystem;
            std::unique_ptr<FileHeader> header;
            // The pattern only picks candidates; the kind found for the file decides whether it is
            // listed.
            int kind = getFileKind(path, &gameSystem, MaxGameSystemChars + 1, &header);
            if (file.isFolder || (kind != FileDataSheet && kind != FileMacroDataSheet))
                continue;
            found.push_back({file.name, path, gameSystem, header ? header->description : std::string()});
        }
    // Only the files found are sorted. Rows added by the later passes follow in the order they are
    // met.
    std::sort(found.begin(), found.end(), [](const DataSheetListing& a, const DataSheetListing& b) {
        return compareNoCaseText(a.fileName, b.fileName) < 0;
    });
    for (DataSheetListing& row : found)
        if (!rowOf(row.fileName))
            rows.push_back(std::move(row));
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        for (OpenDataSheet* sheet = system->dataSheets; sheet; sheet = sheet->next) {
            DataSheetListing* row = rowOf(sheet->fileName);
            if (!row) {
                // Adding a row can move the vector's storage, so the pointer is taken again from
                // the new last row.
                rows.push_back({sheet->fileName, sheet->path, {}, {}});
                row = &rows.back();
            }
            row->loaded = true;
            // The game system that holds the data sheet takes precedence over the one found for
            // the file.
            row->gameSystem = system->name.str();
            if (!sheet->path.empty())
                row->path = sheet->path;
        }
    std::vector<std::string> startup = startupDataSheets();
    for (size_t index = 0; index < startup.size(); ++index) {
        // A start-up entry may carry a folder, while rows are matched by file name alone.
        std::string fileName = fileNamePart(startup[index]);
        DataSheetListing* row = rowOf(fileName);
        if (!row) {
            rows.push_back({fileName, sourceFilePath(startup[index]), {}, {}});
            row = &rows.back();
            // Checked just for rows made here; the others keep the default of true, even a loaded
            // data sheet whose file has gone since.
            row->exists = fileExists(row->path);
        }
        // The first place counts when a name is listed twice: for a.mds, b.mds, A.mds the row of
        // a.mds keeps 0.
        if (row->startup < 0)
            row->startup = static_cast<int>(index);
    }
    return rows;
}

}  // namespace scrivan
