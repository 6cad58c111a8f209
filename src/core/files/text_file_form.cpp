// Reading and writing plain-text files in the form they came in.
#include "files/text_file_form.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <tuple>

#include "base/text.h"
#include "files/code_pages.h"

namespace scrivan {
namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr char32_t LineSeparator = 0x2028;
constexpr char32_t ParagraphSeparator = 0x2029;

bool isUtf16(TextEncoding encoding) { return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be; }

// A comparison of sequences that differ in more places than this matches none of the elements
// between the first and the last difference (its work grows with the square of the differences).
constexpr long MaxDifferences = 1000;
// Characters are compared one by one between their common start and common end only where that
// middle holds at most this many (old and new together); a longer middle is written anew.
constexpr size_t MaxMiddleChars = size_t{1} << 20;

// For each element of b, the index of the element of a it is matched with (-1: none): the common
// start and the common end, and between them a longest common sequence of equal elements (Myers'
// comparison) when the two middles together hold at most maxMiddle elements.
template <class A, class B>
std::vector<long> matchSequences(const std::vector<A>& a, const std::vector<B>& b,
                                 size_t maxMiddle = static_cast<size_t>(-1)) {
    std::vector<long> match(b.size(), -1);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        match[head] = static_cast<long>(head);
        ++head;
    }
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        match[b.size() - 1 - tail] = static_cast<long>(a.size() - 1 - tail);
        ++tail;
    }
    long n = static_cast<long>(a.size() - head - tail), m = static_cast<long>(b.size() - head - tail);
    if (n == 0 || m == 0 || static_cast<size_t>(n + m) > maxMiddle)
        return match;
    auto same = [&](long x, long y) { return a[head + static_cast<size_t>(x)] == b[head + static_cast<size_t>(y)]; };
    long limit = std::min<long>(n + m, MaxDifferences);
    std::vector<long> v(static_cast<size_t>(2 * limit + 3), 0);
    auto at = [&](long k) -> long& { return v[static_cast<size_t>(k + limit + 1)]; };
    std::vector<std::vector<long>> trace;  // the furthest x of each diagonal -d..d after step d
    bool reached = false;
    for (long d = 0; d <= limit && !reached; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = k == -d || (k != d && at(k - 1) < at(k + 1)) ? at(k + 1) : at(k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && same(x, y))
                ++x, ++y;
            at(k) = x;
            if (x >= n && y >= m)
                reached = true;
        }
        trace.emplace_back(v.begin() + (limit + 1 - d), v.begin() + (limit + 2 + d));
    }
    if (!reached)
        return match;
    long x = n, y = m;
    for (long d = static_cast<long>(trace.size()) - 1; d >= 0; --d) {
        long k = x - y;
        long previousX = 0, previousY = 0;
        if (d > 0) {
            const std::vector<long>& before = trace[static_cast<size_t>(d - 1)];
            auto old = [&](long kk) { return before[static_cast<size_t>(kk + d - 1)]; };
            long previousK = k == -d || (k != d && old(k - 1) < old(k + 1)) ? k + 1 : k - 1;
            previousX = old(previousK);
            previousY = previousX - previousK;
        }
        while (x > previousX && y > previousY) {
            --x, --y;
            match[head + static_cast<size_t>(y)] = static_cast<long>(head + static_cast<size_t>(x));
        }
        x = previousX;
        y = previousY;
    }
    return match;
}

// A character read from a file's bytes and the number of bytes it was read from.
struct ReadChar {
    char32_t code;
    size_t length;
};

uint32_t unitAt(std::string_view bytes, size_t at, bool bigEndian) {
    auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (uint32_t{first} << 8) | second : (uint32_t{second} << 8) | first;
}

// The character at `at` in the encoding. In UTF-8 a byte that starts no well-formed sequence is its
// Windows-1252 character; in UTF-16 a unit without its pair, or a last odd byte, is U+FFFD, and so
// is a byte a code page leaves unassigned (Windows-1252 keeps the C1 codes of its five).
ReadChar readCharAt(std::string_view bytes, size_t at, TextEncoding encoding) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    if (isSingleByteEncoding(encoding)) {
        char32_t code = codePageChar(encoding, byte);
        return {byte >= 0x80 && code == 0 ? ReplacementChar : code, 1};
    }
    switch (encoding) {
    case TextEncoding::Utf8: {
        Utf8Char ch = decodeUtf8(bytes, at);
        return ch.valid ? ReadChar{ch.code, ch.length} : ReadChar{windows1252Code(byte), 1};
    }
    default: break;
    }
    bool bigEndian = encoding == TextEncoding::Utf16Be;
    if (at + 1 >= bytes.size())
        return {ReplacementChar, 1};
    uint32_t unit = unitAt(bytes, at, bigEndian);
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
        uint32_t low = unitAt(bytes, at + 2, bigEndian);
        if (low >= 0xDC00 && low <= 0xDFFF)
            return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 4};
    }
    return {unit >= 0xD800 && unit <= 0xDFFF ? ReplacementChar : unit, 2};
}

