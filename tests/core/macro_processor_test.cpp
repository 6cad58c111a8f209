// The macro processor: expansion of every statement, includes, conditions, arguments, messages and
// hostile input (runaway expansion, deep nesting, huge texts).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_style.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "formula/symbol_table.h"
#include "macros/macro_char_feed.h"
#include "macros/macro_processor.h"
#include "support/scripted_host.h"
#include "support/tool_run.h"

namespace scrivan {
namespace {

// The folder path comes in as a string literal from the build. Tests that include files pass
// kFixtures plus a file name as the stream's file, because an include is looked up from the folder
// of that name; the named file itself need not exist unless a test reads it.
const std::string kFixtures = std::string(SCRIVAN_FIXTURES) + "/macro";

// What one run of expand() leaves behind. The fields are copies, so they stay valid after the
// stream and the host are gone. A message and failed are separate facts: a stray character after a
// quoted value gives a message while failed stays false.
struct Expansion {
    std::string text;
    std::vector<std::string> messages;
    bool failed = false;
};

// Reads a text through a fresh stream to its end (bounded, so that a fault cannot hang the test).
Expansion expand(std::string_view input, const std::string& file = "test.mds") {
    // The host is not handed to the stream; messages reach its list because it exists while the
    // stream is read. It therefore has to be created before reading starts.
    test::ScriptedHost host;
    Expansion result;
    MacroStream stream;
    // The source only views the input and the stream keeps a pointer to the source, so both must
    // outlive the reading. Results are copied into result before this function returns.
    MacroTextSource source{input, 0, &stream};
    startMacroStream(stream, readMacroTextSource, &source, file);
    // The size is tested before the read, so at 64 MiB (67,108,864 bytes) no further character is
    // taken. The largest output expected here is 30,000,500 bytes, well below that. The character
    // is held in an int because a negative value marks the end, which a char could not tell from a
    // byte above 127.
    for (int c; result.text.size() < (64u << 20) && (c = macroReadChar(stream)) >= 0;)
        result.text.push_back(static_cast<char>(c));
    // Checks two things: reading again after the end still gives -1, also after an error has
    // stopped the stream, and the loop did not leave merely because the size bound was reached.
    EXPECT_EQ(macroReadChar(stream), -1);
    // Taken before freeMacroStream, while the stream's state still stands.
    result.failed = stream.failed;
    // Caption and style are the same for each message of the processor, so they are checked here
    // once and only the text is handed to the tests.
    for (const MessageRequest& message : host.messages) {
        EXPECT_EQ(message.caption, "Error");
        EXPECT_EQ(message.style, MsgIconError);
        result.messages.push_back(message.text);
    }
    freeMacroStream(stream);
    return result;
}

// For tables of plain literals; name labels the case in a failure. Tests that glue their input
// together from pieces declare a local C with a std::string instead, so that the built text is
// owned by the table.
struct Case {
    const char* name;
    const char* input;
    const char* output;
};

// For input that must expand without a message. The checks are EXPECT, not ASSERT, so one failing
// case does not hide those after it.
void expectExpansions(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Expansion e = expand(c.input);
        EXPECT_EQ(e.text, c.output) << c.name;
        EXPECT_TRUE(e.messages.empty()) << c.name << ": " << (e.messages.empty() ? "" : e.messages[0]);
    }
}

// A "$" is special only before "$" or "(". In "$x$$define v 1" the first "$" is followed by x and
// is output as it stands, then the statement is taken out with its line end, and $(v) gives 1:
// "$x1".
TEST(MacroProcessor, PlainTextAndLoneDollars) {
    expectExpansions({
        {"plain", "item \"Sword\"\r\nend\n", "item \"Sword\"\r\nend\n"},
        {"dollar and letter", "cost $5 $x", "cost $5 $x"},
        {"dollar at end", "a$", "a$"},
        {"dollar before dollar statement", "$x$$define v 1\n$(v)", "$x1"},
        {"empty", "", ""},
    });
}

TEST(MacroProcessor, DefinitionsAndInvocations) {
    // The line feed after "{{" and the one after "}}" are both dropped, which is why the expected
    // texts begin directly with "item". Were either kept, each case built on this definition would
    // start with an empty line.
    const char* item = "$$macro item(name, cost) {{\nitem $(name) $(cost)}}\n";
    auto with = [&](const char* rest) { return std::string(item) + rest; };
    struct C { std::string input; const char* output; };
    // A body ends at the first "}}". In "{{a}b}}}" the body is therefore "a}b" and the third brace
    // is ordinary text after the definition; it is output first and the call follows it, giving
    // "}a}b".
    std::vector<C> cases = {
        {with("$$item(Sword, 15)"), "item Sword 15"},
        {with("$$item (Sword,15)"), "item Sword 15"},                // white space before "("
        {with("$$ITEM(Axe)"), "item Axe "},                          // names without case; missing value empty
        {with("$$item(\"Long, bow\", 3)"), "item \"Long, bow\" 3"},  // quoted values keep their quotes
        {with("$$item(Sword, 15, )"), "item Sword 15"},              // an empty value at the end is dropped
        {with("$$item(a b , c)"), "item a b  c"},                    // leading blanks skipped, others kept
        {with("$$item\tSword\t15\rnext"), "item Sword 15next"},      // the tab form ends at CR
        {with("$$item\t  Mace\t2\nnext"), "item Mace 2next"},        // ... and at a line feed
        {with("$$item(\n  Bow,\n  7)"), "item Bow 7"},               // white space before each value
        {"$$macro empty() {{}}$$empty()x", "x"},
        {"$$macro b(){{a}b}}}$$b()", "}a}b"},                        // a single "}" stays
        {"$$macro\n  two ( x ,y ) {{$(y)$(x)}}$$two(1,2)", "21"},
    };
    for (const C& c : cases) {
        Expansion e = expand(c.input);
        EXPECT_EQ(e.text, c.output) << c.input;
        EXPECT_TRUE(e.messages.empty()) << c.input << ": " << (e.messages.empty() ? "" : e.messages[0]);
    }
}

// All line breaks directly after "{{" and directly after the closing "}}" go, two of each here.
// The one before "}}" belongs to the body and stays, so the call ends with "body" and a line
// break.
TEST(MacroProcessor, LineBreaksAfterDefinitionsAndAtBodyStartAreDropped) {
    Expansion e = expand("$$macro m() {{\r\n\r\nbody\r\n}}\r\n\r\nnext\r\n$$m()");
    EXPECT_EQ(e.text, "next\r\nbody\r\n");
}

// Quotes are part of a value and depend on where it lands. A reference that is the whole argument
// passes v's quotes on; inside a quoted argument they are dropped, so "<$(v)>" becomes "<x y>"
// with one pair. The same holds in a body: name "$(a)" with a quoted Bow gives one pair of quotes,
// not two. An unquoted argument of the tab form keeps $(w) as text, and it is expanded when the
// body uses it.
TEST(MacroProcessor, ArgumentValuesFromOtherValues) {
    expectExpansions({
        {"value reference", "$$define v \"x y\"\n$$macro m(a) {{[$(a)]}}$$m($(v))", "[\"x y\"]"},
        {"reference in quotes loses its quotes",
         "$$define v \"x y\"\n$$macro m(a) {{[$(a)]}}$$m(\"<$(v)>\")", "[\"<x y>\"]"},
        {"argument of the caller",
         "$$macro in(a) {{<$(a)>}}$$macro out(b) {{$$in($(b))}}$$out(7)", "<7>"},
        {"plain value is expanded where it is used",
         "$$define w 9\n$$macro m(a) {{$(a)}}$$m\tw=$(w)\r", "w=9"},
        {"quoted argument substituted inside quotes",
         "$$macro m(a) {{name \"$(a)\" raw $(a)}}$$m(\"Bow\")", "name \"Bow\" raw \"Bow\""},
    });
}

// Blanks before a value are skipped and those after it kept: "  a b " is stored as "a b ", so
// x$(v)y gives "xa b y". A single backslash at the line's end continues the line, but two do not:
// the value then ends there and keeps both. Values are stored unexpanded, so a may refer to b
// before b is defined, and a define made inside a body remains after the call.
TEST(MacroProcessor, NamedValues) {
    expectExpansions({
        {"rest of the line", "$$define v  a b \nx$(v)y", "xa b y"},
        {"carriage returns dropped", "$$define v abc\r\n$(v)", "abc"},
        {"continued line", "$$define v one\\\r\ntwo\n$(v)", "onetwo"},
        {"continued LF line", "$$define v one\\\ntwo\n$(v)", "onetwo"},
        {"other backslashes stay", "$$define v a\\nb\\\\\n$(v)", "a\\nb\\\\"},
        {"replaced", "$$define v 1\n$$define V 2\n$(v)", "2"},
        {"expanded when substituted", "$$define a <$(b)>\n$$define b 7\n$(a)", "<7>"},
        {"empty value", "$$define v\n[$(v)]", "[]"},
        {"define inside a body", "$$macro m() {{$$define v in\n$(v)}}$$m()$(v)", "inin"},
        {"inactive define", "$$define v 0\n$$macro m(a) {{$$ifdef(a)$$define v 1\n$$endif}}$$m()$(v)", "0"},
    });
}

// An argument counts as defined when its value is not empty, so $$m(1,) and $$m(1) choose the same
// branch. In the nested case the four calls take both tests through all their combinations: (1,1)
// gives "ab", (1,) "a!b", (,1) "!ab" and () "!a". $$ifdef also accepts the name of a $$define
// value.
TEST(MacroProcessor, Conditions) {
    const char* body = "$$macro m(a, b) {{$$ifdef(a)A$$else not A$$endif}}";
    auto with = [&](const char* rest) { return std::string(body) + rest; };
    struct C { std::string input; const char* output; };
    std::vector<C> cases = {
        {with("$$m(x)"), "A"},
        {with("$$m()"), " not A"},  // blanks after "else" belong to the second text
        {"$$macro m(a) {{$$ifnull(a)empty$$endif.}}$$m()$$m(1)", "empty.."},
        {"$$macro m(a,b) {{$$ifdef(a)a$$ifdef(b)b$$else!b$$endif$$else!a$$ifdef(b)b$$endif$$endif}}"
         "$$m(1,1) $$m(1,) $$m(,1) $$m()",
         "ab a!b !ab !a"},
        {"$$define v set\n$$macro m() {{$$ifdef(v)yes$$endif}}$$m()", "yes"},
        {"$$macro m(a) {{$$ifdef( a )yes$$endif}}$$m(1)", "yes"},
        // An inactive level stays inactive through "else" when the level below is inactive.
        {"$$macro m(a) {{$$ifdef(a)$$ifdef(a)x$$else y$$endif$$endif.}}$$m()", "."},
    };
    for (const C& c : cases) {
        Expansion e = expand(c.input);
        EXPECT_EQ(e.text, c.output) << c.input;
        EXPECT_TRUE(e.messages.empty()) << c.input << ": " << (e.messages.empty() ? "" : e.messages[0]);
    }
}

TEST(MacroProcessor, TenConditionLevelsAreAllowedEleventhIsRefused) {
    // Builds balanced nesting around one word; for two levels the body is
    // "$$ifdef(a)$$ifdef(a)deep$$endif$$endif". The argument is 1, so each level is active and
    // "deep" comes out only if all of them were accepted.
    auto nested = [](int levels) {
        std::string body;
        for (int i = 0; i < levels; ++i)
            body += "$$ifdef(a)";
        body += "deep";
        for (int i = 0; i < levels; ++i)
            body += "$$endif";
        return "$$macro m(a) {{" + body + "}}$$m(1)";
    };
    EXPECT_EQ(expand(nested(10)).text, "deep");
    // The eleventh $$ifdef is refused as it is opened, and the error ends the stream although the
    // matching $$endif statements follow.
    Expansion e = expand(nested(11));
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "Maximum $$if nesting level exceeded in 'm' (line 1)");
    EXPECT_TRUE(e.failed);
}

