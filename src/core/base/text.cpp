// The shared text layer: UTF-8 decoding and cutting, fraction characters, Windows-1252 reading and the
// simple Unicode case folding behind every comparison without case.
#include "base/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace scrivan {
namespace {

// Matches bytes of the form 10xxxxxx, 0x80 to 0xBF, which can continue a sequence but cannot start
// one.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A position past the end counts as out of range, so a sequence cut off by the end of the text
// fails this test in decodeUtf8 instead of being read beyond the text.
bool inRange(std::string_view text, size_t pos, unsigned char low, unsigned char high) {
    if (pos >= text.size())
        return false;
    unsigned char c = static_cast<unsigned char>(text[pos]);
    return c >= low && c <= high;
}

// The byte count of a well-formed sequence at pos and the range its second byte must lie in
// (which rules out overlong forms, surrogates and code points above U+10FFFF).
struct LeadRule {
    // Total bytes including the lead; 0 marks a byte that cannot start a sequence.
    size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// Continuation bytes, 0xC0, 0xC1 and 0xF5 to 0xFF fall through to length 0. The narrowed second
// bytes do the rest: E0 80 80 would be an overlong form, ED A0 80 would be the surrogate U+D800,
// and F4 90 80 80 would be U+110000.
LeadRule leadRule(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    // This range also spans 0xE0 and 0xED, so their stricter rules have to be tested before it.
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The length of 1 makes callers step over just this byte, so the bytes after it are decoded
// afresh. Byte 0xE9 becomes U+DCE9.
Utf8Char strayByte(unsigned char byte) { return {StrayByteBase + byte, 1, false}; }

// Evaluated at compile time and independent of the locale; only A to Z change, every other ASCII
// value maps to itself.
constexpr std::array<unsigned char, 128> makeAsciiFold() {
    std::array<unsigned char, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}
constexpr std::array<unsigned char, 128> AsciiFold = makeAsciiFold();

// Simple case folding (the common and simple mappings of the Unicode 14 case-folding data) above ASCII:
// each range maps first, first + stride, ... last by adding delta.
struct FoldRange {
    char32_t first;
    char32_t last;
    int32_t delta;
    // A stride of 2 serves blocks where capital and small letters alternate. In 0x0100 to 0x012E
    // with delta 1, 0x0100 becomes 0x0101, while 0x0101 is not on the stride and stays.
    int32_t stride;
};

// Must stay sorted by first and free of overlaps, because foldCaseCode finds the one candidate
// range by binary search.
constexpr FoldRange FoldRanges[] = {
    {0x00B5, 0x00B5, 775, 1}, {0x00C0, 0x00D6, 32, 1}, {0x00D8, 0x00DE, 32, 1}, {0x0100, 0x012E, 1, 2},
    {0x0132, 0x0136, 1, 2}, {0x0139, 0x0147, 1, 2}, {0x014A, 0x0176, 1, 2}, {0x0178, 0x0178, -121, 1},
    {0x0179, 0x017D, 1, 2}, {0x017F, 0x017F, -268, 1}, {0x0181, 0x0181, 210, 1}, {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1}, {0x0187, 0x0187, 1, 1}, {0x0189, 0x018A, 205, 1}, {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1}, {0x018F, 0x018F, 202, 1}, {0x0190, 0x0190, 203, 1}, {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1}, {0x0194, 0x0194, 207, 1}, {0x0196, 0x0196, 211, 1}, {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1}, {0x019C, 0x019C, 211, 1}, {0x019D, 0x019D, 213, 1}, {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2}, {0x01A6, 0x01A6, 218, 1}, {0x01A7, 0x01A7, 1, 1}, {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1}, {0x01AE, 0x01AE, 218, 1}, {0x01AF, 0x01AF, 1, 1}, {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2}, {0x01B7, 0x01B7, 219, 1}, {0x01B8, 0x01B8, 1, 1}, {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1}, {0x01C5, 0x01C5, 1, 1}, {0x01C7, 0x01C7, 2, 1}, {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 2, 1}, {0x01CB, 0x01DB, 1, 2}, {0x01DE, 0x01EE, 1, 2}, {0x01F1, 0x01F1, 2, 1},
    {0x01F2, 0x01F4, 1, 2}, {0x01F6, 0x01F6, -97, 1}, {0x01F7, 0x01F7, -56, 1}, {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1}, {0x0222, 0x0232, 1, 2}, {0x023A, 0x023A, 10795, 1}, {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, -163, 1}, {0x023E, 0x023E, 10792, 1}, {0x0241, 0x0241, 1, 1}, {0x0243, 0x0243, -195, 1},
    {0x0244, 0x0244, 69, 1}, {0x0245, 0x0245, 71, 1}, {0x0246, 0x024E, 1, 2}, {0x0345, 0x0345, 116, 1},
    {0x0370, 0x0372, 1, 2}, {0x0376, 0x0376, 1, 1}, {0x037F, 0x037F, 116, 1}, {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1}, {0x038C, 0x038C, 64, 1}, {0x038E, 0x038F, 63, 1}, {0x0391, 0x03A1, 32, 1},
    {0x03A3, 0x03AB, 32, 1}, {0x03C2, 0x03C2, 1, 1}, {0x03CF, 0x03CF, 8, 1}, {0x03D0, 0x03D0, -30, 1},
    {0x03D1, 0x03D1, -25, 1}, {0x03D5, 0x03D5, -15, 1}, {0x03D6, 0x03D6, -22, 1}, {0x03D8, 0x03EE, 1, 2},
    {0x03F0, 0x03F0, -54, 1}, {0x03F1, 0x03F1, -48, 1}, {0x03F4, 0x03F4, -60, 1}, {0x03F5, 0x03F5, -64, 1},
    {0x03F7, 0x03F7, 1, 1}, {0x03F9, 0x03F9, -7, 1}, {0x03FA, 0x03FA, 1, 1}, {0x03FD, 0x03FF, -130, 1},
    {0x0400, 0x040F, 80, 1}, {0x0410, 0x042F, 32, 1}, {0x0460, 0x0480, 1, 2}, {0x048A, 0x04BE, 1, 2},
    {0x04C0, 0x04C0, 15, 1}, {0x04C1, 0x04CD, 1, 2}, {0x04D0, 0x052E, 1, 2}, {0x0531, 0x0556, 48, 1},
    {0x10A0, 0x10C5, 7264, 1}, {0x10C7, 0x10C7, 7264, 1}, {0x10CD, 0x10CD, 7264, 1}, {0x13F8, 0x13FD, -8, 1},
    {0x1C80, 0x1C80, -6222, 1}, {0x1C81, 0x1C81, -6221, 1}, {0x1C82, 0x1C82, -6212, 1},
    {0x1C83, 0x1C84, -6210, 1}, {0x1C85, 0x1C85, -6211, 1}, {0x1C86, 0x1C86, -6204, 1},
    {0x1C87, 0x1C87, -6180, 1}, {0x1C88, 0x1C88, 35267, 1}, {0x1C90, 0x1CBA, -3008, 1},
    {0x1CBD, 0x1CBF, -3008, 1}, {0x1E00, 0x1E94, 1, 2}, {0x1E9B, 0x1E9B, -58, 1}, {0x1E9E, 0x1E9E, -7615, 1},
    {0x1EA0, 0x1EFE, 1, 2}, {0x1F08, 0x1F0F, -8, 1}, {0x1F18, 0x1F1D, -8, 1}, {0x1F28, 0x1F2F, -8, 1},
    {0x1F38, 0x1F3F, -8, 1}, {0x1F48, 0x1F4D, -8, 1}, {0x1F59, 0x1F5F, -8, 2}, {0x1F68, 0x1F6F, -8, 1},
    {0x1F88, 0x1F8F, -8, 1}, {0x1F98, 0x1F9F, -8, 1}, {0x1FA8, 0x1FAF, -8, 1}, {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1}, {0x1FBC, 0x1FBC, -9, 1}, {0x1FBE, 0x1FBE, -7173, 1}, {0x1FC8, 0x1FCB, -86, 1},
    {0x1FCC, 0x1FCC, -9, 1}, {0x1FD8, 0x1FD9, -8, 1}, {0x1FDA, 0x1FDB, -100, 1}, {0x1FE8, 0x1FE9, -8, 1},
    {0x1FEA, 0x1FEB, -112, 1}, {0x1FEC, 0x1FEC, -7, 1}, {0x1FF8, 0x1FF9, -128, 1}, {0x1FFA, 0x1FFB, -126, 1},
    {0x1FFC, 0x1FFC, -9, 1}, {0x2126, 0x2126, -7517, 1}, {0x212A, 0x212A, -8383, 1}, {0x212B, 0x212B, -8262, 1},
    {0x2132, 0x2132, 28, 1}, {0x2160, 0x216F, 16, 1}, {0x2183, 0x2183, 1, 1}, {0x24B6, 0x24CF, 26, 1},
    {0x2C00, 0x2C2F, 48, 1}, {0x2C60, 0x2C60, 1, 1}, {0x2C62, 0x2C62, -10743, 1}, {0x2C63, 0x2C63, -3814, 1},
    {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2}, {0x2C6D, 0x2C6D, -10780, 1},
    {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1}, {0x2C70, 0x2C70, -10782, 1},
    {0x2C72, 0x2C72, 1, 1}, {0x2C75, 0x2C75, 1, 1}, {0x2C7E, 0x2C7F, -10815, 1}, {0x2C80, 0x2CE2, 1, 2},
    {0x2CEB, 0x2CED, 1, 2}, {0x2CF2, 0x2CF2, 1, 1}, {0xA640, 0xA66C, 1, 2}, {0xA680, 0xA69A, 1, 2},
    {0xA722, 0xA72E, 1, 2}, {0xA732, 0xA76E, 1, 2}, {0xA779, 0xA77B, 1, 2}, {0xA77D, 0xA77D, -35332, 1},
    {0xA77E, 0xA786, 1, 2}, {0xA78B, 0xA78B, 1, 1}, {0xA78D, 0xA78D, -42280, 1}, {0xA790, 0xA792, 1, 2},
    {0xA796, 0xA7A8, 1, 2}, {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1},
    {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1}, {0xA7AE, 0xA7AE, -42308, 1},
    {0xA7B0, 0xA7B0, -42258, 1}, {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1},
    {0xA7B3, 0xA7B3, 928, 1}, {0xA7B4, 0xA7C2, 1, 2}, {0xA7C4, 0xA7C4, -48, 1}, {0xA7C5, 0xA7C5, -42307, 1},
    {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2}, {0xA7D0, 0xA7D0, 1, 1}, {0xA7D6, 0xA7D8, 1, 2},
    {0xA7F5, 0xA7F5, 1, 1}, {0xAB70, 0xABBF, -38864, 1}, {0xFF21, 0xFF3A, 32, 1}, {0x10400, 0x10427, 40, 1},
    {0x104B0, 0x104D3, 40, 1}, {0x10570, 0x1057A, 39, 1}, {0x1057C, 0x1058A, 39, 1}, {0x1058C, 0x10592, 39, 1},
    {0x10594, 0x10595, 39, 1}, {0x10C80, 0x10CB2, 64, 1}, {0x118A0, 0x118BF, 32, 1}, {0x16E40, 0x16E5F, 32, 1},
    {0x1E900, 0x1E921, 34, 1},
};

// The folded character at pos; advances pos past it.
char32_t foldedAt(std::string_view text, size_t& pos) {
    // The caller must make sure that pos is below the text's size; there is no check here. A stray
    // byte has no entry in the fold table, so it comes back as its own U+DCxx code and pos moves
    // by one.
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        ++pos;
        return AsciiFold[c];
    }
    Utf8Char ch = decodeUtf8(text, pos);
    pos += ch.length;
    return foldCaseCode(ch.code);
}

// Indexed by byte - 0x80 for the bytes 0x80 to 0x9F, the only ones whose character differs from
// the byte's own value. Byte 0x80 gives U+20AC.
constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// ---- UTF-8 characters ----

Utf8Char decodeUtf8(std::string_view text, size_t pos) {
    if (pos >= text.size())
        return {};
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return {lead, 1, true};
    LeadRule rule = leadRule(lead);
    // Any failure gives up the lead byte alone, not the bytes that matched so far. E2 82 followed
    // by "A" therefore decodes as U+DCE2, U+DC82 and "A", and no ordinary character is swallowed
    // by a broken sequence.
    if (rule.length == 0 || !inRange(text, pos + 1, rule.secondLow, rule.secondHigh))
        return strayByte(lead);
    for (size_t k = 2; k < rule.length; ++k)
        if (!inRange(text, pos + k, 0x80, 0xBF))
            return strayByte(lead);
    // The shift leaves just the payload bits of the lead. For E2 82 AC the length is 3, the mask
    // is 0xFF >> 4 = 0x0F and the lead gives 2; adding six bits from each of the next bytes gives
    // 0x82 and then 0x20AC.
    char32_t code = lead & (0xFF >> (rule.length + 1));
    for (size_t k = 1; k < rule.length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    return {code, rule.length, true};
}

void appendUtf8(std::string& out, char32_t code) {
    // Has to come before the surrogate test below: these codes lie inside 0xD800 to 0xDFFF and
    // would otherwise be written as U+FFFD, losing the original byte.
    if (code >= StrayByteBase + 0x80 && code <= StrayByteBase + 0xFF) {
        out += static_cast<char>(code - StrayByteBase);
        return;
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = ReplacementChar;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string encodeUtf8(char32_t code) {
    std::string out;
    appendUtf8(out, code);
    return out;
}

// Moves at least one byte while pos is inside the text, since decodeUtf8 returns length 0 only at
// the end. The loops that step with this function rely on that to finish.
size_t nextCharBoundary(std::string_view text, size_t pos) {
    if (pos >= text.size())
        return text.size();
    return pos + decodeUtf8(text, pos).length;
}

size_t previousCharBoundary(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    if (pos == 0)
        return 0;
    // Steps back over continuation bytes to a possible lead, at most four bytes before pos, the
    // longest sequence there is.
    size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && isContinuation(static_cast<unsigned char>(text[start])))
        --start;
    // Only a well-formed sequence that ends exactly at pos is one character; otherwise the last byte is.
    if (decodeUtf8(text, start).length == pos - start)
        return start;
    // For "A" followed by a lone 0x80 and pos 2, the walk reaches "A", whose length 1 is not 2, so
    // the stray byte at 1 is the previous character.
    return pos - 1;
}

// An empty text is valid, and so is pure ASCII.
bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        Utf8Char ch = decodeUtf8(text, i);
        if (!ch.valid)
            return false;
        i += ch.length;
    }
    return true;
}

size_t utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i = nextCharBoundary(text, i))
        ++count;
    return count;
}