void appendUnit(std::string& out, uint32_t unit, bool bigEndian) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// Appends the character at `at` of a UTF-8 text in the encoding and gives its length in the text;
// 0 when the encoding is a code page that lacks it.
size_t appendEncoded(std::string& out, std::string_view text, size_t at, TextEncoding encoding) {
    Utf8Char ch = decodeUtf8(text, at);
    size_t length = ch.valid ? ch.length : 1;
    if (isSingleByteEncoding(encoding)) {
        int byte = ch.valid ? codePageByte(encoding, ch.code) : static_cast<unsigned char>(text[at]);
        if (byte < 0)
            return 0;
        out += static_cast<char>(byte);
        return length;
    }
    if (encoding == TextEncoding::Utf8) {
        out.append(text.substr(at, length));
        return length;
    }
    bool bigEndian = encoding == TextEncoding::Utf16Be;
    char32_t code = ch.valid ? ch.code : ReplacementChar;
    if (code > 0xFFFF) {
        appendUnit(out, 0xD800 + ((code - 0x10000) >> 10), bigEndian);
        appendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), bigEndian);
    } else {
        appendUnit(out, code, bigEndian);
    }
    return length;
}

bool appendEncodedText(std::string& out, std::string_view text, TextEncoding encoding) {
    for (size_t at = 0; at < text.size();) {
        size_t length = appendEncoded(out, text, at, encoding);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string_view byteOrderMarkOf(const TextFileForm& form) {
    if (!form.byteOrderMark)
        return {};
    switch (form.encoding) {
    case TextEncoding::Utf8: return Bom;
    case TextEncoding::Utf16Le: return "\xFF\xFE";
    case TextEncoding::Utf16Be: return "\xFE\xFF";
    default: return {};
    }
}

const char* lineEndText(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    default: return "\n";
    }
}

// A file without a byte-order mark that holds UTF-16: its NUL bytes lie at odd positions (LE) or at
// even ones (BE), with less than a quarter as many at the other kind of position (the low bytes of
// units such as U+4E00); they are the high bytes of at least an eighth of its units, or of a line
// end (a text of ideographs has few other NULs); and its units are text: paired surrogates, no
// control character but the white-space ones.
std::optional<TextEncoding> noNulUtf16(std::string_view bytes, bool& mayBeUtf16);

std::optional<TextEncoding> utf16WithoutMark(std::string_view bytes, bool& mayBeUtf16) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    size_t nulAtEven = 0, nulAtOdd = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0')
            ++(i % 2 ? nulAtOdd : nulAtEven);
    TextEncoding encoding;
    size_t nuls = 0;
    if (nulAtOdd == 0 && nulAtEven == 0) {
        return noNulUtf16(bytes, mayBeUtf16);
    } else if (nulAtOdd > 0 && nulAtEven * 4 < nulAtOdd) {
        encoding = TextEncoding::Utf16Le;
        nuls = nulAtOdd;
    } else if (nulAtEven > 0 && nulAtOdd * 4 < nulAtEven) {
        encoding = TextEncoding::Utf16Be;
        nuls = nulAtEven;
    } else {
        return std::nullopt;
    }
    bool lineEnd = false;
    for (size_t at = 0; at < bytes.size();) {
        ReadChar ch = readCharAt(bytes, at, encoding);
        bool space = ch.code == '\t' || ch.code == '\n' || ch.code == '\v' || ch.code == '\f' || ch.code == '\r';
        if (ch.code == ReplacementChar || ch.code == 0xFFFE || ch.code == 0xFFFF || (ch.code < 0x20 && !space))
            return std::nullopt;
        lineEnd = lineEnd || ch.code == '\n' || ch.code == '\r';
        at += ch.length;
    }
    if (nuls * 8 < bytes.size() / 2 && !lineEnd)
        return std::nullopt;
    // ASCII bytes with a CR or LF byte inside a unit of another character are lines of 8-bit text
    // with a NUL among them (UTF-16 ideographs of ASCII bytes alone, beside such a unit, are rare):
    // they read as such, as UTF-16 either way.
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    for (size_t at = 0; ascii && at + 1 < bytes.size(); at += 2) {
        uint32_t unit = unitAt(bytes, at, encoding == TextEncoding::Utf16Be);
        bool endByte = bytes.substr(at, 2).find_first_of("\r\n") != std::string_view::npos;
        if (endByte && unit != '\r' && unit != '\n') {
            mayBeUtf16 = true;
            return std::nullopt;
        }
    }
    return encoding;
}

// UTF-8 with stray bytes: more well-formed characters beyond ASCII than bytes that are none, or
// lines of such characters beside lines of stray bytes but no line that holds both (a UTF-8 file
// and an 8-bit one joined: the UTF-8 of a letter beyond ASCII is almost never 8-bit text).
bool mostlyUtf8(std::string_view bytes) {
    size_t characters = 0, stray = 0;
    bool lineCharacters = false, lineStray = false, mixedLine = false;
    for (size_t at = 0; at < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            if (byte == '\n' || byte == '\r') {
                mixedLine = mixedLine || (lineCharacters && lineStray);
                lineCharacters = lineStray = false;
            }
            ++at;
            continue;
        }
        Utf8Char ch = decodeUtf8(bytes, at);
        ++(ch.valid ? characters : stray);
        (ch.valid ? lineCharacters : lineStray) = true;
        at += ch.valid ? ch.length : 1;
    }
    mixedLine = mixedLine || (lineCharacters && lineStray);
    return characters > stray || (characters > 0 && !mixedLine);
}

// The script a UTF-16 unit of a file without a NUL byte (none below U+0100) is written in, as far
// as telling the file's form needs: Neutral for the punctuation, symbols, marks and pictographs
// every script uses, None for what no text holds (private use, blocks of no living script, a unit
// without its pair). Kana and bopomofo go with the ideographs, as Japanese and Chinese mix them.
enum class Script : uint8_t {
    None, Neutral, Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Syriac, Thaana, Devanagari, Bengali,
    Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada, Malayalam, Sinhala, Thai, Lao, Tibetan, Myanmar,
    Georgian, Ethiopic, Cherokee, Canadian, Khmer, Mongolian, Han, Hangul
};

