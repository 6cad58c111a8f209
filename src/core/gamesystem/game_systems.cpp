// The game systems of the run: the list and the default record, registration, the record of each
// loaded data sheet and their removal by tag, the replay of shared definitions into sheets, and
// master-list sorting.
#include "gamesystem/game_systems.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "gamesystem/game_system_bridge.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// New records go in at the front, so a search meets the newest game system first. getGameSystem
// hands out the default record without linking it here, so walks over this list do not meet it.
GameSystem* gameSystemList = nullptr;
OpenSheetLister openSheetLister = nullptr;
// sortListTree sets this for each chain it sorts and puts the former value back at the end. The
// comparisons here take their kind from SortKeys, so this value serves only those who ask
// currentSortKind.
int runningSortKind = SortByName;

// The record is built on the first call and never deleted, so a reference to it stays good even
// while other static objects are being destroyed at exit.
GameSystem& defaultRecord() {
    static GameSystem* record = [] {
        auto* system = new GameSystem;
        system->level = 0;
        return system;
    }();
    return *record;
}

std::string registryName(const char* prefix, int index) { return prefix + std::to_string(index); }

// A name as a record holds it (up to a zero byte, cut to the record's room): looked up in that form, a
// name finds the record it made instead of making another that shadows the first under the same name.
GameSystemText heldName(std::string_view name) { return GameSystemText(name); }

// ---- removal by tag

bool removesWhole(const ListItem* item) { return !item->isSublist() || (item->flags2 & ItemAddWholeList); }

// Unlinks and frees the matching entries of one chain; the surviving sublists and folders are handed
// to `descend` so that trees are walked without recursion.
template <class Node, class Matches, class Descend>
void pruneChain(Node*& chain, Matches matches, Descend descend) {
    // The link is the address of the pointer that leads to the current node, so removing the head
    // and removing a middle node are the same step. After a removal it stays where it is, because
    // it already leads to the next node to test.
    Node** link = &chain;
    while (*link) {
        Node* node = *link;
        if (matches(node)) {
            *link = node->next;
            // The node is cut loose before it is freed, so that freeing it cannot reach the
            // survivors through its next pointer.
            node->next = nullptr;
            if constexpr (std::is_same_v<Node, ListItem>)
                freeItem(node, true);
            else
                freeOptionListNode(node);
            continue;
        }
        // Only survivors get here. The callback may note the node for later but must not unlink or
        // free it, since the next step reads its next pointer.
        descend(node);
        link = &node->next;
    }
}

// A sublist or folder of the tag whose contents all went is removed; one that still holds what
// other data sheets merged into it passes to the data sheet of its first entry, so that it goes when
// that one goes. The parents were collected before their children, so walking them backwards looks
// at a parent after every container below it.
template <class Node>
bool isEmptyContainerOf(const Node* node, int32_t tag) {
    // The two node types name this test differently, so the choice is made at compile time and
    // each instance compiles only the branch that its type supports.
    bool container;
    if constexpr (std::is_same_v<Node, ListItem>)
        container = node->isSublist();
    else
        container = node->isFolder();
    return container && node->dataSheetTag == tag && !node->children;
}

// Example for tag 7: folder A holds folder B, which held one entry, all of tag 7. The entry went
// in the first pass and the parents are A, B. B is visited first and has nothing to drop; then A
// drops the empty B; the last prune of the root drops A. Going forwards, A would be looked at
// while B still stood in it.
template <class Node>
void dropEmptyOfTag(std::vector<Node*>& parents, Node*& root, int32_t tag) {
    auto empty = [tag](Node* node) { return isEmptyContainerOf(node, tag); };
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
        Node* parent = *it;
        pruneChain(parent->children, empty, [](Node*) {});
        // The children have already settled their own tags here, so a change climbs the tree. If B
        // of tag 7 keeps an entry of tag 9, B becomes 9, and then A, with B as its first child,
        // becomes 9 too.
        if (parent->dataSheetTag == tag && parent->children)
            parent->dataSheetTag = parent->children->dataSheetTag;
    }
    // The top-level containers have no parent in the list, so the root chain is pruned separately,
    // and last, when their contents are settled.
    pruneChain(root, empty, [](Node*) {});
}

