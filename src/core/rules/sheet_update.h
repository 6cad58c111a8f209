// Bringing a character sheet's items up to date with the master items of the loaded data sheets:
// each item takes its master item's definition (formulas, checks, options offered, requirements,
// automatic items, flags) and keeps what the player chose (name, alias, level text, chosen option
// values, notes). The sheet is read with the update in place before any level is set, so a sheet
// stored with a definition that no longer works reads with the one that does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/sheet_records.h"

namespace scrivan {

// What an update did to one sheet, one line an item ("Skills: Herblore: formula, options").
struct SheetUpdateReport {
    // The data sheets the sheet names that its read loaded (they were not loaded), and those it
    // names that could not be read (their items then have no master item).
    std::vector<std::string> loadedDataSheets;
    std::vector<std::string> unreadDataSheets;
    // Those of loadedDataSheets the updated sheet no longer names (none of its items and values come
    // from them): unloaded again once it is saved, so that a data sheet the user unloaded stays out.
    std::vector<std::string> unloadedAgain;
    // The data sheets the read loaded because those it loaded named them, each with the one that
    // named it; those unloaded again with it, {file name, named by}.
    std::vector<std::pair<std::string, std::string>> loadedThrough;
    std::vector<std::pair<std::string, std::string>> unloadedThrough;
    // The sheet itself could not be read (damaged): the data sheets its read loaded go out again.
    bool sheetUnread = false;
    // Master items whose cost formula does not compile, with the formula and the data sheet's file
    // and line: a sheet with any is left as it was (not saved).
    std::vector<std::string> failed;
    // Why the sheet as a whole is not updated (a level above the loaded data sheets', a definition of
    // the data sheets that cannot be made): the sheet is left as it was.
    std::vector<std::string> stopped;
    // The items that changed, one line an item.
    std::vector<std::string> changed;
    // The sheet's level raised to the loaded data sheets' ("the sheet's level: now 2, ..."), empty
    // when it stays.
    std::string level;
    // The items no master list holds: kept as they were.
    std::vector<std::string> unmatched;
    // The automatic items a changed definition no longer gives (deleted) and gives now (added).
    std::vector<std::string> automatic;
    // Requirements the changed items no longer meet and levels their new checks refuse, with the
    // definition's own message.
    std::vector<std::string> refused;
    // Choices that could not be carried over, values kept against a new default, and options the
    // master item does not offer (kept).
    std::vector<std::string> notes;

    bool saves() const { return failed.empty() && stopped.empty() && (!changed.empty() || !level.empty()); }
};

using UpdatedSheet = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

// Reads the stored sheet (as readSheetBytes does, under the name and kind) with every item brought
// up to date; null after the reader's message. The report is filled either way. Without follow,
// only the definitions are taken: automatic items and refusals are left alone (nothing is asked).
// `open` is the open sheet the bytes were written from: the copies it holds of the definitions of a
// data sheet that is out (unloaded, or its reload failed) are not in the bytes, and stay in use.
// With follow, the data sheets the read of a sheet that does not read loaded go out again.
UpdatedSheet readUpdatedSheet(std::vector<uint8_t> bytes, std::string_view name, int32_t kind,
                              SheetUpdateReport& report, bool follow = true, const FileInfo* open = nullptr);
// Reads the file with every item brought up to date and saves it in its place with the backup the
// settings ask for (nothing is saved when nothing changed or a new definition does not compile:
// report.failed). False after a message (the file is left as it was).
bool updateSheetFile(const std::string& path, SheetUpdateReport& report);

// Once the updated sheet is saved (or found not to save): the data sheets its read loaded that it
// no longer names are unloaded again and move from report.loadedDataSheets to report.unloadedAgain.
// With report.sheetUnread, every one its read loaded goes (there is no sheet to name them).
void unloadDataSheetsNoLongerNamed(const FileInfo* updated, SheetUpdateReport& report);

// Gives the item the definition of the master item and keeps the player's choices; the parts that
// changed are appended ("formula", "options"...), and choices that could not be kept to notes (and
// to the item's own notes).
void takeMasterDefinition(ListItem& item, const ListItem& master, std::vector<std::string>& parts,
                          std::vector<std::string>& notes);

// The report's first lines: the data sheets the read loaded (and why they stay), those unloaded
// again, those that could not be read; empty when there are none.
std::string describeDataSheetLoads(const SheetUpdateReport& report);
// The report as the user reads it: the data sheets its read loaded or could not read, what stopped the update, the changed items, those without a
// master item, the automatic items, what the new definitions refuse, the notes; "No items
// changed." when there is nothing to say. A sheet left as it was is told only why.
std::string describeSheetUpdate(const SheetUpdateReport& report);

}  // namespace scrivan