struct UnitScript {
    Script script;
    bool rare = false;   // an ideograph of the extensions or a compatibility one, which texts seldom hold
    bool emoji = false;  // a pictograph beyond the first plane
};

UnitScript scriptOf(char32_t code) {
    struct Block { char32_t first, last; Script script; };
    static constexpr Block blocks[] = {
        {0x0100, 0x02AF, Script::Latin},      {0x02B0, 0x036F, Script::Neutral},  // modifier letters, marks
        {0x0370, 0x03FF, Script::Greek},      {0x0400, 0x052F, Script::Cyrillic},
        {0x0530, 0x058F, Script::Armenian},   {0x0590, 0x05FF, Script::Hebrew},
        {0x0600, 0x06FF, Script::Arabic},     {0x0700, 0x074F, Script::Syriac},
        {0x0750, 0x077F, Script::Arabic},     {0x0780, 0x07BF, Script::Thaana},
        {0x08A0, 0x08FF, Script::Arabic},     {0x0900, 0x0963, Script::Devanagari},
        {0x0964, 0x0965, Script::Neutral},    {0x0966, 0x097F, Script::Devanagari},  // the dandas: every Indic script's
        {0x0980, 0x09FF, Script::Bengali},    {0x0A00, 0x0A7F, Script::Gurmukhi},
        {0x0A80, 0x0AFF, Script::Gujarati},   {0x0B00, 0x0B7F, Script::Oriya},
        {0x0B80, 0x0BFF, Script::Tamil},      {0x0C00, 0x0C7F, Script::Telugu},
        {0x0C80, 0x0CFF, Script::Kannada},    {0x0D00, 0x0D7F, Script::Malayalam},
        {0x0D80, 0x0DFF, Script::Sinhala},    {0x0E00, 0x0E7F, Script::Thai},
        {0x0E80, 0x0EFF, Script::Lao},        {0x0F00, 0x0FFF, Script::Tibetan},
        {0x1000, 0x109F, Script::Myanmar},    {0x10A0, 0x10FF, Script::Georgian},
        {0x1100, 0x11FF, Script::Hangul},     {0x1200, 0x139F, Script::Ethiopic},
        {0x13A0, 0x13FF, Script::Cherokee},   {0x1400, 0x167F, Script::Canadian},
        {0x1780, 0x17FF, Script::Khmer},      {0x1800, 0x18AF, Script::Mongolian},
        {0x19E0, 0x19FF, Script::Khmer},      {0x1D00, 0x1DBF, Script::Latin},
        {0x1DC0, 0x1DFF, Script::Neutral},    {0x1E00, 0x1EFF, Script::Latin},
        {0x1F00, 0x1FFF, Script::Greek},      {0x2000, 0x2BFF, Script::Neutral},  // punctuation, symbols
        {0x2C60, 0x2C7F, Script::Latin},      {0x2DE0, 0x2DFF, Script::Cyrillic},
        {0x2E00, 0x2E7F, Script::Neutral},    {0x2E80, 0x2FDF, Script::Han},      // radicals
        {0x3000, 0x303F, Script::Neutral},    {0x3040, 0x312F, Script::Han},      // kana, bopomofo
        {0x3130, 0x318F, Script::Hangul},     {0x3190, 0x31FF, Script::Han},
        {0x3200, 0x33FF, Script::Neutral},    {0x4E00, 0x9FFF, Script::Han},
        {0xA640, 0xA69F, Script::Cyrillic},   {0xA720, 0xA7FF, Script::Latin},
        {0xAC00, 0xD7A3, Script::Hangul},     {0xD7B0, 0xD7FF, Script::Hangul},
        {0xFE10, 0xFE1F, Script::Neutral},    // vertical forms
        {0xFE30, 0xFE6F, Script::Neutral},    {0xFF00, 0xFFEF, Script::Neutral},  // full and half width
    };
    if ((code >= 0x3400 && code <= 0x4DBF) || (code >= 0xF900 && code <= 0xFAFF))
        return {Script::Han, true};
    if (code >= 0x10000) {
        if (code >= 0x20000 && code <= 0x3FFFF)
            return {Script::Han, true};
        return {Script::Neutral, false, code >= 0x1F000 && code <= 0x1FAFF};
    }
    // The blocks in order: the first that ends at the code or after it.
    const Block* block = std::lower_bound(std::begin(blocks), std::end(blocks), code,
                                          [](const Block& b, char32_t c) { return b.last < c; });
    return block != std::end(blocks) && code >= block->first ? UnitScript{block->script} : UnitScript{Script::None};
}

// A UTF-16 reading of a file without a NUL byte, in one byte order.
struct Utf16Reading {
    TextEncoding encoding;
    bool text = true;     // every unit a character of a script, the pairs paired
    size_t units = 0;
    size_t runs = 0;      // runs of one script, the neutral units standing in the run they are in
    size_t rare = 0;      // rare ideographs
    size_t neutral = 0;   // punctuation, symbols
    size_t emoji = 0;     // pictographs, each a pair
    size_t evident = 0;   // units that are no two ASCII bytes: a byte above 7F, kana, wide punctuation
    size_t lowHigh = 0;   // units whose high byte lies below 20 (U+0100 to U+1FFF): no two text bytes
    Script script = Script::None;  // the script of the last run
    // A text of a few scripts, each in a run of its own (a line of Japanese, then one of Korean);
    // units read from 8-bit text change script at every few letters.
    bool consistent() const { return text && runs <= std::max<size_t>(2, units / 4); }
    // A word of one script, or a pictograph: characters no two text bytes make for half of it.
    bool oneWord() const {
        return text && runs <= 1 && (runs == 1 || emoji > 0) && (evident + lowHigh) * 2 >= units;
    }
};