// ---- sorting

int16_t priorityOf(const ListItem* item) { return static_cast<int16_t>(bitField(item->flags2, ItemPriorityShift, 4)); }
// The exact opposite of removesWhole: the sublists whose entries are sorted one by one are those
// that removal by tag searches instead of freeing outright.
bool mergeableSublist(const ListItem* item) { return item->isSublist() && !(item->flags2 & ItemAddWholeList); }

// One item of a chain being sorted: its folded name and, for class or category order, the other
// folded text, both held in one shared buffer so that sorting a long list allocates little.
struct SortEntry {
    ListItem* item;
    uint32_t position;  // in the chain, so that equal entries keep their order
    // Read in the first pass over the chain: later passes go in sorted order, where every look at
    // the item itself would be a cache miss in a long list.
    int16_t priority;
    bool sortsChildren;
    // Offsets into the shared buffer, not pointers or views: the buffer may move each time another
    // item's text is added, and an offset outlives that.
    uint32_t nameAt;
    uint32_t nameLength;
    uint32_t otherAt;
    uint32_t otherLength;
};

// Holds the folded texts of one chain. All items are added first and compared afterwards, because
// a view from name or other may dangle once another add makes the buffer grow.
class SortKeys {
public:
    explicit SortKeys(int kind) : kind_(kind) {}

    SortEntry add(ListItem* item, uint32_t position) {
        SortEntry entry{item, position, priorityOf(item), mergeableSublist(item), 0, 0, 0, 0};
        append(item->name, entry.nameAt, entry.nameLength);
        // The second text is stored only for the two kinds that compare it; for the rest its
        // length stays 0.
        if (kind_ == SortByClass)
            append(item->itemClass, entry.otherAt, entry.otherLength);
        else if (kind_ == SortByCategory)
            append(item->category, entry.otherAt, entry.otherLength);
        return entry;
    }
    std::string_view name(const SortEntry& entry) const { return {keys_.data() + entry.nameAt, entry.nameLength}; }
    std::string_view other(const SortEntry& entry) const { return {keys_.data() + entry.otherAt, entry.otherLength}; }

    // Three-way order: negative, zero or positive. Equal costs, classes or categories fall through
    // to the name. A kind not listed here compares everything as equal, so the sort then leaves
    // the chain in its present order by position.
    int compare(const SortEntry& a, const SortEntry& b) const {
        switch (kind_) {
        case SortByName:
            break;
        case SortByCost:
            if (a.item->cost != b.item->cost)
                return a.item->cost < b.item->cost ? -1 : 1;
            break;
        case SortByClass:
        case SortByCategory:
            if (int order = other(a).compare(other(b)))
                return order;
            break;
        default:
            return 0;
        }
        return name(a).compare(name(b));
    }

private:
    // ASCII texts, the common case, fold in place; others through the shared folding.
    void append(std::string_view text, uint32_t& at, uint32_t& length) {
        // The start is noted before anything is appended, both to mark where the text lies and to
        // allow the buffer to be cut back to it.
        at = static_cast<uint32_t>(keys_.size());
        bool ascii = true;
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
            keys_.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        if (!ascii) {
            // The bytes folded before the first non-ASCII one are thrown away and the whole text
            // is folded again. For "Café" the loop has stored "caf" when it meets the accented
            // letter; without the cut the key would begin with "caf" twice.
            keys_.resize(at);
            keys_ += foldCase(text);
        }
        // Measured from the buffer and not taken from the input, since folding may change the
        // number of bytes.
        length = static_cast<uint32_t>(keys_.size() - at);
    }

    int kind_;
    std::string keys_;
};

