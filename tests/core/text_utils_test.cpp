// Text utilities: bounded copies, tokens, whole words and their replacement, combo lists, comparisons, sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/random.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

constexpr size_t npos = std::string_view::npos;
// Two bytes but one character, so a test using it tells a limit counted in characters from one
// counted in bytes.
const std::string Half = "\xC2\xBD";

// The size includes room for a terminator, as in a C buffer: size 4 leaves three characters, and
// size 3 leaves two ½ even though they take four bytes. Sizes 1 and 0 leave nothing.
TEST(TextUtils, BoundedCopiesCountCharacters) {
    EXPECT_EQ(copyBounded("abcdef", 4), "abc");
    EXPECT_EQ(copyBounded("ab", 4), "ab");
    EXPECT_EQ(copyBounded(Half + Half + Half, 3), Half + Half);
    EXPECT_EQ(copyBounded("abc", 1), "");
    EXPECT_EQ(copyBounded("abc", 0), "");

    // Size 0 leaves the buffer untouched, while size 1 has room for the terminator alone and
    // empties it.
    struct Case { std::string buffer; std::string text; size_t size; std::string result; } cases[] = {
        {"abc", "defgh", 6, "abcde"},
        {"abcdefgh", "x", 4, "abc"},  // already too long: cut to size - 1
        {"ab", "", 10, "ab"},
        {Half, Half + "xyz", 4, Half + Half + "x"},
        {"abc", "def", 0, "abc"},
        {"abc", "def", 1, ""},
    };
    for (Case& c : cases) {
        // The returned reference must be the buffer passed in, not a copy, so that calls can be
        // chained.
        std::string& result = appendBounded(c.buffer, c.text, c.size);
        EXPECT_EQ(&result, &c.buffer);
        EXPECT_EQ(c.buffer, c.result) << c.text << " " << c.size;
    }
}

TEST(TextUtils, CopyTokenStopsAtTheDelimiterAndSkipsWhatDoesNotFit) {
    // The returned end is the offset of the delimiter or of the text's end, even when the token
    // was cut: "abcdef,g" with size 4 gives "abc" but returns 6, so the next read starts at the
    // right place.
    struct Case { const char* text; size_t size; const char* delimiters; const char* token; size_t end; } cases[] = {
        {"abcdef,g", 4, ",", "abc", 6},
        {"ab", 10, ",", "ab", 2},
        {"ab;cd,ef", 10, ",;", "ab", 2},
        {",x", 10, ",", "", 0},
        {"\xC2\xBD,x", 10, ",", "\xC2\xBD", 2},
        {"3\xC3\x97" "4", 10, "\xC3\x97", "3", 1},   // a multi-byte delimiter
        {"\xC3\x97\xC3\x97", 10, "\xC3\x97", "", 0},
        {"\xC3\x98x", 10, "\xC3\x97", "\xC3\x98x", 3}, // a character sharing the lead byte is no delimiter
        {"abc", 0, ",", "", 3},
    };
    for (const Case& c : cases) {
        // The old content shows that the token is overwritten even when the result is empty, as
        // with size 0 or a delimiter in front.
        std::string token = "old";
        EXPECT_EQ(copyToken(token, c.size, c.text, c.delimiters), c.end) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
    }
    EXPECT_EQ(trimSpaces("  \t a b \r\n"), "a b");
    EXPECT_EQ(trimSpaces(" \n "), "");
}

