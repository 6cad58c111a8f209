// The character-sheet reader: the top-level keywords, the info, define, data-file and
// associated-file sections, the steps after reading, the open-sheet map and the file kinds.
#include "sheet/sheet_reader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "files/paths.h"
#include "format/file_tokenizer.h"
#include "format/stored_file_reader.h"
#include "formula/dependencies.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "sheet/item_revision.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_sections.h"
#include "sheet/sheet_writer.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Limit for keyword text. The name lists read with the path limit instead, because the words there
// are file names.
constexpr int MaxWordChars = 127;
// A sheet file is read into memory whole; a larger file is no sheet this program wrote.
constexpr uintmax_t MaxSheetFileBytes = 256u * 1024 * 1024;
// Compared whole with the stored header in getFileKind, so a header that differs in one character
// is not taken for a data sheet.
constexpr std::string_view DataSheetHeader = "Data Sheet file v. 1";
constexpr std::string_view MacroDataSheetHeader = "Macro Data Sheet file v. 1";

// The last id given out. It is raised before use, so the first sheet gets 1, and a sheet that
// fails after its header was accepted still uses one up.
int32_t nextSheetId = 0;
// Null during ordinary reading. When set, finishSheet runs it on the sheet and checkLevel leaves
// out its warnings. setItemReviser hands back the former value, so a caller can restore it
// afterwards.
ItemReviser theItemReviser = nullptr;

// The map is created at first use, so it does not depend on the order in which globals are set up.
// It holds plain pointers and owns nothing: a sheet must be taken out with unregisterOpenSheet
// before it is freed.
std::unordered_map<int32_t, FileInfo*>& openSheets() {
    static std::unordered_map<int32_t, FileInfo*> sheets;
    return sheets;
}

int nextKeyword(FileInfo& sheet, std::string& word) { return readKeyword(sheet.reader, word, MaxWordChars); }
bool readTextField(FileInfo& sheet, std::string& field) { return readStringAlloc(sheet.reader, field) == 1; }
bool readShort(FileInfo& sheet, int16_t& out) { return readInt16(sheet.reader, out) == ReadOk; }

// Reads into a temporary and assigns only on success, so a failed read leaves the field as it was.
// The template serves both std::string and the bounded text types.
template <class Text>
int readInlineField(FileInfo& sheet, Text& field, int maxChars) {
    std::string text;
    int rc = readString(sheet.reader, text, maxChars);
    if (rc == ReadOk)
        field = text;
    return rc;
}

// The folders are cut off first, so a dot in a folder name does not count: "v1.2/hero" gives an
// empty text and "hero.old.cst" gives ".cst". The dot is part of the result, and callers compare
// with it included.
std::string extensionOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// ---- info section

bool readPlacementWhxy(FileInfo& sheet, Placement& placement) {
    // The file order is width, height, x, y. The chain stops at the first number that fails, and
    // the numbers read before it stay set.
    return readShort(sheet, placement.width) && readShort(sheet, placement.height) && readShort(sheet, placement.x) &&
           readShort(sheet, placement.y);
}

// One keyword of the info section: true when it was read.
bool readInfoKeyword(FileInfo& sheet, int code) {
    switch (code) {
    case KwNotes: {
        // The block is moved into the sheet only once it has been read completely, so a failure
        // keeps the earlier notes.
        std::optional<std::string> notes = readTextBlock(sheet.reader);
        if (!notes)
            return false;
        sheet.notes = std::move(*notes);
        return true;
    }
    case KwCreated: return readInlineField(sheet, sheet.created, MaxCreatedChars) == ReadOk;
    case KwNotesloc: return readPlacementWhxy(sheet, sheet.notesPlacement);
    case KwRtloc:
        // Four 16-bit numbers are followed by two 32-bit ones. All six must be consumed, or the
        // next keyword would be looked for in the middle of them.
        return readPlacementWhxy(sheet, sheet.detailsPlacement) &&
               readInt32(sheet.reader, sheet.detailsSelection[0]) == ReadOk &&
               readInt32(sheet.reader, sheet.detailsSelection[1]) == ReadOk;
    case KwRichtext: {
        std::optional<std::string> details = readRichTextBlock(sheet.reader);
        if (!details)
            return false;
        sheet.details = std::move(*details);
        return true;
    }
    // This flag lives in flags2, while the three after it live in flags. None of the four keywords
    // has a value, so nothing more is read.
    case KwConstcost: sheet.flags2 |= SheetConstCost; return true;
    case KwRunchargen: sheet.flags |= SheetRunCharGen; return true;
    case KwNotesopen: sheet.flags |= SheetNotesOpen; return true;
    case KwRtopen: sheet.flags |= SheetDetailsOpen; return true;
    // An unknown keyword gives the same result as a value that failed to read; readInfoSection
    // reports both with one message and gives the section up.
    default: return false;
    }
}

// ---- top level