// Of each run of equal names, only the items of the run's highest priority stay.
void dropLowerPriorities(std::vector<SortEntry>& entries, const SortKeys& keys) {
    // The entries must already be sorted by name, as only neighbours are compared. With three
    // items named "Sword" of priorities 1, 3 and 3, the first is freed and both others stay in
    // their order. Survivors are packed to the front in place; kept never passes the entry being
    // read, so nothing unread is overwritten.
    size_t kept = 0;
    for (size_t start = 0; start < entries.size();) {
        size_t end = start + 1;
        int16_t highest = entries[start].priority;
        while (end < entries.size() && keys.name(entries[end]) == keys.name(entries[start])) {
            highest = std::max(highest, entries[end].priority);
            ++end;
        }
        for (size_t i = start; i < end; ++i) {
            if (entries[i].priority == highest) {
                entries[kept++] = entries[i];
            } else {
                // The old links of the chain may be broken here because every item is already in
                // the entries, and sortOneChain links the survivors anew afterwards.
                entries[i].item->next = nullptr;
                freeItem(entries[i].item, true);
            }
        }
        start = end;
    }
    entries.resize(kept);
}

// Sorts one chain and hands back its sublists to sort in turn.
void sortOneChain(ListItem*& chain, int kind, bool removeDuplicates, std::vector<ListItem*>& sublists) {
    SortKeys keys(kind);
    std::vector<SortEntry> entries;
    uint32_t position = 0;
    for (ListItem* item = chain; item; item = item->next)
        entries.push_back(keys.add(item, position++));
    // std::sort does not keep the order of equal elements by itself; the position as the last
    // criterion does, and it also makes the result the same on every run.
    std::sort(entries.begin(), entries.end(), [&keys](const SortEntry& a, const SortEntry& b) {
        int order = keys.compare(a, b);
        return order != 0 ? order < 0 : a.position < b.position;
    });
    // Only a sort by name puts equal names next to each other, which the removal relies on. For
    // other kinds the request is ignored. It runs before the relinking, so that freed items are
    // neither linked nor numbered.
    if (removeDuplicates && kind == SortByName)
        dropLowerPriorities(entries, keys);
    ListItem** link = &chain;
    // Numbering starts at 0 and has no gaps, since items dropped as duplicates are already out of
    // the entries.
    int32_t index = 0;
    for (SortEntry& entry : entries) {
        *link = entry.item;
        link = &entry.item->next;
        entry.item->position = index++;
        if (entry.sortsChildren)
            sublists.push_back(entry.item);
    }
    *link = nullptr;
}

// ---- definitions

std::string definitionKey(std::string_view name) {
    // "Table[3]" and "table(x)" both give "table", so an array and a function of the same name
    // count as one definition wherever these keys are compared.
    std::string key;
    copyToken(key, MaxDefinitionKeyChars + 1, name, "[(");
    return foldCase(key);
}

// Null stands both for a kind not listed here and for a text the engine refuses; callers treat the
// two alike.
Symbol* defineByKind(SymbolTable* table, const Definition& definition) {
    switch (definition.kind) {
    case DefineVar: return defineSheetVariable(table, definition.name, definition.text);
    case DefineFunc: return defineSheetProcedure(table, definition.name, definition.text);
    case DefineArray: return defineSheetArray(table, definition.name, definition.text);
    default: return nullptr;
    }
}

}  // namespace

// ---- game systems

GameSystem*& allGameSystems() { return gameSystemList; }

GameSystem& defaultGameSystem() { return defaultRecord(); }

// Nothing in the record changes until the table exists, so a failure leaves it as it was. The
// embedded sheet points back at the record around it, so a game system must keep its address for
// life and cannot be copied or moved as a plain value.
SymbolTable* makeGameSystemTable(GameSystem& system, std::string_view name) {
    SymbolTable* table = newSheetSymbolTable(&system.sheet);
    if (!table)
        return nullptr;
    system.sheet.symbolTable = table;
    system.sheet.gameSystemName = name;
    system.sheet.gameSystem = &system;
    return table;
}

GameSystem* getGameSystem(std::string_view name, GameSystem*& list) {
    // The cut name must outlive the view taken from it, so it is kept in a local for the whole
    // call.
    GameSystemText held = heldName(name);
    name = held.view();
    if (name.empty())
        return &defaultRecord();
    for (GameSystem* system = list; system; system = system->next) {
        if (!equalsNoCase(system->name.view(), name))
            continue;
        // A record can be in the list without a table; it gets one at the first look-up, so a
        // non-null result from the list always has a table.
        if (!system->sheet.symbolTable && !makeGameSystemTable(*system, system->name.view()))
            return nullptr;
        return system;
    }
    auto* system = new (std::nothrow) GameSystem;
    if (!system) {
        showOutOfMemory();
        return nullptr;
    }
    system->name = name;
    system->level = -1;
    // The record is linked only after its table is made. On failure it can simply be deleted, and
    // no search ever finds a half-made one.
    if (!makeGameSystemTable(*system, system->name.view())) {
        delete system;
        showOutOfMemory();
        return nullptr;
    }
    system->next = list;
    list = system;
    return system;
}

