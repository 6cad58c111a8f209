// The records of one open sheet: FileInfo with its lists (ListWindow, ListItem, ItemOption), dialogs
// (DialogWindow, DialogField, DialogFont), definitions and data-file references, their kinds, flags
// and limits. Plain structs; chains link through `next` and are freed by the functions of records.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/containers.h"
#include "base/inline_text.h"
#include "base/limits.h"
#include "files/paths.h"
#include "format/stored_file_reader.h"
#include "formula/typed_value.h"
#include "sheet/page_setup.h"
#include "sheet/picture.h"

namespace scrivan {

// Made and kept by other layers; these records only point at them.
struct Symbol;
struct SymbolTable;
struct UndoStack;
struct ScriptSubroutine;
struct Skin;
struct RuleMap;
struct HostWindow;
struct HostFont;
struct HostBrush;

struct FileInfo;
struct GameSystem;
struct ListWindow;
struct DialogWindow;

// ---- limits

constexpr int MaxSheetLists = 12;
constexpr int MaxSheetDialogs = 12;
constexpr int MaxWindowMenuEntries = 30;
constexpr size_t MaxNameChars = 31;        // list, dialog, font and variable names
constexpr size_t MaxGameSystemChars = 23;  // game-system names and sheet types
constexpr size_t MaxTotalPromptChars = 199;
constexpr size_t MaxCategoryReadChars = 31;  // "catname" keeps at most this of its 33 bytes
constexpr size_t MaxThreeStringOptionValue = 511;

using NameText = InlineText<MaxNameChars + 1>;
using GameSystemText = InlineText<MaxGameSystemChars + 1>;
// A path of at most MaxPathChars characters, each of up to four bytes.
using PathText = InlineText<MaxPathChars * 4 + 1, MaxPathChars>;

// ---- kinds

enum FileKind : int32_t {
    FileCannotOpen = -2,
    FileNotRecognised = -1,
    FileCharacterSheet = 1,
    FileCharacterTemplate = 2,
    FilePrintTemplate = 3,
    FileMacroDataSheet = 4,
    FileIncludeOrText = 5,
    FileDataSheet = 6,
    FileTextFilter = 7,
    FileConversionScript = 8,
};

enum ItemKind : int32_t {
    ItemPlain = 0,
    ItemSublist = 1,
};

// The keyword code of the option.
enum OptionKind : int32_t {
    OptionAdj = 18,           // three strings
    OptionText = 29,          // two strings
    OptionExp = 56,           // two strings
    OptionFrac = 60,          // two strings
    OptionMult = 61,          // two strings
    OptionAdd = 62,           // two strings
    OptionPercent = 63,       // two strings
    OptionAuxCost = 65,       // three strings
    OptionAdjDistLevel = 121, // three strings
    OptionAdjDistCost = 122,  // three strings
};

// True for the kinds whose option carries name, text and value.
constexpr bool isThreeStringOption(int32_t kind) {
    return kind == OptionAdj || kind == OptionAuxCost || kind == OptionAdjDistLevel || kind == OptionAdjDistCost;
}

enum DialogFieldKind : int32_t {
    FieldList = 13,
    FieldFormula = 17,
    FieldText = 29,
    FieldCheckbox = 30,
    FieldEditText = 31,
    FieldGroupBox = 32,
    FieldEditVar = 36,
    FieldComboBox = 54,
    FieldPicture = 84,
    FieldButton = 155,
    FieldBitmap = 157,
};

enum FieldAlignment : int32_t {
    AlignLeft = 33,
    AlignRight = 34,
    AlignCenter = 35,
};

enum DefinitionKind : int32_t {
    DefineVar = 25,
    DefineFunc = 27,
    DefineArray = 28,
};

// Window menu entry kinds.
enum WindowMenuKind : int16_t {
    MenuEntryList = 1,
    MenuEntryDialog = 2,
    MenuEntrySeparator = 3,
};

// ---- flags

// FileInfo::tag of a sheet record ready to be read ("FIIN").
constexpr int32_t FileInfoTag = 0x4649494E;

// FileInfo::flags
constexpr int32_t SheetModified = 1 << 0;
constexpr int32_t SheetNew = 1 << 1;
constexpr int32_t SheetBinary = 1 << 2;
constexpr int32_t SheetRunCharGen = 1 << 3;
constexpr int32_t SheetNotesOpen = 1 << 4;
constexpr int32_t SheetDetailsOpen = 1 << 5;
constexpr int32_t SheetClosing = 1 << 6;
// FileInfo::flags2
constexpr int32_t SheetConstCost = 1 << 1;
constexpr int32_t SheetCompletelyRead = 1 << 2;

// ListWindow::flags; bits 3-5 hold the list's default edit dialog.
constexpr int32_t ListOpen = 1 << 0;
constexpr int32_t ListDefined = 1 << 1;
constexpr int ListEditDialogShift = 3;

// ListItem::flags (first word)
constexpr uint32_t ItemUseDefault = 1u << 0;
constexpr uint32_t ItemNotInTotal = 1u << 1;
constexpr uint32_t ItemOpen = 1u << 2;  // sublists only
constexpr uint32_t ItemApplyingLevel = 1u << 3;
constexpr uint32_t ItemAutoAdded = 1u << 6;
constexpr uint32_t ItemDontMarkAuto = 1u << 7;
constexpr uint32_t ItemGeneric = 1u << 8;
constexpr int ItemEditDialogShift = 9;  // 3 bits
constexpr uint32_t ItemAddAsList = 1u << 12;
constexpr uint32_t ItemAutoChargeCost = 1u << 13;
constexpr uint32_t ItemUniqueVar = 1u << 14;
constexpr uint32_t ItemKeepCost = 1u << 15;
constexpr int ItemRandShift = 16;  // 9 bits
constexpr uint32_t ItemRandMask = 0x1FF;
constexpr uint32_t ItemInheritOpts = 1u << 25;
constexpr int ItemSortShift = 26;  // 4 bits: 0 name, 1 cost, 2 class, 3 category
constexpr uint32_t ItemSetListCost = 1u << 30;
constexpr uint32_t ItemChildCostsSeparate = 1u << 31;
// The sort kinds, as a sublist's ItemSortShift bits and a master list's "sort" hold them.
enum ItemSortKind : int {
    SortByName = 0,
    SortByCost = 1,
    SortByClass = 2,
    SortByCategory = 3,
};
// ListItem::flags2 (second word)
constexpr uint32_t ItemAddWholeList = 1u << 2;
constexpr uint32_t ItemDeleteAuto = 1u << 3;
constexpr uint32_t ItemNoAutoDup = 1u << 4;
constexpr uint32_t ItemUseDefVarName = 1u << 5;
constexpr uint32_t ItemDefBased = 1u << 7;
constexpr uint32_t ItemDefBaseable = 1u << 8;
constexpr uint32_t ItemNoViolation = 1u << 9;
constexpr uint32_t ItemDupExpected = 1u << 10;
constexpr uint32_t ItemSee = 1u << 11;
constexpr int ItemPriorityShift = 12;  // 4 bits
constexpr uint32_t ItemCheckOnInsert = 1u << 16;

// ItemOption flags; bits 5-7 hold the option's edit dialog.
constexpr int32_t OptionNoPrint = 1 << 0;
constexpr int32_t OptionNoEdit = 1 << 2;
constexpr int32_t OptionKeepOld = 1 << 3;
constexpr int32_t OptionUseMsg = 1 << 4;
constexpr int OptionEditDialogShift = 5;

// DialogWindow::flags
constexpr int32_t DialogOpen = 1 << 0;
constexpr int32_t DialogDefined = 1 << 1;
constexpr int32_t DialogOwnBackground = 1 << 2;

// DialogField::flags
constexpr int32_t FieldForceConst = 1 << 2;
constexpr int32_t FieldSorted = 1 << 4;
constexpr int32_t FieldNoBorder = 1 << 7;
constexpr int32_t FieldTransparent = 1 << 9;
constexpr int32_t FieldOwnBackground = 1 << 10;

// Definition::flags
constexpr int32_t DefinitionScriptAdded = 1 << 0;

// The value of a bit field of width `bits` at `shift`.
constexpr uint32_t bitField(uint32_t word, int shift, int bits) { return (word >> shift) & ((1u << bits) - 1); }
// The word with that bit field replaced by the value (cut to its width).
constexpr uint32_t withBitField(uint32_t word, int shift, int bits, uint32_t value) {
    uint32_t mask = ((1u << bits) - 1) << shift;
    return (word & ~mask) | ((value << shift) & mask);
}

// ---- small parts

struct Placement {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
};

struct Point16 {
    int16_t x = 0;
    int16_t y = 0;
};

struct Size16 {
    int16_t width = 0;
    int16_t height = 0;
};

struct WindowMenuEntry {
    int16_t kind = 0;  // WindowMenuKind
    int16_t index = 0;
};

// "pageinfo" of a data sheet: the page layout of its printed listing.
using PageInfo = PageSetup;

// An alternate display format of a list or item. The name "Default" is reserved.
struct AltFormat {
    static constexpr std::string_view ReservedName = "Default";