// The fields of the same meaning filled by inline texts of at most 259 characters.
PathText* pathField(FileInfo& sheet, int code) {
    // Null means the keyword is not one of these, and readTopLevelKeyword goes on to textField and
    // then to its switch.
    switch (code) {
    case KwFilter: return &sheet.filter;
    case KwPtemplate: return &sheet.printTemplate;
    case KwTemplate: return &sheet.templateName;
    case KwHelp: return &sheet.help;
    case KwChargenScript: return &sheet.generationScript;
    case KwChargenTemplate: return &sheet.generationTemplate;
    default: return nullptr;
    }
}

// The counterpart of pathField for texts read without a length limit of their own.
std::string* textField(FileInfo& sheet, int code) {
    switch (code) {
    case KwCopyright: return &sheet.copyright;
    case KwTotalcostformula: return &sheet.totalCostFormula;
    case KwDescription: return &sheet.description;
    case KwScript: return &sheet.loadScript;
    case KwShortcuts: return &sheet.shortcuts;
    default: return nullptr;
    }
}

// What one read carries from keyword to keyword and on into finishSheet. It refers to the sheet
// without owning it, so it must not outlive it.
struct TopLevelRead {
    FileInfo& sheet;
    int32_t dataSheetTag;
    bool loadDataSheets;
    // Tells finishSheet whether the file gave its own menu order; if it stays false, the default
    // order is built.
    bool menuOrderRead = false;
};

// "menuposition": the count, then that many pairs of kind and index; the first 30 are kept and the
// rest read past, so the keywords after them stay in step.
int readMenuPosition(FileInfo& sheet) {
    int16_t count = 0;
    int rc = readInt16(sheet.reader, count);
    if (rc != ReadOk)
        return rc;
    // Each entry is two numbers, so a count of 12 asks for room for 24. A negative count is
    // refused before it can reach that test.
    if (count < 0 || !fitsInFile(sheet.reader, static_cast<int64_t>(count) * 2, 1)) {
        showReadMessage(sheet, "Impossible count of Window menu entries: %d", count);
        return ReadShownError;
    }
    // Starting from zero lets a second "menuposition" replace the first one's entries instead of
    // adding to them.
    sheet.windowMenuCount = 0;
    for (int i = 0; i < count; ++i) {
        WindowMenuEntry entry;
        rc = readInt16(sheet.reader, entry.kind);
        if (rc == ReadOk)
            rc = readInt16(sheet.reader, entry.index);
        if (rc != ReadOk)
            return rc;
        if (i < MaxWindowMenuEntries)
            sheet.windowMenu[static_cast<size_t>(sheet.windowMenuCount++)] = entry;
    }
    return ReadOk;
}

// One top-level keyword. ReadOk, or an error code; ReadShownError after every message of its own.
int readTopLevelKeyword(TopLevelRead& read, int code, const std::string& word) {
    FileInfo& sheet = read.sheet;
    // The plain text keywords are settled by the two lookups, so the switch below holds only the
    // keywords with handling of their own. A repeated keyword overwrites the earlier text.
    if (PathText* field = pathField(sheet, code))
        return readInlineField(sheet, *field, static_cast<int>(MaxPathChars));
    // readTextField tells only success or failure, so a failure is passed on as ReadEnd; the
    // caller then names the keyword unless a token error has already been shown.
    if (std::string* field = textField(sheet, code))
        return readTextField(sheet, *field) ? ReadOk : ReadEnd;
    switch (code) {
    case KwVersion: {
        int16_t version = 0;
        int rc = readInt16(sheet.reader, version);
        // An equal or older version is accepted, and the number itself is not kept in the sheet.
        if (rc == ReadOk && version > SheetFormatVersion) {
            showReadMessage(sheet, "This character sheet (version %d) cannot be read by this version of the application (%d)",
                            version, SheetFormatVersion);
            return ReadShownError;
        }
        return rc;
    }
    case KwGamesystem: {
        int rc = readInlineField(sheet, sheet.gameSystemName, static_cast<int>(MaxGameSystemChars));
        if (rc != ReadOk)
            return rc;
        // Without the hook only the name is stored and the pointer is left alone, which is why
        // finishSheet tests the name. With it, a system that is not found ends the read, and no
        // further message is added here.
        if (GameSystem* (*find)(std::string_view) = sheetReadHooks().findGameSystem) {
            sheet.gameSystem = find(sheet.gameSystemName.view());
            if (!sheet.gameSystem)
                return ReadShownError;
        }
        return ReadOk;
    }
    case KwLevel: {
        int16_t level = 0;
        int rc = readInt16(sheet.reader, level);
        sheet.level = level;
        return rc;
    }
    case KwSheettype: return readInlineField(sheet, sheet.sheetType, static_cast<int>(MaxGameSystemChars));
    case KwInfo: return readInfoSection(sheet) ? ReadOk : ReadShownError;
    // Tag 0 marks the definitions as the sheet's own, for which no source line is recorded. The
    // last argument has each symbol created in the sheet's table as soon as its definition is
    // read.
    case KwDefine: return readDefineSection(sheet, sheet.symbolTable, 0, true) ? ReadOk : ReadShownError;
    case KwDialog: return readDialogWindow(sheet, read.dataSheetTag) ? ReadOk : ReadShownError;
    case KwList:
        // Tested before the count is raised, because the raised count's old value is used at once
        // as the index into the fixed set of lists.
        if (sheet.listCount >= MaxSheetLists) {
            showReadMessage(sheet, "Too many lists.");
            return ReadShownError;
        }
        // The list is counted before its contents are read, so listCount already includes it while
        // readListWindow runs, and still does if that fails.
        return readListWindow(sheet, sheet.lists[static_cast<size_t>(sheet.listCount++)], read.dataSheetTag)
                   ? ReadOk
                   : ReadShownError;
    case KwDatafile: return readDataFileList(sheet, read.loadDataSheets) ? ReadOk : ReadShownError;
    case KwAssocfiles: return readAssocFiles(sheet) ? ReadOk : ReadShownError;
    case KwRounding: {
        int16_t rounding = 0;
        int rc = readInt16(sheet.reader, rounding);
        sheet.rounding = rounding;
        return rc;
    }
    case KwMaxAttempts: {
        int16_t attempts = 0;
        int rc = readInt16(sheet.reader, attempts);
        sheet.maxAttempts = attempts;
        return rc;
    }
    case KwAutoid: return readInt32(sheet.reader, sheet.nextAutoId);
    case KwMenupos: {
        // The value has no use here, but it must be read so that the next keyword is found in its
        // place.
        int16_t dropped = 0;
        return readInt16(sheet.reader, dropped);
    }
    case KwMenuposition: read.menuOrderRead = true; return readMenuPosition(sheet);
    default:
        // A plain word is shown as it stands in the file; other tokens go through tokenText to get
        // a readable form.
        if (isWordToken(code))
            showReadMessage(sheet, "Keyword expected, found %s instead", word.c_str());
        else
            showReadMessage(sheet, "File inconsistency: %s", tokenText(code, word).c_str());
        return ReadShownError;
    }
}

