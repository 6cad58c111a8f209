// The shared text layer: UTF-8 characters, the fraction characters, reading plain-text files, and the one
// comparison "without case" (simple Unicode case folding, then code-point order) used everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scrivan {

// ---- UTF-8 characters ----

// A byte that does not start a well-formed sequence decodes as U+DC80..U+DCFF (a lone surrogate, never a
// real character), so it stays distinct from every character and encodes back to the same byte.
constexpr char32_t StrayByteBase = 0xDC00;
constexpr char32_t ReplacementChar = 0xFFFD;

struct Utf8Char {
    char32_t code = 0;
    size_t length = 0;   // bytes; 0 only at (or past) the end of the text
    bool valid = false;  // false for a stray byte and at the end
};

// The character that starts at byte pos.
Utf8Char decodeUtf8(std::string_view text, size_t pos);
// Appends the UTF-8 form of a code point; a stray-byte code writes its byte back, an invalid code U+FFFD.
void appendUtf8(std::string& out, char32_t code);
std::string encodeUtf8(char32_t code);
// The byte position of the next character after the one at pos (the text's size at the end).
size_t nextCharBoundary(std::string_view text, size_t pos);
// The start of the character that ends at pos (0 at the start).
size_t previousCharBoundary(std::string_view text, size_t pos);
bool isValidUtf8(std::string_view text);

// Number of characters (code points) in a UTF-8 text; a stray byte counts as one character.
size_t utf8Length(std::string_view text);
// The byte position of character number chars (the text's size when the text is shorter).
size_t utf8Offset(std::string_view text, size_t chars);
// The first maxChars characters of a text, never splitting a UTF-8 sequence.
std::string utf8Cut(std::string_view text, size_t maxChars);
// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string utf8CutBytes(std::string_view text, size_t maxBytes);

// ---- The fraction characters and the multiplication sign ----

constexpr char32_t QuarterChar = 0x00BC;        // ¼
constexpr char32_t HalfChar = 0x00BD;           // ½
constexpr char32_t ThreeQuartersChar = 0x00BE;  // ¾
constexpr char32_t MultiplicationChar = 0x00D7; // ×
inline constexpr std::string_view QuarterText = "\xC2\xBC";
inline constexpr std::string_view HalfText = "\xC2\xBD";
inline constexpr std::string_view ThreeQuartersText = "\xC2\xBE";
inline constexpr std::string_view MultiplicationText = "\xC3\x97";

// True for ¼ ½ ¾.
bool isFractionChar(char32_t code);
// 0.25, 0.5 or 0.75 for ¼ ½ ¾; 0 for any other character.
double fractionValue(char32_t code);
// The byte length of the fraction character at pos, or 0 when there is none.
size_t fractionCharAt(std::string_view text, size_t pos);
// The byte position of the first fraction character from pos on, or npos.
size_t findFractionChar(std::string_view text, size_t pos = 0);
// The byte length of the sign × at pos, or 0 when there is none.
size_t multiplicationSignAt(std::string_view text, size_t pos);

// ---- Plain-text files ----

// The character of a Windows-1252 byte (the five unassigned bytes keep their C1 control codes).
char32_t windows1252Code(unsigned char byte);
std::string windows1252ToUtf8(std::string_view bytes);
// The text of a plain-text file: its bytes when they are valid UTF-8 (a leading byte-order mark dropped),
// otherwise the bytes read as Windows-1252 so that older files still open. The result is UTF-8.
std::string decodeTextFile(std::string_view bytes);
// A text read from a stored file (sheet, data sheet, print template) made UTF-8 in place: valid UTF-8
// stays as it is, anything else was written by an older program in Windows-1252.
void decodeStoredText(std::string& text);

// ---- Without case ----

// True for letters of the scripts the case folding covers (Latin, Greek, Cyrillic, combining marks).
bool isLetterCode(char32_t code);
// The simple case folding of one code point (itself when it has none).
char32_t foldCaseCode(char32_t code);
// The text with every character folded; stray bytes are kept.
std::string foldCase(std::string_view text);
// -1, 0 or 1: the folded texts in code-point order.
int compareNoCaseText(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
// True when the text's first character is the character, without case (the first-letter searches).
bool beginsWithCharNoCase(std::string_view text, char32_t code);
// A hash that is equal for texts that are equal without case.
size_t hashNoCase(std::string_view text);
// The byte length of the text at pos that equals part without case, or npos when it does not match there.
size_t matchNoCaseAt(std::string_view text, size_t pos, std::string_view part);
// The byte position of the first occurrence of part at or after pos, without case, or npos.
// An empty part is found at pos.
size_t findNoCaseText(std::string_view text, std::string_view part, size_t pos = 0);

// For sorted and hashed containers keyed without case (heterogeneous look-up allowed).
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareNoCaseText(a, b) < 0; }
};
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return hashNoCase(text); }
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return equalsNoCase(a, b); }
};

}  // namespace scrivan