// Counts by walking from the start, so the cost grows with the offset. Asking for 0 characters
// gives 0.
size_t utf8Offset(std::string_view text, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < chars; ++n)
        i = nextCharBoundary(text, i);
    return i;
}

std::string utf8Cut(std::string_view text, size_t maxChars) {
    return std::string(text.substr(0, utf8Offset(text, maxChars)));
}

// A character that would cross the limit is dropped whole: "a½b" cut to 2 bytes gives "a", because
// ½ would end at byte 3.
std::string utf8CutBytes(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        size_t next = nextCharBoundary(text, i);
        if (next > maxBytes)
            break;
        i = next;
    }
    return std::string(text.substr(0, i));
}

// ---- The fraction characters and the multiplication sign ----

bool isFractionChar(char32_t code) { return code >= QuarterChar && code <= ThreeQuartersChar; }

double fractionValue(char32_t code) {
    switch (code) {
    case QuarterChar: return 0.25;
    case HalfChar: return 0.5;
    case ThreeQuartersChar: return 0.75;
    default: return 0.0;
    }
}

size_t fractionCharAt(std::string_view text, size_t pos) {
    // ¼ ½ ¾ are C2 BC, C2 BD, C2 BE.
    if (pos + 1 >= text.size() || text[pos] != '\xC2')
        return 0;
    unsigned char second = static_cast<unsigned char>(text[pos + 1]);
    return second >= 0xBC && second <= 0xBE ? 2 : 0;
}

