// What the sheet section readers share: the services of later layers that reading calls through
// hooks, the messages that name where reading stopped, and the bounds that file values must keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "sheet/sheet_records.h"

namespace scrivan {

struct FileHeader;

// Services that reading a sheet calls at fixed points and that other layers provide. Each is null
// until the layer that owns it installs it; a null service is passed over (its step does not run).
struct SheetReadHooks {
    // The game system of a "gamesystem" name: registered and found or made on the list of all game
    // systems. Null from the hook: the read fails (the hook has shown why).
    GameSystem* (*findGameSystem)(std::string_view name) = nullptr;
    // Loads a data sheet named by "datafile" unless it is loaded; the reader records the reference
    // itself. The result is not checked: a missing data sheet does not stop the sheet.
    int (*ensureDataSheetLoaded)(FileInfo& sheet, std::string_view name) = nullptr;
    // Defines the game system's shared definitions in the sheet. 1, or 0 to fail the read.
    int (*defineDataSheetValues)(FileInfo& sheet) = nullptr;
    // Before a save: the data sheets the sheet holds items or definitions of join its list of data
    // sheets, so that it reads back with them.
    void (*nameDataSheets)(FileInfo& sheet) = nullptr;

    // The item value engine: applies an item's level text (1, or 0 when it cannot be set), re-runs
    // an item's checks, computes a list's total, and recomputes an item's cost modifiers and total
    // cost after its options were read.
    int (*setItemLevel)(FileInfo& sheet, ListItem& item) = nullptr;
    void (*recheckItem)(FileInfo& sheet, ListItem& item) = nullptr;
    void (*computeListTotal)(FileInfo& sheet, ListWindow& list) = nullptr;
    void (*computeItemCosts)(FileInfo& sheet, ListItem& item) = nullptr;
    // Called with true before the levels of a sheet's items are set, with false after: what the
    // levels change meanwhile may wait to be recomputed once at the end.
    void (*itemLevelsScope)(FileInfo& sheet, bool entering) = nullptr;

    // Fills kind, size and depth of a stored picture from its bytes; 0 when the bytes are no
    // picture it knows (the field then fails).
    int (*readPictureInfo)(Picture& picture) = nullptr;

    // Header readers of other file kinds, tried by getFileKind: a print template (on the open
    // file's bytes), a text filter and a conversion script (by path). Non-zero when they accept it;
    // they fill the game-system name (at most the size given) and, when asked, the header.
    int (*readTemplateHeader)(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header) =
        nullptr;
    int (*readFilterHeader)(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header) =
        nullptr;
    int (*readScriptInfo)(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header) =
        nullptr;
};

// The installed services (all null until their layers set them).
SheetReadHooks& sheetReadHooks();

// ---- limits of values read from sheets

constexpr int MaxHeaderChars = 127;       // the header string of sheets
constexpr int MaxSublistNameChars = 127;  // "sublist" names and "dsid"
constexpr int MaxComboNumberChars = 127;  // the selected-entry number of a combo box
constexpr int MaxCreatedChars = 31;       // "created"
constexpr int MaxOptionValueChars = 511;  // the value of a three-string option
// Sublists nested deeper than this are refused: reading, writing and freeing stay well within the stack.
constexpr int MaxSublistDepth = 100;
// The version of sheets this reader knows; a higher "version" is refused, and the writer stores it.
constexpr int16_t SheetFormatVersion = 244;
constexpr std::string_view CharacterSheetHeader = "Character Sheet file v. 1";

// ---- messages

// Shows a message of the reader: the text as the format gives it (at most 255 characters, as every
// printf message), then where reading stands: "(FILE, line N)" in the text form, "(FILE, byte N)" in
// the binary form. A text form message whose format names its line ("line %d") gets "(FILE)" only.
void showReadMessage(const FileInfo& sheet, const char* format, ...) SCRIVAN_PRINTF(2, 3);
void showReadMessageBox(const FileInfo& sheet, const char* caption, int style, const char* format, ...)
    SCRIVAN_PRINTF(4, 5);
// The place shown after a reader's message; without the line when the message names it already.
std::string readLocation(const FileInfo& sheet, bool lineNamed = false);
// Whether a token reader has shown the message of a failure on this file: the section readers then
// show none of their own ("Error reading list", "Error reading the value of").
inline bool tokenErrorShown(const FileInfo& sheet) { return sheet.reader.errorShown; }

// ---- bounds

// The bytes the file still holds after the read position when the source can tell (a file held in
// memory or on disk); the payload left is never more. None when the source cannot tell.
std::optional<int64_t> storedBytesLeft(const StoredFileReader& reader);
// False when a count or size read from the file asks for more bytes than the file still holds
// (each unit taking at least minBytesEach bytes).
bool fitsInFile(const StoredFileReader& reader, int64_t count, int64_t minBytesEach);

}  // namespace scrivan