    AltFormat() = default;
    AltFormat(std::string name, std::string header, std::string format)
        : name(std::move(name)), header(std::move(header)), format(std::move(format)) {}

    std::string name;
    std::string header;
    std::string format;
};

// The alternate formats in order; copies are deep. Empty means the owner has none.
class AltFormatArray {
public:
    AltFormatArray() = default;
    AltFormatArray(const AltFormatArray& other);
    AltFormatArray& operator=(const AltFormatArray& other);
    AltFormatArray(AltFormatArray&&) noexcept = default;
    AltFormatArray& operator=(AltFormatArray&&) noexcept = default;

    int count() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    // The entry at the index, or null outside the array.
    AltFormat* at(int index) const;
    // Inserts at the index (clamped to 0..count) and returns the index used.
    int insertAt(int index, std::unique_ptr<AltFormat> format);
    int append(std::unique_ptr<AltFormat> format) { return insertAt(count(), std::move(format)); }
    // Takes the entry out of the array; null outside the array.
    std::unique_ptr<AltFormat> removeAt(int index);
    void clear() { entries_.clear(); }

private:
    std::vector<std::unique_ptr<AltFormat>> entries_;
};

// One bonus per list and category, chained on the list newest first.
struct CategoryBonus {
    CategoryBonus* next = nullptr;
    NameText category;
    float bonus = 0;
};

// ---- items and options

// The fields that an item's option and a node of a game system's option-list tree share.
struct OptionFields {
    int32_t dataSheetTag = 0;
    int32_t kind = 0;  // OptionKind
    int32_t flags = 0;
    std::string name;
    std::string text;   // second string of a three-string option, or "exp"
    std::string value;  // at most 511 characters for three-string options
    std::string checkExpression;
    std::string itemRef;
    std::string itemRefCategory;
    std::string displayExpression;
    std::string alias;
    std::string category;
    std::string qualifier;
};

struct ItemOption : OptionFields {
    ItemOption* next = nullptr;
};

// What the value engine keeps beside an item (items/item_values): the level and cost its standing
// effects were applied at and the text its variables were last bound with. It belongs to the record
// it stands in: a copy of the item starts without one, and assigning a record keeps the record's own.
struct ItemEngineState {
    bool kept = false;
    std::string name;  // the item's name when it was kept: trusted only while it matches
    TypedValue appliedLevel;
    std::string appliedLevelText;
    float appliedCost = 0;
    std::string boundText;
    bool hasBoundText = false;