// Steps 2 to 5: the token form, the header, the id and the top-level keywords up to "end".
bool readSheetContents(TopLevelRead& read) {
    FileInfo& sheet = read.sheet;
    StoredFileReader& reader = sheet.reader;
    // The order matters: the buffer is emptied, then the token form is settled, and only then can
    // the header string be read in that form.
    resetReadBuffer(reader);
    int rc = detectBinaryMode(reader, BinaryMark);
    if (rc == ReadEnd)  // shorter than the four bytes of the form's mark: nothing to read
        showMessageBox("Empty File", MsgIconWarning, "The character sheet file %s is empty.", sheet.name.c_str());
    if (rc != ReadOk)
        return false;
    // Cleared as well as set, so that the flag follows this file whatever the sheet held before.
    if (reader.binary)
        sheet.flags |= SheetBinary;
    else
        sheet.flags &= ~SheetBinary;
    std::string header;
    rc = readString(reader, header, MaxHeaderChars);
    if (rc == ReadEnd) {
        showMessageBox("Empty File", MsgIconWarning, "The character sheet file %s is empty.", sheet.name.c_str());
        return false;
    }
    if (rc != ReadOk)
        return false;
    if (header != CharacterSheetHeader) {
        showMessage("File %s is not a character sheet file.", sheet.name.c_str());
        return false;
    }
    // Given before the first keyword, so the section readers already find the sheet's id in place.
    sheet.id = ++nextSheetId;
    std::string word;
    for (;;) {
        int code = nextKeyword(sheet, word);
        // Reading stops at the closing keyword; whatever follows it in the file is not looked at.
        if (code == KwEnd)
            return true;
        if (code == ReadShownError)
            return false;
        if (code == ReadEnd) {
            // The end of the file ends the sheet as "end" does. A file cut short at a block boundary
            // reads the same way, so the user is told, and the next save keeps the file as a backup.
            sheet.flags2 |= SheetReadWithoutEnd;
            showReadMessageBox(sheet, "Warning", MsgIconWarning,
                               "The file ends without its closing \"end\": it may have been cut short. "
                               "Everything it holds has been read; when the sheet is saved, the file as it is "
                               "now is kept as its backup.");
            return true;
        }
        rc = readTopLevelKeyword(read, code, word);
        if (rc == ReadOk)
            continue;
        // Exactly one message is wanted for a failure. ReadShownError means the keyword's reader
        // gave one, and tokenErrorShown covers errors already reported while reading tokens; the
        // rest are named here.
        if (rc != ReadShownError && !tokenErrorShown(sheet)) {
            const char* name = keywordName(code);
            showReadMessage(sheet, "Error reading the value of %s", name ? name : word.c_str());
        }
        return false;
    }
}

