// The text built-ins through formulas: UTF-8 lengths, positions and case, the length limits of concat
// and dupstr, format with its flags, precisions and separators, and eval with its nesting bound.
#include <gtest/gtest.h>

#include <charconv>

#include "base/numbers.h"
#include "base/settings.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// The outcome of a formula as "i:3", "f:2.5", "s:text" or "e:-39".
std::string outcome(SymbolTable* table, std::string_view formula) {
    TypedValue value;
    // On failure the result is the global error code, and value is not looked at.
    if (parseExp(table, formula, &value) != 0) return "e:" + std::to_string(ExprError);
    if (value.type == TypeString) return "s:" + std::string(textOf(value));
    if (value.type == TypeInteger) return "i:" + std::to_string(value.i);
    char buffer[32];
    // Gives the shortest digits that read back to the same number, unlike the six-decimal text the
    // built-ins use when they take a float as a text.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.f).ptr;
    return "f:" + std::string(buffer, end);
}

struct Case {
    const char* formula;
    std::string expected;
};

// Each test gets an empty running table of its own. Settings such as fractions and separators are
// not part of it and have to be put back by the test that changes them.
class TextBuiltins : public ::testing::Test {
protected:
    TextBuiltins() : table(newSymbolTable()) {}
    ~TextBuiltins() override { freeSymbolTable(table); }
    std::string evaluate(std::string_view formula) { return outcome(table, formula); }
    void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(evaluate(c.formula), c.expected) << c.formula;
    }

    test::ScriptedHost host;
    SymbolTable* table;
};

TEST_F(TextBuiltins, LengthsAndPositionsCountCharacters) {
    // Positions start at 1, so substr("abcdef", 2, 3) is "bcd". A start of 0, a start past the end
    // and a negative length all give an empty text, and a length beyond the end is cut. The
    // accented and Cyrillic letters take two bytes each, so counting bytes would split them.
    expectAll({
        {"strlen(\"h\u00BDllo\")", "i:5"},
        {"strlen(\"\")", "i:0"},
        {"strlen(12)", "i:2"},
        {"strlen(1.5)", "i:8"},  // a float argument is its six-decimal text
        {"substr(\"abcdef\", 2, 3)", "s:bcd"},
        {"substr(\"abc\", 0, 2)", "s:"},
        {"substr(\"abc\", 4, 1)", "s:"},
        {"substr(\"abc\", 2, -1)", "s:"},
        {"substr(\"abc\", 2, 99)", "s:bc"},
        {"substr(\"a\u00BD\u00E9c\", 2, 2)", "s:\u00BD\u00E9"},
        {"substr(\"\u0416\u0416\u0416\", 3, 1)", "s:\u0416"},
    });
}

TEST_F(TextBuiltins, ChrvalReadsTheLowByteAsAnEightBitCharacter) {
    // 256 + 66 is 322, whose low byte is 66, the letter B. 256 has a low byte of 0 and gives an
    // empty text, just like 0. 128 is the euro sign as in Windows-1252, where Latin-1 has a
    // control character. 233 becomes two bytes of UTF-8 but counts as one character.
    expectAll({
        {"chrval(65)", "s:A"},
        {"chrval(256 + 66)", "s:B"},
        {"chrval(0)", "s:"},
        {"chrval(256)", "s:"},
        {"chrval(189)", "s:\u00BD"},
        {"chrval(128)", "s:\u20AC"},
        {"strlen(chrval(233))", "i:1"},
    });
}

TEST_F(TextBuiltins, CaseConversionCoversLatinGreekAndCyrillic) {
    // Not a plain shift by 32: the sharp s stays, y with diaeresis goes to U+0178, and the final
    // sigma shares its capital with the ordinary one. The multiplication and division signs lie
    // exactly 32 apart among the Latin letters, so a simple range test would turn one into the
    // other.
    expectAll({
        {"toupper(\"stra\u00DFe \u00BD \u00E9t\u00E9 \u00FF\")", "s:STRA\u00DFE \u00BD \u00C9T\u00C9 \u0178"},
        {"tolower(\"\u00C0\u00C9\u00CE \u03A3\u0391 \u0416\u0401 \u0130\")", "s:\u00E0\u00E9\u00EE \u03C3\u03B1 \u0436\u0451 i"},
        {"toupper(\"\u03C2\u0451\u0101\u017E\")", "s:\u03A3\u0401\u0100\u017D"},
        {"tolower(\"\u00D7\u00F7\")", "s:\u00D7\u00F7"},  // signs stay
        {"toupper(12)", "s:12"},
    });
}

TEST_F(TextBuiltins, ConcatAndDupstrLimits) {
    // Both limits count characters, not bytes. concat accepts 16000 + 16000 = 32000 although the
    // text takes 48000 bytes, and one more character is error -3. dupstr stops at 65536: 32769
    // copies of "ab" would be 65538. In the last case the inner text doubles to 131072 characters,
    // and asking for zero copies does not avoid the error.
    expectAll({
        {"concat(\"ab\", 12)", "s:ab12"},
        {"strlen(concat(dupstr(\"\u00BD\", 16000), dupstr(\"y\", 16000)))", "i:32000"},
        {"concat(dupstr(\"x\", 16000), dupstr(\"y\", 16001))", "e:-3"},
        {"dupstr(\"ab\", 3)", "s:ababab"},
        {"dupstr(\"ab\", -2)", "s:"},
        {"dupstr(\"x\", 65537)", "e:-39"},
        {"dupstr(\"ab\", 32769)", "e:-39"},
        {"strlen(dupstr(\"\u00BD\", 65536))", "i:65536"},
        {"dupstr(replaceString(dupstr(\"x\", 65536), \"x\", \"xy\"), 0)", "e:-39"},
    });
}