TEST(MacroProcessor, ExpressionConditionsAndValues) {
    // Argument texts that look like numbers are calculated with: for (2, 3) the test 2 > 1 holds
    // and "a + b" is 5, giving "big:5". For (1, 4) the test 1 > 1 fails, so the text after $$else
    // is used with its leading blank.
    const char* t = "$$macro t(a, b) {{$$if(a > 1)big$$else small$$endif:$$exp(\"a + b\")}}";
    auto with = [&](const char* rest) { return std::string(t) + rest; };
    struct C { std::string input; const char* output; };
    // The expression of $$if ends at its matching parenthesis, and one inside a string does not
    // count: with n = 4 the third case tests (4 - 1) * 2 = 6 together with "(" = "(". A string
    // result is output without its quotes, and 1.5 is written as 1 followed by the one-character
    // fraction, two bytes in UTF-8.
    std::vector<C> cases = {
        {with("$$t(2, 3)"), "big:5"},
        {with("$$t(1, 4)"), " small:5"},
        {"$$define n 4\n$$macro m() {{$$if((n - 1) * 2 = 6 and \"(\" = \"(\")yes$$endif}}$$m()", "yes"},
        {"$$macro m(a) {{$$if(a)set$$else unset$$endif}}$$m(x)$$m()", "set unset"},
        {"$$macro m() {{$$exp('\"q\"')$$exp(\"1.5\")}}$$m()", "q1\xC2\xBD"},
        // Not evaluated under an inactive level, so a bad expression there is no error.
        {"$$macro m(a) {{$$ifdef(a)$$if(+ +)x$$endif$$exp(\"+ +\")$$endif.}}$$m()", "."},
    };
    for (const C& c : cases) {
        Expansion e = expand(c.input);
        EXPECT_EQ(e.text, c.output) << c.input;
        EXPECT_TRUE(e.messages.empty()) << c.input << ": " << (e.messages.empty() ? "" : e.messages[0]);
    }
}

