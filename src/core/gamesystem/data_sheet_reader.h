// The data-sheet reader: a ".cds" or ".mds" file (or a character sheet read as one) into its game
// system's master lists, option lists, string and shared definitions, with the splash while it reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/records.h"
#include "sheet/sheet_read_support.h"

namespace scrivan {

inline constexpr std::string_view DataSheetHeader = "Data Sheet file v. 1";
inline constexpr std::string_view MacroDataSheetHeader = "Macro Data Sheet file v. 1";

constexpr int MaxDataSheetVersion = 244;
constexpr int MaxDataSheetHeaderChars = 259;
constexpr int DefaultSplashDelayMs = 1500;
constexpr int MaxStringDefNameChars = 31;
constexpr int MaxStringDefTextChars = 255;
constexpr int MaxOptionFolderNameChars = 255;
// A folder's depth is kept in 8 bits of its node flags.
constexpr int MaxOptionFolderDepth = 255;
constexpr int MaxPageInfoFaceChars = 31;

// Reads the data sheet whose file the record's reader has open into the record (kind 6, name and
// path set by the caller) and its game system, found by name in the list; the tag and level of the
// read come back. 1, or 0 after a message; a failed read leaves the game system as it was before.
// readDataSheet (data_sheet_loading.h) adds the data sheets it names and the hand-over of its
// definitions.
int readDataSheetBody(FileInfo& record, GameSystem*& list, int32_t* tagOut, bool removeDuplicates,
                      int32_t* levelOut);

// The "pageinfo" section into the record's page information: 0 on success or at the end of the
// file, -8 after an error already shown, another read error code, or -7 when memory runs out.
int readPageInfo(FileInfo& record, StoredFileReader& reader);
// The "strings" section into the record's game system. 1, or 0 after a message.
int readStringDefs(FileInfo& record, StoredFileReader& reader);
// Adds a string definition at the end of the game system's chain (no check).
void addStringDef(GameSystem& system, std::string_view name, std::string_view text);
// The text of the string definition of that name (compared with case), or null.
const std::string* findStringDef(const GameSystem* system, std::string_view name);
// An "options" section (or a folder's own section) into the chain at the depth. 1, or 0 after a
// message.
int readOptionLists(FileInfo& record, StoredFileReader& reader, OptionListNode*& chain, int depth, int32_t tag);

// Merges every list of the sheet, and of its dialogs' list fields, into the master lists of its
// game system. 1, or 0 after "Insufficient memory.".
int mergeSheetLists(FileInfo& sheet);
int mergeListIntoMasterList(GameSystem& system, const ListWindow& list);
// Copies the items into the chain: a sublist (without "addwholelist") of a name already in the
// chain is merged into that one, child by child.
int mergeItems(const ListItem* items, ListItem* parent, ListItem*& chain);

// True while a data sheet is being read (loading, unloading and reloading then refuse to start).
bool dataSheetReadInProgress();
// The shell sets this when start-up has finished: from then on a read dispatches pending events
// and a key or mouse press ends a splash wait.
void setStartupFinished(bool finished);
bool startupFinished();
// The splash delay in milliseconds that the next wait uses.
int splashDelay();

}  // namespace scrivan
