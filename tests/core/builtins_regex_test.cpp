// The Eighth Edition regular-expression matcher: syntax, errors, leftmost-first matching, characters
// beyond ASCII, and linear time on long texts and nested repetitions.
#include <gtest/gtest.h>


#include "formula/builtins.h"

namespace scrivan {
namespace {

std::u32string chars(std::string_view utf8) { return builtins::toChars(utf8); }

// "none" when nothing matches, "error" when the expression does not compile, else "start-end".
std::string searchText(std::string_view expression, std::string_view text, size_t from = 0) {
    EighthEditionRegex regex;
    if (!regex.compile(chars(expression))) return "error";
    std::optional<PatternMatch> match = regex.search(chars(text), from);
    if (!match) return "none";
    return std::to_string(match->start) + "-" + std::to_string(match->end);
}

TEST(EighthEditionRegex, MatchesLeftmostThenInWrittenOrder) {
    struct Case { const char* expression; const char* text; const char* expected; } cases[] = {
        {"l+", "Hello", "2-4"},
        {"L+", "Hello", "none"},            // case-sensitive
        {"a|ab", "xab", "1-2"},             // first alternative wins, not the longest
        {"(a|ab)c", "xabc", "1-4"},         // the second alternative when the first cannot go on
        {"a.*b", "axbxb", "0-5"},           // greedy
        {"x*", "axxb", "0-0"},              // the empty match at the start comes first
        {"[a-c]+", "zzbcaz", "2-5"},
        {"[^a-c]+", "abzzc", "2-4"},
        {"[]x]+", "a]x]", "1-4"},           // "]" first is literal
        {"[-a]+", "b-a-", "1-4"},
        {"[a-]+", "b-a-", "1-4"},
        {"[a-c-e]+", "xdbe", "1-4"},        // a range after a range starts after its end
        {"[\\]+", "a\\\\b", "1-3"},         // a backslash is ordinary inside brackets
        {"a{2}", "aa{2}", "1-5"},           // braces are ordinary characters
        {"}{", "a}{", "1-3"},
        {"\\.", "a.b", "1-2"},
        {"\\d", "d1", "0-1"},               // a backslash takes the next character literally
        {"^a", "ba", "none"},
        {"^a", "ab", "0-1"},
        {"a$", "aba", "2-3"},
        {"", "abc", "0-0"},
        {"a|", "b", "0-0"},
        {"(((((((((a)))))))))", "a", "0-1"},  // nine groups
        {"colou?r", "my color", "3-8"},
    };
    for (const Case& c : cases) EXPECT_EQ(searchText(c.expression, c.text), c.expected) << c.expression;
}

TEST(EighthEditionRegex, AnchorsHoldAtTheTextsEndsWhereverTheSearchStarts) {
    EXPECT_EQ(searchText("^b", "ab", 1), "none");
    EXPECT_EQ(searchText("b$", "abab", 1), "3-4");
    EXPECT_EQ(searchText("x*", "axxb", 1), "1-3");
    EXPECT_EQ(searchText("a", "abc", 4), "none");
}

TEST(EighthEditionRegex, RefusesMalformedExpressions) {
    struct Case { const char* expression; const char* reason; } cases[] = {
        {"((((((((((a))))))))))", "too many ()"},
        {"(a", "unmatched ()"},
        {"a)", "unmatched ()"},
        {"[a", "unmatched []"},
        {"a\\", "trailing \\"},
        {"[b-a]", "invalid [] range"},
        {"*a", "?+* follows nothing"},
        {"a**", "nested *?+"},
        {"a+?", "nested *?+"},
        {"(a*)*", "*+ operand could be empty"},
        {"(|a)+", "*+ operand could be empty"},
        {"^*", "*+ operand could be empty"},
    };
    for (const Case& c : cases) {
        EighthEditionRegex regex;
        std::string reason;
        EXPECT_FALSE(regex.compile(chars(c.expression), &reason)) << c.expression;
        EXPECT_EQ(reason, c.reason) << c.expression;
        EXPECT_FALSE(regex.search(chars("aaa"))) << "a failed compile matches nothing";
    }
}

TEST(EighthEditionRegex, WorksOnCharactersNotBytes) {
    EXPECT_EQ(searchText(".x", "\u00BDx"), "0-2");          // "." takes the whole ½
    EXPECT_EQ(searchText("[\u00E0-\u00E9]+", "cr\u00E8me"), "2-3");
    EXPECT_EQ(searchText("\u00DF+", "Stra\u00DF\u00DFe"), "4-6");
}

TEST(EighthEditionRegex, LongTextsAndNestedRepetitionsStayFast) {
    std::u32string text(200000, U'a');
    text += U'b';
    for (const char* expression : {"(a|a)*b", ".*b", "(a|b)*c", "((a+)+)+c"}) {
        EighthEditionRegex regex;
        ASSERT_TRUE(regex.compile(chars(expression))) << expression;
        std::optional<PatternMatch> match = regex.search(text);
        if (match) {
            EXPECT_EQ(match->end, text.size()) << expression;
        }
    }
}

TEST(EighthEditionRegex, RefusesExpressionsBeyondTheProgramLimit) {
    EighthEditionRegex regex;
    std::string reason;
    EXPECT_FALSE(regex.compile(std::u32string(MaxRegexInstructions + 1, U'a'), &reason));
    EXPECT_EQ(reason, "regular expression too big");
    EXPECT_TRUE(regex.compile(std::u32string(1000, U'a')));
    std::u32string alternatives;
    for (int i = 0; i < 2000; ++i) alternatives += U"x|";
    ASSERT_TRUE(regex.compile(alternatives + U"b"));
    EXPECT_EQ(regex.search(chars("ab"))->start, 1u);
}

}  // namespace
}  // namespace scrivan