// 0xC2 leads all of U+0080 to U+00BF, so each hit still needs its second byte checked. It is never
// a continuation byte, so a hit cannot lie in the middle of another well-formed character.
size_t findFractionChar(std::string_view text, size_t pos) {
    for (size_t i = text.find('\xC2', pos); i != std::string_view::npos; i = text.find('\xC2', i + 1))
        if (fractionCharAt(text, i) != 0)
            return i;
    return std::string_view::npos;
}

size_t multiplicationSignAt(std::string_view text, size_t pos) {
    // The clamp is needed because substr throws when pos lies beyond the end; with it such a
    // position simply gives 0.
    return text.substr(std::min(pos, text.size())).starts_with(MultiplicationText) ? MultiplicationText.size() : 0;
}

// ---- Plain-text files ----

char32_t windows1252Code(unsigned char byte) {
    // Outside 0x80 to 0x9F, Windows-1252 agrees with Latin-1, where the byte is the code point.
    return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte;
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Only an estimate: ASCII stays one byte, but others take two or three, and the string grows
    // by itself if there are many.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes)
        appendUtf8(out, windows1252Code(static_cast<unsigned char>(c)));
    return out;
}

// The decision is made for the text as a whole: a single invalid byte causes all of it to be read
// as Windows-1252. Unlike decodeTextFile, this keeps a leading byte-order mark.
void decodeStoredText(std::string& text) {
    if (!isValidUtf8(text))
        text = windows1252ToUtf8(text);
}

