// The script tokenizer, statement scanner and keyword table: tokens and codes, strings and their
// escapes, "$n", comments, the scanner's quotes and terminators, the line counts of LF and CR LF
// texts, and every error of these readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/tokenizer.h"
#include "script_test_support.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

// Feeds short literal texts to the script readers and compares tokens, line numbers and error
// messages with tables of expected results. The helpers tokens() and scan() wrap readToken and
// scanStatement and turn their pointer results into plain values that can be compared. The readers
// take the line number and current item from the run state and report errors through the host, so
// a test that loops over cases has to reset whatever the case before it left there.
class ScriptTokenizer : public ::testing::Test, public ScriptTestBase {};

struct Token {
    int code;
    std::string text;
    int line;
};

// Every token of the text up to the end, or up to the first error (whose message ends the list).
std::vector<Token> tokens(const std::string& text, size_t size = 10000) {
    std::vector<Token> out;
    // The reader counts on from the line in the run state, so without this reset a second call in
    // the same test would start at the last line of the first.
    runState().position.line = 1;
    const char* p = text.c_str();
    for (;;) {
        std::string token;
        int code = -1;
        // The returned pointer is where the next read starts; null means an error was met.
        p = readToken(p, token, size, code);
        if (!p) {
            out.push_back({-1, "error", runState().position.line});
            return out;
        }
        // The end itself is not listed, so a text of blanks and comments gives an empty list.
        if (code == ScEndOfText)
            return out;
        out.push_back({code, token, runState().position.line});
    }
}

// Each token becomes code:text@line plus a space, which is why the expected strings end in a
// space.
std::string describe(const std::vector<Token>& list) {
    std::string out;
    for (const Token& t : list)
        out += std::to_string(t.code) + ":" + t.text + "@" + std::to_string(t.line) + " ";
    return out;
}

// Keywords match in any case but keep their spelling, and quoting "if" turns it from code 55 into
// the plain word code 90. Operators such as + and * do not split a word, while a quote does.
// Within quotes, \n becomes CR LF, an unknown escape such as \q keeps its backslash, and a
// backslash before a line break joins the two lines.
TEST_F(ScriptTokenizer, TokensAndCodes) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"IF If if", "55:IF@1 55:If@1 55:if@1 "},
        {"\"if\" 'while'", "90:if@1 90:while@1 "},
        {"(),;={}~", "63:(@1 79:)@1 13:,@1 82:;@1 46:=@1 60:{@1 77:}@1 94:~@1 "},
        {"a.b$c[1]+2-x*y/z", "90:a.b$c[1]+2-x*y/z@1 "},
        {"x=1;", "90:x@1 46:=@1 90:1@1 82:;@1 "},
        {"word#comment ; here\nnext", "90:word@1 90:next@2 "},
        {"a'b'c", "90:a@1 90:b@1 90:c@1 "},
        {"\"a\\nb\"", "90:a\r\nb@1 "},
        {"\"a\\qb\"", "90:a\\qb@1 "},
        {"\"one \\\ntwo\" x", "90:one two@2 90:x@2 "},
        {"\"one \\\r\ntwo\" x", "90:one two@2 90:x@2 "},
        {"\"keeps\rCR\"", "90:keeps\rCR@1 "},
        {"endfor endwhile fail error warning warn", "37:endfor@1 44:endwhile@1 49:fail@1 49:error@1 99:warning@1 99:warn@1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(tokens(c.text)), c.expected) << c.text;
}

// The size includes one place beyond the text: the seven characters of "exactly" fit in 8, quoted
// or not, for the quotes are not counted. A null message marks a case that must succeed.
TEST_F(ScriptTokenizer, ErrorsStopWithTheirMessage) {
    struct Case {
        const char* text;
        size_t size;
        const char* message;
    } cases[] = {
        {"\"open\nline\"", 100, "Unterminated string."},
        {"\"open", 100, "No terminator on string"},
        {"\"open\\", 100, "No terminator on string"},
        {"\"toolong\"", 5, "String too long"},
        {"toolong", 5, "Value too long"},
        {"\"exactly\"", 8, nullptr},
        {"exactly", 8, nullptr},
    };
    for (const Case& c : cases) {
        // Without this, lastError could return the message of the case before.
        host.messages.clear();
        std::vector<Token> list = tokens(c.text, c.size);
        if (!c.message) {
            ASSERT_EQ(list.size(), 1u) << c.text;
            EXPECT_EQ(list[0].text, "exactly");
            continue;
        }
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back().code, -1) << c.text;
        EXPECT_EQ(lastError(), c.message) << c.text;
        EXPECT_EQ(host.messages.back().caption, "Script Error");
    }
}