// Step 7: the sheet's level against its game system's.
void checkLevel(FileInfo& sheet) {
    // The warnings only inform; the sheet goes on being read. If the first sheet has level 5, the
    // system takes 5; a later sheet of level 4 then gets the first warning and one of level 6 the
    // second.
    GameSystem* system = sheet.gameSystem;
    if (!system)
        return;
    // A level of -1 stands for one not yet known, and the sheet's level is adopted. This comes
    // before the reviser test, so it happens during an update too.
    if (system->level == -1) {
        system->level = sheet.level;
    } else if (itemReviser()) {
        return;  // a sheet read for an update: the update's report says what it does with the level
    } else if (sheet.level < system->level) {
        showMessageBoxHelp(captionForStyle(MsgIconWarning), MsgIconWarning, 120,
                           "The level of the character sheet (%d) is less than the level of the game system (%d).\r\n\r\n"
                           "You may wish to bring the character sheet up to date with the Utilities | Update "
                           "Character Sheets command.",
                           sheet.level, system->level);
    } else if (sheet.level > system->level) {
        showMessageBoxHelp(captionForStyle(MsgIconWarning), MsgIconWarning, 131,
                           "The level of the character sheet (%d) is greater than the level of the game system (%d).\r\n\r\n"
                           "Items in the loaded data sheets may not be compatible with this character sheet. Unload "
                           "the data sheets and reopen this character sheet to obtain compatible items.",
                           sheet.level, system->level);
    }
}

// Step 8: every dialog, a separator, every list.
void makeDefaultMenuOrder(FileInfo& sheet) {
    // Two dialogs and three lists give six entries: dialogs 0 and 1, the separator, then lists 0
    // to 2. Entries beyond the limit are dropped, so the lists are the first to lose their place.
    sheet.windowMenuCount = 0;
    auto add = [&sheet](int16_t kind, int16_t index) {
        if (sheet.windowMenuCount < MaxWindowMenuEntries)
            sheet.windowMenu[static_cast<size_t>(sheet.windowMenuCount++)] = WindowMenuEntry{kind, index};
    };
    for (int i = 0; i < sheet.dialogCount; ++i)
        add(MenuEntryDialog, static_cast<int16_t>(i));
    add(MenuEntrySeparator, 0);
    for (int i = 0; i < sheet.listCount; ++i)
        add(MenuEntryList, static_cast<int16_t>(i));
}

// Each step relies on those before it, and a false result makes readCharacterSheet release the
// symbol table and report failure. The sheet enters the open-sheet map only at the very end, so
// findOpenSheet cannot return one whose reading failed.
bool finishSheet(TopLevelRead& read) {
    FileInfo& sheet = read.sheet;
    if (sheet.gameSystemName.empty()) {
        showMessage("No game system specified for this character sheet");
        return false;
    }
    checkLevel(sheet);
    if (!read.menuOrderRead)
        makeDefaultMenuOrder(sheet);
    // Runs before the definitions and levels, so that what it changes in the items is in place
    // when their levels are applied.
    if (ItemReviser revise = itemReviser(); revise && !revise(sheet))
        return false;
    // The game system's shared definitions come before the levels: item formulas may call them.
    if (int (*defineValues)(FileInfo&) = sheetReadHooks().defineDataSheetValues; defineValues && !defineValues(sheet))
        return false;
    if (!setSheetItemLevels(sheet))
        return false;
    sheet.flags2 |= SheetCompletelyRead;
    // Cleared after the levels are set, so that a change marked during the steps above does not
    // leave a newly read sheet counted as modified.
    sheet.flags &= ~SheetModified;
    openSheets()[sheet.id] = &sheet;
    return true;
}

// Applies one item's level and checks, then its children's.
bool setItemLevelStep(FileInfo& sheet, ListWindow& list, ListItem& item, int32_t position) {
    // A level that cannot be set does not fail the step: the item is reported and the rest of the
    // list still gets its turn.
    SheetReadHooks& hooks = sheetReadHooks();
    item.position = position;
    if (hooks.setItemLevel) {
        // Raised only around the hook, so that code running inside it can tell an item whose level
        // is being applied. It comes down again whether or not the hook succeeds.
        item.flags |= ItemApplyingLevel;
        int ok = hooks.setItemLevel(sheet, item);
        item.flags &= ~ItemApplyingLevel;
        // An item that cannot be set stays as it was stored, so that the sheet opens and keeps it
        // (a mended data sheet or an edit can set it again); it is reported once.
        if (!ok && !failedDataSheetDefinition(sheet, item.formula))
            showMessage("Unable to set list item '%s' for list '%s'", item.name.c_str(), list.name.c_str());
        // The level asked for is the level text's: the evaluated level less its variable's bonus.
        double bonus = item.levelVariable ? item.levelVariable->bonus : 0.0;
        // For an integer level the bonus is first made whole, so that the difference stays whole.
        // For a type that is neither integer nor float no bonus is taken off.
        if (item.level.type == TypeInteger)
            bonus = static_cast<double>(floatToInt(static_cast<float>(bonus)));
        else if (item.level.type != TypeFloat)
            bonus = 0;
        item.levelValue = static_cast<float>(valueToDouble(item.level) - bonus);
    }
    // Comes after levelValue is set, so the checks see the new value; it also runs when no level
    // hook is installed.
    if (hooks.recheckItem)
        hooks.recheckItem(sheet, item);
    // Children follow their parent, whose level is settled by then. setSublistItemLevels calls
    // this step for each child, so nested sublists are handled by recursion.
    if (item.isSublist() && item.children)
        return setSublistItemLevels(sheet, list, item) == 1;
    return true;
}

