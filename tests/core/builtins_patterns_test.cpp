// strindex, replaceString and split through formulas: plain patterns without case, regular expressions
// between slashes with braces and groups, UTF-8 texts, empty matches, the messages of bad expressions,
// and split into an array or into variables.
#include <gtest/gtest.h>

#include <charconv>

#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// The outcome of a formula as "i:3", "f:2.5", "s:text" or "e:-39".
std::string outcome(SymbolTable* table, std::string_view formula) {
    TypedValue value;
    // Messages sent to the host do not show in this text; tests that expect them look at
    // host.messages as well.
    if (parseExp(table, formula, &value) != 0) return "e:" + std::to_string(ExprError);
    if (value.type == TypeString) return "s:" + std::string(textOf(value));
    if (value.type == TypeInteger) return "i:" + std::to_string(value.i);
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.f).ptr;
    return "f:" + std::string(buffer, end);
}

struct Case {
    const char* formula;
    std::string expected;
};

// The host collects the messages of bad expressions, so a test can check both the result and what
// was reported. The table starts empty, and the split tests add their own arrays and variables.
class PatternBuiltins : public ::testing::Test {
protected:
    PatternBuiltins() : table(newSymbolTable()) {}
    ~PatternBuiltins() override { freeSymbolTable(table); }
    std::string evaluate(std::string_view formula) { return outcome(table, formula); }
    void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(evaluate(c.formula), c.expected) << c.formula;
    }
    // The elements of an array as "a|b|c".
    std::string elements(std::string_view name) {
        Symbol* array = findSymbol(table, name);
        // Keeps an array that does not exist apart from an empty one, which gives an empty text.
        if (!array) return "missing";
        std::string joined;
        for (size_t i = 0; i < array->elements.size(); ++i) {
            if (i) joined += "|";
            const TypedValue& e = array->elements[i];
            // Elements that are not texts get a "#", so a number left over from earlier contents
            // cannot pass for a piece of text.
            joined += e.type == TypeString ? std::string(textOf(e)) : "#" + std::to_string(e.i);
        }
        return joined;
    }

    test::ScriptedHost host;
    SymbolTable* table;
};

// Positions start at 1 and count characters: in "a½b" the b is third although ½ takes two bytes in
// UTF-8. Plain patterns ignore case beyond ASCII too, so é finds É. Braces in an expression are
// ordinary characters, so {2} is found as text. An empty pattern matches at 1, and numbers are
// searched as their text.
TEST_F(PatternBuiltins, Strindex) {
    expectAll({
        {"strindex(\"Hello\", \"LL\")", "i:3"},
        {"strindex(\"Hello\", \"/l+/\")", "i:3"},
        {"strindex(\"Hello\", \"/L/\")", "i:0"},  // expressions are case-sensitive
        {"strindex(\"abc\", \"x\")", "i:0"},
        {"strindex(\"abc\", \"\")", "i:1"},
        {"strindex(\"abc\", \"//\")", "i:1"},
        {"strindex(\"a\u00BDb\", \"b\")", "i:3"},
        {"strindex(\"a\u00BDb\", \"/.b/\")", "i:2"},
        {"strindex(\"x\u00C9a\", \"\u00E9A\")", "i:2"},
        {"strindex(\"a{2}\", \"/{2}/\")", "i:2"},
        {"strindex(12345, 34)", "i:3"},
    });
    // None of these patterns, odd as some look, may be reported as a bad expression.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PatternBuiltins, StrindexReportsABadExpressionAndGivesZero) {
    EXPECT_EQ(evaluate("strindex(\"abc\", \"/(a/\")"), "i:0");
    // Stops the test when there is no message, because the next line would index an empty vector.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Error in strindex regular expression pattern: /(a/");
}

// An expression needs something between its slashes here, so "//" is replaced as plain text, while
// strindex takes it as an empty expression. For "axxb" and x* the dashes come from the empty match
// before a, the match xx, the empty match before b and the one at the end, giving -a--b-. "^"
// holds only at the start of the whole text, not after each replacement.
TEST_F(PatternBuiltins, ReplaceString) {
    expectAll({
        {"replaceString(\"a-b-c\", \"-\", \"+\")", "s:a+b+c"},
        {"replaceString(\"aXa\", \"/^a/\", \"b\")", "s:bXa"},
        {"replaceString(\"banana\", \"/a/\", \"o\")", "s:bonono"},
        {"replaceString(\"Banana\", \"AN\", \"_\")", "s:B__a"},
        {"replaceString(\"a{b}c\", \"/{b}/\", \"\")", "s:ac"},
        {"replaceString(\"cat hat\", \"/(c|h)at/\", \"dog\")", "s:dog dog"},
        {"replaceString(\"\u00BDx\u00BD\", \"\u00BD\", \"half\")", "s:halfxhalf"},
        {"replaceString(\"\u00E9t\u00E9\", \"/./\", \"e\")", "s:eee"},
        {"replaceString(\"a/b\", \"/\", \"|\")", "s:a|b"},      // too short for an expression
        {"replaceString(\"a//b\", \"//\", \"|\")", "s:a|b"},
        {"replaceString(\"axxb\", \"/x*/\", \"-\")", "s:-a--b-"},  // empty matches advance by one character
        {"replaceString(\"ab\", \"\", \"-\")", "s:-a-b-"},
        {"replaceString(\"aaa\", \"a\", \"aa\")", "s:aaaaaa"},  // a replacement is not searched again
    });
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PatternBuiltins, ReplaceStringFailsOnABadExpression) {
    // Unlike strindex, which goes on with 0, a bad expression makes the whole formula fail here.
    EXPECT_EQ(evaluate("replaceString(\"abc\", \"/a**/\", \"x\")"), "e:-18");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Illegal regular expression in replaceString: /a**/");
}