GameSystem* findGameSystem(std::string_view name) {
    GameSystemText held = heldName(name);
    name = held.view();
    for (GameSystem* system = gameSystemList; system; system = system->next)
        if (equalsNoCase(system->name.view(), name))
            return system;
    return nullptr;
}

// A name already in the list returns at once without touching the registry. Otherwise the first
// new name also brings every game system recorded in the registry into the list.
void registerGameSystem(std::string_view name) {
    GameSystemText held = heldName(name);
    name = held.view();
    if (name.empty() || findGameSystem(name))
        return;
    std::unique_ptr<ProgramKey> key = openProgramKey();
    bool listed = false;
    int index = 0;
    // The loop ends at the first empty value, which leaves the index at the next free number: with
    // "system0" and "system1" stored, a new name is written as "system2". A gap in the numbering
    // hides the values after it.
    for (; index < MaxRegistryListEntries; ++index) {
        std::string known = readRegistryString(key.get(), setting::GameSystemsSection, registryName("system", index),
                                               "", MaxGameSystemChars + 1);
        if (known.empty())
            break;
        getGameSystem(known, gameSystemList);
        // Reading goes on after a match so that the later names are loaded too. When the name was
        // found, the call above has already made its record, so nothing more is needed below.
        listed = listed || equalsNoCase(known, name);
    }
    if (!listed) {
        writeRegistryString(key.get(), setting::GameSystemsSection, registryName("system", index),
                            utf8Cut(name, MaxGameSystemChars));
        getGameSystem(name, gameSystemList);
    }
    closeProgramKey(key);
}

// A null game system is accepted, so findSheetMasterList can pass on a sheet's pointer without
// testing it.
MasterList* findMasterList(const GameSystem* system, std::string_view name) {
    if (!system)
        return nullptr;
    for (MasterList* list = system->masterLists; list; list = list->next)
        if (equalsNoCase(list->name.view(), name))
            return list;
    return nullptr;
}

MasterList* findSheetMasterList(const FileInfo* sheet, std::string_view name) {
    return sheet ? findMasterList(sheet->gameSystem, name) : nullptr;
}

// ---- loaded data sheets

namespace {

// Every data sheet registered in the run, by the tag of its read: tags are never given twice.
std::unordered_map<int32_t, std::string>& dataSheetFiles() {
    // Built on first use. Entries are added at registration and not erased when a data sheet's
    // contents are removed, so messages can still name the source of older definitions.
    static std::unordered_map<int32_t, std::string> files;
    return files;
}

}  // namespace

std::string dataSheetFileOfTag(int32_t tag) {
    // Looked up with find, because the index operator would add an empty entry for every unknown
    // tag asked about.
    auto found = dataSheetFiles().find(tag);
    return found == dataSheetFiles().end() ? std::string() : found->second;
}

