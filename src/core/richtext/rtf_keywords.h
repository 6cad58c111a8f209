// The control words the RTF reader understands: each word's kind, default parameter and the index of
// the character, destination, property or special action it stands for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace scrivan {

enum class RtfKind : uint8_t {
    Character,    // index: the character code, read as text (0: a mark that stands for none, "\\-")
    Destination,  // index 2: the font table; 3: paragraph numbering; 4: the colour table; any other: skipped
    Property,     // index: an RtfProperty
    Special,      // index: an RtfSpecial
};

// The fields and actions that property words set.
enum RtfProperty : int {
    PropFont = 0,
    PropSize = 1,
    PropBold = 2,
    PropItalic = 3,
    PropUnderline = 4,
    PropLeftIndent = 5,
    PropRightIndent = 6,
    PropFirstIndent = 7,
    PropColumns = 8,
    PropPageNumberX = 9,
    PropPageNumberY = 10,
    PropPaperWidth = 11,
    PropPaperHeight = 12,
    PropMarginLeft = 13,
    PropMarginRight = 14,
    PropMarginTop = 15,
    PropMarginBottom = 16,
    PropFirstPage = 17,
    PropSectionBreak = 18,
    PropPageNumberFormat = 19,
    PropFacingPages = 20,
    PropLandscape = 21,
    PropAlignment = 22,
    PropParagraphReset = 23,  // "pard"
    PropCharacterReset = 24,  // "plain"
    PropSectionReset = 25,    // no word of the table uses it
    PropParagraphEnd = 26,    // "par"
    PropDefaultFont = 27,
    PropSpaceAfter = 28,
    PropSpaceBefore = 29,
    PropKeepNext = 30,
    PropTabPosition = 31,   // "tx": a tab stop of the pending kind at the parameter
    PropTabKind = 32,       // "tqc", "tqr", "tqdec": the kind of the next tab stop
    PropBulletLevel = 33,   // "pnlvlblt", "pnlvlbody" inside a numbering destination: the paragraph's ListMark
    PropLineSpacing = 34,   // "sl": line spacing, as a multiple of single spacing ("slmult1") in 240ths
    PropBreak = 35,         // "page", "sect", "column": the paragraph ends unless it is empty
    PropColor = 36,         // "cf": the text colour, an index into the colour table
    PropRed = 37,           // "red", "green", "blue": a colour-table entry's components
    PropGreen = 38,
    PropBlue = 39,
};

enum RtfSpecial : int {
    SpecialBinary = 0,      // "bin": the parameter counts raw bytes that follow
    SpecialHex = 1,         // "'": two hex digits give one character
    SpecialSkipUnknown = 2, // "*": skip the destination when the next word is unknown
    SpecialUnicode = 3,     // "u": a UTF-16 code unit as a signed 16-bit parameter
    SpecialUnicodeSkip = 4, // "uc": how many fallback characters follow each "u"
    SpecialCellEnd = 5,     // "cell": a tab before the next cell's text
    SpecialRowEnd = 6,      // "row": the row ends its paragraph
};

constexpr int RtfFontTableDestination = 2;
constexpr int RtfNumberingDestination = 3;
constexpr int RtfColorTableDestination = 4;

struct RtfKeyword {
    std::string_view word;
    int32_t defaultValue;
    bool useDefault;  // the default applies even when the word has a parameter
    RtfKind kind;
    int index;
};

// The table in its order; words are compared exactly (case matters).
std::span<const RtfKeyword> rtfKeywords();
const RtfKeyword* findRtfKeyword(std::string_view word);

}  // namespace scrivan