Utf16Reading readUtf16(std::string_view bytes, TextEncoding encoding) {
    Utf16Reading reading{encoding};
    for (size_t at = 0; at < bytes.size() && reading.text;) {
        ReadChar ch = readCharAt(bytes, at, encoding);
        at += ch.length;
        UnitScript unit = ch.code == ReplacementChar ? UnitScript{Script::None} : scriptOf(ch.code);
        if (unit.script == Script::None) {
            reading.text = false;
            break;
        }
        ++reading.units;
        reading.rare += unit.rare;
        reading.emoji += unit.emoji;
        reading.neutral += unit.script == Script::Neutral;
        reading.evident += ch.code >= 0x8000 || (ch.code & 0x80) != 0 || (ch.code >= 0x3000 && ch.code <= 0x30FF) ||
                           ch.code >= 0xFF00;
        reading.lowHigh += ch.code >= 0x100 && ch.code < 0x2000;
        if (unit.script != Script::Neutral && unit.script != reading.script) {
            ++reading.runs;
            reading.script = unit.script;
        }
    }
    return reading;
}

// A letter of Windows-1252.
bool windows1252Letter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7) ||
           byte == 0x8A || byte == 0x8C || byte == 0x8E || byte == 0x9A || byte == 0x9C || byte == 0x9E || byte == 0x9F;
}

// A control byte no text holds: a C0 control other than tab, line feed and carriage return, or DEL.
bool controlByte(unsigned char byte) { return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F; }

bool asciiDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// Windows-1252 that reads as words of a language written in Latin letters: no control byte; each
// letter beyond ASCII in a word (letters, an apostrophe, hyphen or middle dot between two of them)
// that touches no digit and holds ASCII letters, no more than one fewer than the others (or is that
// one letter alone); no other character beyond ASCII between two letters, and of the signs 80-9F
// only those texts use (euro, low and curly quotes and angle quotes, ellipsis, daggers, per mille,
// bullet, dashes, trade mark). The
// bytes of other text read in that code page seldom make such words.
bool windows1252Words(std::string_view bytes) {
    const size_t size = bytes.size();
    auto byteAt = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    auto letterAt = [&](size_t at) { return at < size && windows1252Letter(byteAt(at)); };
    auto digitAt = [&](size_t at) { return at < size && asciiDigit(byteAt(at)); };
    for (size_t at = 0; at < size;) {
        unsigned char byte = byteAt(at);
        if (controlByte(byte))
            return false;
        if (!windows1252Letter(byte)) {
            // ASCII signs that stand in words (an apostrophe, a hyphen, a path, a list) may stand
            // between two letters; no bracket, quote or other sign, and no digit, does.
            bool between = at > 0 && letterAt(at - 1) && letterAt(at + 1);
            if (between && byte < 0x80 && std::string_view("'-./&_:,;@+ \t\r\n").find(static_cast<char>(byte)) == std::string_view::npos)
                return false;
            bool sign = byte == 0x80 || (byte >= 0x84 && byte <= 0x87) || byte == 0x89 || byte == 0x8B ||
                        (byte >= 0x91 && byte <= 0x97) || byte == 0x99 || byte == 0x9B;
            if ((byte >= 0x80 && byte < 0xA0 && !sign) ||
                (byte >= 0x80 && byte != 0xA0 && at > 0 && letterAt(at - 1) && letterAt(at + 1)))
                return false;
            ++at;
            continue;
        }
        size_t start = at, ascii = 0, beyond = 0;
        for (; at < size; ++at) {
            unsigned char c = byteAt(at);
            if (windows1252Letter(c))
                ++(c < 0x80 ? ascii : beyond);
            else if (!((c == '\'' || c == '-' || c == 0x92 || c == 0xB7) && letterAt(at + 1)))
                break;
        }
        bool afterDigit = start > 0 && digitAt(start - 1);
        if (beyond > 0 && (afterDigit || digitAt(at)))
            return false;
        if (at - start == 1 && afterDigit && digitAt(at) && byte != 'x')  // one letter between digits
            return false;
        if (beyond > (ascii == 0 ? 1 : ascii + 1))
            return false;
    }
    return true;
}

// Text in one of the double-byte code pages of Chinese, Japanese and Korean: one character or more
// of two bytes in the range the code page's common characters lie in (EUC of Chinese and Korean,
// Big5, Shift-JIS), and between them ASCII without a control byte, its letters in words of two or
// more. (UTF-16 read in such a code page puts single ASCII letters between the characters.)
bool doubleByteText(std::string_view bytes) {
    struct CodePage { unsigned char leadFirst, leadLast, lead2First, lead2Last; bool (*trail)(unsigned char); };
    static constexpr CodePage pages[] = {
        {0xA1, 0xFE, 0xA1, 0xFE, [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; }},                      // EUC
        {0xA1, 0xF9, 0xA1, 0xF9, [](unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }},  // Big5
        {0x81, 0x9F, 0xE0, 0xEF, [](unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }},         // Shift-JIS
    };
    auto asciiLetter = [](unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
    for (const CodePage& page : pages) {
        bool valid = true;
        size_t pairs = 0, letters = 0;  // the letters of the ASCII word being read
        for (size_t at = 0; at < bytes.size() && valid;) {
            auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte < 0x80) {
                valid = !controlByte(byte);
                if (asciiLetter(byte)) {
                    ++letters;
                } else {
                    valid = valid && letters != 1;
                    letters = 0;
                }
                ++at;
                continue;
            }
            bool lead = (byte >= page.leadFirst && byte <= page.leadLast) || (byte >= page.lead2First && byte <= page.lead2Last);
            valid = letters != 1 && lead && at + 1 < bytes.size() && page.trail(static_cast<unsigned char>(bytes[at + 1]));
            letters = 0;
            ++pairs;
            at += 2;
        }
        if (valid && letters != 1 && pairs > 0)
            return true;
    }
    return false;
}