// limit is stored as the formula "2 + 3" and evaluates to 5. For a = 2 the product is 10 and 5 < 2
// fails; for a = 7 it is 35 and 5 < 7 holds, so the two calls together print "1035 over".
TEST(MacroProcessor, ExpressionsEvaluateInTheTableHandedOver) {
    SymbolTable* table = newSymbolTable();
    ASSERT_NE(defineVariable(table, "limit", "2 + 3"), nullptr);
    // The table is set for the processor as a whole, not for one stream: expand() makes its own
    // stream afterwards and still evaluates in it. A test that sets a table must therefore reset
    // it, or later tests would evaluate there too.
    setMacroSymbolTable(table);
    Expansion e = expand("$$macro m(a) {{$$exp(\"limit * a\")$$if(limit < a) over$$endif}}$$m(2)$$m(7)");
    // Reset before the table is freed, so that the processor is not left holding a pointer to
    // released memory.
    setMacroSymbolTable(nullptr);
    freeSymbolTable(table);
    EXPECT_EQ(e.text, "1035 over");
    // Back to the private table, which knows no such variable.
    EXPECT_EQ(expand("$$macro m() {{$$exp(\"7\")}}$$m()").text, "7");
}

// Where the message carries details from the expression code, only its beginning is compared, so
// that the wording of those details can change without breaking this test.
TEST(MacroProcessor, ExpressionMessages) {
    const std::string body = "$$macro b(a) {{";
    struct C { std::string input; std::string prefix; };
    std::vector<C> cases = {
        {body + "$$if(a +)x$$endif}}$$b(1)", "Bad expression in $$if: "},
        {body + "$$if (a)x$$endif}}$$b(1)", "Macro argument syntax error in 'b' (line 1)"},
        {body + "$$if(a x$$endif}}$$b(1)", "Macro argument syntax error in 'b' (line 1)"},
        {body + "$$if(" + std::string(512, '1') + ")x$$endif}}$$b(1)", "Macro argument syntax error in 'b' (line 1)"},
        {body + "$$exp(a)}}$$b(1)", "Error reading string in $$exp (line 1, macro b)"},
        {body + "$$exp \"a\")}}$$b(1)", "Missing '(' in $$exp (line 1, macro b)"},
        {body + "$$exp(\"a\"}}$$b(1)", "Missing '(' in $$exp (line 1, macro b)"},
        {body + "$$exp(\"a *\")}}$$b(1)", "Error in expression in $$exp: "},
    };
    for (const C& c : cases) {
        Expansion e = expand(c.input);
        ASSERT_EQ(e.messages.size(), 1u) << c.input;
        // rfind with position 0 looks only at the start, so this is a "starts with" test.
        EXPECT_EQ(e.messages[0].rfind(c.prefix, 0), 0u) << e.messages[0];
        // A prefix that ends in a blank announces details, so the message must be longer than it:
        // "Bad expression in $$if: " has 24 characters and needs at least 25. For a complete
        // message the size need only reach the prefix's own length.
        EXPECT_GT(e.messages[0].size(), c.prefix.size() - (c.prefix.back() == ' ' ? 0 : 1)) << e.messages[0];
        EXPECT_TRUE(e.failed);
    }
}

// The match may start anywhere and heeds case: in "Sword 15" the class [a-z]+ takes "word", so n
// is "word" and c is "15". Names are filled from the first group that matched: for "xz" the groups
// are none, x, none, z, so a gets x, b is empty, and c stays empty too because it lies past an
// unmatched group. Braces are no repetition counts, and quotes around an argument's value are
// removed before matching.
TEST(MacroProcessor, Scan) {
    expectExpansions({
        {"groups to names",
         "$$define v Sword 15\n$$macro m() {{$$scan(v, \"([a-z]+) ([0-9]+)\", n, c)$(c):$(n)}}$$m()", "15:word"},
        {"value of an argument, quotes removed",
         "$$macro m(a) {{$$scan(a, '(.*)-(.*)', x, y)$(y)$(x)}}$$m(\"l-r\")", "rl"},
        {"no match: every name empty",
         "$$define v abc\n$$macro m() {{$$scan(v, \"([0-9]+)\", n)[$(n)]}}$$m()", "[]"},
        {"first matched group first; past an unmatched group empty",
         "$$define v xz\n$$macro m() {{$$scan(v, \"(q)?(x)(y)?(z)\", a, b, c)$(a)/$(b)/$(c)}}$$m()", "x//"},
        {"names beyond the groups are empty",
         "$$define v ab\n$$macro m() {{$$scan(v, \"(a)\", p, q)$(p)[$(q)]}}$$m()", "a[]"},
        {"braces are ordinary characters",
         "$$define v a{2}\n$$macro m() {{$$scan(v, \"a(\\{.*\\})\", n)$(n)}}$$m()", "{2}"},
        {"unescaped braces too", "$$define v x{y}\n$$macro m() {{$$scan(v, \"({y})\", n)$(n)}}$$m()", "{y}"},
        {"backslash makes a character ordinary",
         "$$define v 3.5\n$$macro m() {{$$scan(v, \"([0-9])\\.([0-9])\", a, b)$(a)$(b)\"}}$$m()", "35\""},
        {"inactive scan sets nothing",
         "$$define n old\n$$macro m(a) {{$$ifdef(a)$$scan(n, \"(.)\", n)$$endif$(n)}}$$m()", "old"},
    });
}