// A caller that wants no facts passes null and gets null back. Otherwise a fresh header replaces
// the old one, so nothing left by an earlier attempt shows through. The pointer returned is still
// owned by the caller's unique_ptr.
FileHeader* newHeader(std::unique_ptr<FileHeader>* header) {
    if (!header)
        return nullptr;
    *header = std::make_unique<FileHeader>();
    return header->get();
}

// Step 3 of getFileKind: the header string and the header keywords of a stored file.
struct StoredHeader {
    std::string header;
    std::string gameSystem;
    std::string title;
    std::string description;
    int32_t level = 0;
    int32_t version = -1;
};

// Succeeds as soon as the header string is read. The loop then gathers keywords until it meets one
// it does not know or a value that fails, and keeps what it has; a description placed after, say,
// the info section is therefore not found.
bool readStoredHeader(const std::string& path, StoredHeader& out) {
    StoredFileReader reader;
    if (!openStoredFile(reader, path))
        return false;
    // Turned off before the first read, because meeting a file of some other kind is an ordinary
    // outcome here and calls for no message.
    reader.reportDamage = false;
    if (detectBinaryMode(reader, BinaryMark) != ReadOk)
        return false;
    if (readString(reader, out.header, MaxHeaderChars) != ReadOk)
        return false;
    std::string word;
    std::string dropped;
    for (;;) {
        int code = readKeyword(reader, word, MaxWordChars);
        int16_t number = 0;
        switch (code) {
        case KwLevel:
            if (readInt16(reader, number) != ReadOk)
                return true;
            out.level = number;
            continue;
        case KwVersion:
            if (readInt16(reader, number) != ReadOk)
                return true;
            out.version = number;
            continue;
        case KwGamesystem:
            if (!readStringAlloc(reader, out.gameSystem))
                return true;
            // The lookup's result is not used, and an unknown system does not stop the header from
            // being read. The name is cut to the length limit that also applies when a sheet is
            // read.
            if (GameSystem* (*find)(std::string_view) = sheetReadHooks().findGameSystem)
                find(std::string_view(out.gameSystem).substr(0, MaxGameSystemChars));
            continue;
        case KwTitle:
            if (!readStringAlloc(reader, out.title))
                return true;
            continue;
        case KwDescription:
            if (!readStringAlloc(reader, out.description))
                return true;
            continue;
        // These texts are read past so that the wanted keywords behind them can still be reached.
        case KwCopyright: case KwHelp: case KwChargenScript: case KwChargenTemplate: case KwSheettype:
            if (!readStringAlloc(reader, dropped))
                return true;
            continue;
        default: return true;
        }
    }
}

}  // namespace

// ---- records

ItemReviser setItemReviser(ItemReviser reviser) { return std::exchange(theItemReviser, reviser); }
ItemReviser itemReviser() { return theItemReviser; }

// Prepares the sheet for a read and returns 0 if no symbol table could be made. An existing table
// is freed before the new one is created, so a sheet can be initialised again.
int initFileInfo(FileInfo& sheet) {
    stampCreated(sheet);
    // Cleared after the creation stamp is set, so that stamping alone does not make the sheet
    // count as modified.
    sheet.flags &= ~SheetModified;
    resetReadBuffer(sheet.reader);
    sheet.notesPlacement = Placement{0, 0, -1, -1};
    freeSheetSymbolTable(sheet.symbolTable);
    sheet.symbolTable = newSheetSymbolTable(&sheet);
    return sheet.symbolTable ? 1 : 0;
}

namespace {
// A count rather than a flag, so holds can be nested: when one of two holders goes, loading stays
// held until the other goes too. Only readSheet looks at it; a direct call of readCharacterSheet
// decides for itself.
int loadsHeld = 0;
}  // namespace

DataSheetLoadsHeld::DataSheetLoadsHeld() { ++loadsHeld; }
DataSheetLoadsHeld::~DataSheetLoadsHeld() { --loadsHeld; }

int readSheet(FileInfo& sheet) { return readCharacterSheet(sheet, 0, loadsHeld == 0); }

// On failure the symbol table is freed and its pointer cleared, so that a later clean-up does not
// meet it again. Other parts already read stay in the sheet, which the caller still owns.
int readCharacterSheet(FileInfo& sheet, int32_t dataSheetTag, bool loadDataSheets) {
    if (!initFileInfo(sheet))
        return 0;
    // The reader needs a name for its messages; one set beforehand by the caller is kept.
    if (sheet.reader.name.empty())
        sheet.reader.name = sheet.name.str();
    TopLevelRead read{sheet, dataSheetTag, loadDataSheets};
    if (readSheetContents(read) && finishSheet(read))
        return 1;
    freeSheetSymbolTable(sheet.symbolTable);
    sheet.symbolTable = nullptr;
    return 0;
}