std::string decodeTextFile(std::string_view bytes) {
    if (!isValidUtf8(bytes))
        return windows1252ToUtf8(bytes);
    if (bytes.starts_with(ByteOrderMark))
        bytes.remove_prefix(ByteOrderMark.size());
    return std::string(bytes);
}

// ---- Without case ----

bool isLetterCode(char32_t code) {
    if (code < 0x80)
        return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    // In Latin-1 the letters are ª, µ, º and everything from 0xC0 up, apart from the signs ×
    // (0xD7) and ÷ (0xF7). The fraction characters therefore do not count as letters.
    if (code < 0x100)
        return code == 0xAA || code == 0xB5 || code == 0xBA || (code >= 0xC0 && code != 0xD7 && code != 0xF7);
    // Greek and Cyrillic punctuation and signs inside their letter blocks.
    switch (code) {
    case 0x0375: case 0x037E: case 0x0384: case 0x0385: case 0x0387: case 0x03F6: case 0x0482:
        return false;
    default: break;
    }
    // Beyond Latin-1 the symbol and punctuation blocks are excluded; every other assigned script counts.
    if (code >= 0x2000 && code <= 0x2BFF) return false;    // punctuation, symbols, arrows, mathematics
    if (code >= 0x3000 && code <= 0x303F) return false;    // CJK punctuation
    if (code >= 0xD800 && code <= 0xDFFF) return false;    // stray bytes
    if (code >= 0xFE10 && code <= 0xFE6F) return false;    // presentation-form punctuation
    if (code >= 0xFF00 && code <= 0xFF0F) return false;    // full-width punctuation
    if (code >= 0xFFF0 && code <= 0xFFFF) return false;    // specials
    // What no exclusion above caught is taken as a letter, so unassigned code points and the
    // digits of other scripts pass too. isWordChar builds on this.
    return code <= 0x10FFFF;
}