TEST(MacroProcessor, ScanOfNineGroupsAndMore) {
    std::string nine = "(a)(b)(c)(d)(e)(f)(g)(h)(i)";
    Expansion ok = expand("$$define v abcdefghi\n$$macro m() {{$$scan(v, \"" + nine +
                          "\", n1,n2,n3,n4,n5,n6,n7,n8,n9,n10)$(n9)[$(n10)]}}$$m()");
    EXPECT_EQ(ok.text, "i[]");
    Expansion tooMany = expand("$$define v abcdefghij\n$$macro m() {{$$scan(v, \"" + nine +
                               "(j)\", n)}}$$m()");
    ASSERT_EQ(tooMany.messages.size(), 1u);
    EXPECT_EQ(tooMany.messages[0], "Error in $$scan format: " + nine + "(j) (line 2, macro m)");
}

// Both patterns can split a run of a's in very many ways; "(a|aa)*" already has 5 ways for four of
// them, and the number grows with each letter. A matcher that tries them one by one would not come
// back in useful time on a subject of the greatest allowed length. No b exists, so n is empty; k
// is set but not printed.
TEST(MacroProcessor, ScanOfHostilePatternsEndsQuickly) {
    std::string text(MaxScanSubjectChars, 'a');
    Expansion e = expand("$$define v " + text + "\n$$macro m() {{$$scan(v, \"((a*)*)*b\", n)[$(n)]"
                         "$$scan(v, \"((a|aa)*)$\", k)}}$$m()");
    EXPECT_EQ(e.text, "[]");
    EXPECT_TRUE(e.messages.empty());
}

// Uses a stream of its own instead of expand(), because the definition has to be looked up before
// the stream is freed. The macro is not called: reading to the end is enough to store it.
TEST(MacroProcessor, DescriptionsAreKeptWithTheMacroAndCutFromTheBody) {
    test::ScriptedHost host;
    MacroStream stream;
    std::string input =
        "$$macro m(a, b) {{$$macrodesc(\"Makes\\nitems \\\\ok\")  $$argdesc(b, The b\\\n value )\n"
        "$$hideMacro() x$(a)$$$$argdesc(a,\"first\")y}}";
    MacroTextSource source{input, 0, &stream};
    startMacroStream(stream, readMacroTextSource, &source, "t.mds");
    while (macroReadChar(stream) >= 0) {
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    // Found by "M" although it is defined as "m": names are compared without case.
    const MacroDefinition* m = findMacro(stream, "M");
    ASSERT_NE(m, nullptr);
    // In the quoted form \n becomes a line break and a doubled backslash a single one. The
    // unquoted form for b joins a line ended by a backslash to the next and loses the blank before
    // ")", giving "The b value".
    EXPECT_EQ(m->description, "Makes\nitems \\ok");
    EXPECT_EQ(m->argDescriptions[0], "first");
    EXPECT_EQ(m->argDescriptions[1], "The b value");
    EXPECT_TRUE(m->hidden);
    // Each description goes together with the white space after it, so the body starts at x. Of
    // the four dollars only the last two belong to $$argdesc; the first two remain as body text,
    // which leaves "$$y".
    EXPECT_EQ(m->body, "x$(a)$$y");
    EXPECT_EQ(m->argCount, 2);
    freeMacroStream(stream);
    // Freeing takes the definitions away but leaves a stream that can still be asked, and it finds
    // nothing. The checks on m stand before it because the definition goes with the stream.
    EXPECT_EQ(findMacro(stream, "m"), nullptr);
}

TEST(MacroProcessor, ErrorStatement) {
    Expansion e = expand("before\n$$macro m(a) {{$$ifdef(a)$$error(Bad value: x)$$endif ok}}$$m()\n$$m(1)\nafter");
    EXPECT_EQ(e.text, "before\n ok\n");
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "Bad value: x (m, line 3)");
    EXPECT_TRUE(e.failed);
}