// UTF-16 without a mark and without a NUL byte (see decodeTextFileForm). Of the byte orders whose
// units read as text of a few scripts in runs, the one of fewer runs (LE when they tie), where the
// bytes tell:
// - every byte at the high bytes' places lies below 20 (the letters of the scripts from U+0100 to
//   U+1FFF), and the file holds control bytes no text holds, or its other bytes lie above 7F (three
//   in four of them, in a text of one script);
// - or the file is no UTF-8 and holds such control bytes;
// - or its 8-bit readings are no text of words or of a double-byte code page, and it holds two
//   pictographs or more, or it is a line of ideographs or of Hangul, four units or more, a third
//   of them at least no two ASCII bytes and none of them rare.
// `mayBeUtf16`: the bytes read as UTF-16 text of common scripts, but they tell neither way; or they
// are two or three characters of one script (or a pictograph) whose 8-bit reading is no word of
// letters alone.
// (UTF-8 with stray bytes is a reading of its own, which UTF-16 of ideographs makes by chance.)
std::optional<TextEncoding> noNulUtf16(std::string_view bytes, bool& mayBeUtf16) {
    if (bytes.size() < 4)
        return std::nullopt;
    bool controls = false;
    bool low[2] = {true, true}, high[2] = {true, true};  // at even places, at odd ones
    size_t highCount[2] = {0, 0};
    for (size_t at = 0; at < bytes.size(); ++at) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        controls = controls || controlByte(byte);
        low[at % 2] = low[at % 2] && byte < 0x20;
        high[at % 2] = high[at % 2] && byte >= 0x80;
        highCount[at % 2] += byte >= 0x80;
    }
    // UTF-8 is UTF-16 only where every other byte lies below 20.
    const bool utf8 = isValidUtf8(bytes);
    if (utf8 && !low[0] && !low[1])
        return std::nullopt;
    const Utf16Reading readings[] = {readUtf16(bytes, TextEncoding::Utf16Le), readUtf16(bytes, TextEncoding::Utf16Be)};
    if (!readings[0].text && !readings[1].text)
        return std::nullopt;
    // Of the consistent readings that pass, the one of fewer runs, then of more units that are no
    // two ASCII bytes, fewer rare ideographs, fewer signs; LE when they tie.
    auto better = [](const Utf16Reading& a, const Utf16Reading& b) {
        return std::tuple(a.runs, b.evident, a.rare, a.neutral) < std::tuple(b.runs, a.evident, b.rare, b.neutral);
    };
    auto best = [&](auto passes) -> std::optional<TextEncoding> {
        const Utf16Reading* chosen = nullptr;
        for (const Utf16Reading& reading : readings)
            if (reading.consistent() && passes(reading) && (!chosen || better(reading, *chosen)))
                chosen = &reading;
        return chosen ? std::optional(chosen->encoding) : std::nullopt;
    };
    // A text of one script whose letters lie in the upper half of their block (Bengali) has its
    // signs (the dandas) in the lower one: three in four of the other bytes above 7F tell as well.
    if (std::optional<TextEncoding> found = best([&](const Utf16Reading& reading) {
            size_t highPlace = reading.encoding == TextEncoding::Utf16Le ? 1 : 0;
            bool mostlyHigh = reading.runs == 1 && highCount[1 - highPlace] * 4 >= bytes.size() / 2 * 3;
            return low[highPlace] && (controls || high[1 - highPlace] || mostlyHigh);
        }))
        return found;
    // Two or three characters are too few to tell: a word of one script may as well be UTF-16,
    // unless the bytes are letters alone, an 8-bit word ("K\xF6ln"), or lines (a line end, or
    // nothing but blanks: "\r\n\r\n" reads as two Gurmukhi letters).
    auto shortWord = [&] {
        auto byteIs = [&](auto test) {
            return [test](char c) { return test(static_cast<unsigned char>(c)); };
        };
        bool letters = std::all_of(bytes.begin(), bytes.end(), byteIs(windows1252Letter));
        bool lines = std::any_of(bytes.begin(), bytes.end(), byteIs([](unsigned char b) { return b == '\n' || b == '\r'; })) ||
                     std::all_of(bytes.begin(), bytes.end(), byteIs([](unsigned char b) { return b == ' ' || b == '\t'; }));
        if (bytes.size() <= 6 && !letters && !lines)
            for (const Utf16Reading& reading : readings)
                mayBeUtf16 = mayBeUtf16 || reading.oneWord();
    };
    if (utf8) {
        shortWord();
        return std::nullopt;
    }
    if (controls) {
        if (std::optional<TextEncoding> found = best([](const Utf16Reading&) { return true; }))
            return found;
    } else if (doubleByteText(bytes) || windows1252Words(bytes)) {
        shortWord();
        return std::nullopt;
    } else if (std::optional<TextEncoding> found = best([&](const Utf16Reading& reading) {
                   // A last byte LF or CR ends the last line of an 8-bit text.
                   if (bytes.back() == '\n' || bytes.back() == '\r')
                       return false;
                   bool wide = reading.runs == 1 && (reading.script == Script::Han || reading.script == Script::Hangul);
                   return reading.emoji >= 2 ||
                          (wide && reading.units >= 4 && reading.evident * 3 >= reading.units && reading.rare == 0);
               })) {
        return found;
    }
    for (const Utf16Reading& reading : readings)
        mayBeUtf16 = mayBeUtf16 || (reading.text && reading.evident * 4 >= reading.units);
    return std::nullopt;
}