// Reaching the end is a success: the pointer rests on the closing NUL and the token keeps its old
// content, so callers must look at the code before using the token.
TEST_F(ScriptTokenizer, EndOfTextIsAValidPositionWithTheBufferUnchanged) {
    std::string text = "   # only a comment";
    std::string token = "kept";
    int code = -1;
    const char* p = readToken(text.c_str(), token, 100, code);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(code, ScEndOfText);
    EXPECT_EQ(token, "kept");
    EXPECT_EQ(*p, '\0');
    // Reading again at the end stays there, so a caller may repeat the call without running past
    // the text.
    EXPECT_EQ(readToken(p, token, 100, code), p);
    EXPECT_EQ(readToken(nullptr, token, 100, code), nullptr);
    EXPECT_EQ(lastError(), "Internal error: null pointer in readToken.");
}

TEST_F(ScriptTokenizer, CurrentItemNameReplacesWholeWordDollarN) {
    ListItem item;
    item.name = "Lantern";
    runState().position.currentItem = &item;
    // "$n" is replaced where it stands as a word of its own, inside quotes too. "$name" and "x$n"
    // stay as they are, but "$n.cost" is replaced because the dot ends the name.
    EXPECT_EQ(describe(tokens("$n \"the $n\" $name x$n $n.cost")),
              "90:Lantern@1 90:the Lantern@1 90:$name@1 90:x$n@1 90:Lantern.cost@1 ");
    // The limit applies to the text after replacement: "$n" has two characters, but the name put
    // in its place has 18 and the size is 10.
    item.name = "a much longer name";
    EXPECT_EQ(tokens("$n", 10).back().code, -1);
    EXPECT_EQ(lastError(), "Value too long");
    // The item is a local, so the run state must let go of it before the test returns.
    runState().position.currentItem = nullptr;
    EXPECT_EQ(describe(tokens("$n")), "90:$n@1 ");
}

TEST_F(ScriptTokenizer, TokenStartRecordsWhereEachTokenBegan) {
    std::string text = "first\n  second";
    std::string token;
    int code = 0;
    const char* p = readToken(text.c_str(), token, 100, code);
    p = readToken(p, token, 100, code);
    // The start is the token's first character, not the place where reading resumed: five letters,
    // a line break and two blanks put "second" at offset 8.
    EXPECT_EQ(runState().tokenStart.resume, text.c_str() + 8);
    EXPECT_EQ(runState().tokenStart.line, 2);
}

struct ScanResult {
    std::string text;
    int terminator;
    int line;
    std::string rest;
};

// Collects what one scan produced, with rest as the input left after the terminator. A failed scan
// gives terminator -1, which no unsigned char can equal.
ScanResult scan(const std::string& input, const char* terminators, size_t size = 10000) {
    runState().position.line = 1;
    std::string text;
    unsigned char terminator = 0;
    const char* p = scanStatement(input.c_str(), text, size, terminators, &terminator);
    if (!p)
        return {"error", -1, runState().position.line, ""};
    return {text, terminator, runState().position.line, p};
}

// Outer blanks are dropped and the terminator is consumed. A line break between words becomes one
// space, so "a +", break, " b" yields two spaces. In quotes an escaped line break vanishes but
// still counts as a line, while the escape \n puts in CR LF and leaves the line count alone.
TEST_F(ScriptTokenizer, ScanStatementStopsAtATerminatorOutsideQuotes) {
    struct Case {
        const char* input;
        const char* terminators;
        const char* text;
        char terminator;
        int line;
        const char* rest;
    } cases[] = {
        {"  a = 1 ;rest", ";", "a = 1", ';', 1, "rest"},
        {"x = \"a;b\" + 'c;d';", ";", "x = \"a;b\" + 'c;d'", ';', 1, ""},
        {"target = value;", "=;", "target", '=', 1, " value;"},
        {"a +\r\n b;", ";", "a +  b", ';', 2, ""},
        {"a +\n b;", ";", "a +  b", ';', 2, ""},
        {"\"x\\\r\ny\";", ";", "\"xy\"", ';', 2, ""},
        {"\"x\\ny\";", ";", "\"x\r\ny\"", ';', 1, ""},
        {"\"x\\qy\";", ";", "\"x\\qy\"", ';', 1, ""},
    };
    for (const Case& c : cases) {
        ScanResult r = scan(c.input, c.terminators);
        EXPECT_EQ(r.text, c.text) << c.input;
        EXPECT_EQ(r.terminator, static_cast<unsigned char>(c.terminator)) << c.input;
        EXPECT_EQ(r.line, c.line) << c.input;
        EXPECT_EQ(r.rest, c.rest) << c.input;
    }
}

// Two messages differ by a full stop: "Unterminated string." is for text that ends inside quotes,
// "Unterminated string" for a line break inside them.
TEST_F(ScriptTokenizer, ScanStatementErrors) {
    struct Case {
        const char* input;
        size_t size;
        const char* message;
    } cases[] = {
        {"a = 1", 100, "Premature end found scanning for statement end"},
        {"a = \"open", 100, "Unterminated string."},
        {"a = \"open\\", 100, "Unterminated string."},
        {"a = \"open\r\nline\";", 100, "Unterminated string"},
        {"a = \"open\nline\";", 100, "Unterminated string"},
        {"abcdefgh;", 5, "Buffer filled while scanning"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scan(c.input, ";", c.size).terminator, -1) << c.input;
        EXPECT_EQ(lastError(), c.message) << c.input;
    }
}

