// The stored-file keyword table and the binary search over sorted keyword tables.
#include "format/keyword_table.h"

#include <array>

namespace scrivan {
namespace {

// Maps keyword names to codes and codes back to names, ignoring the case of ASCII letters. One
// table sorted by name feeds both directions: a binary search goes from text to code, and an array
// indexed by code, built from the table at compile time, goes from code to name. The search works
// only while the table's order agrees with the comparison it uses, so compile-time checks reject a
// table that is out of order. All of this data is constant, so lookups change no shared state and
// need no setup call.
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders by the first differing byte after lowering A to Z; when one name is a prefix of the
// other, the shorter comes first. "columns" against "columnSpacing" agrees for seven characters,
// then the lengths 7 and 13 decide: -1.
constexpr int compareNames(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // The unsigned casts put bytes of 0x80 and above after ASCII whether or not plain char is
        // signed. compareWithName casts the same way, and the two must keep giving the same order.
        unsigned char ca = static_cast<unsigned char>(lowerAscii(a[i]));
        unsigned char cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A new entry goes at its place in the order without case, so "charName" stands after
// "chargenTemplate" because g precedes n. Names may share a code; reading then accepts each of
// them, while writing uses the earliest.
constexpr KeywordEntry keywordTable[] = {
    {KwAdd, "add"},
    {KwAddaslist, "addaslist"},
    {KwAddwholelist, "addwholelist"},
    {KwAdj, "adj"},
    {KwAdjdistcost, "adjdistcost"},
    {KwAdjdistlevel, "adjdistlevel"},
    {KwAlias, "alias"},
    {KwAltformat, "altformat"},
    {KwAppearance, "appearance"},
    {KwArray, "array"},
    {KwAssocfiles, "assocfiles"},
    {KwAutoadded, "autoadded"},
    {KwAutochargecost, "autochargecost"},
    {KwAutoid, "autoid"},
    {KwAutoitems, "autoitems"},
    {KwAutoparent, "autoparent"},
    {KwAuxcost, "auxcost"},
    {KwBegin, "begin"},
    {KwBgcolor, "bgcolor"},
    {KwBm, "bm"},
    {KwButton, "button"},
    {KwCat, "cat"},
    {KwCatname, "catname"},
    {KwCdelay, "cdelay"},
    {KwCenter, "center"},
    {KwChargenScript, "chargenScript"},
    {KwChargenTemplate, "chargenTemplate"},
    {KwCharName, "charName"},
    {KwCharset, "charset"},
    {KwCharstyle, "charstyle"},
    {KwCheckbox, "checkbox"},
    {KwCheckexp, "checkexp"},
    {KwCheckmsg, "checkmsg"},
    {KwCheckoninsert, "checkoninsert"},
    {KwChildcostsseparate, "childcostsseparate"},
    {KwClass, "class"},
    {KwColumns, "columns"},
    {KwColumnSpacing, "columnSpacing"},
    {KwColwidth, "colwidth"},
    {KwCombobox, "combobox"},
    {KwComment, "comment"},
    {KwConstcost, "constcost"},
    {KwCopyright, "copyright"},
    {KwCost, "cost"},
    {KwCostprompt, "costprompt"},
    {KwCreated, "created"},
    {KwDatafile, "datafile"},
    {KwDefault, "default"},
    {KwDefbaseable, "defbaseable"},
    {KwDefbased, "defbased"},
    {KwDefcheckexp, "defcheckexp"},
    {KwDefcheckmsg, "defcheckmsg"},
    {KwDefFormula, "defFormula"},
    {KwDefine, "define"},
    {KwDeftab, "deftab"},
    {KwDeleteauto, "deleteauto"},
    {KwDescription, "description"},
    {KwDesiredLevel, "desiredLevel"},
    {KwDialog, "dialog"},
    {KwDispbm, "dispbm"},
    {KwDispexp, "dispexp"},
    {KwDontmarkauto, "dontmarkauto"},
    {KwDsid, "dsid"},
    {KwDupexpected, "dupexpected"},
    {KwEditdlg, "editdlg"},
    {KwEdittext, "edittext"},
    {KwEditvar, "editvar"},
    {KwEnd, "end"},
    {KwExp, "exp"},
    {KwFacename, "facename"},
    {KwFilter, "filter"},
    {KwFirstindent, "firstindent"},
    {KwFont, "font"},
    {KwFontcolor, "fontcolor"},
    {KwFontexp, "fontexp"},
    {KwFontindex, "fontindex"},
    {KwFontlist, "fontlist"},
    {KwForceconst, "forceconst"},
    {KwFormat, "format"},
    {KwFormula, "formula"},
    {KwFrac, "frac"},
    {KwFunc, "func"},
    {KwGamesystem, "gamesystem"},
    {KwGeneric, "generic"},
    {KwGroupbox, "groupbox"},
    {KwHeight, "height"},
    {KwHelp, "help"},
    {KwInfo, "info"},
    {KwInheritopts, "inheritopts"},
    {KwIntotal, "intotal"},
    {KwItem, "item"},
    {KwItemref, "itemref"},
    {KwItemrefcat, "itemrefcat"},
    {KwJust, "just"},
    {KwKeepcost, "keepcost"},
    {KwKeepold, "keepold"},
    {KwLeft, "left"},
    {KwLevel, "level"},
    {KwLevelprompt, "levelprompt"},
    {KwLineheight, "lineheight"},
    {KwList, "list"},
    {KwListheader, "listheader"},
    {KwListprompt, "listprompt"},
    {KwLm, "lm"},
    {KwLoc, "loc"},
    {KwLogo, "logo"},
    {KwLookuparray, "lookuparray"},
    {KwMain, "main"},
    {KwMaxAttempts, "maxAttempts"},
    {KwMaxitems, "maxitems"},
    {KwMemlist, "memlist"},
    {KwMenuchar, "menuchar"},
    {KwMenupos, "menupos"},
    {KwMenuposition, "menuposition"},
    {KwMod, "mod"},
    {KwMult, "mult"},
    {KwNew, "new"},
    {KwNoautodup, "noautodup"},
    {KwNoborder, "noborder"},
    {KwNoedit, "noedit"},
    {KwNoprint, "noprint"},
    {KwNotes, "notes"},
    {KwNotesloc, "notesloc"},
    {KwNotesopen, "notesopen"},
    {KwNoviolation, "noviolation"},
    {KwOpen, "open"},
    {KwOpt, "opt"},
    {KwOptions, "options"},
    {KwOrigcat, "origcat"},
    {KwOriginal, "original"},
    {KwPageinfo, "pageinfo"},
    {KwPercent, "percent"},
    {KwPicture, "picture"},
    {KwPitch, "pitch"},
    {KwPlayerName, "playerName"},
    {KwPointsize, "pointsize"},
    {KwPrereq, "prereq"},
    {KwPriority, "priority"},
    {KwPtemplate, "ptemplate"},
    {KwQual, "qual"},
    {KwRand, "rand"},
    {KwRichtext, "richtext"},
    {KwRight, "right"},
    {KwRm, "rm"},
    {KwRounding, "rounding"},
    {KwRtloc, "rtloc"},
    {KwRtopen, "rtopen"},
    {KwRunchargen, "runchargen"},
    {KwScript, "script"},
    {KwScriptadded, "scriptadded"},
    {KwSee, "see"},
    {KwSetlistcost, "setlistcost"},
    {KwSformat, "sformat"},
    {KwSheettype, "sheettype"},
    {KwShortcuts, "shortcuts"},
    {KwSize, "size"},
    {KwSkin, "skin"},
    {KwSort, "sort"},
    {KwStory, "story"},
    {KwStrings, "strings"},
    {KwSublist, "sublist"},
    {KwTabs, "tabs"},
    {KwTabwidth, "tabwidth"},
    {KwTemplate, "template"},
    {KwText, "text"},
    {KwTextcolor, "textcolor"},
    {KwTitle, "title"},
    {KwTm, "tm"},
    {KwTotalcost, "totalcost"},
    {KwTotalcostformula, "totalcostformula"},
    {KwTransparent, "transparent"},
    {KwUlist, "ulist"},
    {KwUniquevar, "uniquevar"},
    {KwUnivar, "univar"},
    {KwUnspent, "unspent"},
    {KwUsedefault, "usedefault"},
    {KwUsedefvarname, "usedefvarname"},
    {KwUsemsg, "usemsg"},
    {KwValue, "value"},
    {KwVar, "var"},
    {KwVarname, "varname"},
    {KwVersion, "version"},
    {KwWeight, "weight"},
};

// Compares neighbours only, which is enough because the order is transitive. The test is >= 0, so
// two names that are equal apart from case fail as well; with such a pair the search could return
// either code.
constexpr bool sortedWithoutCase() {
    for (size_t i = 1; i < std::size(keywordTable); ++i)
        if (compareNames(keywordTable[i - 1].name, keywordTable[i].name) >= 0)
            return false;
    return true;
}

// Adding or removing an entry also means changing StoredKeywordCount, or the build stops here.
static_assert(std::size(keywordTable) == StoredKeywordCount);
static_assert(sortedWithoutCase(), "the keyword table must stay sorted by name without case");

// Code -> name for the writer; the first name in table order wins ("item" before "univar").
constexpr std::array<const char*, MaxStoredKeywordCode + 1> makeNamesByCode() {
    // The braces set every slot to nullptr, so a code that no entry uses keeps a null name.
    std::array<const char*, MaxStoredKeywordCode + 1> names{};
    for (const KeywordEntry& entry : keywordTable)
        if (names[static_cast<size_t>(entry.code)] == nullptr)
            names[static_cast<size_t>(entry.code)] = entry.name;
    return names;
}

// Being constexpr, this forces the build to run at compile time, where an entry code outside 0 to
// MaxStoredKeywordCode is an out-of-range index and a compile error.
constexpr auto namesByCode = makeNamesByCode();

}  // namespace

// The span views static data, so it stays valid for the whole run.
std::span<const KeywordEntry> storedKeywords() { return keywordTable; }

int compareKeywordNames(std::string_view a, std::string_view b) { return compareNames(a, b); }

namespace {

// compareNames against a terminated name, without measuring it first.
int compareWithName(std::string_view text, const char* name) {
    size_t i = 0;
    for (; i < text.size(); ++i) {
        unsigned char cn = static_cast<unsigned char>(lowerAscii(name[i]));
        // This test comes before the bytes are compared, so a zero byte inside the text cannot
        // match the terminator and carry the loop past the end of the name.
        if (cn == 0)
            return 1;  // the name is a prefix of the text
        unsigned char ct = static_cast<unsigned char>(lowerAscii(text[i]));
        if (ct != cn)
            return ct < cn ? -1 : 1;
    }
    // The whole text matched: it is equal if the name ends here too, else it is a proper prefix
    // and sorts first, as "cat" does before "catname".
    return name[i] == '\0' ? 0 : -1;
}

}  // namespace

// The table must be sorted as compareKeywordNames orders names. With "bm", "button", "cat",
// "catname", the text "catalog" is tried against index 1, 2 and 3, then low 3 passes high 2 and
// the result is NotAKeyword. A count of 0 skips the loop and gives the same result.
int lookupKeyword(std::string_view text, const KeywordEntry* table, int count) {
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int order = compareWithName(text, table[middle].name);
        if (order == 0)
            return table[middle].code;
        // Both branches leave out middle itself, so the range shrinks on each pass and the loop
        // ends.
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return NotAKeyword;
}

// Gives nullptr both for a code out of range and for one in range without an entry, so callers
// must test the result before using it as a string. A name returned is a string literal and is
// never freed.
const char* keywordName(int32_t code) {
    if (code < 0 || code > MaxStoredKeywordCode)
        return nullptr;
    return namesByCode[static_cast<size_t>(code)];
}

}  // namespace scrivan
