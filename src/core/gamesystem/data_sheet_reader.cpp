// The data-sheet reader: the keyword loop with its sections (master lists, strings, option lists,
// page information), the character sheet read as a data sheet, the splash, and the undoing of a
// failed read.
#include "gamesystem/data_sheet_reader.h"

#include <chrono>
#include <memory>
#include <new>
#include <unordered_set>

#include "base/host.h"
#include "base/hold_notice.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/help_files.h"
#include "files/paths.h"
#include "format/file_tokenizer.h"
#include "formula/typed_value.h"
#include "gamesystem/game_systems.h"
#include "macros/macro_char_feed.h"
#include "macros/macro_processor.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_sections.h"

namespace scrivan {
namespace {

using Clock = std::chrono::steady_clock;

// Keywords and names are read into this many characters; longer words are no keyword anyway.
constexpr int MaxKeywordWordChars = 255;

// Raised once for each read whose header is accepted, and not lowered when that read fails, so
// leftovers of one read cannot be taken for those of another.
int32_t lastTag = 0;
// The number of DataSheetRead::run calls under way. Above 0, dataSheetReadInProgress holds off
// loading, unloading and freeing; above 1, a read leaves events and the splash's closing to the
// outermost one.
int nestingCount = 0;
bool startupHasFinished = false;
// Shared by successive reads: the setting, "cdelay", "gamesystem" and the closing of the splash
// each change it, and the last change before the splash closes counts.
int splashDelayMs = DefaultSplashDelayMs;

// The words readOptionLists accepts as the start of an option before it hands them to readOption;
// another word there fails the read.
bool isOptionKeyword(int code) {
    switch (code) {
    case OptionAdj:
    case OptionText:
    case OptionExp:
    case OptionFrac:
    case OptionMult:
    case OptionAdd:
    case OptionPercent:
    case OptionAuxCost:
    case OptionAdjDistLevel:
    case OptionAdjDistCost:
    case KwBegin:
        return true;
    default:
        return false;
    }
}

// What a game system held before a read touched it, so that a failed read can give it back.
struct GameSystemSnapshot {
    GameSystem* system = nullptr;
    int32_t flags = 0;
    int32_t level = 0;
    // The lists present before the read; restoreSnapshot frees a list that is not in this set.
    std::unordered_set<const MasterList*> lists;
    std::vector<std::pair<MasterList*, int16_t>> sortKinds;
    // A count is enough because addStringDef appends: the first stringDefs entries of the chain
    // are the old ones.
    size_t stringDefs = 0;
};

// Must run before the read changes the game system. Items and options are not recorded, since they
// carry the read's tag and can be found by it.
GameSystemSnapshot takeSnapshot(GameSystem& system) {
    GameSystemSnapshot snapshot;
    snapshot.system = &system;
    snapshot.flags = system.flags;
    snapshot.level = system.level;
    for (MasterList* list = system.masterLists; list; list = list->next) {
        snapshot.lists.insert(list);
        snapshot.sortKinds.emplace_back(list, list->sortKind);
    }
    for (StringDef* def = system.stringDefs; def; def = def->next)
        ++snapshot.stringDefs;
    return snapshot;
}

// Removes what the read with the tag added: its items, options and definitions (by tag), the master
// lists and string definitions it made, and the sort kinds it changed.
void restoreSnapshot(const GameSystemSnapshot& snapshot, int32_t tag) {
    GameSystem& system = *snapshot.system;
    // The tagged contents go first, while the lists that hold them are still in the chain.
    removeDataSheetContents(system, tag);
    MasterList** link = &system.masterLists;
    while (*link) {
        MasterList* list = *link;
        if (snapshot.lists.count(list)) {
            // The link moves on only past a list that is kept; after a removal it already points
            // at the next list to look at.
            link = &list->next;
            continue;
        }
        *link = list->next;
        freeMasterList(list);
    }
    // The loop above frees none of these lists, so the pointers still hold.
    for (auto [list, kind] : snapshot.sortKinds)
        list->sortKind = kind;
    StringDef** def = &system.stringDefs;
    // Steps past the old entries. With 3 before the read and 5 now, def ends at the link to the
    // fourth, and the fourth and fifth are freed.
    for (size_t kept = 0; *def && kept < snapshot.stringDefs; ++kept)
        def = &(*def)->next;
    freeStringDefs(*def);
    *def = nullptr;
    system.flags = snapshot.flags;
    system.level = snapshot.level;
}

// ---- item copies for merging a sheet's lists

ItemOption* copyOptions(const ItemOption* chain) {
    // Null stands both for an empty chain and for no memory, so a caller that needs to tell them
    // apart must pass a chain that is not empty.
    ItemOption* head = nullptr;
    ItemOption** tail = &head;
    for (const ItemOption* option = chain; option; option = option->next) {
        auto* copy = new (std::nothrow) ItemOption(*option);
        if (!copy) {
            freeOptionList(head);
            return nullptr;
        }
        // The copy starts with the source's next pointer. It is cleared before the copy is linked
        // in, or freeing the new chain after a failure would run on into the source's options.
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

// A copy of one item without its children, detached from the sheet it came from.
ListItem* copyDetached(const ListItem& item, ListItem* parent) {
    // A member-by-member copy, so it keeps plain values such as the data sheet tag but also holds
    // the source's pointers. The steps below replace or clear those, so that the two trees do not
    // share nodes.
    auto* copy = new (std::nothrow) ListItem(item);
    if (!copy)
        return nullptr;
    copy->next = nullptr;
    copy->children = nullptr;
    copy->options = nullptr;
    // A master item's value is given again when it is taken onto a sheet; a text value would have
    // two owners, so the copy starts from 0 instead.
    if (item.level.type == TypeString)
        copy->level = TypedValue{};
    // Copied only when there are options, so a null result here can mean nothing but a lack of
    // memory.
    if (item.options && !(copy->options = copyOptions(item.options))) {
        freeItem(copy, false);
        return nullptr;
    }
    // The copy will live in a master list, so it gets its new parent and gives up its ties to the
    // sheet, the list and the variables there.
    copy->parent = parent;
    copy->sheet = nullptr;
    copy->list = nullptr;
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    copy->flags &= ~ItemOpen;
    copy->autoId = 0;
    copy->autoParentId = 0;
    return copy;
}

// Copies the item, then its children in their order by recursion. An item that is no sublist comes
// back without children. Null means memory ran out, with nothing left allocated.
ListItem* copyTree(const ListItem& item, ListItem* parent) {
    ListItem* copy = copyDetached(item, parent);
    if (!copy || !item.isSublist())
        return copy;
    ListItem** tail = &copy->children;
    for (const ListItem* child = item.children; child; child = child->next) {
        ListItem* childCopy = copyTree(*child, copy);
        if (!childCopy) {
            // Children copied so far are already linked under the copy, so freeing it with its
            // children takes the partial tree away.
            freeItem(copy, true);
            return nullptr;
        }
        *tail = childCopy;
        tail = &childCopy->next;
    }
    return copy;
}

// Both sides must pass this test before mergeItems joins them. A plain item, or a sublist with
// ItemAddWholeList, is appended as a copy even when the name is there already.
bool mergesByName(const ListItem* item) { return item->isSublist() && !(item->flags2 & ItemAddWholeList); }

// ---- one read

class DataSheetRead {
public:
    // Keeps references to the caller's record and list, which must outlive the read. The reader_
    // reference stays good while a character sheet borrows the reader, because the contents are
    // moved out and back, not the object.
    DataSheetRead(FileInfo& record, GameSystem*& list, bool removeDuplicates)
        : record_(record), reader_(record.reader), list_(list), removeDuplicates_(removeDuplicates) {}

    // Called once per object: the members hold the state of a single read and are not reset.
    int run(int32_t* tagOut, int32_t* levelOut);

private:
    int readHeaderAndBody(int32_t* tagOut, int32_t* levelOut);
    int readCharacterSheetAsDataSheet(int32_t* levelOut);
    int readKeywords();
    int readTopKeyword(int code, const std::string& word);
    int readGameSystem();
    int readVersion();
    int readDataFiles();
    int readMasterList();
    int readMasterListItems(MasterList& list);
    bool needGameSystem();
    void finish();
    void waitAndCheckLevel(int32_t* levelOut);
    void undo();
    void release();

    void useGameSystem(GameSystem* system);
    void createSplash();
    void showSplashOnce();
    void updateSplash();
    void pumpEvents();
    int failRead(int code);
    int emptyFile();
    const char* name() const { return record_.name.c_str(); }

    FileInfo& record_;
    StoredFileReader& reader_;
    GameSystem*& list_;
    bool removeDuplicates_;
    // Stays 0 until the header is accepted. No snapshot exists before that either, so undo has
    // nothing to remove under tag 0.
    int32_t tag_ = 0;
    // Tells undo to leave the record's contents alone, because the reading went into a separate
    // FileInfo.
    bool throughCharacterSheet_ = false;

    MacroStream stream_;
    // Owned here while the reader holds a plain pointer to it, so release must put savedFeed_ back
    // before this object goes.
    std::unique_ptr<MacroCharFeed> feed_;
    TextCharFeed* savedFeed_ = nullptr;
    MacroSourceLookup savedSources_;
    bool sourcesSet_ = false;

    bool splashExists_ = false;
    bool splashShown_ = false;
    SplashRequest splash_;
    // Taken when the splash is prepared, not when it appears, so the time spent reading counts
    // towards the delay.
    Clock::time_point splashCreated_;
    bool busy_ = false;

    // One for each game system the file touches, as a file can hold more than one "gamesystem"
    // word.
    std::vector<GameSystemSnapshot> snapshots_;
};

// Runs the read, then either the level check or the undoing, and releases in both cases. A return
// between the two count changes would leave dataSheetReadInProgress true for good, which blocks
// later loads.
int DataSheetRead::run(int32_t* tagOut, int32_t* levelOut) {
    savedFeed_ = reader_.macroFeed;
    ++nestingCount;
    announceHoldChanged();
    if (levelOut)
        *levelOut = 0;
    int ok = readHeaderAndBody(tagOut, levelOut);
    // Comes before release, because it still needs the splash on screen for the rest of its delay.
    if (ok)
        waitAndCheckLevel(levelOut);
    else
        undo();
    release();
    return ok;
}

// Settles binary or text form, checks the header and reads the body. It returns 0 from wherever it
// fails and cleans nothing up; run does that through undo and release.
int DataSheetRead::readHeaderAndBody(int32_t* tagOut, int32_t* levelOut) {
    resetReadBuffer(reader_);
    // A file too short to hold the form's mark holds no header either.
    if (int rc = detectBinaryMode(reader_, BinaryMark); rc != ReadOk)
        return rc == ReadEnd ? emptyFile() : failRead(rc);
    // A text file is read through the macro processor, with the stream feeding the reader its
    // characters; a binary file is read directly.
    if (!reader_.binary) {
        startMacroStream(stream_, readStoredFileMacroSource, &reader_, std::string(record_.path.view()));
        stream_.namesMainFile = true;
        feed_ = std::make_unique<MacroCharFeed>(stream_);
        reader_.macroFeed = feed_.get();
        // The lookup keeps the address of stream_, so the earlier lookup must be back in place
        // before the stream is freed.
        savedSources_ = setMacroSourceLookup(
            {&stream_, [](const void* data, std::string_view macro, std::string& file, int& line) {
                 const MacroStream& stream = *static_cast<const MacroStream*>(data);
                 auto found = stream.macroIndex.find(std::string(macro));
                 if (found == stream.macroIndex.end() || !found->second)
                     return false;
                 file = found->second->file;
                 line = found->second->line;
                 return true;
             }});
        sourcesSet_ = true;
    }
    std::string header;
    int rc = readString(reader_, header, MaxDataSheetHeaderChars);
    if (rc == ReadEnd)
        return emptyFile();
    if (rc != ReadOk)
        return failRead(rc);
    bool asSheet = header == CharacterSheetHeader;
    if (!asSheet && header != DataSheetHeader && header != MacroDataSheetHeader) {
        showReadMessage(record_, "File %s is not a data sheet file.", name());
        return 0;
    }
    // A setting of 0 leaves the delay as it is; a "gamesystem" word decides it anew.
    if (long delay = settingValue(setting::CopyrightDelay))
        splashDelayMs = static_cast<int>(delay);
    createSplash();
    // Given before the body is read, because items, options and definitions are marked with it as
    // they arrive. The caller's copy is set even if the read fails later, so the return value
    // decides whether it counts.
    tag_ = ++lastTag;
    if (tagOut)
        *tagOut = tag_;
    if (asSheet) {
        if (!readCharacterSheetAsDataSheet(levelOut))
            return 0;
    } else if (!readKeywords()) {
        return 0;
    }
    finish();
    return 1;
}

// A character sheet read as a data sheet: its lists become master items of its game system.
int DataSheetRead::readCharacterSheetAsDataSheet(int32_t* levelOut) {
    // Set before a step that can fail, so that undo sees it on each way out of here.
    throughCharacterSheet_ = true;
    auto copy = std::make_unique<FileInfo>();
    copy->tag = FileInfoTag;
    copy->kind = FileCharacterSheet;
    copy->name = record_.name;
    copy->path = record_.path;
    // The macro feed is detached before the reader moves, as the file is now read again from its
    // start as a character sheet.
    reader_.macroFeed = nullptr;
    // The reader is lent to the copy and must return to the record on success and failure alike,
    // before the copy is freed, because the record's owner closes it.
    copy->reader = std::move(reader_);
    bool rewound = rewindStoredFile(copy->reader);
    int ok = rewound && readCharacterSheet(*copy, tag_, false);
    if (ok && copy->gameSystem) {
        // The snapshot has to come before the merge, which adds lists and items to the game
        // system.
        useGameSystem(copy->gameSystem);
        ok = mergeSheetLists(*copy);
    }
    reader_ = std::move(copy->reader);
    // A successful read entered the copy among the open sheets; it is no open sheet.
    unregisterOpenSheet(copy.get());
    if (!ok) {
        freeSheet(copy.release());
        return 0;
    }
    // What the caller needs after the read is carried over before the copy goes: readAndRegister
    // takes the game system's name and the help from the record.
    record_.gameSystem = copy->gameSystem;
    record_.level = copy->level;
    if (levelOut)
        *levelOut = copy->level;
    record_.gameSystemName = copy->gameSystemName;
    record_.help = copy->help;
    // The game system belongs to the list and the record now points to it, so the copy lets go of
    // it before it is freed.
    copy->gameSystem = nullptr;
    freeSheet(copy.release());
    return 1;
}

// Reads top-level words until "end". Reaching the end of the file without one fails the read, and
// undo then takes back what earlier sections added.
int DataSheetRead::readKeywords() {
    std::string word;
    for (;;) {
        // Lets the program answer events between two sections. A command run from such an event
        // finds dataSheetReadInProgress true.
        pumpEvents();
        int code = readKeyword(reader_, word, MaxKeywordWordChars);
        if (code == KwEnd) {
            // A file without lists, strings or options has not shown its splash yet, so it appears
            // here at the latest.
            showSplashOnce();
            return 1;
        }
        if (code == ReadEnd) {
            showSplashOnce();
            if (!tokenErrorShown(record_))
                showReadMessage(record_, "End missing");
            return 0;
        }
        // Negative codes stand for errors as well as for words that are no keyword. A word goes on
        // to readTopKeyword, whose default case names it in a message.
        if (code < 0 && !isWordToken(code))
            return failRead(code);
        if (!readTopKeyword(code, word))
            return 0;
    }
}

// Returns 1 to go on and 0 to stop. Simple values leave a read code in rc, turned into 1 or 0 at
// the end, while most sections return that answer themselves.
int DataSheetRead::readTopKeyword(int code, const std::string& word) {
    int rc = ReadOk;
    switch (code) {
    case KwGamesystem: return readGameSystem();
    case KwVersion: return readVersion();
    case KwLevel: {
        int16_t level = 0;
        rc = readInt16(reader_, level);
        record_.level = level;
        break;
    }
    case KwTitle:
        rc = readString(reader_, record_.title, MaxAllocTextChars);
        splash_.title = record_.title;
        updateSplash();
        break;
    case KwCopyright:
        rc = readString(reader_, record_.copyright, MaxAllocTextChars);
        splash_.copyright = record_.copyright;
        updateSplash();
        break;
    case KwHelp: {
        std::string help;
        rc = readString(reader_, help, static_cast<int>(MaxPathChars));
        record_.help = help;
        break;
    }
    case KwLogo: {
        std::string logo;
        rc = readString(reader_, logo, static_cast<int>(MaxPathChars));
        record_.logo = logo;
        // A logo that cannot be found leaves the path empty and does not fail the read.
        splash_.logoPath = logo.empty() ? std::string() : dataFilePath(logo, {sourceDirectory()}, true).value_or("");
        updateSplash();
        break;
    }
    case KwCdelay: {
        int16_t delay = 0;
        rc = readInt16(reader_, delay);
        // A negative delay counts as 0. This holds until a later "gamesystem" word sets the delay
        // again.
        splashDelayMs = delay > 0 ? delay : 0;
        break;
    }
    case KwDefine:
        if (!needGameSystem())
            return 0;
        // Symbols go straight into the game system's table, but the definitions stay with the
        // record until readDataSheet hands them over. That is why undo has to delete the symbols
        // separately.
        return readDefineSection(record_, record_.gameSystem->sheet.symbolTable, tag_, true);
    case KwDatafile: return readDataFiles();
    case KwPageinfo:
        rc = readPageInfo(record_, reader_);
        break;
    case KwCat: return readMasterList();
    case KwStrings:
        if (!needGameSystem())
            return 0;
        showSplashOnce();
        return readStringDefs(record_, reader_);
    case KwOptions:
        if (!needGameSystem())
            return 0;
        showSplashOnce();
        // Passes depth 0 and the game system's own chain, so the options join those of data sheets
        // read before.
        return readOptionLists(record_, reader_, record_.gameSystem->optionLists, 0, tag_);
    default: {
        std::string token = tokenText(code, word);
        showReadMessage(record_, "Improper data sheet format: %s (line %d, token: %s)", name(),
                        currentLineNumber(reader_), token.c_str());
        return 0;
    }
    }
    return rc == ReadOk ? 1 : failRead(rc);
}

int DataSheetRead::readGameSystem() {
    std::string gameSystem;
    int rc = readString(reader_, gameSystem, static_cast<int>(MaxGameSystemChars));
    if (rc != ReadOk)
        return failRead(rc);
    record_.gameSystemName = gameSystem;
    registerGameSystem(gameSystem);
    GameSystem* system = getGameSystem(gameSystem, list_);
    if (!system)
        return 0;
    // Must come before the flag below is set: a failed read then gets the old flags back, and the
    // next try counts as the first again.
    useGameSystem(system);
    record_.gameSystem = system;
    // A setting other than 0 wins. Otherwise the first read for a game system gets the default
    // delay and marks it spent, and later reads get 0.
    if (long delay = settingValue(setting::CopyrightDelay)) {
        splashDelayMs = static_cast<int>(delay);
    } else if (system->flags & GameSystemSplashSpent) {
        splashDelayMs = 0;
    } else {
        system->flags |= GameSystemSplashSpent;
        splashDelayMs = DefaultSplashDelayMs;
    }
    return 1;
}

int DataSheetRead::readVersion() {
    int16_t version = 0;
    int rc = readInt16(reader_, version);
    if (rc != ReadOk)
        return failRead(rc);
    // Versions up to and including MaxDataSheetVersion pass, and the number is not kept.
    if (version <= MaxDataSheetVersion)
        return 1;
    showReadMessage(record_, "This datasheet (version %d) cannot be read by this version of the application (%d)",
                    version, MaxDataSheetVersion);
    showReadMessage(record_, "Read error on data sheet %s", name());
    return 0;
}

// "datafile": the names of the data sheets this one needs, up to "end".
int DataSheetRead::readDataFiles() {
    std::string word;
    for (;;) {
        int code = readKeyword(reader_, word, static_cast<int>(MaxPathChars));
        if (code == KwEnd)
            return 1;
        if (code == ReadEnd)
            return 0;
        if (code < 0 && !isWordToken(code))
            return failRead(code);
        // The names are only recorded here; readDataSheet loads them once the whole body has been
        // read. tokenText gives the word back even when the file name happens to be a keyword.
        DataFileRef* ref = addDataFileRef(record_, tokenText(code, word));
        if (!reader_.binary)
            ref->sourceLine = currentMainLineNumber(reader_);
    }
}

// Finds the named list or appends a new one, so several data sheets can fill the same master list.
// A new list is absent from the snapshot and goes again if the read fails.
int DataSheetRead::readMasterList() {
    if (!needGameSystem())
        return 0;
    showSplashOnce();
    std::string listName;
    int rc = readString(reader_, listName, static_cast<int>(MaxPathChars));
    if (rc != ReadOk)
        return failRead(rc);
    GameSystem& system = *record_.gameSystem;
    // The name is cut the same way for the search and for the new list; a long name would
    // otherwise not find its own list the next time.
    MasterList* list = findMasterList(&system, utf8Cut(listName, MaxNameChars));
    if (!list) {
        list = new (std::nothrow) MasterList;
        if (!list) {
            showOutOfMemory();
            return 0;
        }
        list->name = utf8Cut(listName, MaxNameChars);
        MasterList** link = &system.masterLists;
        while (*link)
            link = &(*link)->next;
        *link = list;
    }
    return readMasterListItems(*list);
}

// Works one word ahead: readItem leaves in code and word the keyword that ended the item, and the
// loop goes on from there. Each other case reads the next word at the bottom.
int DataSheetRead::readMasterListItems(MasterList& list) {
    ItemChain chain(list.items);
    ItemPlace place;
    place.merge = true;
    // The tag lets undo or a later unload find these items among those of other data sheets.
    place.dataSheetTag = tag_;
    std::string word;
    int code = readKeyword(reader_, word, MaxKeywordWordChars);
    for (;;) {
        int rc = ReadOk;
        switch (code) {
        case KwEnd: return 1;
        case KwSort: {
            int16_t kind = 0;
            rc = readInt16(reader_, kind);
            // Only stored here; finish does the sorting, so it does not matter where "sort" stands
            // among the items. A failed read gets the old kind back from the snapshot.
            list.sortKind = kind;
            break;
        }
        // The widths are read to step over them and are not kept.
        case KwColwidth: rc = readInt16Array(reader_); break;
        case ReadEnd:
            if (!tokenErrorShown(record_))
                showReadMessage(record_, "End missing");
            return 0;
        default:
            if (code < 0 && !isWordToken(code))
                return failRead(code);
            if (!readItem(record_, code, word, place, chain))
                return 0;
            continue;  // the item handed back the keyword that ended it
        }
        if (rc != ReadOk)
            return failRead(rc);
        code = readKeyword(reader_, word, MaxKeywordWordChars);
    }
}

bool DataSheetRead::needGameSystem() {
    // Guards the sections that write to the game system, so "gamesystem" must come before them in
    // the file.
    if (record_.gameSystem)
        return true;
    showReadMessage(record_, "Game system not specified for data sheet file %s", name());
    return false;
}

// Sorts every master list of the record's game system, including those this read did not touch.
// removeDuplicates_ goes along to the sorting.
void DataSheetRead::finish() {
    showSplashOnce();
    if (!record_.gameSystem)
        return;
    for (MasterList* list = record_.gameSystem->masterLists; list; list = list->next)
        sortListTree(list->items, list->sortKind, removeDuplicates_);
}

void DataSheetRead::waitAndCheckLevel(int32_t* levelOut) {
    if (splashShown_) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - splashCreated_).count();
        // Only the rest of the delay is waited for: with 3000 ms set, 1200 ms of reading leaves
        // 1800, and 3500 ms leaves 0.
        int wait = splashDelayMs > elapsed ? static_cast<int>(splashDelayMs - elapsed) : 0;
        // The second argument is true only for the outermost read after start-up. A true answer
        // sets the delay to 0 for later reads, until something sets it again.
        if (host().closeSplash(wait, startupHasFinished && nestingCount <= 1))
            splashDelayMs = 0;
        // Cleared so that release does not close the splash a second time.
        splashShown_ = false;
    }
    if (levelOut)
        *levelOut = record_.level;
    GameSystem* system = record_.gameSystem;
    if (!system)
        return;
    // -1 means that no level is set yet, and the data sheet gives the system its own. unloadFrom
    // goes back to -1 when the last data sheet is gone.
    if (system->level == -1) {
        system->level = record_.level;
        return;
    }
    // A difference only brings a message; the read still succeeds and the system keeps its level.
    // A data sheet of level 5 in a system of level 3 is reported as greater than, and the system
    // stays at 3.
    const char* relation = nullptr;
    if (record_.level > system->level)
        relation = "greater than";
    else if (record_.level < system->level)
        relation = "less than";
    if (relation)
        showMessageBox("Level Mismatch", MsgIconInformation,
                       "The level of this data sheet (%d) is %s the level of the data sheets already loaded "
                       "(%d).\r\n\r\nItems may not be compatible with the character sheets.",
                       record_.level, relation, system->level);
}

// A failed read: the game systems it touched go back to what they held before it.
void DataSheetRead::undo() {
    // The definitions are still the record's, but their symbols are already in the game system's table.
    for (const GameSystemSnapshot& snapshot : snapshots_)
        deleteDefinitionSymbols(snapshot.system->sheet.symbolTable, record_.definitions);
    for (auto it = snapshots_.rbegin(); it != snapshots_.rend(); ++it)
        restoreSnapshot(*it, tag_);
    // Only for the program's own list; a record read into a list of the caller's keeps its pointer
    // to the game system.
    if (&list_ == &allGameSystems())
        record_.gameSystem = nullptr;
    // Comes last, because deleting the symbols above still walks the record's definitions.
    if (!throughCharacterSheet_)
        freeSheetContents(&record_);
}

// Runs after success and failure alike. The flags tell which steps were reached, so a read that
// stopped at the header undoes only what it had set up.
void DataSheetRead::release() {
    freeSheetSymbolTable(record_.symbolTable);
    record_.symbolTable = nullptr;
    // Still shown only after a failed read, so it closes without a wait.
    if (splashShown_)
        host().closeSplash(0, false);
    if (busy_)
        showBusyCursor(false);
    // The lookup goes back first, since the installed one reads from the stream freed just below.
    if (sourcesSet_)
        setMacroSourceLookup(savedSources_);
    sourcesSet_ = false;
    freeMacroStream(stream_);
    reader_.macroFeed = savedFeed_;
    --nestingCount;
    // Announced after the count has fallen, so that dataSheetReadInProgress already gives the new
    // answer.
    announceHoldChanged();
}

void DataSheetRead::useGameSystem(GameSystem* system) {
    // One snapshot per game system: a second, taken when the file names the system again, would
    // count what this read has added as old contents.
    for (const GameSystemSnapshot& snapshot : snapshots_)
        if (snapshot.system == system)
            return;
    snapshots_.push_back(takeSnapshot(*system));
}

// Only prepares the splash: starts the clock, sets the busy cursor and notes the path, or the name
// when there is no path. showSplashOnce puts it on screen.
void DataSheetRead::createSplash() {
    splashExists_ = true;
    splash_.path = std::string(record_.path.empty() ? record_.name.view() : record_.path.view());
    splashCreated_ = Clock::now();
    showBusyCursor(true);
    busy_ = true;
    pumpEvents();
}

void DataSheetRead::showSplashOnce() {
    if (!splashExists_ || splashShown_)
        return;
    splashShown_ = true;
    host().showSplash(splash_);
}

void DataSheetRead::updateSplash() {
    if (splashShown_)
        host().showSplash(splash_);
}

void DataSheetRead::pumpEvents() {
    // Held back during start-up and in nested reads, so events run only from the outermost read.
    if (nestingCount <= 1 && startupHasFinished)
        host().processPendingEvents();
}

int DataSheetRead::emptyFile() {
    showMessageBox("Empty File", MsgIconWarning, "The data sheet %s is empty.", name());
    return 0;
}

// Gives the message unless the code says one was shown already. It returns 0 so that callers can
// pass the result straight on.
int DataSheetRead::failRead(int code) {
    if (code != ReadShownError)
        showReadMessage(record_, "Read error on data sheet %s", name());
    return 0;
}

}  // namespace

// ---- entry points

int readDataSheetBody(FileInfo& record, GameSystem*& list, int32_t* tagOut, bool removeDuplicates,
                      int32_t* levelOut) {
    DataSheetRead read(record, list, removeDuplicates);
    return read.run(tagOut, levelOut);
}

// ---- sections

int readPageInfo(FileInfo& record, StoredFileReader& reader) {
    // Returns a read code, not 1 or 0, so the caller still has to give the message unless it gets
    // ReadShownError. Values go straight into the record, and those read before a failure stay
    // set.
    PageInfo& page = record.pageInfo;
    TextProperties& text = page.textProperties;
    std::string word;
    for (;;) {
        int code = readKeyword(reader, word, MaxKeywordWordChars);
        // The end of the file closes the section without an error here; it is left to the caller's
        // next read to notice it.
        if (code == KwEnd || code == ReadEnd)
            return ReadOk;
        if (code < 0 && !isWordToken(code))
            return code;
        int16_t value = 0;
        int rc = ReadOk;
        // Leaves its result in rc, which is tested once after the switch.
        auto readShortInto = [&](int16_t& field) { rc = readInt16(reader, field); };
        switch (code) {
        case KwLm: readShortInto(page.marginLeft); break;
        case KwRm: readShortInto(page.marginRight); break;
        case KwTm: readShortInto(page.marginTop); break;
        case KwBm: readShortInto(page.marginBottom); break;
        case KwTabwidth: readShortInto(page.tabWidth); break;
        case KwCharstyle: readShortInto(text.style); break;
        case KwPointsize: readShortInto(text.size); break;
        case KwFirstindent: readShortInto(text.firstIndent); break;
        case KwLineheight: readShortInto(text.lineSpacing); break;
        case KwJust: readShortInto(text.alignment); break;
        case KwColumns: readShortInto(text.columns); break;
        case KwColumnSpacing: readShortInto(text.columnSpacing); break;
        case KwDeftab: readShortInto(text.defTab); break;
        case KwPitch:
            readShortInto(value);
            // Keeps the low eight bits, so 300 would become 44.
            text.pitchAndFamily = static_cast<uint8_t>(value);
            break;
        case KwCharset:
            readShortInto(value);
            text.charset = static_cast<uint8_t>(value);
            break;
        case KwTextcolor: {
            int32_t color = 0;
            rc = readInt32(reader, color);
            text.textColor = static_cast<uint32_t>(color);
            break;
        }
        case KwFacename: {
            std::string face;
            rc = readString(reader, face, MaxPageInfoFaceChars);
            text.face = face;
            break;
        }
        case KwTabs: {
            int16_t count = 0;
            rc = readInt16(reader, count);
            if (rc != ReadOk)
                break;
            // The count comes from the file, so it is checked against the file before memory is
            // taken for it.
            if (count < 0 || !fitsInFile(reader, count, 2)) {
                showReadMessage(record, "Read error on data sheet %s", record.name.c_str());
                return ReadShownError;
            }
            std::vector<TabStop> tabs;
            try {
                tabs.resize(static_cast<size_t>(count));
            } catch (const std::bad_alloc&) {
                return -7;
            }
            for (TabStop& tab : tabs) {
                if ((rc = readInt16(reader, tab.position)) != ReadOk || (rc = readInt16(reader, tab.kind)) != ReadOk)
                    break;
            }
            // The stops are gathered apart and replace the old ones only when the whole list was
            // read.
            if (rc == ReadOk)
                text.tabs = std::move(tabs);
            break;
        }
        default:
            // Unlike at the top level, an unknown word brings a message and the reading goes on
            // with the next token.
            showReadMessage(record, "Unexpected token in pageInfo: %s", tokenText(code, word).c_str());
            continue;
        }
        if (rc != ReadOk)
            return rc;
    }
}

// Appends without looking for the name, which readStringDefs does first. The place at the end
// matters, as restoreSnapshot keeps old entries by count.
void addStringDef(GameSystem& system, std::string_view name, std::string_view text) {
    StringDef** tail = &system.stringDefs;
    while (*tail)
        tail = &(*tail)->next;
    auto* def = new StringDef;
    def->name = name;
    def->text = text;
    *tail = def;
}

// Names must match exactly, case included. The pointer leads into the entry itself and lasts as
// long as that entry; null means that there is no such name or no game system.
const std::string* findStringDef(const GameSystem* system, std::string_view name) {
    for (const StringDef* def = system ? system->stringDefs : nullptr; def; def = def->next)
        if (def->name == name)
            return &def->text;
    return nullptr;
}

int readStringDefs(FileInfo& record, StoredFileReader& reader) {
    // The record must have its game system by now; readTopKeyword makes sure of it through
    // needGameSystem.
    GameSystem& system = *record.gameSystem;
    std::string word;
    for (;;) {
        int code = readKeyword(reader, word, MaxStringDefNameChars);
        if (code == KwEnd)
            return 1;
        std::string text;
        // A bad name token passes its own code on as rc, so one test below covers a failed name
        // and a failed text.
        int rc = code < 0 && !isWordToken(code) ? code : readString(reader, text, MaxStringDefTextChars);
        if (rc < 0) {
            if (rc != ReadShownError)
                showReadMessage(record, "Error reading string def in file %s", record.name.c_str());
            return 0;
        }
        std::string name = tokenText(code, word);
        if (const std::string* known = findStringDef(&system, name)) {
            // The same name with the same text may come again, as when two data sheets share a
            // string. A different text fails the whole read.
            if (*known == text)
                continue;
            showReadMessage(record, "String def %s inconsistent in file %s", name.c_str(), record.name.c_str());
            return 0;
        }
        addStringDef(system, name, text);
    }
}

// Calls itself for each folder with that folder's children as the chain. On failure it leaves what
// it has inserted in the tree; undo removes it by tag.
int readOptionLists(FileInfo& record, StoredFileReader& reader, OptionListNode*& chain, int depth, int32_t tag) {
    std::string word;
    for (;;) {
        int code = readKeyword(reader, word, MaxKeywordWordChars);
        // The end of the file closes the list as "end" does, at each level of nesting.
        if (code == KwEnd || code == ReadEnd)
            return 1;
        if (code < 0 && !isWordToken(code)) {
            if (code != ReadShownError)
                showReadMessage(record, "Read error on data sheet %s", record.name.c_str());
            return 0;
        }
        if (code == KwList || code == KwUlist) {
            std::string folderName;
            int rc = readString(reader, folderName, MaxOptionFolderNameChars);
            if (rc != ReadOk) {
                if (rc != ReadShownError)
                    showReadMessage(record, "Read error on data sheet %s", record.name.c_str());
                return 0;
            }
            // The top level is depth 0, so folders can stand MaxOptionFolderDepth deep inside one
            // another. The limit also bounds the recursion.
            if (depth + 1 > MaxOptionFolderDepth) {
                showReadMessage(record, "Option lists nested too deeply: %s (line %d)", folderName.c_str(),
                                currentLineNumber(reader));
                return 0;
            }
            // A folder of the same name, compared without case, is used again. It keeps the tag of
            // the data sheet that made it, while options added to it carry their own.
            OptionListNode* folder = chain;
            while (folder && !(folder->isFolder() && equalsNoCase(folder->name, folderName)))
                folder = folder->next;
            if (!folder) {
                folder = new OptionListNode;
                folder->name = std::move(folderName);
                folder->dataSheetTag = tag;
                folder->nodeFlags = OptionNodeFolder | (static_cast<uint32_t>(depth) << OptionNodeDepthShift);
                // Linked in before its contents are read, so the tree already owns it if they
                // fail.
                insertOptionListNode(chain, folder);
            }
            if (!readOptionLists(record, reader, folder->children, depth + 1, tag))
                return 0;
            continue;
        }
        if (!isOptionKeyword(code)) {
            showReadMessage(record, "Bad option type: %s (line %d)", tokenText(code, word).c_str(),
                            currentLineNumber(reader));
            return 0;
        }
        ItemOption option;
        if (!readOption(record, code, option, tag))
            return 0;
        auto* node = new OptionListNode;
        // readOption fills an ItemOption, so only the part both types share is moved over; tag and
        // depth are set on the node afterwards.
        static_cast<OptionFields&>(*node) = std::move(static_cast<OptionFields&>(option));
        node->dataSheetTag = tag;
        node->nodeFlags = static_cast<uint32_t>(depth) << OptionNodeDepthShift;
        insertOptionListNode(chain, node);
    }
}

// ---- merging a sheet's lists

int mergeItems(const ListItem* items, ListItem* parent, ListItem*& chain) {
    // Joins sublists of the same name and appends copies of the rest. A sheet's Weapons holding
    // Sword, merged into a master weapons holding Axe, gives one weapons with Axe and Sword.
    for (const ListItem* item = items; item; item = item->next) {
        ListItem** tail = &chain;
        ListItem* target = nullptr;
        // One pass does two jobs: it finds the first matching sublist and leaves tail at the end
        // of the chain for an append.
        for (; *tail; tail = &(*tail)->next)
            if (!target && mergesByName(item) && mergesByName(*tail) && equalsNoCase((*tail)->name, item->name))
                target = *tail;
        if (target) {
            // Only the children are merged; the master's sublist keeps its own name, cost and
            // options.
            if (!mergeItems(item->children, target, target->children))
                return 0;
            continue;
        }
        ListItem* copy = copyTree(*item, parent);
        if (!copy) {
            showOutOfMemory();
            return 0;
        }
        *tail = copy;
    }
    return 1;
}

// The list's category names the master list. A missing one is made at the end of the chain, after
// the snapshot, so a failed read removes it again.
int mergeListIntoMasterList(GameSystem& system, const ListWindow& list) {
    MasterList* master = findMasterList(&system, list.category.view());
    if (!master) {
        master = new (std::nothrow) MasterList;
        if (!master) {
            showOutOfMemory();
            return 0;
        }
        master->name = list.category.view();
        MasterList** link = &system.masterLists;
        while (*link)
            link = &(*link)->next;
        *link = master;
    }
    return mergeItems(list.items, nullptr, master->items);
}

// Covers the lists of the sheet itself and those in the fields of its dialogs. It stops at the
// first failure and leaves what was merged so far to the caller's undo. A sheet without a game
// system has nowhere to merge to and counts as done.
int mergeSheetLists(FileInfo& sheet) {
    if (!sheet.gameSystem)
        return 1;
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists; ++i)
        if (!mergeListIntoMasterList(*sheet.gameSystem, sheet.lists[static_cast<size_t>(i)]))
            return 0;
    for (int d = 0; d < sheet.dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list && !mergeListIntoMasterList(*sheet.gameSystem, *field->list))
                return 0;
    return 1;
}

// ---- state

bool dataSheetReadInProgress() { return nestingCount > 0; }
// Until this is true, reads do not process events.
void setStartupFinished(bool finished) { startupHasFinished = finished; }
bool startupFinished() { return startupHasFinished; }
int splashDelay() { return splashDelayMs; }

}  // namespace scrivan