TEST_F(TextBuiltins, FormatConversions) {
    // With fractions on, quarters and halves print as single characters, so 2.25 becomes 2 and a
    // quarter sign.
    setUseFractions(true);
    // Either sign flag makes a positive number show its plus; the two differ for zero, which takes
    // the sign of the flag. A digit sets the number of decimals. A conversion with no argument
    // left, or an unknown letter, loses its percent sign and prints as it stands without using up
    // an argument, so "%x%d" with 1 gives "x1".
    expectAll({
        {"format(\"%d items\", 3)", "s:3 items"},
        {"format(\"%s and %d\", \"a\", 2.25)", "s:a and 2\u00BC"},
        {"format(\"%+d\", 0)", "s:+0"},
        {"format(\"%-d\", 0)", "s:-0"},
        {"format(\"%+d|%-d\", 5, 5)", "s:+5|+5"},
        {"format(\"%+d\", -5)", "s:-5"},
        {"format(\"%2d\", 3.14159)", "s:3.14"},
        {"format(\"%+2d\", 3.14159)", "s:+3.14"},
        {"format(\"%2d\", -3.14159)", "s:-3.14"},
        {"format(\"%2d\", 3)", "s:3.00"},
        {"format(\"%0d\", 2.5)", "s:3"},  // an exact tie rounds away from zero
        {"format(\"%d\", 3.5)", "s:3\u00BD"},
        {"format(\"%d\")", "s:d"},
        {"format(\"%x%d\", 1)", "s:x1"},
        {"format(\"100%%\")", "s:100%"},
        {"format(\"50%\")", "s:50%"},
        {"format(\"%\u00BD\")", "s:\u00BD"},
        {"format(12)", "e:-18"},
        {"format()", "e:-18"},
    });
    // The setting is process-wide, so it is turned on again below for tests that run later in the
    // same program.
    setUseFractions(false);
    EXPECT_EQ(evaluate("format(\"%d\", 3.5)"), "s:3.5");
    setUseFractions(true);
}

TEST_F(TextBuiltins, FormatNumbersUseTheSystemSeparators) {
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    // The separators are read from the store once and then kept, so every change to the store in
    // this test needs another call before format sees it. With the empty store they are "," and
    // ".".
    readNumberSeparators();
    expectAll({
        {"format(\"%n\", 1234567.5)", "s:1,234,567.5"},
        {"format(\"%n\", 1234)", "s:1,234"},
        {"format(\"%2n\", 1234.5)", "s:1,234.50"},
        {"format(\"%n\", -999.25)", "s:-999.25"},
        {"format(\"%n\", \"as is\")", "s:as is"},
        {"format(\"%2d\", 1234.5)", "s:1234.50"},  // precisions without %n keep "." and no separator
    });
    store.write("intl", "sThousand", ".");
    store.write("intl", "sDecimal", ",");
    readNumberSeparators();
    EXPECT_EQ(evaluate("format(\"%n\", 1234567.5)"), "s:1.234.567,5");
    // An empty thousands separator means no grouping, while the decimal comma stays.
    store.write("intl", "sThousand", "");
    readNumberSeparators();
    EXPECT_EQ(evaluate("format(\"%1n\", 1234567.5)"), "s:1234567,5");
    // The former store goes back first and the separators are read after it; the other way round
    // they would keep the values of this test. The local store must also not stay installed once
    // the function returns.
    setSettingsStore(previous);
    readNumberSeparators();
}

TEST_F(TextBuiltins, EvalRunsTextInTheRunningTable) {
    ASSERT_NE(defineVariable(table, "strength", "12"), nullptr);
    // Inner formulas use single quotes, as they sit inside a double-quoted text. The last case
    // holds the results of two evals at once, so the second must not overwrite the text of the
    // first.
    expectAll({
        {"eval(\"1 + 2\")", "i:3"},
        {"eval(\"strength * 2\")", "i:24"},
        {"eval(5)", "i:5"},
        {"eval(\"concat('a', 'b')\")", "s:ab"},
        {"concat(eval(\"'x'\"), eval(\"'y'\"))", "s:xy"},
    });
    // Just the prefix is compared: the test asks that the call fails, not with which code.
    EXPECT_EQ(evaluate("eval(\"1 +\")").substr(0, 3), "e:-");  // the nested failure fails this one
}

TEST_F(TextBuiltins, EvalNestingIsBounded) {
    // The procedure calls itself through eval, so every round starts a new parse inside the last
    // one. Without a bound this would run until the stack is used up.
    ASSERT_NE(defineProcedure(table, "again()", "eval(\"again()\")"), nullptr);
    EXPECT_EQ(evaluate("again()"), "e:-9");
    std::string error = getExpressionError();
    EXPECT_EQ(error, "Expression too complicated");
}

}  // namespace
}  // namespace scrivan