// The name is set before reading because the messages for an empty or foreign file use it. The
// reader is closed on success and failure alike, and the result is held back until then.
int readSheetBytes(FileInfo& sheet, std::vector<uint8_t> bytes, std::string_view name, int32_t kind) {
    sheet.tag = FileInfoTag;
    sheet.kind = kind;
    sheet.name = name;
    openStoredBytes(sheet.reader, std::move(bytes), std::string(name));
    int result = readSheet(sheet);
    closeStoredFile(sheet.reader);
    return result;
}

int readSheetFile(FileInfo& sheet, const std::filesystem::path& path) {
    std::string pathText = path.string();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        showMessage("Cannot open file %s.", pathText.c_str());
        return 0;
    }
    std::error_code sizeError;
    uintmax_t size = fs::file_size(path, sizeError);
    // A file of exactly 268,435,456 bytes still passes. If the size cannot be found out, the test
    // is skipped and the file is read anyway.
    if (!sizeError && size > MaxSheetFileBytes) {
        showMessage("The file %s is too large to be a character sheet.", pathText.c_str());
        return 0;
    }
    // The inner parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        showMessage("Cannot read file %s.", pathText.c_str());
        return 0;
    }
    sheet.path = pathText;
    // The extension is compared without regard to case, so "Hero.CST" is a template; every other
    // extension gives a character sheet.
    int32_t kind = equalsNoCase(extensionOf(pathText), ".cst") ? FileCharacterTemplate : FileCharacterSheet;
    return readSheetBytes(sheet, std::move(bytes), path.filename().string(), kind);
}

// The pointer carries freeSheet as its deleter, so a sheet whose read failed is released the same
// way as a finished one. The caller learns of the failure by getting an empty pointer.
std::unique_ptr<FileInfo, void (*)(FileInfo*)> loadSheetFile(const std::filesystem::path& path) {
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> sheet(new FileInfo, freeSheet);
    if (!readSheetFile(*sheet, path))
        sheet.reset();
    return sheet;
}

// The same ownership as loadSheetFile for bytes already in memory. The kind comes from the caller
// here, since no extension is looked at.
std::unique_ptr<FileInfo, void (*)(FileInfo*)> loadSheetBytes(std::vector<uint8_t> bytes, std::string_view name,
                                                              int32_t kind) {
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> sheet(new FileInfo, freeSheet);
    if (!readSheetBytes(*sheet, std::move(bytes), name, kind))
        sheet.reset();
    return sheet;
}

// ---- sections

int readInfoSection(FileInfo& sheet) {
    std::string word;
    for (;;) {
        int code = nextKeyword(sheet, word);
        // The end of the file closes this section as "end" does; the missing "end" is left for the
        // top level to deal with.
        if (code == KwEnd || code == ReadEnd)
            return 1;
        if (code == ReadShownError)
            return 0;
        if (!readInfoKeyword(sheet, code)) {
            showReadMessage(sheet, "Data file format error: %s", tokenText(code, word).c_str());
            return 0;
        }
    }
}

// New definitions are appended to the sheet's list in file order. Unlike the info section, a
// section that runs into the end of the file is an error here, and definitions linked before an
// error stay in the list.
int readDefineSection(FileInfo& sheet, SymbolTable* table, int32_t dataSheetTag, bool define) {
    // Points at the link to fill rather than at a node, so an empty list and a filled one are
    // handled alike.
    Definition** tail = &sheet.definitions;
    while (*tail)
        tail = &(*tail)->next;
    Definition* last = nullptr;
    std::string word;
    for (;;) {
        int code = nextKeyword(sheet, word);
        if (code == KwEnd)
            return 1;
        // Applies to the definition read just before it. As the first word of a section it has
        // nothing to mark and falls through to the unexpected-token message.
        if (code == KwScriptadded && last) {
            last->flags |= DefinitionScriptAdded;
            continue;
        }
        if (code != DefineVar && code != DefineFunc && code != DefineArray) {
            if (code != ReadShownError)
                showReadMessage(sheet, "Unexpected token: %s",
                                code == ReadEnd ? "(end of file)" : tokenText(code, word).c_str());
            return 0;
        }
        auto definition = std::make_unique<Definition>();
        definition->kind = code;
        definition->dataSheetTag = dataSheetTag;
        // Only the text form has lines to count. The number is taken before the name and text are
        // read, since those reads may move on to later lines.
        if (dataSheetTag > 0 && !sheet.reader.binary)
            definition->sourceLine = currentMainLineNumber(sheet.reader);
        if (!readTextField(sheet, definition->name)) {
            showReadMessage(sheet, "Can't add name to define");
            return 0;
        }
        if (!readTextField(sheet, definition->text)) {
            showReadMessage(sheet, "Error reading definition of '%s'", definition->name.c_str());
            return 0;
        }
        // A definition that yields no symbol is reported but still linked below, so its name and
        // text are kept and the section goes on.
        if (define) {
            switch (code) {
            case DefineVar: definition->symbol = defineSheetVariable(table, definition->name, definition->text); break;
            case DefineFunc: definition->symbol = defineSheetProcedure(table, definition->name, definition->text); break;
            default: definition->symbol = defineSheetArray(table, definition->name, definition->text); break;
            }
            if (!definition->symbol)
                showReadMessage(sheet, "Error: '%s': '%s': %s", engineErrorText().c_str(),
                                definition->name.c_str(), definition->text.c_str());
        }
        // Until here the unique_ptr frees the definition on an early return; from here on the
        // sheet's list owns it.
        last = definition.release();
        *tail = last;
        tail = &last->next;
    }
}

