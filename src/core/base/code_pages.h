// Code pages: the characters of the bytes of the pages that rich-text documents name with
// "\ansicpg" and "\cpg", the pages that font character sets stand for, and those of text files.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace scrivan {

constexpr int Windows1252Page = 1252;

// A page other than Windows-1252 (whose table is the text module's). For a single-byte page only
// the table of the high bytes; a double-byte page also has its pairs, row by lead byte.
struct CodePage {
    int number;
    const char16_t* high;   // the characters of 0x80-0xFF; 0 marks a lead byte
    const char16_t* pairs;  // (lead - leadLow) * (trailHigh - trailLow + 1) + trail - trailLow
    uint8_t leadLow, leadHigh, trailLow, trailHigh;
};

// The tables, made by scripts/make_code_pages.py.
std::span<const CodePage> codePages();

// The page of the number, or null for Windows-1252 and every page without a table.
const CodePage* findCodePage(int number);

// Whether the byte starts a pair in the page.
bool isLeadByte(const CodePage* page, unsigned char byte);

// The character of a single byte (Windows-1252 without a page); a lead byte alone gives U+FFFD.
char32_t codePageChar(const CodePage* page, unsigned char byte);

// The character of a lead and a trail byte; 0 when the page has none for the pair.
char32_t codePagePair(const CodePage* page, unsigned char lead, unsigned char trail);

// The code page a font character set ("\fcharset") stands for: Windows-1252 for the ANSI set; 0
// for the default set, which means the document's own page, and for those without one (symbol,
// OEM, unknown).
int codePageOfCharset(int charset);

// The fonts whose characters are pictures rather than letters. Their text is the byte of each
// picture, written as the byte itself or as U+F000 plus the byte (the private-use characters word
// processors give them), which no other font draws as that picture.
enum class SymbolFont : uint8_t { None, Symbol, Wingdings };
SymbolFont symbolFontOfFace(std::string_view face);
// The character the picture at the byte shows, as word processors take it when the text leaves the
// font; 0 for a picture without one here.
char32_t symbolFontChar(SymbolFont font, unsigned char byte);
// The byte of a private-use character that addresses a symbol font's picture; -1 for others.
inline int symbolFontByte(char32_t code) { return code >= 0xF020 && code <= 0xF0FF ? static_cast<int>(code - 0xF000) : -1; }

}  // namespace scrivan