    ItemEngineState() = default;
    ItemEngineState(const ItemEngineState&) {}
    ItemEngineState& operator=(const ItemEngineState&) { return *this; }
    ~ItemEngineState() {
        if (kept)
            --keptCount;
    }
    static inline size_t keptCount = 0;  // how many records keep one
};

// One item (ItemPlain, "item"/"univar") or sublist (ItemSublist, "sublist").
struct ListItem {
    ListItem* next = nullptr;
    int32_t kind = ItemPlain;
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    Size16 size;  // "size": the edit dialog's width and height
    ListItem* parent = nullptr;
    ListItem* children = nullptr;  // "memlist" of a sublist
    int32_t dataSheetTag = 0;
    InlineText<5> dataSheetId;  // "dsid": its first four bytes
    FileInfo* sheet = nullptr;  // only when the reading record has a symbol table
    ListWindow* list = nullptr; // top-level items of a list
    int32_t position = 0;
    int32_t listBoxRow = 0;
    int32_t depth = 0;
    int32_t sourceLine = 0;  // the line of a data sheet's item where it was read (0: not known)
    // Where a data sheet's item read from an include file or a macro's expansion stands ("spells.inc,
    // macro Spell, called on line 19"); empty for the data sheet's own text.
    std::string sourcePlace;
    // What walks over whole master lists read (selection rules, finders) comes first, so that such
    // a walk touches as few cache lines of each item as it can.
    std::string name;
    std::string category;  // repeated "cat" keywords append with ";"
    std::string original;
    std::string originalCategory;
    std::string itemClass;
    std::string lookupArray;
    std::string script;
    int32_t defaultBase = 0;
    std::string format;
    std::string shortFormat;
    std::string variableName;
    std::string checkExpression;
    std::string checkMessage;
    float levelValue = 0;
    std::string levelText;
    std::string defaultText;
    std::string defaultFormula;
    TypedValue level;
    // The text of a string level, which level.s points into (setItemLevelValue): the item owns it, so it
    // outlives the variable that computed it.
    std::string levelString;
    Symbol* levelVariable = nullptr;
    float cost = 0;
    Symbol* costVariable = nullptr;
    std::string formula;
    float multiplier = 1.0f;
    float additions = 0;
    float auxiliaryCost = 0;
    float totalCost = 0;
    std::string totalCostFormula;
    float childrenTotal = 0;
    std::string notes;
    ItemOption* options = nullptr;
    std::string adjustments;  // repeated "adj" keywords append with ";"
    std::string requirements;
    std::string autoItems;
    std::string alias;
    int32_t autoId = 0;
    int32_t autoParentId = 0;
    AltFormatArray altFormats;
    mutable ItemEngineState engineState;