DataFileRef* addDataFileRef(FileInfo& sheet, std::string_view name) {
    // Only the bare file name is kept: "data/Spells.dat" is stored as "Spells.dat", and a later
    // "other/spells.DAT" returns that same entry. When nothing matches, the loop has stopped at
    // the empty last link, where the new entry goes.
    size_t cut = name.find_last_of("/\\:");
    std::string_view fileName = cut == std::string_view::npos ? name : name.substr(cut + 1);
    DataFileRef** tail = &sheet.dataFiles;
    for (; *tail; tail = &(*tail)->next)
        if (equalsNoCase((*tail)->name, fileName))
            return *tail;
    *tail = new DataFileRef{nullptr, std::string(fileName)};
    return *tail;
}

namespace {

// Names up to "end"; each goes to `take`. False at the end of the file or after a read error.
template <class Take>
bool readNameList(FileInfo& sheet, Take take) {
    std::string word;
    for (;;) {
        int code = readKeyword(sheet.reader, word, static_cast<int>(MaxPathChars));
        if (code == KwEnd)
            return true;
        // A negative code that is not a word is the end of the file or a read error, and either
        // one ends the list without its "end".
        if (code < 0 && !isWordToken(code))
            return false;
        // A file name can be spelled like a keyword. When only the code came through, the
        // keyword's spelling is put back as the name.
        if (code > 0 && word.empty()) {
            const char* name = keywordName(code);  // the binary form gave a keyword code
            if (!name)
                return false;
            word = name;
        }
        take(word);
    }
}

}  // namespace

int readDataFileList(FileInfo& sheet, bool load) {
    bool ok = readNameList(sheet, [&sheet, load](const std::string& name) {
        // The reference is recorded whether or not loading is wanted, so the sheet keeps its list.
        // The hook gets the name as written, folders included, while the list holds the bare file
        // name.
        addDataFileRef(sheet, name);
        if (!load)
            return;
        // The hook's result is not used: a data sheet that cannot be loaded does not stop the
        // character sheet from being read.
        if (int (*ensure)(FileInfo&, std::string_view) = sheetReadHooks().ensureDataSheetLoaded)
            ensure(sheet, name);
    });
    if (!ok)
        showReadMessage(sheet, "Error reading data file list.");
    return ok ? 1 : 0;
}

int readAssocFiles(FileInfo& sheet) {
    bool ok = readNameList(sheet, [&sheet](const std::string& name) { sheet.associatedFiles.add(name); });
    if (!ok)
        showReadMessage(sheet, "Error reading associated file list.");
    return ok ? 1 : 0;
}

// ---- item levels

namespace {

// The levels of a sheet are set with the dependants of what they change recomputed once, at the end
// (or before a list's closing pass reads them), not once for every item that changes a variable.
struct ItemLevelsScope {
    FileInfo& sheet;
    explicit ItemLevelsScope(FileInfo& sheet) : sheet(sheet) {
        if (auto scope = sheetReadHooks().itemLevelsScope)
            scope(sheet, true);
    }
    // Runs on early returns too, so each opening call gets its closing one. Copying is ruled out
    // because a copy would make a second closing call.
    ~ItemLevelsScope() {
        if (auto scope = sheetReadHooks().itemLevelsScope)
            scope(sheet, false);
    }
    ItemLevelsScope(const ItemLevelsScope&) = delete;
    ItemLevelsScope& operator=(const ItemLevelsScope&) = delete;
};

}  // namespace

int setSheetItemLevels(FileInfo& sheet) {
    // Locals are destroyed in reverse order, so the object declared below ends first and this
    // scope closes after it. Swapping the two lines would change that.
    ItemLevelsScope scope(sheet);
    DependantsLater later;
    // The sheet's own lists come first, then those inside dialog fields; the first list that fails
    // ends the whole pass.
    for (int i = 0; i < sheet.listCount; ++i)
        if (!setListItemLevels(sheet, sheet.lists[static_cast<size_t>(i)]))
            return 0;
    for (int i = 0; i < sheet.dialogCount; ++i)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(i)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list && !setListItemLevels(sheet, *field->list))
                return 0;
    return 1;
}

