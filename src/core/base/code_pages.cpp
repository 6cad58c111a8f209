// Looking up code pages and the characters of their bytes.
#include "base/code_pages.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "base/text.h"

namespace scrivan {

// Turns the bytes of a document into Unicode characters, either through a code page or through the
// chart of a picture font. A caller gets a page by its number, perhaps one derived from a font
// character set, asks whether a byte leads a pair, and then decodes one byte or two. A null page
// is decoded as Windows-1252. For picture fonts the face name selects a chart, and the byte is
// looked up there. The tables are constant, so no call depends on an earlier one.
const CodePage* findCodePage(int number) {
    for (const CodePage& page : codePages())
        if (page.number == number)
            return &page;
    return nullptr;
}

bool isLeadByte(const CodePage* page, unsigned char byte) {
    // A zero in the high table marks a lead byte only where the page has pairs; in a single-byte
    // page it is just a byte without a character. The test for 0x80 must come before the lookup,
    // as the table starts there.
    return page && page->pairs && byte >= 0x80 && page->high[byte - 0x80] == 0;
}

char32_t codePageChar(const CodePage* page, unsigned char byte) {
    // Bytes below 0x80 have no entry in a page's table, so they take the Windows-1252 path
    // whatever the page.
    if (!page || byte < 0x80)
        return windows1252Code(byte);
    char16_t code = page->high[byte - 0x80];
    return code == 0 ? ReplacementChar : code;
}

char32_t codePagePair(const CodePage* page, unsigned char lead, unsigned char trail) {
    // Both bytes must lie within the page's ranges, or the index below would fall outside the row
    // or the table.
    if (!isLeadByte(page, lead) || lead < page->leadLow || lead > page->leadHigh || trail < page->trailLow ||
        trail > page->trailHigh)
        return 0;
    int width = page->trailHigh - page->trailLow + 1;
    // Each lead byte owns a row of width cells. With leads from 0x81 and trails 0x40 to 0xFE the
    // width is 191, so the pair 0x82 0x41 is cell 1 * 191 + 1 = 192.
    return page->pairs[(lead - page->leadLow) * width + trail - page->trailLow];
}

// The result is a page number, not a promise of a table: findCodePage gives null both for 1252 and
// for a page without a table, so a caller that must tell them apart has to look at the number.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;     // ANSI: Western, whatever the document's page
    case 77: return 10000;   // Macintosh
    // The other Macintosh sets and Johab, whose pages have no table here.
    case 78: return 10001;   // Macintosh Japanese
    case 79: return 10003;   // Macintosh Korean
    case 80: return 10008;   // Macintosh simplified Chinese
    case 81: return 10002;   // Macintosh traditional Chinese
    case 83: return 10005;   // Macintosh Hebrew
    case 84: return 10004;   // Macintosh Arabic
    case 85: return 10006;   // Macintosh Greek
    case 86: return 10081;   // Macintosh Turkish
    case 87: return 10021;   // Macintosh Thai
    case 88: return 10029;   // Macintosh Central European
    case 89: return 10007;   // Macintosh Cyrillic
    case 130: return 1361;   // Johab
    case 128: return 932;    // Shift JIS
    case 129: return 949;    // Hangul
    case 134: return 936;    // simplified Chinese
    case 136: return 950;    // traditional Chinese
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Central European
    case 254: return 437;    // PC 437
    default: return 0;
    }
}