    bool isSublist() const { return kind == ItemSublist; }
};

// ---- lists

constexpr std::string_view UnknownListName = "(Unknown)";
constexpr std::string_view DefaultTotalPrompt = "Total";

struct ListWindow {
    int32_t flags = 0;
    FileInfo* sheet = nullptr;
    HostWindow* window = nullptr;
    NameText name{UnknownListName};
    std::string help;
    NameText costPrompt;
    NameText levelPrompt;
    std::string header;
    InlineText<MaxTotalPromptChars + 1> totalPrompt{DefaultTotalPrompt};
    InlineText<2> menuChar;
    InlineText<34> category;  // the master list its items are chosen from
    CategoryBonus* categoryBonuses = nullptr;
    NameText fontFace;
    int16_t fontSize = 0;
    int16_t charset = 0;
    int16_t pitch = 0;
    int32_t fontColor = 0;
    HostFont* font = nullptr;
    Placement placement;
    int16_t rowHeight = 0;
    ListItem* items = nullptr;
    float total = 0;
    NameText totalVariableName;
    Symbol* totalVariable = nullptr;
    int16_t maxItems = 0;  // 0: no limit
    std::string checkExpression;
    std::string checkMessage;
    std::string defaultCheckMessage;
    std::string displayFormat;
    AltFormatArray altFormats;
    // The alternate format shown (0: the list's own display format, n: the n-th alternate format).
    int32_t currentAltFormat = 0;
};

// ---- dialogs

struct DialogFont {
    NameText face;
    int16_t size = 0;
    int16_t charset = 0;
    int16_t pitch = 0;
    int32_t color = 0;
    std::array<HostFont*, 2> fonts{};
};

// A field of a dialog; its control has the id 10000 plus the field's position.
struct DialogField {
    DialogField* next = nullptr;
    DialogWindow* dialog = nullptr;
    FileInfo* sheet = nullptr;
    int16_t index = 0;
    int32_t kind = 0;  // DialogFieldKind
    int32_t alignment = 0;  // FieldAlignment; text and formula fields
    HostWindow* control = nullptr;
    int32_t controlState = 0;  // kept by the dialog window
    int16_t checkState = 0;    // initial state of a check box
    Placement placement;
    int32_t flags = 0;
    std::string name;  // the field's variable or list name
    std::string text;  // label, caption or value text
    std::string defaultText;
    Symbol* variable = nullptr;
    std::string checkExpression;
    std::string checkMessage;
    std::string script;
    int16_t fontIndex = 0;
    std::string fontExpression;
    int32_t backgroundColor = 0;
    HostBrush* brush = nullptr;