// Every message of the processor, by the input that triggers it.
TEST(MacroProcessor, MessagesByTrigger) {
    // Each input must raise exactly the message given and then stop the stream.
    struct C { std::string input; std::string message; };
    const std::string m = "$$macro m(a) {{$(a)}}";
    // Left open on purpose: a case adds its statement, closes the body with "}}" and calls b,
    // because these faults appear when the body is expanded. Faults in $$argdesc and $$macrodesc
    // need no call, as these are handled when the definition is read.
    const std::string body = "$$macro b(a) {{";
    std::vector<C> cases = {
        {"$$macro m(a) {{ open", "Premature end in macro 'm' (line 1)"},
        {"$$macro m(a", "Premature end in macro 'm' (line 1)"},
        {m + "$$m(\"x", "Premature end in macro 'm' (line 1)"},
        {m + "\n$$m(x", "Premature end in macro 'm' (line 2)"},
        {m + "$$macro M(b) {{}}", "Duplicate definition of macro 'M' (line 1)"},
        {"$$macro m a {{}}", "Macro syntax error in 'm' (line 1)"},
        {"$$macro m(a;b) {{}}", "Macro syntax error in 'm' (line 1)"},
        {"$$macro m(a,,b) {{}}", "Macro syntax error in 'm' (line 1)"},
        {"$$macro (a) {{}}", "Macro syntax error in '(unknown)' (line 1)"},
        {body + "$$ifdef a)}}$$b(1)", "Macro argument syntax error in 'b' (line 1)"},
        {body + "$$ifdef()$$endif}}$$b(1)", "Macro argument syntax error in 'b' (line 1)"},
        {body + "$$ endif}}$$b(1)", "Macro argument syntax error in 'b' (line 1)"},
        {body + "$$ifdef(zz)$$endif}}$$b(1)", "Unknown macro argument in 'b': zz (line 1)"},
        {body + "$(zz)}}$$b(1)", "Unknown macro argument in 'b': zz (line 1)"},
        {"\n$(zz)", "Unknown macro argument in 'Main File': zz (line 2)"},
        {"$$nothing(1)", "Undefined macro: 'nothing' (line 1)"},
        {m + "$$m(1,2)", "Incorrect number of arguments for macro 'm' (line 1)"},
        {"$$macro m(a,b,c,d,e,f,g,h,i,j,k,l,n,o,p,q,r,s,t,u) {{}}",
         "Incorrect number of arguments for macro 'm' (line 1)"},
        {m + "$$m(" + std::string(1024, 'x') + ")", "Macro argument too long in 'm' (line 1)"},
        {m + "$$m(\"" + std::string(1022, 'x') + "\")", "Macro argument too long in 'm' (line 1)"},
        {body + "$$ifdef(a)}}\n$$b(1)", "$$Endif missing in macro 'b' (line 1)"},
        {body + "$$endif}}$$b(1)", "$$Endif found without matching $if... in 'b' (line 1)"},
        {body + "$$else}}$$b(1)", "$$Else found without matching $$if... in 'b' (line 1)"},
        {"$$macro m(a) {x}}", "Missing opening {{ for body of macro 'm' (line 1)"},
        {"$$macro m(a)", "Missing opening {{ for body of macro 'm' (line 1)"},
        {body + "$$macro x() {{}}}}$$b(1)", "$$macro may not be nested inside a macro"},
        {body + "$$include common.inc}}$$b(1)", "$$include may not be nested inside a macro"},
        {"$$include missing.inc", "Unable to open include file 'missing.inc' (line 1)"},
        {"$$include", "Unable to open include file '' (line 1)"},
        {"$$include C:common.inc", "Unable to open include file 'C:common.inc' (line 1)"},
        {m + "$$m 1", "Macro invocation m must be followed by '(' or tab (line 1)"},
        {m + "$$m($(nope))", "Undeclared value in macro argument list: nope"},
        {m + "$$m($(nope x))", "Missing ')' in macro argument list after nope"},
        {m + "$$m(\"$(nope)\")", "Undeclared value in macro argument list: nope"},
        {m + "$$m(\"$(nope\")", "Missing ')' in macro argument list after nope"},
        {"$()", "No define name found: Main File, line 1"},
        {"$(a b)", "')' missing in Main File after $(a), line 1"},
        {body + "$(a b)}}$$b(1)", "')' missing in b after $(a), line 1"},
        {body + "$$scan a}}$$b(1)", "Missing '(' in $$scan: a (line 1, macro b)"},
        {body + "$$scan(zz, \"x\", n)}}$$b(1)", "Undeclared value in $$scan: zz (line 1, macro b)"},
        {body + "$$scan(a \"x\", n)}}$$b(1)", "Missing ',' in $$scan"},
        {body + "$$scan(a, x, n)}}$$b(1)", "Error reading format in $$scan:  (line 1, macro b)"},
        {body + "$$scan(a, \"x\" n)}}$$b(1)", "Error reading format in $$scan: x (line 1, macro b)"},
        {body + "$$scan(a, \"x\n\", n)}}$$b(1)", "Error reading format in $$scan: x (line 2, macro b)"},
        {body + "$$scan(a, \"" + std::string(256, 'x') + "\", n)}}$$b(1)",
         "Error reading format in $$scan: " + std::string(255, 'x') + " (line 1, macro b)"},
        {body + "$$scan(a, \"(x\", n)}}$$b(1)", "Error in $$scan format: (x (line 1, macro b)"},
        {body + "$$scan(a, \"[x\", n)}}$$b(1)", "Error in $$scan format: [x (line 1, macro b)"},
        {"$$define v " + std::string(MaxScanSubjectChars + 1, 'x') + "\n" + body + "$$scan(v, \"x\", n)}}$$b(1)",
         "Value too long for $$scan: v (line 2, macro b)"},
        {body + "$$scan(a, \"x\", )}}$$b(1)", "Error reading arg list in $$scan (line 1, macro b)"},
        {body + "$$scan(a, \"x\", n;)}}$$b(1)", "Missing comma after n in $$scan (line 1, macro b)"},
        {"$$macro m() {{$$argdesc(a)}}", "Missing comma for $$argdesc in macro m."},
        {"$$macro m(a) {{$$argdesc(a, x}}", "Missing parentheses for $$argdesc in macro m."},
        {"$$macro m(a) {{$$argdesc(b, x)}}", "Unknown macro argument in 'm': b (line 1)"},
        {"$$macro m() {{$$macrodesc(\"x\" y)}}", "Missing closing paren in $$macrodesc in macro m"},
        {"$$macro m() {{$$m()}}$$m()", "Too many levels of macro nesting while expanding m (called from m)"},
        {"$$define x " + std::string(MaxMacroValueBytes + 1, 'x'), "Insufficient memory."},
        {"$$macro m() {{" + std::string(MaxMacroBodyBytes + 1, 'x') + "}}", "Insufficient memory."},
    };
    for (const C& c : cases) {
        // The file name puts the lookup in the fixture folder, so a case that expects an include
        // to fail fails for its own reason; missing.inc must not be added there.
        Expansion e = expand(c.input, kFixtures + "/test.mds");
        // ASSERT because messages[0] is read next. The input is cut to 80 characters in failure
        // texts, since some cases are as long as the value and body limits.
        ASSERT_FALSE(e.messages.empty()) << c.input.substr(0, 80);
        EXPECT_EQ(e.messages[0], c.message) << c.input.substr(0, 80);
        EXPECT_EQ(e.messages.size(), 1u) << c.input.substr(0, 80);
        EXPECT_TRUE(e.failed) << c.input.substr(0, 80);
    }
}

// The one message here that does not end the stream: y is reported and skipped, the comma then
// ends the first value, z is read as the second, and the text after the call is still output.
TEST(MacroProcessor, StrayCharacterAfterAValueIsShownAndReadingGoesOn) {
    Expansion e = expand("$$macro m(a, b) {{$(a)/$(b)}}$$m(\"x\"y, z) after");
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "Macro syntax error in 'm' (line 1)");
    EXPECT_EQ(e.text, "\"x\"/z after");
    EXPECT_FALSE(e.failed);
}

