// The control words the RTF reader understands: each word's kind, default parameter and the index of
// the character, destination, property or special action it stands for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace scrivan {

enum class RtfKind : uint8_t {
    Character,    // index: the character code, read as text (0: a mark that stands for none, "\\-")
    Destination,  // index 2: the font table; 3: paragraph numbering; 4: the colour table; 5-9: notes and
                  // shapes (below); any other: skipped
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
    PropDocumentPage = 40,  // "ansicpg", and "ansi", "mac", "pc", "pca" by their default: the document's code page
    PropFontCharset = 41,   // "fcharset" in a font entry: the character set of the font's bytes
    PropFontPage = 42,      // "cpg" in a font entry: the code page of the font's bytes
    PropEndnote = 43,       // "ftnalt" in a footnote: the note is an endnote
    PropNoteNumbering = 44, // "ftnn..." (0-4) and "aftnn..." (10-14): how foot- and endnotes are numbered
    PropListNumber = 45,    // "ls": a paragraph's list (its override); in the override table, the override's number
    PropListLevel = 46,     // "ilvl": a list paragraph's level
    PropListId = 47,        // "listid": in the list tables, the list a definition or an override is of
    PropLevelFormat = 48,   // "levelnfc", "levelnfcn": a list level's kind of number (0 decimal, 23 bullet)
    PropLevelStart = 49,    // "levelstartat": a list level's first number
    PropOverrideStart = 50, // "listoverridestartat": an override's level starts at its own number
    PropNumberingStart = 51,// "pnstart" in paragraph numbering: the list's first number
    PropNumberingStyle = 52,// "pndec" (0), "pnlcltr" (1), "pnucltr" (2), "pnlcrm" (3), "pnucrm" (4) and the
                            // kinds of number the model has no text for (5), in paragraph numbering
    PropAssociatedFont = 53,// "af": the font of the text's other script (of a right-to-left run, or the
                            // list text a word processor gives its symbol font that way)
};

enum RtfSpecial : int {
    SpecialBinary = 0,      // "bin": the parameter counts raw bytes that follow
    SpecialHex = 1,         // "'": two hex digits give one character
    SpecialSkipUnknown = 2, // "*": skip the destination when the next word is unknown
    SpecialUnicode = 3,     // "u": a UTF-16 code unit as a signed 16-bit parameter
    SpecialUnicodeSkip = 4, // "uc": how many fallback characters follow each "u"
    SpecialCellEnd = 5,     // "cell": a tab before the next cell's text
    SpecialRowEnd = 6,      // "row": the row ends its paragraph
    SpecialNoteMark = 7,    // "chftn": the number of a foot- or endnote, at its reference and in the note
    SpecialCommentMark = 8, // "chatn": the place of a comment, and its mark in the comment
    SpecialList = 9,        // "list": a list definition in the list table
    SpecialListLevel = 10,  // "listlevel": the next level of that definition
    SpecialOverride = 11,   // "listoverride": an override in the override table
    SpecialOverrideLevel = 12, // "lfolevel": the next level of that override
};

constexpr int RtfFontTableDestination = 2;
constexpr int RtfNumberingDestination = 3;
constexpr int RtfColorTableDestination = 4;
constexpr int RtfFootnoteDestination = 5;       // "footnote": a foot- or endnote, read as a note
constexpr int RtfCommentDestination = 6;        // "annotation": a comment, read as a note
constexpr int RtfShapeDestination = 7;          // "shpinst": a shape; only its text is read
constexpr int RtfShapeTextDestination = 8;      // "shptxt": a text box's text, read as a note
constexpr int RtfShapeResultDestination = 9;    // "shprslt": a shape drawn for older readers; read only
                                                // when its shape gave no text
constexpr int RtfListTableDestination = 10;     // "listtable": the list definitions
constexpr int RtfOverrideTableDestination = 11; // "listoverridetable": the lists paragraphs name
constexpr int RtfLevelTextDestination = 12;     // "leveltext": a list level's number text
constexpr int RtfListTextDestination = 13;      // "listtext": a list paragraph's number as text, for
                                                // readers without lists; "pntext" the same for paragraph numbering
constexpr int RtfNumberingAfterDestination = 14;  // "pntxta": the text after a paragraph number
constexpr int RtfNumberingBeforeDestination = 15; // "pntxtb": the text before it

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
