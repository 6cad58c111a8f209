// Bounded copying, tokens, whole-word search and replacement, combo lists, comparisons and the shell sort.
#include "base/text_utils.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/messages.h"
#include "base/text.h"

namespace scrivan {
namespace {

constexpr size_t npos = std::string_view::npos;

// A fixed ASCII set, so the result does not depend on the locale and bytes of multi-byte
// characters, which may be negative as char, are never taken for blanks.
bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Room for size - 1 characters.
size_t roomOf(size_t size) { return size == 0 ? 0 : size - 1; }

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Returns the text's size when no delimiter occurs, which includes an empty delimiter set.
size_t findDelimiter(std::string_view text, std::string_view delimiters) {
    // ASCII bytes never occur inside a multi-byte sequence, so a byte search is exact for them.
    if (isAscii(delimiters))
        return std::min(text.find_first_of(delimiters), text.size());
    // Other delimiters are compared as whole characters; a byte search could stop at a byte that
    // merely belongs to a different character.
    std::vector<char32_t> set;
    for (size_t i = 0; i < delimiters.size(); i = nextCharBoundary(delimiters, i))
        set.push_back(decodeUtf8(delimiters, i).code);
    for (size_t i = 0; i < text.size(); i = nextCharBoundary(text, i))
        if (std::find(set.begin(), set.end(), decodeUtf8(text, i).code) != set.end())
            return i;
    return text.size();
}

// The span of pair n's label, from its first byte; npos when the text runs out before it.
size_t pairStart(std::string_view list, int n) {
    if (n < 0)
        return npos;
    size_t pos = 0;
    for (int k = 0; k < n; ++k) {
        size_t labelEnd = list.find(';', pos);
        if (labelEnd == npos)
            return npos;
        size_t valueEnd = list.find(';', labelEnd + 1);
        if (valueEnd == npos)
            return npos;
        pos = valueEnd + 1;
    }
    return pos < list.size() ? pos : npos;
}

std::string partFrom(std::string_view list, size_t start, size_t size) {
    size_t end = std::min(list.find(';', start), list.size());
    return utf8Cut(list.substr(start, end - start), roomOf(size));
}

int orderOf(int difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

struct ReplaceTooSmall {};

// The replaced text, checking as it goes that it stays under size characters.
std::string replacedWithin(std::string_view text, size_t size, std::string_view token, std::string_view replacement,
                           int& count) {
    // The result is built apart from the input, so when the size check throws, the caller's text
    // is still whole.
    std::string work;
    work.reserve(std::min(size, text.size() * 2 + replacement.size()));
    size_t used = 0;
    size_t replacementChars = utf8Length(replacement);
    size_t pos = 0;
    size_t length = 0;
    for (size_t at; (at = findWholeWordFrom(text, pos, token, &length)) != npos; pos = at + length) {
        std::string_view front = text.substr(pos, at - pos);
        size_t frontChars = utf8Length(front);
        // Limits are in characters and leave room for a terminator: replacing "b" in "a b" by
        // "xyz" makes 5 characters, which fails with size 5 and fits with size 6.
        if (used + frontChars >= size || used + frontChars + replacementChars >= size)
            throw ReplaceTooSmall{};
        work += front;
        work += replacement;
        used += frontChars + replacementChars;
        ++count;
    }
    if (used + utf8Length(text.substr(pos)) >= size)
        throw ReplaceTooSmall{};
    work += text.substr(pos);
    return work;
}

}  // namespace

std::string copyBounded(std::string_view text, size_t size) { return utf8Cut(text, roomOf(size)); }

// A size of 0 leaves the buffer untouched, while copyBounded returns an empty text for it.
std::string& appendBounded(std::string& buffer, std::string_view text, size_t size) {
    if (size == 0)
        return buffer;
    size_t room = roomOf(size);
    // Cutting the buffer first ensures that used never exceeds room, so the subtraction below
    // cannot wrap. With size 6, "abcd" plus "xyz" gives "abcdx".
    buffer.resize(utf8Offset(buffer, room));
    size_t used = utf8Length(buffer);
    buffer += text.substr(0, utf8Offset(text, room - used));
    return buffer;
}

// The return value is the byte position of the delimiter even if the token was cut: "alpha,b" with
// size 4 stores "alp" and returns 5, so the caller can go on behind the full token.
size_t copyToken(std::string& token, size_t size, std::string_view text, std::string_view delimiters) {
    size_t end = findDelimiter(text, delimiters);
    token = utf8Cut(text.substr(0, end), roomOf(size));
    return end;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

bool isWordChar(char32_t code) {
    return (code >= '0' && code <= '9') || code == '_' || code == '@' || isLetterCode(code);
}

size_t findWholeWord(std::string_view text, std::string_view word, size_t* matchLength) {
    return findWholeWordFrom(text, 0, word, matchLength);
}

// A match counts only if no word character stands directly before or after it. In "concat cat" the
// word "cat" is refused at 3, behind "n", and found at 7; but with start 3 it is accepted there.
// An empty word is never found, and matchLength is written only on success.
size_t findWholeWordFrom(std::string_view text, size_t start, std::string_view word, size_t* matchLength) {
    if (word.empty())
        return npos;
    bool afterWordChar = false;  // the character in front of start is not looked at
    for (size_t pos = start; pos < text.size();) {
        Utf8Char here = decodeUtf8(text, pos);
        if (!afterWordChar) {
            size_t length = matchNoCaseAt(text, pos, word);
            // At the end of the text decodeUtf8 gives code 0, which is no word character, so a
            // word may end the text.
            if (length != npos && !isWordChar(decodeUtf8(text, pos + length).code)) {
                if (matchLength)
                    *matchLength = length;
                return pos;
            }
        }
        afterWordChar = isWordChar(here.code);
        pos += here.length;
    }
    return npos;
}

// Returns the number of replacements, -1 if the result does not fit, or 0 when memory runs out.
// The buffer is assigned only after everything succeeded, so either failure leaves it unchanged.
int replaceToken(std::string& buffer, size_t size, std::string_view token, std::string_view replacement) {
    try {
        int count = 0;
        std::string work = replacedWithin(buffer, size, token, replacement, count);
        buffer = std::move(work);
        return count;
    } catch (const ReplaceTooSmall&) {
        showMessage("Error in replaceToken -- temporary string too small");
        return -1;
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
}

// Has no size limit and edits in place. Since the bytes of text move, token and replacement must
// not point into it.
int replaceTokenInString(std::string& text, std::string_view token, std::string_view replacement) {
    if (token.empty())
        return 0;
    int count = 0;
    size_t length = 0;
    size_t index = 0;
    while (index < text.size()) {
        size_t at = findWholeWordFrom(text, index, token, &length);
        if (at == npos)
            break;
        text.replace(at, length, replacement);
        // Continues behind the inserted text, so a replacement that contains the token is not
        // replaced again and the loop ends.
        index = at + replacement.size();
        ++count;
    }
    return count;
}

std::optional<std::string> comboLabelAt(std::string_view list, int n, size_t size) {
    size_t start = pairStart(list, n);
    if (start == npos)
        return std::nullopt;
    return partFrom(list, start, size);
}

// Tells a missing value from an empty one: for pair 0, "Red" gives nullopt while "Red;" gives an
// empty string.
std::optional<std::string> comboValueAt(std::string_view list, int n, size_t size) {
    size_t start = pairStart(list, n);
    if (start == npos)
        return std::nullopt;
    size_t labelEnd = list.find(';', start);
    if (labelEnd == npos)
        return std::nullopt;
    return partFrom(list, labelEnd + 1, size);
}

// Null counts as an empty text, so null and "" are equal here; strcmpNullFirst keeps them apart
// and puts null first.
int strcmpiNullSafe(const char* a, const char* b) { return compareNoCaseText(a ? a : "", b ? b : ""); }

int strcmpNullFirst(const char* a, const char* b) {
    if (!a || !b)
        return a == b ? 0 : a ? 1 : -1;
    return orderOf(std::strcmp(a, b));
}

// Insertion sort over shrinking gaps, for 5 elements 2 and then 1; the last pass with gap 1
// completes the order. Elements are swapped byte by byte, so they must be types that can be moved
// as raw memory. Equal elements may change their relative order, and with fewer than two elements
// nothing runs.
void shellSort(void* array, size_t count, size_t elementSize, int (*compare)(const void*, const void*)) {
    unsigned char* base = static_cast<unsigned char*>(array);
    auto at = [&](size_t i) { return base + i * elementSize; };
    for (size_t gap = count / 2; gap > 0; gap /= 2)
        for (size_t i = gap; i < count; ++i)
            for (size_t j = i; j >= gap && compare(at(j - gap), at(j)) > 0; j -= gap)
                std::swap_ranges(at(j - gap), at(j - gap) + elementSize, at(j));
}

}  // namespace scrivan