TEST(MacroProcessor, ArgumentCountLimits) {
    std::string names, values;
    // Builds a0 to a18 and the values 0 to 18. MaxMacroArgs is 19, so $(a18) is the last
    // parameter, and its value 18 shows that none was lost on the way.
    for (int i = 0; i < MaxMacroArgs; ++i) {
        names += (i ? ",a" : "a") + std::to_string(i);
        values += (i ? "," : "") + std::to_string(i);
    }
    Expansion ok = expand("$$macro m(" + names + ") {{$(a18)}}$$m(" + values + ")");
    EXPECT_EQ(ok.text, "18");
    EXPECT_TRUE(ok.messages.empty());
    // Twenty values are read (the last empty one dropped); a twenty-first is refused.
    EXPECT_EQ(expand("$$macro m(" + names + ") {{$(a18)}}$$m(" + values + ",)").text, "18");
    // Two more values make 21, which is refused while the list is read, before the body plays any
    // part.
    Expansion tooMany = expand("$$macro m(" + names + ") {{}}$$m(" + values + ",1,2)");
    ASSERT_EQ(tooMany.messages.size(), 1u);
    EXPECT_EQ(tooMany.messages[0], "Incorrect number of arguments for macro 'm' (line 1)");
}

// Each ½ is two bytes in UTF-8, so this argument has MaxArgumentChars characters but twice as many
// bytes. A limit counted in bytes would refuse it halfway.
TEST(MacroProcessor, ArgumentLengthCountsCharacters) {
    std::string fractions;
    for (int i = 0; i < MaxArgumentChars; ++i)
        fractions += "\xC2\xBD";  // ½
    Expansion e = expand("$$macro m(a) {{$(a)}}$$m(" + fractions + ")");
    EXPECT_TRUE(e.messages.empty());
    EXPECT_EQ(e.text, fractions);
}

TEST(MacroProcessor, LinesInMessagesFollowTheMainFile) {
    Expansion e = expand("line 1\r\nline 2\r\n$$undefined()\r\n");
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "Undefined macro: 'undefined' (line 3)");
    EXPECT_EQ(e.text, "line 1\r\nline 2\r\n");
}

// A fault inside a body stands on the body's own line (a description cut from the body keeps the
// lines after it), in the file that defines the macro, which is named with the macro and its call.
TEST(MacroProcessor, AFaultInsideABodyNamesTheBodysLineAndFile) {
    struct C {
        std::string input;
        std::string message;
    };
    const std::vector<C> cases = {
        {"$$macro m() {{\nok\n$$nope()\n}}\n\n$$m()", "Undefined macro: 'nope' (line 3)"},
        {"$$macro m() {{\n$$macrodesc(\"two\nlines\")\n$$nope()\n}}\n$$m()", "Undefined macro: 'nope' (line 4)"},
        {"$$include faults.inc\n\n$$deep(x)",
         "Undefined macro: 'endiff' (line 4)\n\n(faults.inc, macro deep, called on line 3 of main.mds)"},
        {"$$include faults.inc\n$$shore(x)",
         "')' missing in shore after $(rate), line 8\n\n(faults.inc, macro shore, called on line 2 of main.mds)"},
    };
    for (const C& c : cases) {
        Expansion e = expand(c.input, kFixtures + "/main.mds");
        ASSERT_EQ(e.messages.size(), 1u) << c.input;
        EXPECT_EQ(e.messages[0], c.message) << c.input;
    }
}

TEST(MacroProcessor, IncludeFiles) {
    std::string path = kFixtures + "/main.mds";
    std::string text;
    // Stands before the source directory is changed, so that an early return here cannot leave the
    // changed one behind for later tests.
    ASSERT_TRUE(readMacroTextFile(path, text));
    // The source directory is shared by the whole process, so the old value is kept and put back
    // right after the expansion. It is the second place an include is looked for, after the folder
    // of the including file.
    std::string previous = sourceDirectory();
    setSourceDirectory(kFixtures + "/source");
    Expansion e = expand(text, path);
    setSourceDirectory(previous);
    EXPECT_TRUE(e.messages.empty()) << (e.messages.empty() ? "" : e.messages[0]);
    EXPECT_EQ(e.text,
              "\"Macro Data Sheet file v. 1\"\n\n"
              "item \"Sword\" cost 15\n\n"
              "\n"
              "item \"Shield\" class armour\n\n"
              "\n"
              "from the source directory\n\n"
              "end\n");
}

// The file name ends at the end of the text too: an include that is the last thing in it, with no
// line end after the name, reads its file.
TEST(MacroProcessor, AnIncludeLastInTheTextReadsItsFile) {
    // The three ways a name can end: end of text, line end and blank.
    for (const char* end : {"", "\n", " "}) {
        SCOPED_TRACE(testing::Message() << "ends with '" << end << "'");
        Expansion e = expand(std::string("a\n$$include plain.inc") + end, kFixtures + "/main.mds");
        EXPECT_TRUE(e.messages.empty()) << (e.messages.empty() ? "" : e.messages[0]);
        // The character that ends the name is not part of the statement. It is output ahead of the
        // file's text, so a line feed there gives an empty line before the torch.
        EXPECT_EQ(e.text, std::string("a\n") + end + "item \"Torch\" cost 1\n");
    }
}

// The first include is found through its subfolder and opened; the error comes from the $$include
// inside it. The message shows the file's name without the folder.
TEST(MacroProcessor, IncludeFileMayNotIncludeAnother) {
    Expansion e = expand("$$include Sub/nested.inc", kFixtures + "/main.mds");
    ASSERT_EQ(e.messages.size(), 1u);
    // The line is the include file's own, and the message names it.
    EXPECT_EQ(e.messages[0], "Include files may not be nested (line 1)\n\n(nested.inc)");
}

TEST(MacroProcessor, IncludeNamesStayRelative) {
    // A leading separator is joined to the folder as text, so the name still names a file in it.
    Expansion e = expand("$$include /common.inc\n$$weapon(Bow,1)", kFixtures + "/main.mds");
    // The line feed in front of the item is the one that ended the include's name; common.inc
    // itself only defines and outputs nothing here.
    EXPECT_TRUE(e.messages.empty()) << (e.messages.empty() ? "" : e.messages[0]);
    EXPECT_EQ(e.text, "\nitem \"Bow\" cost 1\n");
    // Parent folders are allowed while the name stays inside the source directory.
    std::string savedSource = sourceDirectory();
    // The including file is in Sub, so "..\common.inc" leads up to the fixture folder. Making that
    // folder the source directory is what keeps the name inside the permitted area. The backslash
    // is accepted as a separator.
    setSourceDirectory(kFixtures);
    Expansion up = expand("$$include ..\\common.inc\n$$weapon(Axe,2)", kFixtures + "/Sub/x.mds");
    setSourceDirectory(savedSource);
    EXPECT_EQ(up.text, "\nitem \"Axe\" cost 2\n");
    // A folder is no include file.
    Expansion folder = expand("$$include Sub", kFixtures + "/main.mds");
    // Opening must fail for a folder as it does for a missing file, rather than give an empty text
    // without a message.
    ASSERT_EQ(folder.messages.size(), 1u);
    EXPECT_EQ(folder.messages[0], "Unable to open include file 'Sub' (line 1)");
}