// A letter of Cyrillic or Greek: 1 small, 2 capital; 0 for any other character.
int letterCase(char32_t code, bool greek) {
    if (!greek) {
        if ((code >= 0x0400 && code <= 0x042F) || code == 0x0490)
            return 2;
        return (code >= 0x0430 && code <= 0x045F) || code == 0x0491 ? 1 : 0;
    }
    if (code == 0x0386 || (code >= 0x0388 && code <= 0x038F && code != 0x038B && code != 0x038D) ||
        (code >= 0x0391 && code <= 0x03AB && code != 0x03A2))
        return 2;
    return code == 0x0390 || (code >= 0x03AC && code <= 0x03CE) ? 1 : 0;
}

// A sign beyond ASCII that texts of those scripts use between words: a no-break space, quotes,
// dashes, the ellipsis, the number sign, the degree, Greek's accents alone and its semicolon...
bool wordSign(char32_t code) {
    static constexpr char32_t signs[] = {0x00A0, 0x00A7, 0x00A9, 0x00AB, 0x00B0, 0x00B1, 0x00B7, 0x00BB,
                                         0x0384, 0x0385, 0x0387, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
                                         0x201D, 0x201E, 0x2022, 0x2026, 0x20AC, 0x2116};
    return std::find(std::begin(signs), std::end(signs), code) != std::end(signs);
}

// 8-bit text whose bytes beyond ASCII are the letters of Cyrillic or Greek in one code page (KOI8-R,
// Windows-1251, ISO-8859-5, Windows-1253): in that code page every such byte is a letter of the
// script or a sign texts use, no control byte but the white-space ones stands in the file, and its
// words are written as words are: no ASCII letter among the script's letters, no sign between two
// letters, small letters after a capital, or all capitals. The code page of which nine words in
// ten are such words, two at least, its letters mostly small ones, and more such words than in
// any other; none where two tie. (The three Cyrillic code pages put the same letters at other
// bytes: in the wrong one capitals stand inside words. A line of capitals tells too little.)
std::optional<TextEncoding> letteredCodePage(std::string_view bytes) {
    static constexpr TextEncoding pages[] = {TextEncoding::Koi8R, TextEncoding::Windows1251, TextEncoding::Iso8859_5,
                                             TextEncoding::Windows1253};
    std::optional<TextEncoding> chosen;
    size_t chosenGood = 0;
    bool tie = false;
    for (TextEncoding page : pages) {
        const bool greek = page == TextEncoding::Windows1253;
        size_t words = 0, good = 0, scriptLetters = 0, small = 0;
        bool valid = true;
        // The word being read: its letters, its capitals, whether it holds the script's letters,
        // ASCII ones, or a sign between two letters, and whether its first letter is a capital.
        size_t letters = 0, capitals = 0;
        bool script = false, ascii = false, signInside = false, firstCapital = false, signAfterLetter = false;
        auto endWord = [&] {
            if (script) {
                ++words;
                bool shaped = capitals == 0 || capitals == letters || (capitals == 1 && firstCapital);
                good += shaped && !ascii && !signInside;
            }
            letters = capitals = 0;
            script = ascii = signInside = firstCapital = signAfterLetter = false;
        };
        for (size_t at = 0; at < bytes.size() && valid; ++at) {
            auto byte = static_cast<unsigned char>(bytes[at]);
            char32_t code = codePageChar(page, byte);
            int letter = byte < 0x80 ? 0 : letterCase(code, greek);
            bool asciiLetter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
            if (controlByte(byte) || (byte >= 0x80 && letter == 0 && !wordSign(code))) {
                valid = false;
            } else if (letter != 0 || asciiLetter) {
                signInside = signInside || signAfterLetter;
                signAfterLetter = false;
                firstCapital = letters == 0 ? letter == 2 || (asciiLetter && byte <= 'Z') : firstCapital;
                ++letters;
                capitals += letter == 2 || (asciiLetter && byte <= 'Z');
                script = script || letter != 0;
                ascii = ascii || asciiLetter;
                scriptLetters += letter != 0;
                small += letter == 1;
            } else if (byte >= 0x80 && letters > 0 && !signAfterLetter) {
                signAfterLetter = true;  // a word that goes on after it holds the sign
            } else {
                endWord();
            }
        }
        endWord();
        if (!valid || good < 2 || good * 10 < words * 9 || small * 2 < scriptLetters)
            continue;
        if (chosen && good == chosenGood) {
            tie = true;
        } else if (!chosen || good > chosenGood) {
            chosen = page;
            chosenGood = good;
            tie = false;
        }
    }
    return tie ? std::nullopt : chosen;
}