TEST_F(PatternBuiltins, SplitIntoAnArray) {
    // The old contents must vanish: split replaces the array instead of appending to it.
    ASSERT_NE(defineArray(table, "parts[]", "'old', 1"), nullptr);
    EXPECT_EQ(evaluate("split(\"a, b,c\", \"/, */\", parts)"), "i:3");
    EXPECT_EQ(elements("parts"), "a|b|c");
    // Empty pieces are kept, both between two commas and after the last one, hence four.
    EXPECT_EQ(evaluate("split(\"a,,b,\", \",\", parts)"), "i:4");
    EXPECT_EQ(elements("parts"), "a||b|");
    EXPECT_EQ(evaluate("split(\"a\u00BDb\u00BDc\", \"\u00BD\", parts)"), "i:3");
    EXPECT_EQ(elements("parts"), "a|b|c");
    // Without a match the whole text is the single piece.
    EXPECT_EQ(evaluate("split(\"abc\", \"/x/\", parts)"), "i:1");
    EXPECT_EQ(elements("parts"), "abc");
    // The expression also matches the empty text, yet no empty pieces arise: only xx and x
    // separate here.
    EXPECT_EQ(evaluate("split(\"axxbxc\", \"/x*/\", parts)"), "i:3");
    EXPECT_EQ(elements("parts"), "a|b|c");
    // An empty pattern is refused for an array, although the form with variables accepts it.
    EXPECT_EQ(evaluate("split(\"abc\", \"\", parts)"), "e:-18");
    EXPECT_EQ(evaluate("parts[2]"), "s:b") << "a failing split leaves the array as it was";
}

// The result counts the variables set, not the pieces found: "a;b" into four variables gives 4.
TEST_F(PatternBuiltins, SplitIntoVariables) {
    EXPECT_EQ(evaluate("split(\"a, b,c\", \"/, */\", \"v1\", \"v2\", \"v3\")"), "i:3");
    expectAll({{"v1", "s:a"}, {"v2", "s:b"}, {"v3", "s:c"}});
    EXPECT_EQ(evaluate("split(\"a, b,c\", \"/, */\", \"w1\", \"w2\")"), "i:2");
    expectAll({{"w1", "s:a"}, {"w2", "s:b,c"}});  // the last variable takes the rest unsearched
    EXPECT_EQ(evaluate("split(\"a;b\", \";\", \"v1\", \"v2\", \"v3\", \"v4\")"), "i:4");
    // v3 still held c from the first split, so this shows that surplus variables are emptied and
    // not skipped.
    expectAll({{"v1", "s:a"}, {"v2", "s:b"}, {"v3", "s:"}, {"v4", "s:"}});
    EXPECT_EQ(evaluate("split(\"abc\", \"\", \"c1\", \"c2\")"), "i:2");
    // An empty pattern splits off one character for each variable but the last, which takes the
    // rest.
    expectAll({{"c1", "s:a"}, {"c2", "s:bc"}});
}

TEST_F(PatternBuiltins, SplitFailures) {
    // Gives the table a symbol that exists but cannot receive a piece.
    ASSERT_NE(defineProcedure(table, "f()", "1"), nullptr);
    // Too few arguments give -5; a wrong type or an unusable name gives -18.
    expectAll({
        {"split(\"a,b\", \",\")", "e:-5"},
        {"split(1, \",\", \"v\")", "e:-18"},
        {"split(\"a,b\", 0, \"v\")", "e:-18"},
        {"split(\"a,b\", \",\", 5)", "e:-18"},
        {"split(\"a,b\", \",\", \"v\", 5)", "e:-18"},
        {"split(\"a,b\", \",\", \"f\")", "e:-18"},    // a procedure is no variable
        {"split(\"a,b\", \",\", \"max\")", "e:-18"},  // nor can a built-in's name be one
    });
    // One case had the valid name v ahead of the unusable 5, so the names are checked before the
    // first assignment.
    EXPECT_EQ(findSymbol(table, "v"), nullptr) << "a name check failing first sets nothing";
    EXPECT_EQ(evaluate("split(\"a,b\", \"/[a/\", \"v\")"), "e:-18");
    // Exactly one message also shows that the failures above reported nothing to the host; only
    // the bad expression does.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Error in split regular expression pattern: /[a/");
}

}  // namespace
}  // namespace scrivan
