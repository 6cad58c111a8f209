// Text utilities shared by every subsystem: bounded copying, tokens, whole-word search and replacement,
// the label/value lists of combo boxes, null-safe comparisons and the shell sort.
// Sizes count characters like the buffers they stand for: a size of N keeps at most N - 1 characters.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace scrivan {

constexpr size_t NoLimit = std::string::npos;

// The first size - 1 characters of a text (empty for size 0).
std::string copyBounded(std::string_view text, size_t size);
// Appends as much of text as keeps the content under size characters; a content already longer than
// size - 1 characters is cut to size - 1 first. Size 0 leaves the buffer alone.
std::string& appendBounded(std::string& buffer, std::string_view text, size_t size);
// Copies into token the characters of text up to the first character of the delimiter set (or the end),
// at most size - 1 of them; the rest of a longer token is skipped. Returns the byte position of the
// delimiter found, or the text's size.
size_t copyToken(std::string& token, size_t size, std::string_view text, std::string_view delimiters);
// The text without leading and trailing white space.
std::string_view trimSpaces(std::string_view text);

// Letters, digits, "_" and "@".
bool isWordChar(char32_t code);
// The byte position of the first whole-word occurrence of word, compared without case, or npos; an empty
// word never matches. matchLength (when given) receives the byte length of the occurrence in the text.
size_t findWholeWord(std::string_view text, std::string_view word, size_t* matchLength = nullptr);
// As findWholeWord on the text from byte start on: the character in front of start is not looked at.
// The result is a position in the whole text.
size_t findWholeWordFrom(std::string_view text, size_t start, std::string_view word, size_t* matchLength = nullptr);
// Replaces every whole-word occurrence of token in a buffer of size characters; returns the count.
// When the result would not fit, shows "Error in replaceToken -- temporary string too small", leaves the
// buffer unchanged and returns -1; out of memory shows "Insufficient memory." and returns 0.
int replaceToken(std::string& buffer, size_t size, std::string_view token, std::string_view replacement);
// Replaces every whole-word occurrence of token in a growable text; the replacement is not searched
// again. Returns the count (0 for an empty token).
int replaceTokenInString(std::string& text, std::string_view token, std::string_view replacement);

// Combo lists are pairs of label and value, each part ended by ";": "Low;1;High;2;".
// The label or value of pair n (from 0), at most size - 1 characters, or nothing when there is no such
// pair. A last part without its closing ";" runs to the end of the text.
std::optional<std::string> comboLabelAt(std::string_view list, int n, size_t size = NoLimit);
std::optional<std::string> comboValueAt(std::string_view list, int n, size_t size = NoLimit);

// Order without case (-1, 0, 1); a null text counts as empty.
int strcmpiNullSafe(const char* a, const char* b);
// Two nulls are equal, a null sorts first, else the byte order (-1, 0, 1).
int strcmpNullFirst(const char* a, const char* b);

// Sorts in place with gaps count/2, count/4 ... 1, swapping an element with the one a gap before it while
// compare(earlier, later) > 0. Not stable.
void shellSort(void* array, size_t count, size_t elementSize, int (*compare)(const void*, const void*));

template <typename T, typename Compare>
void shellSort(std::span<T> items, Compare compare) {
    for (size_t gap = items.size() / 2; gap > 0; gap /= 2)
        for (size_t i = gap; i < items.size(); ++i)
            for (size_t j = i; j >= gap && compare(items[j - gap], items[j]) > 0; j -= gap)
                std::swap(items[j - gap], items[j]);
}

}  // namespace scrivan