TextFileForm formOf(std::string_view bytes, bool& mayBeUtf16) {
    TextFileForm form;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        form.encoding = bytes[0] == '\xFE' ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        form.byteOrderMark = true;
    } else if (std::optional<TextEncoding> utf16 = utf16WithoutMark(bytes, mayBeUtf16)) {
        form.encoding = *utf16;
    } else if (isValidUtf8(bytes) || mostlyUtf8(bytes)) {
        form.byteOrderMark = bytes.starts_with(Bom);
    } else if (std::optional<TextEncoding> page = windows1252Words(bytes) ? std::nullopt : letteredCodePage(bytes)) {
        form.encoding = *page;
    } else {
        form.encoding = TextEncoding::Windows1252;
    }
    return form;
}

// The characters the editor breaks a line at: the line ends, the separators, and the two
// noncharacters it takes for the start and the end of a frame.
bool endsLine(char32_t code) {
    return code == '\r' || code == '\n' || code == LineSeparator || code == ParagraphSeparator || code == 0xFDD0 ||
           code == 0xFDD1;
}

}  // namespace

DecodedTextFile decodeTextFileAs(std::string_view bytes, const TextFileForm& form) {
    DecodedTextFile decoded;
    decoded.form = form;
    std::string text;
    text.reserve(isUtf16(form.encoding) ? bytes.size() / 2 * 3 / 2 : bytes.size() + bytes.size() / 8);
    size_t head = bytes.starts_with(byteOrderMarkOf(form)) ? byteOrderMarkOf(form).size() : 0;
    TextFileLine line;
    line.start = head;
    bool lineEndFound = false;
    for (size_t at = head; at < bytes.size();) {
        ReadChar ch = readCharAt(bytes, at, form.encoding);
        if (!endsLine(ch.code)) {
            appendUtf8(line.text, ch.code);
            line.length += ch.length;
            at += ch.length;
            continue;
        }
        line.end = encodeUtf8(ch.code);
        line.endLength = ch.length;
        at += ch.length;
        if (ch.code == '\r' && at < bytes.size()) {
            ReadChar next = readCharAt(bytes, at, form.encoding);
            if (next.code == '\n') {
                line.end += '\n';
                line.endLength += next.length;
                at += next.length;
            }
        }
        if (!lineEndFound && (ch.code == '\r' || ch.code == '\n')) {
            lineEndFound = true;
            decoded.form.lineEnd = line.end == "\n" ? LineEnd::Lf : line.end == "\r" ? LineEnd::Cr : LineEnd::CrLf;
        }
        text += line.text;
        text += line.end;
        size_t next = line.start + line.length + line.endLength;
        decoded.lines.push_back(std::move(line));
        line = TextFileLine();
        line.start = next;
    }
    text += line.text;
    decoded.lines.push_back(std::move(line));
    if (!lineEndFound)
        decoded.form.lineEnd = LineEnd::Lf;
    if (decoded.form.lineEnd == LineEnd::Lf) {
        decoded.text = std::move(text);
        return decoded;
    }
    decoded.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (pair)
            continue;
        decoded.text += text[i] == '\r' && decoded.form.lineEnd == LineEnd::Cr ? '\n' : text[i];
    }
    return decoded;
}

namespace {

// Bytes that text in Windows-1252 holds: no C0 control byte but the white-space ones, no DEL and
// none of the five bytes the code page leaves unassigned.
bool windows1252Text(std::string_view bytes) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7F || byte == 0x81 || byte == 0x8D ||
            byte == 0x8F || byte == 0x90 || byte == 0x9D)
            return false;
    }
    return true;
}

}  // namespace

DecodedTextFile decodeTextFileForm(std::string_view bytes) {
    bool mayBeUtf16 = false;
    DecodedTextFile decoded = decodeTextFileAs(bytes, formOf(bytes, mayBeUtf16));
    // An 8-bit reading, or one of ASCII bytes, is a guess where the bytes may be UTF-16 as well, or
    // where they do not read as Windows-1252 text of words.
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    bool eightBit = decoded.form.encoding == TextEncoding::Windows1252;
    decoded.mayBeUtf16 = mayBeUtf16 && (eightBit || (decoded.form.encoding == TextEncoding::Utf8 && ascii));
    decoded.guessed = decoded.mayBeUtf16 || (eightBit && (!windows1252Text(bytes) || !windows1252Words(bytes)));
    return decoded;
}

TextFileForm agreedForm(const DecodedTextFile& read) {
    if (!read.mayBeUtf16)
        return read.form;
    return {TextEncoding::Utf8, read.form.lineEnd, false};
}

std::string editorText(const DecodedTextFile& read) {
    std::string text;
    text.reserve(read.text.size());
    for (size_t i = 0; i < read.lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += read.lines[i].text;
    }
    return text;
}

std::optional<std::string> encodeTextFileForm(std::string_view text, const TextFileForm& form) {
    std::string out;
    out.reserve((isUtf16(form.encoding) ? text.size() * 2 : text.size() + text.size() / 16) + 3);
    out += byteOrderMarkOf(form);
    const std::string_view lineEnd = lineEndText(form.lineEnd);
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        if (!appendEncodedText(out, text.substr(start, end == std::string_view::npos ? end : end - start),
                               form.encoding))
            return std::nullopt;
        if (end == std::string_view::npos)
            break;
        appendEncodedText(out, lineEnd, form.encoding);
        start = end + 1;
    }
    return out;
}

namespace {

// A character of a line read: its code and where its bytes lie.
struct OldChar {
    char32_t code;
    uint32_t length;
    size_t start;
};

bool operator==(const OldChar& a, char32_t b) { return a.code == b; }

// Writes an edited file: the new lines' text and ends, with what the comparison keeps from the bytes.
class EditedFileWriter {
public:
    EditedFileWriter(const TextFileForm& form, const DecodedTextFile& read, std::string_view bytes)
        : form_(form), read_(read), bytes_(bytes), keepBytes_(form.encoding == read.form.encoding) {}