// In Windows-1252 é is the single byte E9 and the euro sign 80, and neither can stand like that in
// UTF-8. The reader therefore falls back to that code page and returns UTF-8: C3 A9 and E2 82 AC.
TEST(MacroProcessor, IncludeFileThatIsNotUtf8IsReadAsWindows1252) {
    std::string text;
    ASSERT_TRUE(readMacroTextFile(kFixtures + "/cp1252.inc", text));
    EXPECT_EQ(text, "caf\xC3\xA9 \xE2\x82\xAC\n");
}

TEST(MacroProcessor, RunawayExpansionIsStopped) {
    struct C { std::string input; std::string message; };
    // Covers a value naming itself, two values or two macros naming each other, and a macro
    // feeding on its own argument. In the last, each level would put eight further expansions in
    // place of one, so 8, 64, 512 and so on; depth has to stop the first chain before its
    // neighbours are tried. The message names what was being expanded and the macro around it, or
    // (none) at the top.
    std::vector<C> cases = {
        {"$$define v <$(v)>\n$(v)", "Too many levels of macro nesting while expanding v (called from (none))"},
        {"$$define a $(b)\n$$define b $(a)\n$(a)",
         "Too many levels of macro nesting while expanding a (called from (none))"},
        {"$$define v $(v)\n$$macro m() {{$(v)}}$$m()",
         "Too many levels of macro nesting while expanding v (called from m)"},
        {"$$macro a() {{$$b()}}$$macro b() {{$$a()}}$$a()",
         "Too many levels of macro nesting while expanding a (called from b)"},
        {"$$macro m(x) {{$(x)$(x)$(x)$(x)$(x)$(x)$(x)$(x)}}$$define v $$m($(v))\n$(v)",
         "Too many levels of macro nesting while expanding x (called from m)"},
    };
    for (const C& c : cases) {
        Expansion e = expand(c.input);
        ASSERT_EQ(e.messages.size(), 1u) << c.input;
        EXPECT_EQ(e.messages[0], c.message) << c.input;
        EXPECT_TRUE(e.failed);
    }
}

TEST(MacroProcessor, ExpansionOutputIsBounded) {
    // Each level doubles the text: 2^15 copies pass the output's limit long before the depth limit.
    std::string input;
    input += "$$macro l0() {{xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx}}";
    // Each level calls the one below four times, so l9 stands for 4 to the 9th, or 262,144, copies
    // of the text in l0, while only ten levels deep. It is the amount of output that has to stop
    // it, not the nesting.
    for (int i = 1; i < 10; ++i)
        input += "$$macro l" + std::to_string(i) + "() {{$$l" + std::to_string(i - 1) + "()$$l" +
                 std::to_string(i - 1) + "()$$l" + std::to_string(i - 1) + "()$$l" + std::to_string(i - 1) + "()}}";
    input += "$$l9()";
    Expansion e = expand(input);
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "Insufficient memory.");
    // An expansion is handed out only once it is complete, so one that breaks off leaves no
    // partial text.
    EXPECT_TRUE(e.text.empty());
}

TEST(MacroProcessor, ExpansionWorkIsBoundedWhenNothingIsOutput) {
    // Twenty calls per level over nine levels output nothing yet would read 20^9 bodies.
    std::string input = "$$macro l0() {{}}";
    for (int i = 1; i < 10; ++i) {
        // The l0 body is empty, so neither the output limit nor the depth limit applies; only a
        // count of the work done can end this.
        input += "$$macro l" + std::to_string(i) + "() {{";
        for (int k = 0; k < 20; ++k)
            input += "$$l" + std::to_string(i - 1) + "()";
        input += "}}";
    }
    std::string calls;
    // The first $$l9() already exceeds the bound. The 199 calls after it show that a stopped
    // stream reads no further, since just one message is expected.
    for (int k = 0; k < 200; ++k)
        calls += "$$l9()";
    Expansion e = expand(input + calls);
    ASSERT_EQ(e.messages.size(), 1u);
    // Only the start is compared: which level is being expanded when the count runs out depends on
    // the size of the bound.
    EXPECT_EQ(e.messages[0].rfind("Macro expansion too long while expanding l", 0), 0u) << e.messages[0];
    EXPECT_TRUE(e.failed);
}

// Counterpart to the two limits above: they must not add up over separate calls at the top level.
// Each $$big() gives 2 × 30,000 letters and the line feed after it, 60,001 bytes, and 500 of them
// make 30,000,500, which is still under the bound in expand().
TEST(MacroProcessor, ManyTopLevelExpansionsOfTheLimitStillWork) {
    std::string input = "$$macro half() {{" + std::string(30000, 'x') + "}}$$macro big() {{$$half()$$half()}}";
    std::string calls;
    for (int k = 0; k < 500; ++k)
        calls += "$$big()\n";
    Expansion e = expand(input + calls);
    EXPECT_TRUE(e.messages.empty()) << (e.messages.empty() ? "" : e.messages[0]);
    EXPECT_EQ(e.text.size(), 500u * 60001u);
}

