// The RTF control-word table, in the order it is searched.
#include "richtext/rtf_keywords.h"

#include <algorithm>
#include <iterator>

#include "richtext/rich_text_model.h"

namespace scrivan {
namespace {

// Maps each RTF control word or symbol to what the reader does with it, through one constant table
// and a linear search. Small constexpr builders fill the rows, one for each kind of entry, so that
// a row gives only what its kind needs. The reader looks a word up by its text alone, then acts on
// the row's kind: it appends a character, switches destination, sets a property or runs a special
// action. Nothing here changes at run time, so lookups need no set-up and share no mutable state.
constexpr RtfKeyword character(std::string_view word, int code) { return {word, 0, false, RtfKind::Character, code}; }
// Index 1 matches none of the named destinations, so the reader's switch falls to its default and
// skips. Skipping lasts until the group closes and the saved destination returns: "{\info
// Hi}there" gives only "there".
constexpr RtfKeyword skipped(std::string_view word) { return {word, 0, false, RtfKind::Destination, 1}; }
// The value stands in for a missing parameter, or replaces a given one when useDefault is set.
// "\b" gives 1 and "\b0" gives 0, which turns bold off, while "\qc5" still gives ParagraphCentred.
constexpr RtfKeyword property(std::string_view word, int32_t value, bool useDefault, int index) {
    // The index must have a case in the reader's applyProperty: one that reaches its default label
    // returns RtfBadTableEntry, which ends the whole read.
    return {word, value, useDefault, RtfKind::Property, index};
}
// The 0 here is a filler: the reader passes a special action the word's own parameter, or 0
// without one, so "\bin" alone announces no raw bytes.
constexpr RtfKeyword special(std::string_view word, int index) { return {word, 0, false, RtfKind::Special, index}; }

// The rows are not sorted ("green" stands before "fs"), so a binary search would miss words.
// Symbols such as "{" sit among the words because the reader looks up a single non-letter as a
// word of one character. Several rows may share an index and differ in value, as the page number
// formats do.
constexpr RtfKeyword Keywords[] = {
    special("'", SpecialHex),
    special("*", SpecialSkipUnknown),
    character("-", 0),  // an optional hyphen
    character("\\", '\\'),
    skipped("author"),
    property("b", 1, false, PropBold),
    special("bin", SpecialBinary),
    property("blue", 0, false, PropBlue),
    character("bullet", 0x2022),
    skipped("buptim"),
    special("cell", SpecialCellEnd),
    property("cf", 0, false, PropColor),
    {"colortbl", 0, false, RtfKind::Destination, RtfColorTableDestination},
    property("column", 0, true, PropBreak),
    property("cols", 1, false, PropColumns),
    skipped("comment"),
    skipped("creatim"),
    property("deff", 0, false, PropDefaultFont),
    skipped("doccomm"),
    character("emdash", 0x2014),
    character("emspace", 0x2003),
    character("endash", 0x2013),
    character("enspace", 0x2002),
    property("f", 0, false, PropFont),
    property("facingp", 1, true, PropFacingPages),
    property("fi", 0, false, PropFirstIndent),
    {"fonttbl", 0, false, RtfKind::Destination, RtfFontTableDestination},
    skipped("footer"),
    skipped("footerf"),
    skipped("footerl"),
    skipped("footerr"),
    skipped("footnote"),
    property("green", 0, false, PropGreen),
    property("fs", 0, false, PropSize),
    skipped("ftncn"),
    skipped("ftnsep"),
    skipped("ftnsepc"),
    skipped("header"),
    skipped("headerf"),
    skipped("headerl"),
    skipped("headerr"),
    property("i", 1, false, PropItalic),
    skipped("info"),
    property("keep", 1, true, PropKeepNext),
    skipped("keywords"),
    property("landscape", 1, true, PropLandscape),
    character("ldblquote", '"'),
    property("li", 0, false, PropLeftIndent),
    character("line", '\r'),
    character("lquote", 0x2018),
    character("ltrmark", 0x200E),
    property("margb", 1440, false, PropMarginBottom),
    property("margl", 1800, false, PropMarginLeft),
    property("margr", 1800, false, PropMarginRight),
    property("margt", 1440, false, PropMarginTop),
    special("nestcell", SpecialCellEnd),
    skipped("operator"),
    property("page", 0, true, PropBreak),
    property("paperh", 15840, false, PropPaperHeight),
    property("paperw", 12240, false, PropPaperWidth),
    property("par", 0, false, PropParagraphEnd),
    property("pard", 0, false, PropParagraphReset),
    property("pgndec", 0, true, PropPageNumberFormat),
    property("pgnlcltr", 4, true, PropPageNumberFormat),
    property("pgnlcrm", 2, true, PropPageNumberFormat),
    property("pgnstart", 1, true, PropFirstPage),
    property("pgnucltr", 3, true, PropPageNumberFormat),
    property("pgnucrm", 1, true, PropPageNumberFormat),
    property("pgnx", 0, false, PropPageNumberX),
    property("pgny", 0, false, PropPageNumberY),
    skipped("pict"),
    {"pn", 0, false, RtfKind::Destination, RtfNumberingDestination},
    property("pnlvlblt", BulletMark, true, PropBulletLevel),
    property("pnlvlbody", NumberMark, true, PropBulletLevel),
    skipped("pntext"),
    property("plain", 0, false, PropCharacterReset),
    skipped("printim"),
    skipped("private1"),
    property("qc", ParagraphCentred, true, PropAlignment),
    property("qj", ParagraphJustified, true, PropAlignment),
    property("ql", ParagraphLeft, true, PropAlignment),
    property("qr", ParagraphRight, true, PropAlignment),
    character("qmspace", 0x2005),
    character("rdblquote", '"'),
    property("red", 0, false, PropRed),
    skipped("revtim"),
    property("ri", 0, false, PropRightIndent),
    special("row", SpecialRowEnd),
    character("rquote", 0x2019),
    character("rtlmark", 0x200F),
    skipped("rxe"),
    property("sa", 0, false, PropSpaceAfter),
    property("sb", 0, false, PropSpaceBefore),
    property("sl", 0, false, PropLineSpacing),
    property("sbkcol", 1, true, PropSectionBreak),
    property("sbkeven", 2, true, PropSectionBreak),
    property("sbknone", 0, true, PropSectionBreak),
    property("sbkodd", 3, true, PropSectionBreak),
    property("sbkpage", 4, true, PropSectionBreak),
    property("sect", 0, true, PropBreak),
    skipped("stylesheet"),
    skipped("subject"),
    character("tab", '\t'),
    skipped("tc"),
    skipped("title"),
    property("tqc", TabCentred, true, PropTabKind),
    property("tqdec", TabDecimal, true, PropTabKind),
    property("tqr", TabRight, true, PropTabKind),
    property("tx", 0, false, PropTabPosition),
    skipped("txe"),
    special("u", SpecialUnicode),
    special("uc", SpecialUnicodeSkip),
    property("ul", 1, false, PropUnderline),
    property("ulnone", 0, false, PropUnderline),
    skipped("xe"),
    character("zwj", 0x200D),
    character("zwnj", 0x200C),
    character("{", '{'),
    character("}", '}'),
    character("~", 0xA0),  // a non-breaking space
    character("_", 0x2011),  // a non-breaking hyphen
};

}  // namespace

// The span views the static array itself, so it stays valid for the whole program and its length
// follows the rows.
std::span<const RtfKeyword> rtfKeywords() { return Keywords; }

// Null means an unknown word, which the reader ignores unless "\*" came just before it: "{\foo
// bar}" keeps "bar", "{\*\foo bar}" drops it.
const RtfKeyword* findRtfKeyword(std::string_view word) {
    // Whole words are compared, so "u" does not stop at "uc" or "ul". Were a word entered twice,
    // the earlier row would win.
    auto found = std::find_if(std::begin(Keywords), std::end(Keywords), [&](const RtfKeyword& k) { return k.word == word; });
    return found == std::end(Keywords) ? nullptr : found;
}

}  // namespace scrivan