char32_t foldCaseCode(char32_t code) {
    if (code < 0x80)
        return AsciiFold[code];
    // Besides saving the search, this guarantees that the upper_bound below never returns the
    // first entry, so std::prev stays inside the table.
    if (code < FoldRanges[0].first)
        return code;
    // Finds the first range that starts after the code; the one before it is the only range that
    // can contain the code.
    auto after = std::upper_bound(std::begin(FoldRanges), std::end(FoldRanges), code,
                                  [](char32_t c, const FoldRange& r) { return c < r.first; });
    const FoldRange& range = *std::prev(after);
    // The code may lie in the gap behind the range or between two strides, and then it folds to
    // itself. U+0178 is in a range of its own with delta -121, so 376 becomes 255, U+00FF.
    if (code <= range.last && (code - range.first) % static_cast<char32_t>(range.stride) == 0)
        return static_cast<char32_t>(static_cast<int32_t>(code) + range.delta);
    return code;
}

// The result can differ in byte length from the input: the Kelvin sign U+212A takes three bytes
// and folds to the one-byte "k". Byte positions in one text are therefore not valid in the other.
std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(AsciiFold[c]);
            ++i;
            continue;
        }
        Utf8Char ch = decodeUtf8(text, i);
        appendUtf8(out, foldCaseCode(ch.code));
        i += ch.length;
    }
    return out;
}