TEST(MacroProcessor, HugeOrUnterminatedInputEndsWithAMessage) {
    struct C { std::string input; std::string message; };
    // An overlong parameter name is accepted, which the empty message in the first case stands
    // for. The unclosed argument is reported as too long and not as a premature end, so reading
    // stops at the limit instead of running through the two million characters. Names are cut for
    // display: 31 characters for a macro, 127 for a value.
    std::vector<C> cases = {
        {"$$macro m(" + std::string(100000, 'a') + ") {{}}$$m(1)", ""},
        {"$$macro m(a) {{}}$$m(" + std::string(2000000, 'x'), "Macro argument too long in 'm' (line 1)"},
        {"$$macro m(a) {{" + std::string(2000000, 'x'), "Insufficient memory."},
        {"$$define v " + std::string(2000000, 'x') + "\n", "Insufficient memory."},
        {"$$" + std::string(2000000, 'n') + "()", "Undefined macro: '" + std::string(31, 'n') + "' (line 1)"},
        {"$(" + std::string(2000000, 'n') + ")",
         "Unknown macro argument in 'Main File': " + std::string(127, 'n') + " (line 1)"},
        {"$$include " + std::string(5000, 'n'), "Unable to open include file '" + std::string(1024, 'n') + "' (line 1)"},
    };
    for (const C& c : cases) {
        Expansion e = expand(c.input);
        // No message is expected, so the comparison below, which reads messages[0], must be
        // skipped.
        if (c.message.empty()) {
            EXPECT_TRUE(e.messages.empty());
            continue;
        }
        ASSERT_FALSE(e.messages.empty()) << c.message;
        // Comparing 200 characters keeps failure texts readable. For the long include name these
        // are the 29 characters of wording and 171 letters of the name.
        EXPECT_EQ(e.messages[0].substr(0, 200), c.message.substr(0, 200));
        EXPECT_TRUE(e.failed);
    }
}

// After the first source has ended, the same stream goes on with a second one. Both m and v come
// from the first text, so "<3>" can appear only if the restart kept macros and values alike. The
// strings defs and use are only viewed by their sources and must live until the reading is done.
TEST(MacroProcessor, StreamRestartKeepsDefinitions) {
    test::ScriptedHost host;
    MacroStream stream;
    std::string defs = "$$macro m(a) {{<$(a)>}}$$define v 3\n";
    MacroTextSource first{defs, 0, &stream};
    startMacroStream(stream, readMacroTextSource, &first, "t.prt");
    while (macroReadChar(stream) >= 0) {
    }
    std::string use = "$$m($(v))";
    MacroTextSource second{use, 0, &stream};
    restartMacroSource(stream, readMacroTextSource, &second);
    std::string out;
    for (int c; (c = macroReadChar(stream)) >= 0;)
        out.push_back(static_cast<char>(c));
    EXPECT_EQ(out, "<3>");
    EXPECT_TRUE(host.messages.empty());
    freeMacroStream(stream);
}

// A stored file read through the macro processor as the tokenizer reads it: the block reader's line
// ends advance the stream's line, and a peeked character is the next one read.
TEST(MacroProcessor, StoredFileThroughTheCharacterFeed) {
    test::ScriptedHost host;
    StoredFileReader reader;
    // Packs the text into the block container and opens it from memory, so no file on disk is
    // needed.
    openStoredBytes(reader, packBlocks("\"Macro Data Sheet file v. 1\"\r\n$$define v x\r\n$x$(v)\r\n$$bad()\r\n"),
                    "feed.mds");
    MacroStream stream;
    MacroCharFeed feed(stream);
    // Reader, feed and stream refer to each other: the stream draws its text from the reader, and
    // the reader reports line ends to the stream through the feed. The link has to be set before
    // the stream starts, or lines read earlier would not be counted.
    reader.macroFeed = &feed;
    startMacroStream(stream, readStoredFileMacroSource, &reader, "feed.mds");
    std::string out;
    for (;;) {
        // Peeking twice must give the same character, so a peek may not use it up. The end is seen
        // by a peek as well, as the same negative value that the read then returns.
        int peeked = feed.peekChar();
        EXPECT_EQ(feed.peekChar(), peeked);
        int c = feed.readChar();
        // ASSERT ends the test at the first difference; once the two are out of step, the
        // characters that follow tell nothing more.
        ASSERT_EQ(c, peeked);
        if (c < 0)
            break;
        out.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(out, "\"Macro Data Sheet file v. 1\"\r\n$xx\r\n");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Undefined macro: 'bad' (line 4)");
    EXPECT_EQ(feed.lineNumber(), 4);
    freeMacroStream(stream);
}

// The tool prints the expansion on stdout and the messages with file and line on stderr.
TEST(MacroTool, PrintsExpansionAndMessages) {
    std::string dir = testing::TempDir();
    std::string input = dir + "/tool_input.mds";
    {
        // The block closes the file at its end, so the whole text is on disk before the tool opens
        // it.
        std::ofstream out(input, std::ios::binary);
        out << "a\n$$include common.inc\n$$weapon(Bow, 4)\n$$nope()\n";
    }
    std::string outFile = dir + "/tool_out.txt", errFile = dir + "/tool_err.txt";
    // The two outputs go to separate files, so that the test can tell expansion from messages.
    // Paths are quoted because the temporary folder may contain blanks.
    std::string command = scrivan::test::toolPrefix() + " macro --source \"" + kFixtures + "\" \"" + input +
                          "\" >\"" + outFile + "\" 2>\"" + errFile + "\"";
    int status = std::system(command.c_str());
    // An error message in the expansion must show in the exit status, although the text before it
    // was printed.
    EXPECT_NE(status, 0);
    auto slurp = [](const std::string& path) {
        // Opened in binary so that line ends are compared exactly as the tool wrote them.
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    EXPECT_EQ(slurp(outFile), "a\n\nitem \"Bow\" cost 4\n\n");
    // The tool puts the input path as it was given, the line and the caption before the message,
    // whose own line number stays in it.
    EXPECT_EQ(slurp(errFile), input + ":4: Error: Undefined macro: 'nope' (line 4)\n");
    // Without an input file the tool must fail too.
    EXPECT_NE(std::system((scrivan::test::toolPrefix() + " macro >/dev/null 2>&1").c_str()), 0);

    // The same text stored in the container gives the same expansion.
    std::string stored = dir + "/tool_input_stored.mds";
    {
        // Neither option nor file name tells the tool that this input is packed; it has to
        // recognize that from the content. The text has no bad call, so this run must end with
        // status 0 and an empty error output.
        std::vector<uint8_t> bytes = packBlocks("\"Macro Data Sheet file v. 1\"\n$$include common.inc\n$$weapon(Bow, 4)\n");
        std::ofstream out(stored, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    command = scrivan::test::toolPrefix() + " macro --source \"" + kFixtures + "\" \"" + stored + "\" >\"" +
              outFile + "\" 2>\"" + errFile + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(slurp(outFile), "\"Macro Data Sheet file v. 1\"\n\nitem \"Bow\" cost 4\n\n");
    EXPECT_EQ(slurp(errFile), "");
}

}  // namespace
}  // namespace scrivan