int setListItemLevels(FileInfo& sheet, ListWindow& list) {
    // The flag is lifted while the items are set and put back before the total is computed, so the
    // hook for the total sees the original value.
    int32_t constCost = sheet.flags2 & SheetConstCost;
    sheet.flags2 &= ~SheetConstCost;
    bool ok = true;
    int32_t position = 0;
    // A failure ends the loop instead of returning, because the flag must still be restored below.
    // Positions count from 0 in list order.
    for (ListItem* item = list.items; item && ok; item = item->next)
        ok = setItemLevelStep(sheet, list, *item, position++);
    sheet.flags2 |= constCost;
    if (ok)
        if (void (*total)(FileInfo&, ListWindow&) = sheetReadHooks().computeListTotal)
            total(sheet, list);
    return ok ? 1 : 0;
}

int setSublistItemLevels(FileInfo& sheet, ListWindow& list, ListItem& sublist) {
    // Each sublist numbers its own children from 0, apart from the numbering of the list around
    // it. An empty sublist succeeds.
    int32_t position = 0;
    for (ListItem* item = sublist.children; item; item = item->next)
        if (!setItemLevelStep(sheet, list, *item, position++))
            return 0;
    return 1;
}

// ---- open sheets

FileInfo* findOpenSheet(int32_t id) {
    auto found = openSheets().find(id);
    return found == openSheets().end() ? nullptr : found->second;
}

void unregisterOpenSheet(FileInfo* sheet) {
    if (!sheet)
        return;
    // The pointer is compared as well as the id, so a sheet that was never registered cannot
    // remove the entry of another sheet filed under the same id.
    auto found = openSheets().find(sheet->id);
    if (found != openSheets().end() && found->second == sheet)
        openSheets().erase(found);
}

// ---- file kinds

int getFileKind(const std::string& path, std::string* gameSystem, size_t size, std::unique_ptr<FileHeader>* header) {
    {
        // A folder opens as a stream here, but holds nothing to read.
        std::error_code error;
        // The overload with an error code does not throw for a missing path; such a path goes on
        // to the probe below, which fails to open it.
        if (std::filesystem::is_directory(toFsPath(path), error))
            return FileCannotOpen;
        // Lives only in this inner block, so the file is closed again before the header readers
        // open it.
        std::ifstream probe(path, std::ios::binary);
        if (!probe)
            return FileCannotOpen;
    }
    SheetReadHooks& hooks = sheetReadHooks();
    if (hooks.readTemplateHeader && hooks.readTemplateHeader(path, gameSystem, size, newHeader(header)))
        return FilePrintTemplate;
    // A template reader that refused the file may have filled in some facts; they are dropped so
    // that the caller does not receive them with another kind.
    if (header)
        header->reset();
    StoredHeader stored;
    // The contents are asked before the extension, so a data sheet renamed to ".txt" is still
    // found to be a data sheet. Only the two character kinds, which share one header, are told
    // apart by extension.
    if (readStoredHeader(path, stored)) {
        int kind = FileNotRecognised;
        if (stored.header == CharacterSheetHeader)
            kind = equalsNoCase(extensionOf(path), ".cst") ? FileCharacterTemplate : FileCharacterSheet;
        else if (stored.header == DataSheetHeader)
            kind = FileDataSheet;
        else if (stored.header == MacroDataSheetHeader)
            kind = FileMacroDataSheet;
        if (kind != FileNotRecognised) {
            // The size counts room for a closing zero, as for a character buffer: 32 leaves at
            // most 31 bytes of name. The test for 0 keeps the subtraction from wrapping round to a
            // huge number.
            if (gameSystem)
                *gameSystem = utf8CutBytes(stored.gameSystem, size > 0 ? size - 1 : 0);
            if (FileHeader* facts = newHeader(header)) {
                // The title stands in when the file has no description.
                facts->description = stored.description.empty() ? stored.title : stored.description;
                facts->level = stored.level;
                facts->version = stored.version;
                facts->gameSystem = stored.gameSystem;
            }
            return kind;
        }
    }
    std::string extension = extensionOf(path);
    // For this extension and the next the name alone is not enough: the matching hook must be
    // installed and accept the file, otherwise the kind stays unrecognised.
    if (equalsNoCase(extension, ".flt"))
        return hooks.readFilterHeader && hooks.readFilterHeader(path, gameSystem, size, newHeader(header))
                   ? FileTextFilter
                   : FileNotRecognised;
    if (equalsNoCase(extension, ".cnv"))
        return hooks.readScriptInfo && hooks.readScriptInfo(path, gameSystem, size, newHeader(header))
                   ? FileConversionScript
                   : FileNotRecognised;
    // Here the extension alone decides; the contents are not checked further, and no game system
    // or header facts are filled in.
    if (equalsNoCase(extension, ".inc") || equalsNoCase(extension, ".txt"))
        return FileIncludeOrText;
    return FileNotRecognised;
}

}  // namespace scrivan
