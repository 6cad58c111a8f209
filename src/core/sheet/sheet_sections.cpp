// Readers of the dialog, list, item and option sections: each keyword fills its record field, and
// every failure shows its message before the enclosing reader fails.
#include "sheet/sheet_sections.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

#include "base/text.h"
#include "base/text_utils.h"
#include "format/file_tokenizer.h"
#include "format/stored_file_reader.h"
#include "formula/values.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"

namespace scrivan {
namespace {

// Turns the token stream of a sheet or data sheet into dialog, list, item and option records.
// readDialogWindow and readListWindow loop over keywords: one of their own fills a field, and the
// rest go to readDialogField or readItem, which lead on to options and child items. The token that
// ends an item is handed back through the keyword reference to the reader around it. All readers
// draw on sheet.reader, so tokens must be taken in file order. In lists and items, errorShown
// passes upwards so that one failure is not reported twice.
MacroSourceLookup macroSources;

// Where an item read from an include file or a macro's expansion stands: "spells.inc, macro Spell at
// line 3, called on line 19", or "gear.inc, line 12, included on line 8".
std::string macroPlaceText(const StoredFileReader& reader, std::string file, const std::string& macro, int mainLine) {
    // Keeps what follows the last slash or backslash, so "data/spells.inc" shows as "spells.inc";
    // a path with neither is kept whole.
    auto nameOf = [](const std::string& path) {
        size_t cut = path.find_last_of("/\\");
        return cut == std::string::npos ? path : path.substr(cut + 1);
    };
    // With no macro name the item came straight from an include file: the first line number is the
    // reader's current line, and mainLine is where the file was included.
    if (macro.empty())
        return formatText("%s, line %d, included on line %d", nameOf(file).c_str(), currentLineNumber(reader), mainLine);
    int line = 0;
    std::string defined;
    if (macroSources.find && macroSources.find(macroSources.data, macro, defined, line) && !defined.empty())
        file = defined;
    std::string shown = file.empty() ? std::string() : nameOf(file) + ", ";
    std::string at = line > 0 && !defined.empty() ? formatText(" at line %d", line) : std::string();
    return formatText("%smacro %s%s, called on line %d", shown.c_str(), macro.c_str(), at.c_str(), mainLine);
}


// Characters kept of a word read in a keyword position (shown in messages).
constexpr int MaxWordChars = 127;

// ---- token helpers

int nextKeyword(FileInfo& sheet, std::string& word) { return readKeyword(sheet.reader, word, MaxWordChars); }

// These helpers turn the reader's result codes into true for success, so that sections can chain
// them with && and ||. The order within a chain is the order of the values in the file, and
// reading stops at the first failure.
bool readTextField(FileInfo& sheet, std::string& field) { return readStringAlloc(sheet.reader, field) == 1; }

// The text is read into a separate string first, so a failed read leaves the field at its old
// value.
template <class Text>
bool readInlineField(FileInfo& sheet, Text& field, int maxChars) {
    std::string text;
    if (readString(sheet.reader, text, maxChars) != ReadOk)
        return false;
    field = text;
    return true;
}

bool readShort(FileInfo& sheet, int16_t& out) { return readInt16(sheet.reader, out) == ReadOk; }
bool readLong(FileInfo& sheet, int32_t& out) { return readInt32(sheet.reader, out) == ReadOk; }
bool readReal(FileInfo& sheet, float& out) { return readFloat(sheet.reader, out) == ReadOk; }

// "%f" of a value, with "." whatever the locale; a value that is no number gives 0.
std::string fixedText(float value) {
    if (!std::isfinite(value))
        return "0.000000";  // "nan" or "inf" would be read as a name
    // Large enough for any finite float: the biggest has 39 digits before the point, which with a
    // sign, the point and six decimals makes 47 characters.
    char digits[64];
    auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(digits, result.ptr) : std::string("0.000000");
}

// A font of a dialog or list: face and size; charset and pitch go back to 0.
template <class Record>
bool readFont(FileInfo& sheet, Record& record, NameText& face, int16_t& size) {
    if (!readInlineField(sheet, face, MaxNameChars) || !readShort(sheet, size))
        return false;
    // Because a font resets both, "charset" and "pitch" have an effect only when the file gives
    // them after "font".
    record.charset = 0;
    record.pitch = 0;
    return true;
}

// ---- items

bool isItemStart(int keyword) { return keyword == KwItem || keyword == KwSublist; }

// The flag keywords of both item flag words.
struct ItemFlagKeyword {
    int32_t code;
    bool second;  // second flags word
    uint32_t bit;
};

// These keywords stand alone in the file, with no value after them. Each can only set its bit;
// nothing in this table clears one.
constexpr ItemFlagKeyword ItemFlagKeywords[] = {
    {KwAutochargecost, false, ItemAutoChargeCost}, {KwKeepcost, false, ItemKeepCost},
    {KwInheritopts, false, ItemInheritOpts},       {KwUniquevar, false, ItemUniqueVar},
    {KwDontmarkauto, false, ItemDontMarkAuto},     {KwAddaslist, false, ItemAddAsList},
    {KwAutoadded, false, ItemAutoAdded},           {KwGeneric, false, ItemGeneric},
    {KwSetlistcost, false, ItemSetListCost},       {KwChildcostsseparate, false, ItemChildCostsSeparate},
    {KwNoautodup, true, ItemNoAutoDup},            {KwDeleteauto, true, ItemDeleteAuto},
    {KwAddwholelist, true, ItemAddWholeList},      {KwDupexpected, true, ItemDupExpected},
    {KwDefbased, true, ItemDefBased},              {KwDefbaseable, true, ItemDefBaseable},
    {KwNoviolation, true, ItemNoViolation},        {KwCheckoninsert, true, ItemCheckOnInsert},
    {KwUsedefvarname, true, ItemUseDefVarName},    {KwSee, true, ItemSee},
};

// Null means that the keyword is no flag, and readItemKeyword then goes on to its switch.
const ItemFlagKeyword* itemFlagKeyword(int code) {
    for (const ItemFlagKeyword& entry : ItemFlagKeywords)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// The text field of an item filled by a keyword, or null.
std::string* itemTextField(ListItem& item, int code) {
    // "cat" and "adj" are text as well but are missing here, because readItemKeyword joins their
    // repeats with ";" instead of reading them as single values.
    switch (code) {
    case KwClass: return &item.itemClass;
    case KwLevel: return &item.levelText;
    case KwNotes: return &item.notes;
    case KwFormula: return &item.formula;
    case KwScript: return &item.script;
    case KwOriginal: return &item.original;
    case KwOrigcat: return &item.originalCategory;
    case KwFormat: return &item.format;
    case KwLookuparray: return &item.lookupArray;
    case KwSformat: return &item.shortFormat;
    case KwVarname: return &item.variableName;
    case KwAutoitems: return &item.autoItems;
    case KwAlias: return &item.alias;
    case KwPrereq: return &item.requirements;
    case KwCheckexp: return &item.checkExpression;
    case KwCheckmsg: return &item.checkMessage;
    case KwDefault: return &item.defaultText;
    case KwDefFormula: return &item.defaultFormula;
    case KwTotalcostformula: return &item.totalCostFormula;
    default: return nullptr;
    }
}

// What the readers of one item's body share, made by readItem for a single call. The word is the
// caller's own buffer, so the spelling of a keyword goes back with its code. errorShown is set by
// an inner reader whose message is already out, and readItem then adds none.
struct ItemRead {
    FileInfo& sheet;
    ListItem& item;
    const ItemPlace& place;
    std::string& word;
    bool errorShown = false;
};

// Item bodies nest: readItemKeyword calls these two, and readMemberList comes back to items
// through readItem.
int readOptionBlock(ItemRead& read);
int readMemberList(ItemRead& read);
int readOptionShown(FileInfo& sheet, int keyword, ItemOption& option, int32_t dataSheetTag, const std::string& firstWord,
                    bool& shown);

// Sets a bit field of an item's flag word from an int16 value.
bool readFlagField(FileInfo& sheet, uint32_t& word, int shift, int bits) {
    int16_t value = 0;
    if (!readShort(sheet, value))
        return false;
    // A value too big for the field is cut, not refused: a "rand" of 600 in 9 bits is stored as
    // 88, and -1 as 511. The mask in withBitField keeps the neighbouring bits as they are.
    word = withBitField(word, shift, bits, static_cast<uint32_t>(static_cast<uint16_t>(value)));
    return true;
}

// One keyword of an item. 1 when it was read, 0 when it failed, -1 when it is no item keyword.
int readItemKeyword(ItemRead& read, int code) {
    FileInfo& sheet = read.sheet;
    ListItem& item = read.item;
    // Text fields and flags are looked up first and the switch takes the rest. A code found in
    // none of the three gives -1, which ends the item without an error.
    if (std::string* field = itemTextField(item, code))
        return readTextField(sheet, *field) ? 1 : 0;
    if (const ItemFlagKeyword* flag = itemFlagKeyword(code)) {
        (flag->second ? item.flags2 : item.flags) |= flag->bit;
        return 1;
    }
    switch (code) {
    case KwCat: return appendStringField(sheet.reader, item.category, ";");
    case KwAdj: return appendStringField(sheet.reader, item.adjustments, ";");
    case KwCost:
        if (!readReal(sheet, item.cost))
            return 0;
        // An item whose file gives no total cost takes its plain cost as the total. A non-zero
        // "totalcost" read earlier is kept, and one read later replaces this: "cost 5" and then
        // "totalcost 8" leave 5 and 8.
        if (item.totalCost == 0)
            item.totalCost = item.cost;
        return 1;
    case KwTotalcost: return readReal(sheet, item.totalCost) ? 1 : 0;
    case KwDesiredLevel: {
        // Read only to get past the number, so that the next token stands in a keyword position;
        // the values of "colwidth" and "comment" are dropped in the same way.
        int16_t dropped = 0;
        return readShort(sheet, dropped) ? 1 : 0;
    }
    // readAltFormatKeyword has shown its message when it returns 0, so the comma expression
    // records that before it yields the failure.
    case KwAltformat: return readAltFormatKeyword(sheet, item.altFormats) ? 1 : (read.errorShown = true, 0);
    case KwDsid: {
        std::string id;
        if (readString(sheet.reader, id, MaxSublistNameChars) != ReadOk)
            return 0;
        // An id longer than the four bytes kept is cut, not refused.
        item.dataSheetId = utf8CutBytes(id, 4);
        return 1;
    }
    case KwSize: return readShort(sheet, item.size.width) && readShort(sheet, item.size.height) ? 1 : 0;
    case KwAutoid: return readLong(sheet, item.autoId) ? 1 : 0;
    case KwAutoparent: return readLong(sheet, item.autoParentId) ? 1 : 0;
    case KwPriority: return readFlagField(sheet, item.flags2, ItemPriorityShift, 4) ? 1 : 0;
    case KwRand: return readFlagField(sheet, item.flags, ItemRandShift, 9) ? 1 : 0;
    case KwEditdlg: return readFlagField(sheet, item.flags, ItemEditDialogShift, 3) ? 1 : 0;
    case KwSort: return readFlagField(sheet, item.flags, ItemSortShift, 4) ? 1 : 0;
    case KwUsedefault: {
        int16_t value = 0;
        if (!readShort(sheet, value))
            return 0;
        // Only the lowest bit of the number counts: 1 sets the flag, while 0 and 2 both clear it.
        item.flags = (item.flags & ~ItemUseDefault) | (static_cast<uint32_t>(value) & ItemUseDefault);
        return 1;
    }
    case KwIntotal: {
        int16_t value = 0;
        if (!readShort(sheet, value))
            return 0;
        // Only 0 has an effect here; any other number leaves the flag as it was.
        if (value == 0)
            item.flags |= ItemNotInTotal;
        return 1;
    }
    case KwOpen:
        // On a plain item the keyword is accepted and ignored, so it does not fail the read.
        if (item.isSublist())
            item.flags |= ItemOpen;
        return 1;
    case KwColwidth: return readInt16Array(sheet.reader) == ReadOk ? 1 : 0;
    case KwComment: {
        std::string dropped;
        return readTextField(sheet, dropped) ? 1 : 0;
    }
    case KwMemlist: return readMemberList(read);
    case KwOpt: return readOptionBlock(read);
    default: return -1;
    }
}

// "opt": options up to "end"; afterwards a character sheet recomputes the item's costs.
int readOptionBlock(ItemRead& read) {
    FileInfo& sheet = read.sheet;
    // Goes to the end of the options already there, so a second "opt", or one in a merged sublist,
    // adds to them instead of replacing them.
    ItemOption** tail = &read.item.options;
    while (*tail)
        tail = &(*tail)->next;
    for (;;) {
        int code = nextKeyword(sheet, read.word);
        if (code == KwEnd)
            break;
        // An option block has to reach its "end": the end of the file inside it fails, though it
        // would close an item body. A plain word is let through so that readOptionShown can name
        // it in its message.
        if (code < 0 && !isWordToken(code)) {
            read.errorShown = code == ReadShownError;
            return 0;
        }
        // Owned here until it is linked, so a failed option is freed while those linked before it
        // stay with the item.
        auto option = std::make_unique<ItemOption>();
        bool shown = false;
        if (!readOptionShown(sheet, code, *option, read.place.dataSheetTag, read.word, shown)) {
            read.errorShown = shown;
            return 0;
        }
        *tail = option.release();
        tail = &(*tail)->next;
    }
    // Runs once for the block, after its last option is linked, so the costs take in all of them.
    // The hook may be unset, and sheets of another kind skip this step.
    SheetReadHooks& hooks = sheetReadHooks();
    if (sheet.kind == FileCharacterSheet && hooks.computeItemCosts)
        hooks.computeItemCosts(sheet, read.item);
    return 1;
}

// "memlist": the children of a sublist, up to "end" (or the end of the file).
int readMemberList(ItemRead& read) {
    FileInfo& sheet = read.sheet;
    ListItem& item = read.item;
    // Only a sublist can have members. No message is shown here: errorShown stays false, which
    // leaves the report to readItem.
    if (!item.isSublist())
        return 0;
    // Tests the depth the children would get, before any of them is read; this also bounds the
    // recursion through readItem.
    if (read.place.depth + 1 > MaxSublistDepth) {
        showReadMessage(sheet, "Sublists are nested deeper than %d levels.", MaxSublistDepth);
        read.errorShown = true;
        return 0;
    }
    // Copying the place hands its list, data-sheet tag and merge setting down to the children;
    // only parent and depth differ.
    ItemPlace childPlace = read.place;
    childPlace.parent = &item;
    childPlace.depth = read.place.depth + 1;
    // The chain starts from the children already there, so a merged sublist gets its new members
    // after the old ones.
    ItemChain children(item.children);
    int code = nextKeyword(sheet, read.word);
    // readItem leaves in code the token that ended the child, so nothing is read here between two
    // children. The "end" that stops this loop has also ended the last child, and reading then
    // goes on with the sublist's own keywords.
    while (code != KwEnd && code != ReadEnd) {
        if (code == ReadShownError || !readItem(sheet, code, read.word, childPlace, children)) {
            read.errorShown = true;
            return 0;
        }
    }
    return 1;
}

// Reads the keywords of an item until one that closes it; that one goes back in `code`.
int readItemBody(ItemRead& read, int& code) {
    // An item has no "end" of its own; the one met here belongs to the list or "memlist" around
    // it. In "item A cost 2 item B end" the second "item" is no item keyword and so closes A,
    // while "end" closes B and, handed back in code, the list as well.
    for (;;) {
        code = nextKeyword(read.sheet, read.word);
        if (code == KwEnd || code == ReadEnd)
            return 1;
        if (code == ReadShownError) {
            read.errorShown = true;
            return 0;
        }
        if (isWordToken(code))
            return 1;  // handed back: the enclosing reader reports it
        int result = readItemKeyword(read, code);
        if (result < 0)
            return 1;
        if (result == 0)
            return 0;
    }
}

// ---- options

// The text fields of an option's "begin" block.
std::string* optionTextField(ItemOption& option, int code) {
    switch (code) {
    case KwCat: return &option.category;
    case KwCheckexp: return &option.checkExpression;
    // Writes into the member that holds the second string of a three-string option; for a
    // two-string option this is what fills it.
    case KwExp: return &option.text;
    case KwItemref: return &option.itemRef;
    case KwItemrefcat: return &option.itemRefCategory;
    case KwDispexp: return &option.displayExpression;
    case KwAlias: return &option.alias;
    case KwQual: return &option.qualifier;
    default: return nullptr;
    }
}

// Returns 0 for a keyword that is no flag. readOptionBeginBlock relies on this in its else-if, so
// each flag listed here must be non-zero.
int32_t optionFlagOf(int code) {
    switch (code) {
    case KwNoprint: return OptionNoPrint;
    case KwNoedit: return OptionNoEdit;
    case KwKeepold: return OptionKeepOld;
    case KwUsemsg: return OptionUseMsg;
    default: return 0;
    }
}

// OptionKind values are keyword codes, so a token's code can be compared with them directly. Field
// kinds and alignments are matched in the same way.
bool isTwoStringOption(int code) {
    return code == OptionText || code == OptionExp || code == OptionFrac || code == OptionMult ||
           code == OptionAdd || code == OptionPercent;
}

// Reads the settings that follow the strings of an option opened with "begin", up to its "end".
// Where a message is out, shown comes back true; a value that cannot be read returns 0 with shown
// untouched, which leaves the report to an outer reader.
int readOptionBeginBlock(FileInfo& sheet, ItemOption& option, bool& shown) {
    std::string word;
    for (;;) {
        int code = nextKeyword(sheet, word);
        if (code == KwEnd)
            return 1;
        if (code < 0 && !isWordToken(code)) {
            shown = code == ReadShownError;
            return 0;
        }
        if (isWordToken(code)) {
            showReadMessageBox(sheet, "Read Error", MsgIconError, "Bad keyword: %s (line %d)", word.c_str(),
                               currentLineNumber(sheet.reader));
            shown = true;
            return 0;
        }
        if (std::string* field = optionTextField(option, code)) {
            if (!readTextField(sheet, *field))
                return 0;
        } else if (int32_t flag = optionFlagOf(code)) {
            option.flags |= flag;
        } else if (code == KwEditdlg) {
            int16_t value = 0;
            if (!readShort(sheet, value))
                return 0;
            // The dialog number goes into bits 5-7: 3 is stored as 96, and a number above 7 loses
            // its higher bits.
            option.flags = static_cast<int32_t>(withBitField(static_cast<uint32_t>(option.flags), OptionEditDialogShift,
                                                             3, static_cast<uint32_t>(value)));
        } else {
            showReadMessageBox(sheet, "Read Error", MsgIconError, "Unexpected keyword: %s", tokenText(code, word).c_str());
            shown = true;
            return 0;
        }
    }
}

// ---- dialogs

bool isFieldKind(int code) {
    switch (code) {
    case FieldList: case FieldFormula: case FieldText: case FieldCheckbox: case FieldEditText:
    case FieldGroupBox: case FieldEditVar: case FieldComboBox: case FieldPicture: case FieldButton:
    case FieldBitmap: return true;
    default: return false;
    }
}

// Defines a field's variable; a variable the engine refuses is reported and the field goes on without it.
void defineFieldVariable(FileInfo& sheet, DialogField& field, std::string_view formula) {
    field.variable = defineSheetVariable(sheet.symbolTable, field.name, formula);
    if (!field.variable)
        showReadMessage(sheet, "Can't define %s: %s", field.name.c_str(), engineErrorText().c_str());
}

// The name of a combo box or editable variable, read in a keyword position so that the optional
// keywords before it can be told from it: a word, or any keyword taken by its name.
bool readKeywordPositionName(FileInfo& sheet, int code, const std::string& word, std::string& name) {
    // A word is tested before the sign of the code, so that it is not taken for a failed read.
    if (isWordToken(code)) {
        name = word;
        return true;
    }
    if (code < 0)
        return false;
    // The text form keeps the word as written; the binary form stores names as strings.
    const char* keyword = keywordName(code);
    // A variable that is named like a keyword, say "level", arrives as that keyword's code. Where
    // the word came with it, its spelling is kept; where only the code came, the keyword's own
    // name is used.
    name = !word.empty() || !keyword ? word : keyword;
    (void)sheet;
    return true;
}

bool readAlignment(FileInfo& sheet, DialogField& field) {
    std::string word;
    int code = nextKeyword(sheet, word);
    // Anything but one of the three alignment keywords fails the field, and no message is shown
    // here.
    if (code != AlignLeft && code != AlignRight && code != AlignCenter)
        return false;
    field.alignment = code;
    return true;
}

bool readComboBox(FileInfo& sheet, DialogField& field) {
    std::string word;
    int code = nextKeyword(sheet, word);
    // Only one leading "sort" is taken as the option. The token after it is the name whatever it
    // is, so "sort sort" gives a sorted box whose variable is called sort.
    if (code == KwSort) {
        field.flags |= FieldSorted;
        code = nextKeyword(sheet, word);
    }
    if (!readKeywordPositionName(sheet, code, word, field.name) || !readTextField(sheet, field.comboEntries))
        return false;
    // The field's text, read before by readDialogField, holds the selection as a number. The
    // variable is defined with the value found for that selection, not with the number, or with an
    // empty text when there is none.
    field.comboSelection = leadingInteger(utf8Cut(field.text, MaxComboNumberChars));
    defineFieldVariable(sheet, field, comboValueAt(field.comboEntries, field.comboSelection).value_or(std::string()));
    return true;
}

// "editvar": options, then the name; "forceconst" keeps the value of the text instead of the text.
bool readEditVar(FileInfo& sheet, DialogField& field) {
    std::string word;
    // The options may come in any order but must stand before the name, because the first token
    // that is none of them is taken as the name. A variable here therefore cannot share its name
    // with one of these options.
    for (;;) {
        int code = nextKeyword(sheet, word);
        switch (code) {
        case KwNoborder: field.flags |= FieldNoBorder; continue;
        case KwForceconst: field.flags |= FieldForceConst; continue;
        case KwCheckexp: if (!readTextField(sheet, field.checkExpression)) return false; continue;
        case KwCheckmsg: if (!readTextField(sheet, field.checkMessage)) return false; continue;
        case KwDefault: if (!readTextField(sheet, field.defaultText)) return false; continue;
        case KwFormat: if (!readTextField(sheet, field.format)) return false; continue;
        case KwFormula: if (!readTextField(sheet, field.formula)) return false; continue;
        default: break;
        }
        if (!readKeywordPositionName(sheet, code, word, field.name))
            return false;
        break;
    }
    // Done after the last option is read and before the variable is defined, so that the variable
    // is made from the fixed value. A text that cannot be evaluated stays as it is.
    if (field.flags & FieldForceConst) {
        std::string value;
        if (evaluateToText(sheet.symbolTable, field.text, value))
            field.text = std::move(value);
    }
    defineFieldVariable(sheet, field, field.text);
    return true;
}

bool readBitmapField(FileInfo& sheet, DialogField& field) {
    int16_t count = 0;
    if (!readTextField(sheet, field.name) || !readShort(sheet, count))
        return false;
    // Checked before the loop, so that a damaged count does not start a long run of reads. At one
    // byte or more for each name, a count of 500 cannot fit when 40 bytes are left.
    if (count < 0 || !fitsInFile(sheet.reader, count, 1)) {
        showReadMessage(sheet, "Impossible count of bitmaps: %d", count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!readTextField(sheet, name))
            return false;
        field.bitmapNames.push_back(std::move(name));
    }
    // One null image for each name, so that both vectors can be used with the same index before
    // any image is there.
    field.bitmapImages.assign(field.bitmapNames.size(), nullptr);
    defineFieldVariable(sheet, field, field.text);
    return true;
}

bool readPictureField(FileInfo& sheet, DialogField& field) {
    int32_t size = 0;
    if (!readLong(sheet, size))
        return false;
    // The file gives a picture no separate name, so its text serves as the name, as it does for a
    // list field.
    field.name = field.text;
    if (size >= 0 && !fitsInFile(sheet.reader, size, 1)) {
        // A size the file has no room for: the file ends inside the picture. That says all; the
        // dialog that holds the picture adds nothing to it.
        showReadMessage(sheet, "The file ends before its closing \"end\": it is cut short or damaged.");
        sheet.reader.errorShown = true;
        return false;
    }
    if (size < 0 || !fitsInFile(sheet.reader, size, 1)) {
        showReadMessage(sheet, "Can't allocate memory for picture");
        return false;
    }
    std::string bytes;
    if (readBytes(sheet.reader, bytes, size) != ReadOk)
        return false;
    field.picture.raw.assign(bytes.begin(), bytes.end());
    // The hook may be unset, and an empty picture (size 0) does not go through it. Where it runs
    // and refuses the bytes, the whole field fails.
    if (int (*readInfo)(Picture&) = sheetReadHooks().readPictureInfo; readInfo && size > 0 && !readInfo(field.picture))
        return false;
    return true;
}

// Reads the part of a field that depends on its kind, after the text and placement all kinds
// share. Formula, bitmap and editable-variable fields define their variable from that text; a
// button starts at "0", a check box at its state, so 1 gives "1", and a combo box at its selected
// value. An edit text gets a name but no variable here.
bool readFieldKind(FileInfo& sheet, DialogField& field, int32_t dataSheetTag) {
    switch (field.kind) {
    case FieldText:
    case FieldGroupBox: return true;
    case FieldFormula:
        if (!readTextField(sheet, field.name))
            return false;
        defineFieldVariable(sheet, field, field.text);
        return true;
    case FieldBitmap: return readBitmapField(sheet, field);
    case FieldComboBox: return readComboBox(sheet, field);
    case FieldEditText: return readTextField(sheet, field.name);
    case FieldList: {
        std::string word;
        // readListWindow starts at the list's name, so the keyword "list" has to be taken here.
        if (nextKeyword(sheet, word) != KwList)
            return false;
        field.name = field.text;
        // Attached to the field before it is read, so that after a failure the half-read list
        // still has an owner.
        field.list = new ListWindow;
        if (!readListWindow(sheet, *field.list, dataSheetTag))
            return false;
        // A list field shares the symbol of its list's total, or has null when the list defined
        // none. readDialogField therefore leaves list fields out when it deletes the variable of a
        // failed field.
        field.variable = field.list->totalVariable;
        return true;
    }
    case FieldButton:
        if (!readTextField(sheet, field.name) || !readTextField(sheet, field.script) ||
            !readTextField(sheet, field.upImageName) || !readTextField(sheet, field.downImageName))
            return false;
        defineFieldVariable(sheet, field, "0");
        return true;
    case FieldEditVar: return readEditVar(sheet, field);
    case FieldCheckbox: {
        if (!readTextField(sheet, field.name) || !readShort(sheet, field.checkState))
            return false;
        defineFieldVariable(sheet, field, std::to_string(field.checkState));
        return true;
    }
    case FieldPicture: return readPictureField(sheet, field);
    default: return false;
    }
}

// The block of a field that began with "begin", up to "end".
bool readFieldBlock(FileInfo& sheet, DialogField& field) {
    std::string word;
    for (;;) {
        int code = nextKeyword(sheet, word);
        switch (code) {
        case KwEnd: return true;
        case KwNoborder: field.flags |= FieldNoBorder; break;
        case KwTransparent: field.flags |= FieldTransparent; break;
        case KwScript: if (!readTextField(sheet, field.script)) return false; break;
        case KwFontexp: if (!readTextField(sheet, field.fontExpression)) return false; break;
        case KwFontindex: if (!readShort(sheet, field.fontIndex)) return false; break;
        case KwBgcolor:
            if (!readLong(sheet, field.backgroundColor))
                return false;
            // The flag tells that a colour was given; the number alone cannot, since 0 is the
            // default and may also be the colour read.
            field.flags |= FieldOwnBackground;
            break;
        default:
            if (code == ReadEnd || code == ReadShownError)
                return false;
            showReadMessage(sheet, "Unexpected keyword reading dialog item: %s", tokenText(code, word).c_str());
            return false;
        }
    }
}

// One entry of "fontlist": "font", "charset", "pitch" and "fontcolor" up to "end".
bool readFontEntry(FileInfo& sheet, DialogFont& font) {
    std::string word;
    for (;;) {
        int code = nextKeyword(sheet, word);
        switch (code) {
        case KwEnd: return true;
        case KwFont:
            if (!readFont(sheet, font, font.face, font.size))
                return false;
            break;
        case KwCharset: if (!readShort(sheet, font.charset)) return false; break;
        case KwPitch: if (!readShort(sheet, font.pitch)) return false; break;
        case KwFontcolor: if (!readLong(sheet, font.color)) return false; break;
        default:
            // The end of the file inside an entry ends the list; nothing more can come.
            if (code == ReadEnd || code == ReadShownError)
                return false;
            // Reported, but the entry is read on to its "end"; in readFieldBlock an unexpected
            // keyword fails the field instead.
            showReadMessage(sheet, "Unknown keyword in dialog item font list: %s", tokenText(code, word).c_str());
            break;
        }
    }
}

bool readFontList(FileInfo& sheet, DialogWindow& dialog) {
    int16_t count = 0;
    if (!readShort(sheet, count))
        return false;
    if (count < 0 || !fitsInFile(sheet.reader, count, 1)) {
        showReadMessage(sheet, "Impossible count of fonts: %d", count);
        return false;
    }
    // Releases the fonts of an earlier "fontlist" before the new ones are read. A bad count has
    // returned by now and leaves them alone.
    freeDialogFonts(dialog.fontList);
    for (int i = 0; i < count; ++i) {
        DialogFont font;
        if (!readFontEntry(sheet, font))
            return false;
        dialog.fontList.push_back(font);
    }
    std::string word;
    // Each entry has its own "end" and the list needs one more, so two fonts take three.
    if (nextKeyword(sheet, word) != KwEnd) {
        showReadMessage(sheet, "Missing end for fontlist");
        return false;
    }
    return true;
}

// One keyword of the dialog itself: 1 read, 0 failed, -1 not a dialog keyword (a field starts).
int readDialogKeyword(FileInfo& sheet, DialogWindow& dialog, int code) {
    switch (code) {
    case KwOpen: dialog.flags |= DialogOpen; return 1;
    case KwLoc: return readShort(sheet, dialog.placement.x) && readShort(sheet, dialog.placement.y) ? 1 : 0;
    case KwFont: return readFont(sheet, dialog, dialog.fontFace, dialog.fontSize) ? 1 : 0;
    case KwCharset: return readShort(sheet, dialog.charset) ? 1 : 0;
    case KwPitch: return readShort(sheet, dialog.pitch) ? 1 : 0;
    case KwFontcolor: return readLong(sheet, dialog.fontColor) ? 1 : 0;
    case KwFontlist: return readFontList(sheet, dialog) ? 1 : 0;
    case KwMenuchar: return readInlineField(sheet, dialog.menuChar, 1) ? 1 : 0;
    case KwHelp: return readTextField(sheet, dialog.help) ? 1 : 0;
    case KwCheckexp: return readTextField(sheet, dialog.checkExpression) ? 1 : 0;
    case KwCheckmsg: return readTextField(sheet, dialog.checkMessage) ? 1 : 0;
    case KwDefcheckexp: return readTextField(sheet, dialog.defaultCheckExpression) ? 1 : 0;
    case KwDefcheckmsg: return readTextField(sheet, dialog.defaultCheckMessage) ? 1 : 0;
    case KwSkin: return readTextField(sheet, dialog.skin) ? 1 : 0;
    case KwBgcolor:
        if (!readLong(sheet, dialog.backgroundColor))
            return 0;
        dialog.flags |= DialogOwnBackground;
        return 1;
    default: return -1;
    }
}

// ---- lists

// One keyword of a list: 1 read, 0 failed (errorShown tells whether its message is out), -1 not a list keyword.
int readListKeyword(FileInfo& sheet, ListWindow& list, int code, bool& errorShown) {
    // Some of these, such as "format", "checkexp", "open" and "editdlg", are item keywords too.
    // While an item is being read they go to the item, so a list's own normally stand before its
    // first item. "maxitems" or "var" after an item ends it and still reaches the list.
    switch (code) {
    case KwOpen: list.flags |= ListOpen; return 1;
    case KwCatname: return readInlineField(sheet, list.category, MaxCategoryReadChars) ? 1 : 0;
    case KwMaxitems: return readShort(sheet, list.maxItems) ? 1 : 0;
    case KwMenuchar: return readInlineField(sheet, list.menuChar, 1) ? 1 : 0;
    case KwListprompt: return readInlineField(sheet, list.totalPrompt, MaxTotalPromptChars) ? 1 : 0;
    case KwCostprompt: return readInlineField(sheet, list.costPrompt, MaxNameChars) ? 1 : 0;
    case KwLevelprompt: return readInlineField(sheet, list.levelPrompt, MaxNameChars) ? 1 : 0;
    case KwFont: return readFont(sheet, list, list.fontFace, list.fontSize) ? 1 : 0;
    case KwCharset: return readShort(sheet, list.charset) ? 1 : 0;
    case KwPitch: return readShort(sheet, list.pitch) ? 1 : 0;
    case KwFontcolor: return readLong(sheet, list.fontColor) ? 1 : 0;
    case KwLoc:
        return readShort(sheet, list.placement.x) && readShort(sheet, list.placement.y) &&
                       readShort(sheet, list.placement.width) && readShort(sheet, list.placement.height)
                   ? 1
                   : 0;
    case KwCheckexp: return readTextField(sheet, list.checkExpression) ? 1 : 0;
    case KwCheckmsg: return readTextField(sheet, list.checkMessage) ? 1 : 0;
    case KwDefcheckmsg: return readTextField(sheet, list.defaultCheckMessage) ? 1 : 0;
    case KwListheader: return readTextField(sheet, list.header) ? 1 : 0;
    case KwFormat: return readTextField(sheet, list.displayFormat) ? 1 : 0;
    case KwHelp: return readTextField(sheet, list.help) ? 1 : 0;
    case KwAltformat:
        if (readAltFormatKeyword(sheet, list.altFormats))
            return 1;
        errorShown = true;
        return 0;
    case KwEditdlg: {
        int16_t value = 0;
        if (!readShort(sheet, value))
            return 0;
        // The dialog number goes into bits 3-5 of the flags: 5 is stored as 40, and ListOpen and
        // ListDefined below it stay as they are.
        list.flags = static_cast<int32_t>(
            withBitField(static_cast<uint32_t>(list.flags), ListEditDialogShift, 3, static_cast<uint32_t>(value)));
        return 1;
    }
    case KwVar: {
        std::string name;
        float value = 0;
        // Both values are read before the old variable is touched, so a failure here leaves the
        // list's earlier total as it was.
        if (readString(sheet.reader, name, MaxNameChars) != ReadOk || !readReal(sheet, value))
            return 0;
        // A list read with "var" twice keeps the last: its first variable goes, so none is left behind.
        if (list.totalVariable) {
            deleteSheetSymbol(sheet.symbolTable, list.totalVariable);
            list.totalVariable = nullptr;
        }
        list.totalVariableName = name;
        list.total = value;
        if (list.totalVariableName.empty())
            return 1;  // a total without a variable, as earlier saves wrote it
        // The variable is defined from text, so a total of 12.5 goes in as "12.500000". A name the
        // engine refuses is reported, and the list is read on with its name and total kept but no
        // variable.
        list.totalVariable = defineSheetVariable(sheet.symbolTable, list.totalVariableName, fixedText(value));
        if (!list.totalVariable)
            showReadMessage(sheet, "Error defining %s", list.totalVariableName.c_str());
        return 1;
    }
    default: return -1;
    }
}

}  // namespace

// ---- public readers

ItemChain::ItemChain(ListItem*& chainHead) : head(chainHead) {
    // The head refers to the owner's pointer, so appending to an empty chain fills the list or
    // sublist itself. Items already there are counted: after three of them the next one gets
    // position 3.
    for (ListItem* item = head; item; item = item->next) {
        tail = item;
        ++count;
    }
}

void ItemChain::append(ListItem* item) {
    item->next = nullptr;
    item->position = count++;
    if (tail)
        tail->next = item;
    else
        head = item;
    tail = item;
    // Once a first search has built the index, each new sublist must be entered here, or later
    // searches would miss it.
    if (indexed_)
        indexSublist(item);
}

void ItemChain::indexSublist(ListItem* item) {
    if (item->isSublist())
        sublists_.try_emplace(foldCase(item->name), item);  // the first of a name is the one found
}

ListItem* ItemChain::findSublist(std::string_view name) {
    // Built on the first search only; readItem searches just when it merges, so other reads do not
    // pay for it. The map holds plain pointers, so the items must stay alive and keep their names
    // while this chain is in use.
    if (!indexed_) {
        for (ListItem* item = head; item; item = item->next)
            indexSublist(item);
        indexed_ = true;
    }
    auto found = sublists_.find(foldCase(name));
    return found == sublists_.end() ? nullptr : found->second;
}

std::string tokenText(int code, const std::string& word) {
    // The text form keeps the word as it is written; only the binary form gives a keyword's code alone.
    if (code > 0 && word.empty())
        if (const char* name = keywordName(code))
            return name;
    return word;
}

// Returns 0 for success, where readAltFormatKeyword returns 1. The format is appended after all
// three strings are read, so a failure leaves the array as it was; after a success the caller's
// strings have been moved out.
int readAltFormat(AltFormat& format, FileInfo& sheet, AltFormatArray& array) {
    if (!readTextField(sheet, format.name) || !readTextField(sheet, format.header) ||
        !readTextField(sheet, format.format))
        return AltFormatReadFailed;
    array.append(std::make_unique<AltFormat>(std::move(format)));
    return 0;
}

int readAltFormatKeyword(FileInfo& sheet, AltFormatArray& array) {
    AltFormat format;
    if (readAltFormat(format, sheet, array) == 0)
        return 1;
    showReadMessage(sheet, "Unable to altformat at line %d", currentLineNumber(sheet.reader));
    return 0;
}

namespace {

// readOption, telling whether a failure showed its message.
int readOptionShown(FileInfo& sheet, int keyword, ItemOption& option, int32_t dataSheetTag, const std::string& firstWord,
                    bool& shown) {
    std::string word = firstWord;
    bool begin = keyword == KwBegin;
    // After "begin" the option's real keyword is the next token, and a block of settings up to
    // "end" must follow the strings. Without "begin" the option is over once its strings are read.
    if (begin)
        keyword = nextKeyword(sheet, word);
    option.dataSheetTag = dataSheetTag;
    option.kind = keyword;
    if (isThreeStringOption(keyword)) {
        if (!readTextField(sheet, option.name) || !readTextField(sheet, option.text) ||
            !readTextField(sheet, option.value))
            return 0;
        // The length is counted in characters, not bytes, so accented letters do not use up the
        // limit faster.
        if (utf8Length(option.value) > static_cast<size_t>(MaxOptionValueChars)) {
            showReadMessage(sheet, "Option value too long (%s)", option.name.c_str());
            shown = true;
            return 0;
        }
    } else if (isTwoStringOption(keyword)) {
        if (!readTextField(sheet, option.name) || !readTextField(sheet, option.value))
            return 0;
    } else {
        // Set before the early return: true when the token reader has shown its own message. At
        // the end of the file it stays false, and an outer reader makes the report.
        shown = keyword == ReadShownError;
        if (keyword == ReadEnd || keyword == ReadShownError)
            return 0;
        showReadMessage(sheet, "Unknown option (%s) in item (%d, line %d)", tokenText(keyword, word).c_str(), keyword,
                        currentLineNumber(sheet.reader));
        shown = true;
        return 0;
    }
    return begin ? readOptionBeginBlock(sheet, option, shown) : 1;
}

}  // namespace

// For callers that do not need to know whether a failure has shown its message; that answer is
// dropped here.
int readOption(FileInfo& sheet, int keyword, ItemOption& option, int32_t dataSheetTag, const std::string& word) {
    bool shown = false;
    return readOptionShown(sheet, keyword, option, dataSheetTag, word, shown);
}


// The keyword is the token to start from and, on return, the one that ended the item, so the
// caller must handle it before reading another. A result of 1 can also mean that no item was read,
// when "end" or the end of the file came first. On failure a new item is freed, while a merged
// sublist keeps what was read into it so far.
int readItem(FileInfo& sheet, int& keyword, std::string& word, const ItemPlace& place, ItemChain& chain) {
    // Comments before an item are dropped; "end" or the end of the file after them closes the
    // enclosing list or block, which gets it back.
    while (keyword == KwComment) {
        std::string dropped;
        if (!readTextField(sheet, dropped)) {
            if (!tokenErrorShown(sheet))
                showReadMessage(sheet, "Error reading list: %s (line %d)", "comment", currentLineNumber(sheet.reader));
            keyword = ReadShownError;
            return 0;
        }
        keyword = nextKeyword(sheet, word);
    }
    if (keyword == KwEnd || keyword == ReadEnd)
        return 1;
    if (!isItemStart(keyword)) {
        // A word no item takes ends the item before it: that is the item the author looks in.
        if (keyword != ReadShownError && chain.tail)
            showReadMessage(sheet, "Unexpected token: %s (line %d, in item %s)", tokenText(keyword, word).c_str(),
                            currentLineNumber(sheet.reader), chain.tail->name.c_str());
        else if (keyword != ReadShownError)
            showReadMessage(sheet, "Unexpected token: %s (line %d)", tokenText(keyword, word).c_str(),
                            currentLineNumber(sheet.reader));
        return 0;
    }
    bool sublist = keyword == KwSublist;
    std::string name;
    // A sublist's name is read with a length limit, an item's without one.
    bool named = sublist ? readString(sheet.reader, name, MaxSublistNameChars) == ReadOk : readTextField(sheet, name);
    if (!named) {
        if (!tokenErrorShown(sheet))
            showReadMessage(sheet, "Error reading list: %s (line %d)", tokenText(keyword, word).c_str(),
                            currentLineNumber(sheet.reader));
        return 0;
    }
    // Only sublists are merged, by name without regard to case. The one found keeps its place in
    // the chain, its parent, depth and tag, and the keywords that follow are applied to it.
    ListItem* merged = sublist && place.merge ? chain.findSublist(name) : nullptr;
    // Owns a new item until it is appended, so each early return frees it through freeItem. It
    // stays null for a merged sublist, which the chain already holds.
    std::unique_ptr<ListItem, void (*)(ListItem*)> fresh(nullptr, [](ListItem* item) { freeItem(item, true); });
    if (!merged) {
        fresh.reset(new ListItem);
        ListItem& item = *fresh;
        item.kind = sublist ? ItemSublist : ItemPlain;
        item.name = std::move(name);
        item.parent = place.parent;
        item.depth = place.depth;
        item.list = place.list;
        item.dataSheetTag = place.dataSheetTag;
        // Places are recorded only for tagged items read from the text form; tag 0 marks a sheet's
        // own items. The line is that of the main file, even when the item stands in an include
        // file or a macro.
        if (place.dataSheetTag > 0 && !sheet.reader.binary) {
            item.sourceLine = currentMainLineNumber(sheet.reader);
            std::string file, macro;
            if (sheet.reader.macroFeed &&
                sheet.reader.macroFeed->describePlace(currentPlace(sheet.reader), file, macro) &&
                (!file.empty() || !macro.empty()))
                item.sourcePlace = macroPlaceText(sheet.reader, file, macro, item.sourceLine);
        }
        item.sheet = sheet.symbolTable ? &sheet : nullptr;
        item.multiplier = 1.0f;
        item.additions = 0;
    }
    ItemRead read{sheet, merged ? *merged : *fresh, place, word};
    if (!readItemBody(read, keyword)) {
        if (!read.errorShown && !tokenErrorShown(sheet))
            showReadMessage(sheet, "Error reading list: %s (line %d)", tokenText(keyword, word).c_str(),
                            currentLineNumber(sheet.reader));
        // By now a message is out, from an inner reader, the token reader or the call above, and
        // this code tells the caller so.
        keyword = ReadShownError;
        return 0;
    }
    // A new item is linked only after its whole body is read, so the chain does not get half-read
    // ones.
    if (fresh)
        chain.append(fresh.release());
    return 1;
}

// Starts at the list's name, with the keyword "list" already taken by the caller. The end of the
// file closes a list just as "end" does. On failure the items linked so far stay in the list.
int readListWindow(FileInfo& sheet, ListWindow& list, int32_t dataSheetTag) {
    list.sheet = &sheet;
    std::string name;
    if (readString(sheet.reader, name, MaxNameChars) != ReadOk) {
        showReadMessage(sheet, "Couldn't read list name");
        return 0;
    }
    list.name = name;
    list.flags |= ListDefined;
    ItemChain items(list.items);
    ItemPlace place;
    place.list = &list;
    place.dataSheetTag = dataSheetTag;
    std::string word;
    int code = nextKeyword(sheet, word);
    // At the top of the loop code holds the next token to handle. After a list keyword it is read
    // at the bottom; after an item it is the token readItem handed back, so the loop must go on
    // without reading another, or that token would be lost.
    for (;;) {
        if (code == KwEnd || code == ReadEnd)
            return 1;
        bool errorShown = code == ReadShownError;
        int result = errorShown ? 0 : readListKeyword(sheet, list, code, errorShown);
        if (result < 0) {
            if (readItem(sheet, code, word, place, items))
                continue;  // the keyword that ended the item is the next one
            // Whenever readItem fails, a message has already been shown, so the list adds none.
            errorShown = true;
            result = 0;
        }
        if (result == 0) {
            if (!errorShown && !tokenErrorShown(sheet))
                showReadMessage(sheet, "Error reading list: %s", list.name.c_str());
            return 0;
        }
        code = nextKeyword(sheet, word);
    }
}

// Reads one field: kind, text, x, y, width, height, an alignment for text and formula fields, then
// the part of its kind and, after "begin", a block up to "end". Returns 0 for success, unlike the
// item and list readers. The field is owned here and freed on failure, and joins the dialog only
// when it is complete.
int readDialogField(FileInfo& sheet, DialogWindow& dialog, int keyword, int32_t dataSheetTag,
                    const std::string& first) {
    std::string word = first;
    bool begin = keyword == KwBegin;
    if (begin)
        keyword = nextKeyword(sheet, word);
    if (!isFieldKind(keyword)) {
        if (keyword != ReadEnd && keyword != ReadShownError)
            showReadMessage(sheet, "Unexpected keyword: %s", tokenText(keyword, word).c_str());
        return FieldReadFailed;
    }
    std::unique_ptr<DialogField, void (*)(DialogField*)> field(new DialogField, freeDialogField);
    field->dialog = &dialog;
    field->sheet = &sheet;
    field->kind = keyword;
    Placement& at = field->placement;
    if (!readTextField(sheet, field->text) || !readShort(sheet, at.x) || !readShort(sheet, at.y) ||
        !readShort(sheet, at.width) || !readShort(sheet, at.height))
        return FieldReadFailed;
    if ((keyword == FieldText || keyword == FieldFormula) && !readAlignment(sheet, *field))
        return FieldReadFailed;
    if (!readFieldKind(sheet, *field, dataSheetTag) || (begin && !readFieldBlock(sheet, *field))) {
        // The reader of the kind has already put the variable in the sheet's symbol table, which
        // outlives this field, so it is taken out again. A list field is passed over because its
        // variable is that of its list's total.
        if (field->variable && field->kind != FieldList)
            deleteSheetSymbol(sheet.symbolTable, field->variable);
        return FieldReadFailed;
    }
    DialogField** tail = &dialog.fields;
    int16_t index = 0;
    // Finds the end of the chain and counts on the way, so the third field of a dialog gets index
    // 2.
    for (; *tail; tail = &(*tail)->next)
        ++index;
    field->index = index;
    *tail = field.release();
    return 0;
}

int readDialogWindow(FileInfo& sheet, int32_t dataSheetTag) {
    if (sheet.dialogCount >= MaxSheetDialogs) {
        showReadMessage(sheet, "Too many dialogs!");
        return 0;
    }
    // The slot is counted before it is read, so a dialog that fails stays in the sheet with
    // whatever was read into it.
    DialogWindow& dialog = sheet.dialogs[static_cast<size_t>(sheet.dialogCount++)];
    dialog.sheet = &sheet;
    dialog.flags |= DialogDefined;
    std::string word;
    int code = 0;
    // If the name or size cannot be read the loop is skipped. The code is then still 0 and the
    // word empty, so the message below has nothing in its brackets.
    bool ok = readInlineField(sheet, dialog.name, MaxNameChars) && readShort(sheet, dialog.clientSize.width) &&
              readShort(sheet, dialog.clientSize.height);
    while (ok) {
        code = nextKeyword(sheet, word);
        if (code == KwEnd)
            return 1;
        // A dialog needs its "end": the end of the file is an error here, where it would simply
        // close a list.
        if (code == ReadEnd || code == ReadShownError) {
            ok = false;
            break;
        }
        int result = readDialogKeyword(sheet, dialog, code);
        // What is no dialog keyword has to start a field, and the word goes along for the message.
        // The field reader's 0 for success is turned into the 1 used in this loop.
        if (result < 0)
            result = readDialogField(sheet, dialog, code, dataSheetTag, word) == 0 ? 1 : 0;
        ok = result == 1;
    }
    if (!tokenErrorShown(sheet))
        showReadMessage(sheet, "Error reading dialog definition %s (%s)", dialog.name.c_str(),
                        tokenText(code, word).c_str());
    return 0;
}

// Gives back the lookup that was set before, so that a caller can restore it after its own read.
// There is one lookup for all sheets, not one for each.
MacroSourceLookup setMacroSourceLookup(MacroSourceLookup lookup) { return std::exchange(macroSources, lookup); }

}  // namespace scrivan