    std::string out;

    void head() {
        if (keepBytes_ && !read_.lines.empty())
            out.append(bytes_.substr(0, read_.lines.front().start));
        else
            out += byteOrderMarkOf(form_);
    }
    // A line read and left as it was.
    bool keptLine(const TextFileLine& line) {
        if (keepBytes_) {
            out.append(bytes_.substr(line.start, line.length));
            return true;
        }
        return appendEncodedText(out, line.text, form_.encoding);
    }
    // The line end of a line read, or when there is none (or it had none) the form's.
    bool lineEnd(const TextFileLine* line) {
        if (!line || line->end.empty())
            return appendEncodedText(out, lineEndText(form_.lineEnd), form_.encoding);
        if (keepBytes_) {
            out.append(bytes_.substr(line->start + line->length, line->endLength));
            return true;
        }
        return appendEncodedText(out, line->end, form_.encoding);
    }
    // The new lines [from, to) that stand where the old lines [first, last) were, each with its line
    // end (the last line of the text none): each character the comparison finds unchanged is written
    // as the bytes it was read from, whatever the length of the lines. The two runs are compared as
    // a whole when their counts of lines differ (lines were joined or split), else line by line with
    // the old line at the same place.
    bool changedLines(const std::vector<std::string_view>& now, size_t from, size_t to, size_t first, size_t last) {
        std::vector<OldChar> old;
        std::vector<char32_t> codes;
        std::vector<long> match;
        bool whole = keepBytes_ && to - from != last - first;
        if (whole) {
            for (size_t i = first; i < last; ++i)
                oldChars(read_.lines[i], old);
            for (size_t i = from; i < to; ++i)
                newChars(now[i], codes);
            match = matchSequences(old, codes, MaxMiddleChars);
        }
        size_t matchAt = 0;
        for (size_t i = from; i < to; ++i) {
            size_t place = first + (i - from);
            if (!whole) {
                old.clear();
                codes.clear();
                if (keepBytes_ && place < last)
                    oldChars(read_.lines[place], old);
                newChars(now[i], codes);
                match = matchSequences(old, codes, MaxMiddleChars);
                matchAt = 0;
            }
            if (!writeChars(now[i], match, matchAt, old))
                return false;
            if (i + 1 < now.size() && !lineEnd(place < last ? &read_.lines[place] : nullptr))
                return false;
        }
        return true;
    }

private:
    void oldChars(const TextFileLine& line, std::vector<OldChar>& chars) const {
        for (size_t at = line.start; at < line.start + line.length;) {
            ReadChar ch = readCharAt(bytes_, at, read_.form.encoding);
            chars.push_back({ch.code, static_cast<uint32_t>(ch.length), at});
            at += ch.length;
        }
    }
    static void newChars(std::string_view text, std::vector<char32_t>& codes) {
        for (size_t at = 0; at < text.size();) {
            Utf8Char ch = decodeUtf8(text, at);
            codes.push_back(ch.valid ? ch.code : ReplacementChar);
            at += ch.valid ? ch.length : 1;
        }
    }
    // The characters of a new line, matched from match[matchAt] on (advanced past them).
    bool writeChars(std::string_view text, const std::vector<long>& match, size_t& matchAt,
                    const std::vector<OldChar>& old) {
        for (size_t at = 0; at < text.size(); ++matchAt) {
            if (long kept = match[matchAt]; kept >= 0) {
                const OldChar& ch = old[static_cast<size_t>(kept)];
                out.append(bytes_.substr(ch.start, ch.length));
                Utf8Char now = decodeUtf8(text, at);
                at += now.valid ? now.length : 1;
                continue;
            }
            size_t length = appendEncoded(out, text, at, form_.encoding);
            if (length == 0)
                return false;
            at += length;
        }
        return true;
    }

    const TextFileForm& form_;
    const DecodedTextFile& read_;
    std::string_view bytes_;
    bool keepBytes_;
};

}  // namespace

std::optional<std::string> encodeEditedTextFile(std::string_view text, const TextFileForm& form,
                                                const DecodedTextFile& read, std::string_view bytes) {
    std::vector<std::string_view> now;
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        now.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    std::vector<std::string_view> before;
    before.reserve(read.lines.size());
    for (const TextFileLine& line : read.lines)
        before.push_back(line.text);
    std::vector<long> match = matchSequences(before, now);
    EditedFileWriter writer(form, read, bytes);
    writer.out.reserve(bytes.size() + text.size() / 8 + 16);
    writer.head();
    size_t nextOld = 0;  // the old line after the last one matched
    for (size_t i = 0; i < now.size();) {
        if (match[i] >= 0) {
            const TextFileLine& line = read.lines[static_cast<size_t>(match[i])];
            if (!writer.keptLine(line) || (i + 1 < now.size() && !writer.lineEnd(&line)))
                return std::nullopt;
            nextOld = static_cast<size_t>(match[i]) + 1;
            ++i;
            continue;
        }
        size_t to = i;
        while (to < now.size() && match[to] < 0)
            ++to;
        size_t last = to < now.size() ? static_cast<size_t>(match[to]) : read.lines.size();
        if (!writer.changedLines(now, i, to, nextOld, std::max(last, nextOld)))
            return std::nullopt;
        i = to;
    }
    return std::move(writer.out);
}

}  // namespace scrivan