    // FieldList: the field's own list, owned.
    ListWindow* list = nullptr;
    // FieldComboBox: pairs of a label and a value, each ended by ";".
    std::string comboEntries;
    int32_t comboSelection = 0;
    // FieldEditVar
    std::string format;
    std::string formula;
    // FieldPicture
    Picture picture;
    // FieldButton: the up and down images, got as skins by the dialog window.
    std::string upImageName;
    Skin* upImage = nullptr;
    std::string downImageName;
    Skin* downImage = nullptr;
    // FieldBitmap: the named bitmaps and the one shown now.
    std::vector<std::string> bitmapNames;
    std::vector<Skin*> bitmapImages;
    std::string shownBitmapName;
    Skin* shownBitmap = nullptr;
};

struct DialogWindow {
    int32_t flags = 0;
    FileInfo* sheet = nullptr;
    HostWindow* window = nullptr;
    Point16 placement;
    std::array<int32_t, 2> windowSize{};  // kept by the dialog window
    NameText name;
    std::string help;
    InlineText<2> menuChar;
    NameText fontFace;
    int16_t fontSize = 0;
    int16_t charset = 0;
    int16_t pitch = 0;
    int32_t fontColor = 0;
    std::array<HostFont*, 2> fonts{};
    Size16 clientSize;
    std::vector<DialogFont> fontList;  // "fontlist"
    DialogField* firstFocusField = nullptr;
    DialogField* fields = nullptr;
    std::string checkExpression;
    std::string checkMessage;
    std::string defaultCheckExpression;
    std::string defaultCheckMessage;
    std::string skin;
    Skin* skinPicture = nullptr;
    int32_t backgroundColor = 0;
    HostBrush* brush = nullptr;
};

// ---- definitions and data files

// A "define" entry.
struct Definition {
    Definition* next = nullptr;
    int32_t kind = 0;  // DefinitionKind
    int32_t flags = 0;
    int32_t dataSheetTag = 0;  // 0 for a sheet's own
    std::string name;
    std::string text;
    Symbol* symbol = nullptr;  // null when the definition failed
    int32_t sourceLine = 0;    // the line of a data sheet's definition where it was read (0: not known)
};

// A data sheet the sheet names ("datafile").
struct DataFileRef {
    DataFileRef* next = nullptr;
    std::string name;
    int32_t sourceLine = 0;  // the line of a data sheet's text that names it (0: not known)
};

// ---- the sheet

// "file info": one open sheet, one data sheet being read, or the one embedded in a GameSystem.
struct FileInfo {
    std::string title;
    int32_t tag = 0;  // FileInfoTag once made to be read
    int32_t flags = 0;
    int32_t kind = 0;  // FileKind
    int32_t level = 0;
    UndoStack* undoStack = nullptr;
    int32_t id = 0;  // key of the open-sheet map
    PathText name;
    std::string copyright;
    std::string totalCostFormula;
    PathText path;
    GameSystemText gameSystemName;
    GameSystemText sheetType;
    PathText filter;
    PathText printTemplate;
    PathText templateName;
    PathText help;
    PathText generationScript;
    PathText generationTemplate;
    PathText logo;
    PageInfo pageInfo;
    int32_t maxAttempts = 0;
    DataFileRef* dataFiles = nullptr;
    GameSystem* gameSystem = nullptr;  // not owned, except by a data sheet read as a private copy
    StoredFileReader reader;  // the tokenizer's read state: buffer, line count, open file, token form
    HostWindow* sheetWindow = nullptr;
    HostWindow* notesWindow = nullptr;
    HostWindow* detailsWindow = nullptr;
    int32_t notesWindowData = 0;
    SymbolTable* symbolTable = nullptr;  // owned
    // The variable names two items of the sheet have wanted (the second was bound under another):
    // of the items that want such a name, the first in the sheet's order keeps it.
    StringSet sharedVariableNames;
    Definition* definitions = nullptr;
    std::string loadScript;
    SymbolTable* scriptSymbolTable = nullptr;  // owned
    ScriptSubroutine* scriptSubroutines = nullptr;
    int32_t flags2 = 0;
    int32_t rounding = 0;
    std::string notes;
    std::string details;  // rich text of the details window
    InlineText<32> created;
    int32_t listCount = 0;
    std::array<ListWindow, MaxSheetLists> lists;
    int32_t dialogCount = 0;
    std::array<DialogWindow, MaxSheetDialogs> dialogs;
    int16_t windowMenuCount = 0;
    std::array<WindowMenuEntry, MaxWindowMenuEntries> windowMenu{};
    Placement notesPlacement;  // width below 0: unplaced
    Placement detailsPlacement;
    std::array<int32_t, 2> detailsSelection{};
    std::string description;
    int32_t nextAutoId = 0;
    StringSet associatedFiles{FileNamesHaveCase};
    std::string shortcuts;
};

}  // namespace scrivan