namespace {

// One row of a chart: the byte is the search key, and the code must not be 0, since 0 is the
// answer for a byte that is not found.
struct SymbolEntry {
    unsigned char byte;
    char16_t code;
};

// The Symbol font: Greek letters where Latin ones stand, and mathematical signs; the punctuation
// and digits it shares with ASCII are themselves.
constexpr SymbolEntry SymbolChart[] = {
    {0x22, u'\u2200'}, {0x24, u'\u2203'}, {0x27, u'\u220B'}, {0x2A, u'\u2217'}, {0x2D, u'\u2212'},
    {0x40, u'\u2245'}, {0x41, u'\u0391'}, {0x42, u'\u0392'}, {0x43, u'\u03A7'}, {0x44, u'\u0394'},
    {0x45, u'\u0395'}, {0x46, u'\u03A6'}, {0x47, u'\u0393'}, {0x48, u'\u0397'}, {0x49, u'\u0399'},
    {0x4A, u'\u03D1'}, {0x4B, u'\u039A'}, {0x4C, u'\u039B'}, {0x4D, u'\u039C'}, {0x4E, u'\u039D'},
    {0x4F, u'\u039F'}, {0x50, u'\u03A0'}, {0x51, u'\u0398'}, {0x52, u'\u03A1'}, {0x53, u'\u03A3'},
    {0x54, u'\u03A4'}, {0x55, u'\u03A5'}, {0x56, u'\u03C2'}, {0x57, u'\u03A9'}, {0x58, u'\u039E'},
    {0x59, u'\u03A8'}, {0x5A, u'\u0396'}, {0x5C, u'\u2234'}, {0x5E, u'\u22A5'}, {0x61, u'\u03B1'},
    {0x62, u'\u03B2'}, {0x63, u'\u03C7'}, {0x64, u'\u03B4'}, {0x65, u'\u03B5'}, {0x66, u'\u03C6'},
    {0x67, u'\u03B3'}, {0x68, u'\u03B7'}, {0x69, u'\u03B9'}, {0x6A, u'\u03D5'}, {0x6B, u'\u03BA'},
    {0x6C, u'\u03BB'}, {0x6D, u'\u03BC'}, {0x6E, u'\u03BD'}, {0x6F, u'\u03BF'}, {0x70, u'\u03C0'},
    {0x71, u'\u03B8'}, {0x72, u'\u03C1'}, {0x73, u'\u03C3'}, {0x74, u'\u03C4'}, {0x75, u'\u03C5'},
    {0x76, u'\u03D6'}, {0x77, u'\u03C9'}, {0x78, u'\u03BE'}, {0x79, u'\u03C8'}, {0x7A, u'\u03B6'},
    {0x7E, u'\u223C'}, {0xA1, u'\u03D2'}, {0xA2, u'\u2032'}, {0xA3, u'\u2264'}, {0xA4, u'\u2044'},
    {0xA5, u'\u221E'}, {0xA6, u'\u0192'}, {0xA7, u'\u2663'}, {0xA8, u'\u2666'}, {0xA9, u'\u2665'},
    {0xAA, u'\u2660'}, {0xAB, u'\u2194'}, {0xAC, u'\u2190'}, {0xAD, u'\u2191'}, {0xAE, u'\u2192'},
    {0xAF, u'\u2193'}, {0xB0, u'\u00B0'}, {0xB1, u'\u00B1'}, {0xB2, u'\u2033'}, {0xB3, u'\u2265'},
    {0xB4, u'\u00D7'}, {0xB5, u'\u221D'}, {0xB6, u'\u2202'}, {0xB7, u'\u2022'}, {0xB8, u'\u00F7'},
    {0xB9, u'\u2260'}, {0xBA, u'\u2261'}, {0xBB, u'\u2248'}, {0xBC, u'\u2026'}, {0xBF, u'\u21B5'},
    {0xC0, u'\u2135'}, {0xC1, u'\u2111'}, {0xC2, u'\u211C'}, {0xC3, u'\u2118'}, {0xC4, u'\u2297'},
    {0xC5, u'\u2295'}, {0xC6, u'\u2205'}, {0xC7, u'\u2229'}, {0xC8, u'\u222A'}, {0xC9, u'\u2283'},
    {0xCA, u'\u2287'}, {0xCB, u'\u2284'}, {0xCC, u'\u2282'}, {0xCD, u'\u2286'}, {0xCE, u'\u2208'},
    {0xCF, u'\u2209'}, {0xD0, u'\u2220'}, {0xD1, u'\u2207'}, {0xD2, u'\u00AE'}, {0xD3, u'\u00A9'},
    {0xD4, u'\u2122'}, {0xD5, u'\u220F'}, {0xD6, u'\u221A'}, {0xD7, u'\u22C5'}, {0xD8, u'\u00AC'},
    {0xD9, u'\u2227'}, {0xDA, u'\u2228'}, {0xDB, u'\u21D4'}, {0xDC, u'\u21D0'}, {0xDD, u'\u21D1'},
    {0xDE, u'\u21D2'}, {0xDF, u'\u21D3'}, {0xE0, u'\u25CA'}, {0xE1, u'\u2329'}, {0xE2, u'\u00AE'},
    {0xE3, u'\u00A9'}, {0xE4, u'\u2122'}, {0xE5, u'\u2211'}, {0xF1, u'\u232A'}, {0xF2, u'\u222B'},
};

// The Wingdings pictures that stand for a character of their own: the marks of lists (bullets,
// boxes, arrows, ticks, numbers in circles) and a few common signs.
constexpr SymbolEntry WingdingsChart[] = {
    {0x22, u'\u2702'}, {0x28, u'\u260E'}, {0x2A, u'\u2709'}, {0x46, u'\u261E'}, {0x4A, u'\u263A'},
    {0x4C, u'\u2639'}, {0x51, u'\u2708'}, {0x54, u'\u2744'}, {0x6C, u'\u25CF'}, {0x6D, u'\u274D'},
    {0x6E, u'\u25A0'}, {0x6F, u'\u25A1'}, {0x71, u'\u2751'}, {0x72, u'\u2752'}, {0x75, u'\u25C6'},
    {0x76, u'\u2756'}, {0x77, u'\u2B25'}, {0x7B, u'\u2740'}, {0x7C, u'\u273F'}, {0x81, u'\u2460'},
    {0x82, u'\u2461'}, {0x83, u'\u2462'}, {0x84, u'\u2463'}, {0x85, u'\u2464'}, {0x86, u'\u2465'},
    {0x87, u'\u2466'}, {0x88, u'\u2467'}, {0x89, u'\u2468'}, {0x8A, u'\u2469'}, {0x8C, u'\u2776'},
    {0x8D, u'\u2777'}, {0x8E, u'\u2778'}, {0x8F, u'\u2779'}, {0x90, u'\u277A'}, {0x91, u'\u277B'},
    {0x92, u'\u277C'}, {0x93, u'\u277D'}, {0x94, u'\u277E'}, {0x95, u'\u277F'}, {0x9F, u'\u2022'},
    {0xA7, u'\u25AA'}, {0xA8, u'\u25FB'}, {0xAA, u'\u2726'}, {0xAB, u'\u2605'}, {0xD8, u'\u27A2'},
    {0xE8, u'\u2794'}, {0xF0, u'\u21E8'}, {0xFB, u'\u2718'}, {0xFC, u'\u2714'}, {0xFD, u'\u2612'},
    {0xFE, u'\u2611'},
};

// Checks at compile time that the bytes strictly rise. Equal neighbours fail as well, so a byte
// cannot have two rows.
template <size_t N>
constexpr bool inByteOrder(const SymbolEntry (&chart)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (chart[i - 1].byte >= chart[i].byte)
            return false;
    return true;
}
// A row added in the wrong place stops the build here instead of making the binary search miss
// entries.
static_assert(inByteOrder(SymbolChart) && inByteOrder(WingdingsChart), "the charts are searched by byte");

template <size_t N>
char32_t chartChar(const SymbolEntry (&chart)[N], unsigned char byte) {
    // Finds the first row whose byte is not below the one sought, which may be a later byte or the
    // end. In the Symbol chart 0x23 lands on the row of 0x24, so the equality test turns it into
    // 0; the end is tested first because it cannot be read.
    auto found = std::lower_bound(std::begin(chart), std::end(chart), byte,
                                  [](const SymbolEntry& entry, unsigned char b) { return entry.byte < b; });
    return found != std::end(chart) && found->byte == byte ? found->code : 0;
}

}  // namespace