// "C:\data\glass.mds" and "C:glass.mds" both give "glass.mds"; "C:\data\" gives an empty text,
// which the callers reject as a bad name.
std::string fileNamePart(std::string_view path) {
    size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

int registerOpenDataSheet(std::string_view gameSystemName, std::string_view path, int32_t tag,
                          std::string_view helpFile, int32_t level) {
    // The file name is checked before the game system is looked up, so that a bad path does not
    // create a game system as a side effect.
    std::string fileName = fileNamePart(path);
    if (fileName.empty()) {
        std::string shown(path);
        showMessage("'%s' is a bad data sheet name", shown.c_str());
        return 0;
    }
    GameSystem* system = getGameSystem(gameSystemName, gameSystemList);
    if (!system)
        return 0;
    auto* sheet = new (std::nothrow) OpenDataSheet;
    if (!sheet) {
        showMessage("Can't allocate memory for open data sheet structure");
        return 0;
    }
    sheet->dataSheetTag = tag;
    // This copy must come before the name is moved into the record below, or the map would receive
    // a moved-from text.
    dataSheetFiles()[tag] = fileName;
    sheet->helpFile = helpFile;
    sheet->level = level;
    sheet->fileName = std::move(fileName);
    sheet->path = path;
    // Appended at the end, so the list keeps the order of loading; reclaimDataSheetDefinitions
    // goes through it in that order, and the earlier data sheet has the first claim.
    OpenDataSheet** link = &system->dataSheets;
    while (*link)
        link = &(*link)->next;
    *link = sheet;
    return 1;
}

// Folders are left out of the comparison: "a\glass.mds" finds a data sheet loaded from
// "b\GLASS.MDS". The game system is written only on a match, so the caller's variable is unchanged
// when the result is null.
OpenDataSheet* findOpenDataSheet(std::string_view name, GameSystem** systemOut) {
    std::string fileName = fileNamePart(name);
    if (fileName.empty()) {
        std::string shown(name);
        showMessage("%s is a bad data sheet name", shown.c_str());
        return nullptr;
    }
    for (GameSystem* system = gameSystemList; system; system = system->next)
        for (OpenDataSheet* sheet = system->dataSheets; sheet; sheet = sheet->next)
            if (equalsNoCase(sheet->fileName, fileName)) {
                if (systemOut)
                    *systemOut = system;
                return sheet;
            }
    return nullptr;
}

OpenDataSheet* findOpenDataSheetByTag(const GameSystem* system, int32_t tag) {
    for (OpenDataSheet* sheet = system ? system->dataSheets : nullptr; sheet; sheet = sheet->next)
        if (sheet->dataSheetTag == tag)
            return sheet;
    return nullptr;
}

// ---- removal by tag

void removeDataSheetContents(GameSystem& system, int32_t tag) {
    // Only the contents go; the master list records themselves stay, even when this empties them.
    for (MasterList* list = system.masterLists; list; list = list->next)
        removeDataSheetItems(list->items, tag);
    removeDataSheetOptionLists(system.optionLists, tag);
    removeDataSheetDefinitions(system, tag);
}

// Works in two stages. First the tagged items are freed level by level, with a stack of sublists
// still to search; then dropEmptyOfTag settles the sublists that carry the tag. They cannot be
// freed in the first stage, because whether other data sheets' items remain in them is known only
// after their contents are searched.
void removeDataSheetItems(ListItem*& chain, int32_t tag) {
    std::vector<ListItem*> sublists;
    std::vector<ListItem*> pending;
    auto prune = [&](ListItem*& items) {
        pruneChain(items, [tag](ListItem* item) { return item->dataSheetTag == tag && removesWhole(item); },
                   [&](ListItem* item) {
                       // An empty sublist needs no search of its own. If it carries the tag, it is
                       // still dropped later as a member of its parent's chain or of the root.
                       if (item->isSublist() && item->children)
                           pending.push_back(item);
                   });
    };
    prune(chain);
    while (!pending.empty()) {
        ListItem* sublist = pending.back();
        pending.pop_back();
        // Noted as it is taken off the stack, which is before any of its children can be, giving
        // the parents-first order that dropEmptyOfTag needs.
        sublists.push_back(sublist);
        prune(sublist->children);
    }
    dropEmptyOfTag(sublists, chain, tag);
}

void removeDataSheetOptionLists(OptionListNode*& chain, int32_t tag) {
    std::vector<OptionListNode*> folders;
    std::vector<OptionListNode*> pending;
    auto prune = [&](OptionListNode*& nodes) {
        // A folder is never freed here, whatever its tag, since other data sheets may have put
        // nodes into it.
        pruneChain(nodes, [tag](OptionListNode* node) { return !node->isFolder() && node->dataSheetTag == tag; },
                   [&](OptionListNode* node) {
                       if (node->isFolder() && node->children)
                           pending.push_back(node);
                   });
    };
    prune(chain);
    while (!pending.empty()) {
        OptionListNode* folder = pending.back();
        pending.pop_back();
        folders.push_back(folder);
        prune(folder->children);
    }
    dropEmptyOfTag(folders, chain, tag);
}

void removeDataSheetDefinitions(GameSystem& system, int32_t tag) {
    Definition** link = &system.definitions;
    while (*link) {
        Definition* definition = *link;
        if (definition->dataSheetTag != tag) {
            link = &definition->next;
            continue;
        }
        // The symbol is deleted only while the table still holds it; a definition that has no
        // symbol there is simply unlinked and freed.
        if (symbolIsInTable(system.sheet.symbolTable, definition->symbol))
            deleteSheetSymbol(system.sheet.symbolTable, definition->symbol);
        *link = definition->next;
        freeDefinition(definition);
    }
}

void deleteDefinitionSymbols(SymbolTable* table, Definition* chain) {
    if (!table)
        return;
    for (Definition* definition = chain; definition; definition = definition->next)
        if (symbolIsInTable(table, definition->symbol)) {
            deleteSheetSymbol(table, definition->symbol);
            // Cleared because the definitions stay in their chain, unlike in
            // removeDataSheetDefinitions, and must not point at a deleted symbol.
            definition->symbol = nullptr;
        }
}

// ---- shared definitions

namespace {

// One message for a data-sheet definition the sheet cannot make: the sheet, the definition and
// where the data sheet holds it (the data sheet being read, readingName, is not registered yet).
void reportDefinitionFault(const FileInfo& sheet, const Definition& copy, std::string_view readingName) {
    std::string source = definitionSource(sheet, copy);
    if (source.empty() && !readingName.empty()) {
        source = readingName;
        if (copy.sourceLine > 0)
            source += ", line " + std::to_string(copy.sourceLine);
    }
    showMessage("Error defining data sheet value in character sheet %s: '%s': '%s': %s%s", sheet.name.c_str(),
                engineErrorText().c_str(), copy.name.c_str(), copy.text.c_str(),
                source.empty() ? "" : ("\r\n\r\n(" + source + ")").c_str());
}

}  // namespace

int defineDataSheetValues(FileInfo& sheet, const Definition* definitions, std::string_view readingName) {
    std::unordered_set<std::string> defined;
    Definition** tail = &sheet.definitions;
    // One walk does two jobs: it collects the names the sheet already has and leaves the tail at
    // the end of the chain for appending.
    for (; *tail; tail = &(*tail)->next)
        defined.insert(definitionKey((*tail)->name));
    for (const Definition* source = definitions; source; source = source->next) {
        // The insertion fails for a name the sheet has and also for one met earlier in this same
        // chain, so the first definition of a name wins.
        if (!defined.insert(definitionKey(source->name)).second)
            continue;
        auto* copy = new (std::nothrow) Definition;
        if (!copy) {
            showOutOfMemory();
            return 0;
        }
        copy->kind = source->kind;
        copy->dataSheetTag = source->dataSheetTag;
        copy->name = source->name;
        copy->text = source->text;
        copy->sourceLine = source->sourceLine;
        // A copy that could not be defined is reported but still joins the sheet's chain with a
        // null symbol. Its name then counts as taken, so a later call does not try it again. Only
        // running out of memory gives 0, and the copies made until then stay.
        copy->symbol = defineByKind(sheet.symbolTable, *copy);
        if (!copy->symbol)
            reportDefinitionFault(sheet, *copy, readingName);
        *tail = copy;
        tail = &copy->next;
    }
    return 1;
}

std::vector<std::string> reclaimDataSheetDefinitions(FileInfo& sheet) {
    std::vector<std::string> lines;
    const GameSystem* system = sheet.gameSystem;
    if (!system || !system->dataSheets)
        return lines;
    // Tag 0 marks the sheet's own definitions. The first one with the key is taken, unless a
    // script added it.
    auto ownCopy = [&sheet](const std::string& key) -> Definition* {
        for (Definition* own = sheet.definitions; own; own = own->next)
            if (own->dataSheetTag == 0 && !(own->flags & DefinitionScriptAdded) && definitionKey(own->name) == key)
                return own;
        return nullptr;
    };
    // Holds bare pointers into the sheet's chain, so nothing may be freed until the last loop,
    // after all data sheets have been compared.
    std::vector<Definition*> reclaimed;
    for (const OpenDataSheet* data = system->dataSheets; data; data = data->next) {
        std::vector<std::pair<Definition*, const Definition*>> copies;
        bool whole = true;
        bool anyByText = false;
        for (const Definition* shared = system->definitions; shared; shared = shared->next) {
            if (shared->dataSheetTag != data->dataSheetTag)
                continue;
            Definition* own = ownCopy(definitionKey(shared->name));
            // A definition already claimed by an earlier data sheet counts as not held for this
            // one, which then can claim only exact copies.
            if (!own || std::find(reclaimed.begin(), reclaimed.end(), own) != reclaimed.end()) {
                whole = false;
                continue;
            }
            bool byText = own->kind == shared->kind && own->name == shared->name && own->text == shared->text;
            anyByText |= byText;
            copies.emplace_back(own, shared);
        }
        // Matching names alone prove nothing, as a sheet may define the same names for itself; at
        // least one exact copy is required.
        if (!anyByText)
            continue;
        std::string names;
        // Suppose the data sheet has Heat "3" and Focus "4", and the sheet holds Heat "3" and
        // Focus "3". Every name is present and Heat matches by text, so both go. If the data sheet
        // also had a Glow that the sheet lacks, only Heat would go and Focus would stay the
        // sheet's own.
        for (const auto& [own, shared] : copies) {
            bool byText = own->kind == shared->kind && own->name == shared->name && own->text == shared->text;
            if (!whole && !byText)
                continue;
            names += (names.empty() ? "" : ", ") + shared->name;
            if (!byText)
                names += " (now \"" + shared->text + "\", it held \"" + own->text + "\")";
            reclaimed.push_back(own);
        }
        lines.push_back(data->fileName + "'s definitions, which the sheet held as its own: " + names);
    }
    for (Definition** link = &sheet.definitions; *link;) {
        Definition* own = *link;
        if (std::find(reclaimed.begin(), reclaimed.end(), own) == reclaimed.end()) {
            link = &own->next;
            continue;
        }
        // A placeholder stays while formulas use the name, and the data sheet's text defines it again.
        if (symbolIsInTable(sheet.symbolTable, own->symbol))
            deleteSheetSymbol(sheet.symbolTable, own->symbol);
        *link = own->next;
        delete own;
    }
    return lines;
}

void setOpenSheetLister(OpenSheetLister lister) { openSheetLister = lister; }

std::vector<FileInfo*> openSheetsOfGameSystem(std::string_view gameSystemName) {
    std::vector<FileInfo*> sheets;
    // Null entries and sheets without a game system are skipped, and a sheet that is listed more
    // than once is returned once, at its first place.
    if (openSheetLister)
        for (FileInfo* sheet : openSheetLister())
            if (sheet && sheet->gameSystem && equalsNoCase(sheet->gameSystem->name.view(), gameSystemName) &&
                std::find(sheets.begin(), sheets.end(), sheet) == sheets.end())
                sheets.push_back(sheet);
    return sheets;
}

namespace {

// The sheet's copies of the data sheet's earlier definitions take the text of the new definition of
// their name; a copy whose name the new read no longer defines stays as it is. A copy a script set
// is the sheet's own and stays.
void replaceDataSheetValues(FileInfo& sheet, const Definition* definitions, const std::vector<int32_t>& replaced,
                            std::string_view readingName) {
    if (replaced.empty())
        return;
    for (Definition* copy = sheet.definitions; copy; copy = copy->next) {
        // Only copies that came from an earlier read of this data sheet go on. The sheet's own
        // definitions and the copies from other data sheets keep their text even if the names
        // agree.
        if (copy->dataSheetTag == 0 || (copy->flags & DefinitionScriptAdded) ||
            std::find(replaced.begin(), replaced.end(), copy->dataSheetTag) == replaced.end())
            continue;
        const Definition* source = definitions;
        while (source && definitionKey(source->name) != definitionKey(copy->name))
            source = source->next;
        if (!source)
            continue;
        // The tag and line move to the new read even when the text is unchanged, so that a later
        // reload that names this tag still finds the copy. In that case the symbol is left alone.
        copy->dataSheetTag = source->dataSheetTag;
        copy->sourceLine = source->sourceLine;
        if (copy->kind == source->kind && copy->name == source->name && copy->text == source->text)
            continue;
        // The old symbol goes first (a placeholder while formulas use it), so the new text can
        // define it again in its place.
        if (symbolIsInTable(sheet.symbolTable, copy->symbol))
            deleteSheetSymbol(sheet.symbolTable, copy->symbol);
        copy->kind = source->kind;
        copy->name = source->name;
        copy->text = source->text;
        copy->symbol = defineByKind(sheet.symbolTable, *copy);
        if (!copy->symbol)
            reportDefinitionFault(sheet, *copy, readingName);
    }
}

}  // namespace

int pushDefinitionsToOpenSheets(std::string_view gameSystemName, const Definition* definitions,
                                const std::vector<int32_t>& replaced, std::string_view readingName) {
    // With no lister or no definitions there is nothing to do, which counts as success.
    if (!openSheetLister || !definitions)
        return 1;
    for (FileInfo* sheet : openSheetLister())
        if (sheet && sheet->gameSystem && equalsNoCase(sheet->gameSystem->name.view(), gameSystemName)) {
            // The two calls share the work: this one updates copies already in the sheet, and the
            // next adds only the names the sheet still lacks.
            replaceDataSheetValues(*sheet, definitions, replaced, readingName);
            if (!defineDataSheetValues(*sheet, definitions, readingName))
                return 0;
        }
    return 1;
}

// ---- sorting

void sortListTree(ListItem*& chain, int sortKind, bool removeDuplicates) {
    // Kept so that a sort started while another is running gives the outer one its kind back.
    int remembered = runningSortKind;
    struct Pending {
        ListItem** chain;
        int kind;
    };
    // A stack of chains takes the place of recursion, so deep nesting does not use up the call
    // stack. Each entry holds the address of a chain's head, because sorting may change which item
    // comes first.
    std::vector<Pending> pending{{&chain, sortKind}};
    std::vector<ListItem*> sublists;
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        if (!*next.chain)
            continue;
        runningSortKind = next.kind;
        sublists.clear();
        sortOneChain(*next.chain, next.kind, removeDuplicates, sublists);
        // Each sublist brings its own kind from four bits of its flags, so a list sorted by name
        // may hold a sublist sorted by cost. Items freed as duplicates are never in this list, so
        // the addresses stored here stay good.
        for (ListItem* sublist : sublists)
            pending.push_back({&sublist->children, static_cast<int>(bitField(sublist->flags, ItemSortShift, 4))});
    }
    runningSortKind = remembered;
}