TEST(TextUtils, FindWholeWordIgnoresCaseAndRespectsWordCharacters) {
    // Letters, digits, _ and @ on either side join a match to a longer word. In "1x x" the x at 1
    // is refused because of the digit, and the search goes on to 3.
    struct Case { const char* text; const char* word; size_t pos; } cases[] = {
        {"ST + 1", "st", 0},
        {"my_x", "x", npos},
        {"x_1", "x", npos},
        {"@x", "x", npos},
        {"1x x", "x", 3},
        {"a x", "x", 2},
        {"xx x", "x", 3},
        {"a+x", "x", 2},
        {"", "x", npos},
        {"abc", "", npos},
        {"\xC3\xA9x x", "x", 4},             // é is a letter
        {"\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 0},
        {"(\xCE\xA3\xCE\xA4\xCE\x91)", "\xCF\x83\xCF\x84\xCE\xB1", 1},
        {"\xC2\xBDx", "x", 2},               // ½ is no word character
        {"a.b", "a.b", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findWholeWord(c.text, c.word), c.pos) << c.text << " / " << c.word;

    size_t length = 0;
    // The length is that of the match in the text, three bytes here for a one-byte word. A caller
    // that replaces the match must remove this many bytes, not the length of the word.
    EXPECT_EQ(findWholeWord("x \xE2\x84\xAA", "k", &length), 2u);  // Kelvin sign, three bytes
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(findWholeWordFrom("ab ab", 1, "b"), 1u);  // the character in front of start is not looked at
    EXPECT_EQ(findWholeWordFrom("ab ab", 1, "ab"), 3u);
    EXPECT_EQ(findWholeWordFrom("ab", 2, "ab"), npos);
    // A start past the end gives npos just as a start at the end does, so a caller need not check
    // the offset first.
    EXPECT_EQ(findWholeWordFrom("ab", 9, "ab"), npos);
}

TEST(TextUtils, ReplaceTokenInABoundedBuffer) {
    test::ScriptedHost host;
    std::string buffer = "a+a";
    // "bb+bb" has five characters and needs one more place for the terminator, so size 6 is the
    // smallest that works.
    EXPECT_EQ(replaceToken(buffer, 6, "a", "bb"), 2);
    EXPECT_EQ(buffer, "bb+bb");
    EXPECT_TRUE(host.messages.empty());

    buffer = "a+a";
    // When the result does not fit, the call returns -1, leaves the buffer as it was and reports
    // through the host; no partly replaced text remains.
    EXPECT_EQ(replaceToken(buffer, 5, "a", "bb"), -1);
    EXPECT_EQ(buffer, "a+a");
    EXPECT_EQ(host.lastText(), "Error in replaceToken -- temporary string too small");

    buffer = Half + "+a";  // characters, not bytes, must fit
    // ½+bb is four characters but five bytes. Size 5 suffices because characters are counted; size
    // 4 below lacks the place for the terminator.
    EXPECT_EQ(replaceToken(buffer, 5, "A", "bb"), 1);
    EXPECT_EQ(buffer, Half + "+bb");
    buffer = Half + "+a";
    EXPECT_EQ(replaceToken(buffer, 4, "a", "bb"), -1);

    buffer = "abcdef";  // no occurrence, but the text itself must fit
    EXPECT_EQ(replaceToken(buffer, 7, "x", "y"), 0);
    EXPECT_EQ(replaceToken(buffer, 6, "x", "y"), -1);
    EXPECT_EQ(buffer, "abcdef");

    // Str_2 is left alone because the underscore makes it one longer word, so two of the three
    // places are replaced.
    buffer = "str + Str_2 + STR";
    EXPECT_EQ(replaceToken(buffer, 100, "str", "st"), 2);
    EXPECT_EQ(buffer, "st + Str_2 + st");
    // One message for each of the three calls that returned -1; the successful ones add none.
    EXPECT_EQ(host.messages.size(), 3u);
}

TEST(TextUtils, ReplaceTokenInAGrowableString) {
    // An empty token counts as not found and leaves the text unchanged, while an empty replacement
    // is allowed and deletes the token: "a a a" becomes two spaces.
    struct Case { std::string text; const char* token; const char* replacement; const char* result; int count; } cases[] = {
        {"a+a a_a", "a", "bb", "bb+bb a_a", 2},
        {"a", "a", "a a", "a a", 1},     // the replacement is not searched again
        {"a a a", "A", "", "  ", 3},
        {"+b+b", "+b", "-c", "-c-c", 2},  // after a replacement the character in front is not looked at
        {"abc", "", "x", "abc", 0},
        {"", "a", "x", "", 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(replaceTokenInString(c.text, c.token, c.replacement), c.count) << c.result;
        EXPECT_EQ(c.text, c.result);
    }
}

TEST(TextUtils, ComboListsPairLabelsAndValues) {
    const char* list = "Low;1;High;2;";
    EXPECT_EQ(comboLabelAt(list, 0), "Low");
    EXPECT_EQ(comboValueAt(list, 0), "1");
    EXPECT_EQ(comboLabelAt(list, 1), "High");
    EXPECT_EQ(comboValueAt(list, 1), "2");
    // The closing ";" ends the last value and does not open another empty pair.
    EXPECT_EQ(comboValueAt(list, 2), std::nullopt);
    EXPECT_EQ(comboLabelAt(list, 2), std::nullopt);
    EXPECT_EQ(comboLabelAt(list, -1), std::nullopt);
    // The optional size works as in the bounded copies: 3 leaves two characters, "Hi".
    EXPECT_EQ(comboLabelAt(list, 1, 3), "Hi");
    EXPECT_EQ(comboValueAt("A;x;B;tail", 1), "tail");  // a last value without its ";"
    EXPECT_EQ(comboLabelAt("A;x;B", 1), "B");
    // A label without a value is still found as a label, but its value is missing and not empty.
    EXPECT_EQ(comboValueAt("A;x;B", 1), std::nullopt);
    // An empty pair keeps its place in the count, and its empty label is distinct from nullopt, so
    // B has index 1.
    EXPECT_EQ(comboLabelAt(";;B;2;", 0), "");
    EXPECT_EQ(comboValueAt(";;B;2;", 1), "2");
    EXPECT_EQ(comboLabelAt("", 0), std::nullopt);
}

TEST(TextUtils, NullSafeComparisons) {
    // The two functions treat null differently: this one takes it as an empty text, whereas
    // strcmpNullFirst sorts it before an empty text.
    EXPECT_EQ(strcmpiNullSafe(nullptr, ""), 0);
    EXPECT_EQ(strcmpiNullSafe(nullptr, "a"), -1);
    EXPECT_EQ(strcmpiNullSafe("B", "a"), 1);
    EXPECT_EQ(strcmpiNullSafe("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"), 0);
    EXPECT_EQ(strcmpNullFirst(nullptr, nullptr), 0);
    EXPECT_EQ(strcmpNullFirst(nullptr, ""), -1);
    EXPECT_EQ(strcmpNullFirst("", nullptr), 1);
    EXPECT_EQ(strcmpNullFirst("B", "a"), -1);  // byte order: upper case first
    EXPECT_EQ(strcmpNullFirst("abc", "abc"), 0);
}

// Three single-byte members leave no padding, so memcmp on whole elements is reliable, and the odd
// size of three bytes shows that elements are moved by their given size.
struct Triple {
    unsigned char key;
    unsigned char tag[2];
};

int compareTriples(const void* a, const void* b) {
    // Both keys are promoted to int before subtracting, so the difference stays within -255 to 255
    // and cannot overflow.
    return static_cast<const Triple*>(a)->key - static_cast<const Triple*>(b)->key;
}

TEST(TextUtils, ShellSortOrdersWholeElements) {
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    seedRandom(7);
    for (size_t count : {0u, 1u, 2u, 3u, 17u, 200u}) {
        std::vector<Triple> items(count);
        // Keys below 50 make duplicates certain among 200 elements, while the index stored in the
        // tag keeps each element distinct.
        for (size_t i = 0; i < count; ++i)
            items[i] = {static_cast<unsigned char>(nextRandom() % 50), {static_cast<unsigned char>(i),
                                                                        static_cast<unsigned char>(i >> 8)}};
        std::vector<Triple> before = items;
        shellSort(items.data(), items.size(), sizeof(Triple), compareTriples);
        // Elements with equal keys may come out in any order; the checks ask for sorted keys and
        // complete elements, not for a stable sort.
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                                   [](const Triple& a, const Triple& b) { return a.key < b.key; }));
        // Elements move whole: every (key, tag) of the input is still there once.
        for (const Triple& t : before)
            EXPECT_EQ(std::count_if(items.begin(), items.end(),
                                    [&](const Triple& u) { return std::memcmp(&t, &u, sizeof t) == 0; }),
                      1);
    }
    std::vector<std::string> names{"delta", "Alpha", "charlie", "BRAVO", "\xC3\x89" "cho"};
    // This overload sorts typed elements and takes a three-way comparer. Écho comes last because é
    // (E9) sorts above the ASCII letters.
    shellSort(std::span<std::string>(names), [](const std::string& a, const std::string& b) {
        return compareNoCaseText(a, b);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "BRAVO", "charlie", "delta", "\xC3\x89" "cho"}));
}

}  // namespace
}  // namespace scrivan