// Matches the whole name without regard to case, after trimming spaces and tabs: " symbol " is
// Symbol, while "Symbol Set" and a blank name give None.
SymbolFont symbolFontOfFace(std::string_view face) {
    while (!face.empty() && (face.front() == ' ' || face.front() == '\t'))
        face.remove_prefix(1);
    while (!face.empty() && (face.back() == ' ' || face.back() == '\t'))
        face.remove_suffix(1);
    auto is = [face](std::string_view name) {
        // The sizes are compared first because std::equal reads as many characters from name as
        // face has.
        return face.size() == name.size() &&
               std::equal(face.begin(), face.end(), name.begin(), [](char a, char b) {
                   // tolower accepts only unsigned char values and EOF, so a name byte of 0x80 or
                   // more must not reach it as a negative char.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (is("Symbol"))
        return SymbolFont::Symbol;
    if (is("Wingdings"))
        return SymbolFont::Wingdings;
    return SymbolFont::None;
}

char32_t symbolFontChar(SymbolFont font, unsigned char byte) {
    switch (font) {
    case SymbolFont::Symbol:
        // The chart goes before the ASCII fallback because it redefines many ASCII bytes: 0x41 is
        // Alpha (U+0391), not "A".
        if (char32_t code = chartChar(SymbolChart, byte))
            return code;
        // Printable ASCII without a row stands for itself, so 0x31 stays "1"; control bytes and
        // high bytes without a row give 0.
        return byte >= 0x20 && byte < 0x7F ? char32_t{byte} : 0;
    // No ASCII fallback here: a byte such as 0x41 shows a picture, so without a row it gives 0
    // rather than a misleading letter.
    case SymbolFont::Wingdings: return chartChar(WingdingsChart, byte);
    case SymbolFont::None: break;
    }
    return 0;
}

}  // namespace scrivan