TEST_F(ScriptTokenizer, ParenthesizedAndIdentifier) {
    std::string text;
    std::string input = "  (a + (b * c)) rest";
    // Nested pairs are counted, so the inner ")" does not end the expression; the outer pair is
    // left out of the result.
    const char* p = readParenthesized(input.c_str(), text, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(text, "a + (b * c)");
    EXPECT_STREQ(p, " rest");

    struct Case {
        const char* input;
        size_t size;
        const char* message;
    } errors[] = {
        {"a + b)", 100, "Missing '('"},
        {"(a + b", 100, "Missing ')' on if/for"},
        {"(a +\n b)", 100, "Missing ')' on if/for"},
        {"(a +\r\n b)", 100, "Missing ')' on if/for"},
        {"(abcdef)", 5, "Expression too long"},
    };
    for (const Case& c : errors) {
        EXPECT_EQ(readParenthesized(c.input, text, c.size), nullptr) << c.input;
        EXPECT_EQ(lastError(), c.message) << c.input;
    }

    std::string name;
    // "@" is accepted as the first character of an identifier but ends one that has already begun.
    EXPECT_STREQ(readIdentifier("@level_2+1", name, 64), "+1");
    EXPECT_EQ(name, "@level_2");
    EXPECT_STREQ(readIdentifier("a@b", name, 64), "@b");
    // A name that is too long gives null without a message, so reporting it is up to the caller.
    size_t shown = host.messages.size();
    EXPECT_EQ(readIdentifier("abcdef", name, 4), nullptr);
    EXPECT_EQ(host.messages.size(), shown);
}

// A name without an opening quote passes unchanged. restoreDoubleQuotes turns each pair of single
// quotes into one double quote, so four in a row become two.
TEST_F(ScriptTokenizer, NameQuotes) {
    std::string text = "\"Long Sword\" rest";
    EXPECT_TRUE(stripNameQuotes(text));
    EXPECT_EQ(text, "Long Sword");
    text = "plain";
    EXPECT_TRUE(stripNameQuotes(text));
    EXPECT_EQ(text, "plain");
    text = "\"open";
    EXPECT_FALSE(stripNameQuotes(text));
    EXPECT_EQ(lastError(), "Missing end quote on name");
    text = "say ''hi'' and ''''";
    restoreDoubleQuotes(text);
    EXPECT_EQ(text, "say \"hi\" and \"\"");
}

TEST_F(ScriptTokenizer, LfAndCrLfTextsCountTheSameLines) {
    const std::string text =
        "first # comment\n"
        "\"a string \\\n"
        "continued\"\n"
        "\n"
        "x = 1;\n"
        "last";
    EXPECT_EQ(describe(tokens(text)), describe(tokens(withCrLf(text))));
    EXPECT_EQ(tokens(text).back().line, 6);

    const std::string statement = "a +\n b +\n c;\nafter";
    EXPECT_EQ(scan(statement, ";").line, scan(withCrLf(statement), ";").line);
    // The CR of a CR LF must not add a second space, or the two texts would differ.
    EXPECT_EQ(scan(statement, ";").text, scan(withCrLf(statement), ";").text);
}

TEST(ScriptKeywords, TableIsSortedWithEveryCodeOnce) {
    auto table = scriptKeywords();
    ASSERT_EQ(table.size(), 93u);
    // Strictly ascending order also rules out two names that compare as equal.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(compareKeywordNames(table[i - 1].name, table[i].name), 0) << table[i].name;
    int counts[101] = {};
    for (const KeywordEntry& entry : table) {
        // These two stop the test on failure, because the code is used as an index into counts
        // just below.
        ASSERT_GE(entry.code, 0);
        ASSERT_LE(entry.code, 100);
        ++counts[entry.code];
        EXPECT_EQ(scriptKeywordCode(entry.name), entry.code);
        EXPECT_EQ(scriptKeywordCode(foldCase(entry.name)), entry.code);
    }
    // These ten codes have no keyword. Of the 101 codes from 0 to 100 that leaves 91, and the
    // second names of 49 and 99 make up the 93 entries.
    for (int punctuation : {13, 29, 46, 60, 63, 77, 79, 82, 90, 94})
        EXPECT_EQ(counts[punctuation], 0) << punctuation;
    EXPECT_EQ(counts[49], 2);
    EXPECT_EQ(counts[99], 2);
    int total = 0;
    for (int count : counts)
        total += count;
    EXPECT_EQ(total, 93);
    for (int code = 0; code <= 100; ++code)
        EXPECT_LE(counts[code], 2) << code;
    EXPECT_EQ(scriptKeywordCode("WhIlE"), ScWhile);
    // A word that merely begins with a keyword is an ordinary word.
    EXPECT_EQ(scriptKeywordCode("whiles"), ScWord);
    EXPECT_STREQ(scriptKeywordName(ScError), "error");
}

}  // namespace
}  // namespace scrivan::test
