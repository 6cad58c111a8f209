// The keyword table of stored sheets, templates and data sheets: the codes (file values of the binary
// form) and the name lookup that every sorted {code, name} table of the program shares.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace scrivan {

// One entry of a keyword table; tables are sorted by name without case so that they can be searched.
struct KeywordEntry {
    int32_t code;
    const char* name;
};

// Codes of the stored-file keywords. "item" and "univar" share 14; 85, 86 and 89 are not used.
enum KeywordCode : int32_t {
    KwCat = 1,
    KwClass = 2,
    KwEnd = 3,
    KwInfo = 4,
    KwAppearance = 5,
    KwCharName = 6,
    KwPlayerName = 7,
    KwDesiredLevel = 8,
    KwStory = 9,
    KwNotes = 10,
    KwCreated = 11,
    KwNew = 12,
    KwList = 13,
    KwItem = 14,
    KwUnivar = 14,
    KwCost = 15,
    KwValue = 16,
    KwFormula = 17,
    KwAdj = 18,
    KwMod = 19,
    KwLevel = 20,
    KwDefault = 21,
    KwHeight = 22,
    KwWeight = 23,
    KwUnspent = 24,
    KwVar = 25,
    KwDefine = 26,
    KwFunc = 27,
    KwArray = 28,
    KwText = 29,
    KwCheckbox = 30,
    KwEdittext = 31,
    KwGroupbox = 32,
    KwLeft = 33,
    KwRight = 34,
    KwCenter = 35,
    KwEditvar = 36,
    KwFont = 37,
    KwDialog = 38,
    KwMain = 39,
    KwLoc = 40,
    KwCheckexp = 41,
    KwFormat = 42,
    KwVarname = 43,
    KwSublist = 44,
    KwMemlist = 45,
    KwDatafile = 46,
    KwCatname = 47,
    KwSformat = 48,
    KwPrereq = 49,
    KwStrings = 50,
    KwNotesloc = 51,
    KwForceconst = 52,
    KwFilter = 53,
    KwCombobox = 54,
    KwOpt = 55,
    KwExp = 56,
    KwCostprompt = 57,
    KwLevelprompt = 58,
    KwPtemplate = 59,
    KwFrac = 60,
    KwMult = 61,
    KwAdd = 62,
    KwPercent = 63,
    KwOptions = 64,
    KwAuxcost = 65,
    KwGamesystem = 66,
    KwMenuchar = 67,
    KwListprompt = 68,
    KwUsedefault = 69,
    KwDefFormula = 70,
    KwIntotal = 71,
    KwRounding = 72,
    KwCopyright = 73,
    KwTemplate = 74,
    KwHelp = 75,
    KwOriginal = 76,
    KwCheckmsg = 77,
    KwDefcheckexp = 78,
    KwDefcheckmsg = 79,
    KwLookuparray = 80,
    KwAutoitems = 81,
    KwAutoadded = 82,
    KwConstcost = 83,
    KwPicture = 84,
    KwTitle = 87,
    KwLogo = 88,
    KwSort = 90,
    KwGeneric = 91,
    KwTabs = 92,
    KwCharstyle = 93,
    KwFacename = 94,
    KwPointsize = 95,
    KwPitch = 96,
    KwTextcolor = 97,
    KwFirstindent = 98,
    KwLineheight = 99,
    KwJust = 100,
    KwDeftab = 101,
    KwLm = 102,
    KwRm = 103,
    KwTm = 104,
    KwBm = 105,
    KwTabwidth = 106,
    KwPageinfo = 107,
    KwTotalcostformula = 108,
    KwOrigcat = 109,
    KwVersion = 110,
    KwColumns = 111,
    KwColumnSpacing = 112,
    KwMenupos = 113,
    KwMenuposition = 114,
    KwChargenScript = 115,
    KwChargenTemplate = 116,
    KwMaxitems = 117,
    KwEditdlg = 118,
    KwAddaslist = 119,
    KwAutochargecost = 120,
    KwAdjdistlevel = 121,
    KwAdjdistcost = 122,
    KwUlist = 123,
    KwTotalcost = 124,
    KwListheader = 125,
    KwCharset = 126,
    KwBegin = 127,
    KwDontmarkauto = 128,
    KwRand = 129,
    KwItemref = 130,
    KwUniquevar = 131,
    KwKeepcost = 132,
    KwInheritopts = 133,
    KwOpen = 134,
    KwSetlistcost = 135,
    KwChildcostsseparate = 136,
    KwNoprint = 137,
    KwMaxAttempts = 138,
    KwDispexp = 139,
    KwDescription = 140,
    KwSheettype = 141,
    KwRunchargen = 142,
    KwAddwholelist = 143,
    KwItemrefcat = 144,
    KwAutoid = 145,
    KwAutoparent = 146,
    KwDeleteauto = 147,
    KwNoautodup = 148,
    KwUsedefvarname = 149,
    KwNotesopen = 150,
    KwScriptadded = 151,
    KwSkin = 152,
    KwBgcolor = 153,
    KwNoborder = 154,
    KwButton = 155,
    KwScript = 156,
    KwDispbm = 157,
    KwFontlist = 158,
    KwFontcolor = 159,
    KwFontexp = 160,
    KwFontindex = 161,
    KwTransparent = 162,
    KwAlias = 163,
    KwDefbased = 164,
    KwDefbaseable = 165,
    KwNoedit = 166,
    KwNoviolation = 167,
    KwDupexpected = 168,
    KwKeepold = 169,
    KwDsid = 170,
    KwSee = 171,
    KwUsemsg = 172,
    KwAssocfiles = 173,
    KwPriority = 174,
    KwColwidth = 175,
    KwComment = 176,
    KwAltformat = 177,
    KwRichtext = 178,
    KwRtopen = 179,
    KwRtloc = 180,
    KwQual = 181,
    KwCheckoninsert = 182,
    KwShortcuts = 183,
    KwCdelay = 184,
    KwSize = 185,
};

// Number of entries in the stored-file keyword table.
constexpr int StoredKeywordCount = 183;
// The highest code of the stored-file keyword table.
constexpr int32_t MaxStoredKeywordCode = 185;

// Return code of the keyword readers and of lookupKeyword for a word that is no keyword.
constexpr int NotAKeyword = -6;

// The stored-file keyword table, sorted by name without case.
std::span<const KeywordEntry> storedKeywords();

// Binary search of a table sorted by name without case (ASCII letters compared as lower case).
// Returns the code, or NotAKeyword.
int lookupKeyword(std::string_view text, const KeywordEntry* table, int count);
inline int lookupKeyword(std::string_view text, std::span<const KeywordEntry> table) {
    return lookupKeyword(text, table.data(), static_cast<int>(table.size()));
}
// lookupKeyword over the stored-file table.
inline int lookupStoredKeyword(std::string_view text) { return lookupKeyword(text, storedKeywords()); }

// The name that the writer uses for a stored-file code ("item" for 14), or null for a code with none.
const char* keywordName(int32_t code);

// Compares two names without case as the keyword tables are sorted: <0, 0 or >0.
int compareKeywordNames(std::string_view a, std::string_view b);

}  // namespace scrivan