int compareNoCaseText(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        // The combined value is below 0x80 only if both bytes are ASCII, which allows a comparison
        // by table without decoding. If just one is ASCII the slow path must run, since U+212A
        // still equals "k".
        if ((ca | cb) < 0x80) {
            if (AsciiFold[ca] != AsciiFold[cb])
                return AsciiFold[ca] < AsciiFold[cb] ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        char32_t fa = foldedAt(a, i);
        char32_t fb = foldedAt(b, j);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // One text has run out with everything equal so far, so the shorter one sorts first: "ab"
    // comes before "ABC".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool equalsNoCase(std::string_view a, std::string_view b) { return compareNoCaseText(a, b) == 0; }

// The returned length is counted in text, not in part, and the two may differ: "k" matches the
// three bytes of U+212A. An empty part matches with length 0, so callers must test against npos
// and not against 0.
size_t matchNoCaseAt(std::string_view text, size_t pos, std::string_view part) {
    if (pos > text.size())
        return std::string_view::npos;
    size_t i = pos;
    size_t j = 0;
    while (j < part.size()) {
        // The end test has to stand first, because foldedAt reads its byte unchecked. Both calls
        // advance their own index, keeping the two texts in step character by character.
        if (i >= text.size() || foldedAt(text, i) != foldedAt(part, j))
            return std::string_view::npos;
    }
    return i - pos;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return matchNoCaseAt(text, 0, prefix) != std::string_view::npos;
}

bool beginsWithCharNoCase(std::string_view text, char32_t code) {
    Utf8Char first = decodeUtf8(text, 0);
    // An empty text or one that starts with a stray byte gives false, whatever the code is.
    return first.valid && foldCaseCode(first.code) == foldCaseCode(code);
}

// Uses the same foldedAt as compareNoCaseText, and the two must keep folding alike: hashed
// containers with NoCaseHash and NoCaseEqual would lose entries if equal texts hashed differently.
size_t hashNoCase(std::string_view text) {
    // FNV-1a over the folded code points.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < text.size();) {
        // Mixes in a whole code point per step rather than single bytes, so the values differ from
        // a bytewise FNV-1a for text beyond ASCII.
        hash ^= foldedAt(text, i);
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

size_t findNoCaseText(std::string_view text, std::string_view part, size_t pos) {
    // Runs up to and including the end of the text, so that an empty part is also found there. A
    // pos beyond the end skips the loop and gives npos.
    for (size_t i = pos; i <= text.size(); i = nextCharBoundary(text, i)) {
        if (matchNoCaseAt(text, i, part) != std::string_view::npos)
            return i;
        // nextCharBoundary returns the size again at the end, so without this exit a failed search
        // would never stop.
        if (i == text.size())
            break;
    }
    return std::string_view::npos;
}

}  // namespace scrivan