void sortMasterLists(GameSystem& system) {
    // Duplicates go only where the order is by name, which is decided separately for each list and
    // each sublist.
    for (MasterList* list = system.masterLists; list; list = list->next)
        sortListTree(list->items, list->sortKind, true);
}

int currentSortKind() { return runningSortKind; }

// ---- string-table helpers

bool loadStringInto(int id, std::string& out) {
    // Tested first so that a missing entry is told apart from one that is present but empty. On
    // failure the output keeps its former value.
    if (!hasString(id)) {
        showMessage("Cannot load string %d", id);
        return false;
    }
    // Whole: the longest entries (the Open dialog's types) are far beyond a message's length.
    out = loadString(id);
    return true;
}

void slashToBackslash(std::string& path) { std::replace(path.begin(), path.end(), '/', '\\'); }

bool loadFilterString(int id, std::vector<std::string>& out) {
    std::string entry;
    if (!loadStringInto(id, entry) || entry.empty())
        return false;
    // The entry names its own separator by ending with it: "Sheets|*.abc|" gives "Sheets" and
    // "*.abc". Every text is therefore closed by a separator and none is lost after the last one;
    // two separators in a row give an empty text.
    char separator = entry.back();
    out.clear();
    size_t start = 0;
    for (size_t at; (at = entry.find(separator, start)) != std::string::npos; start = at + 1)
        out.push_back(entry.substr(start, at - start));
    return true;
}

}  // namespace scrivan
