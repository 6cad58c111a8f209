// The statement interpreter and control flow: the truth rules of if, for and while, the skip table,
// the errors of the dispatcher and of the blocks with their lines, include and exec, and the same
// results and line numbers for LF and CR LF texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "script/run_state.h"
#include "script_test_support.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

// Runs short script texts on a small sheet and compares one string for each: the value of the
// script variable r, or the error message followed by " @" and its line number. Nearly every test
// is a table of scripts that goes through outcome(), so a script has to leave its result in r.
// Include and exec tests first write the files that the script names, and look at the sheet's own
// variables when the effect lies there. The run state is checked after failures too, because the
// include depth and the current item must not leak into the next run.
class ScriptInterpreter : public ::testing::Test, public ScriptTestBase {
protected:
    void SetUp() override {
        sheet = loadScriptSheet();
        ASSERT_NE(sheet, nullptr) << host.lastText();
        host.messages.clear();
    }
    // Runs the text; the script variable r afterwards, or the error and its line.
    std::string outcome(const std::string& text) {
        host.messages.clear();
        if (runText(*sheet, text))
            return scriptVariable(*sheet, "r");
        // A script can stop without a message, as return and exit do at the outermost level.
        if (host.messages.empty())
            return "failed quietly";
        std::string message = lastError();
        // The label ", line: " is 8 characters long, so the number starts at line + 8 and ends
        // before the next character that is not a digit.
        size_t line = host.lastText().find(", line: ");
        return message + " @" + host.lastText().substr(line + 8, host.lastText().find_first_not_of("0123456789", line + 8) - line - 8);
    }
    EngineSheet sheet;
};

// The conditions do not all judge a text alike. if takes "0" as false and "abc" as true, but while
// goes on as long as the text is not empty: s = "0" loops until r is 3 and s is set to "". A
// number is true only if something other than 0 remains without its fraction, so 0.5 is false.
TEST_F(ScriptInterpreter, TruthRulesAndBranches) {
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"r = 0; if (1) r = 1; endif", "1"},
        {"r = 0; if (0) r = 1; else r = 2; endif", "2"},
        {"r = 0; if (0) r = 1; elseif (0) r = 2; elseif (3) r = 3; else r = 4; endif", "3"},
        {"r = 0; if (1) r = 1; elseif (1) r = 2; else r = 3; endif", "1"},
        {"r = 0; if (\"0\") r = 1; else r = 2; endif", "2"},
        {"r = 0; if (\"abc\") r = 1; endif", "1"},
        {"r = 0; if (0.5) r = 1; else r = 2; endif", "2"},
        {"r = 0; if (0) if (1) r = 9; endif else r = 2; endif", "2"},
        {"r = 0; if (1) r = 5;", "5"},
        {"r = 7; if (0) r = 1; endif", "7"},
        {"r = 0; s = \"0\"; while (s) r = r + 1; if (r = 3) s = \"\"; endif endwhile", "3"},
        {"r = 0; while (0.0) r = 1; endwhile", "0"},
        {"r = 0; for (i = 1; i <= 3; i = i + 1) r = r + i; endfor r = r * 10 + i;", "64"},
        {"i = 99; r = 0; for (i = 2; i < 4; i = i + 1) r = r + 1; endfor", "2"},
        {"r = 0; for (i = 1; i < 3; ) r = r + 1; i = i + 1; endfor", "2"},
        {"r = 0; for (i = 0; i < 2; i = i + 1) for (j = 0; j < 3; j = j + 1) r = r + 1; endfor endfor", "6"},
        {"r = 1; ; end copyright \"me\" r = r + 1;", "2"},
        {"r = 1; convlevels 1 2 r = 2; r = r + 1;", "2"},
    };
    // In the loop that gives 64, r adds 1 + 2 + 3 and i is left at 4, the value that failed the
    // test, so 6 * 10 + 4. The increment part may be empty if the body moves the variable itself.
    // An if that is taken may also run to the end of the text without its endif.
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.script), c.expected) << c.script;
}

TEST_F(ScriptInterpreter, ASkippedBranchPassesOverEveryStatementForm) {
    // Nothing in the skipped branch runs, but its extent must still be found. The traps are a
    // semicolon inside quotes, an inner if with its own elseif and endif, bodies in braces, nested
    // parentheses, and a line of statements without semicolons. Taking any of them wrongly would
    // miss the outer elseif, and r would stay 0.
    std::string skipped =
        "r = 0;\n"
        "if (0)\n"
        "  add \"Sword; long\" to Gear;\n"
        "  option \"x\";\n"
        "  var a = 1; array b[2] = 1, 2; func f(x) = x;\n"
        "  for (i = 1; i < 2; i = i + 1) x = 1; endfor\n"
        "  while (1) x = 1; endwhile\n"
        "  foreach (Skills) x = 1; endforeach\n"
        "  list Skills destination Gear; \"Tide Lore\" ~ x = 1; end skip; endlist\n"
        "  item Skills x = 1; enditem\n"
        "  options ~ a ~ end endoptions\n"
        "  menuitem \"M\" { call m(); }\n"
        "  submenu \"S\"; menuitem \"A\" { } endsubmenu\n"
        "  g(1, (2, 3));\n"
        "  include lib.inc;\n"
        "  if (1) x = 1; elseif (2) x = 2; else x = 3; endif\n"
        "  title \"t\" copyright c unconverted u destination d\n"
        "elseif (1)\n"
        "  r = 1;\n"
        "endif";
    EXPECT_EQ(outcome(skipped), "1");
    // The same text with CR LF, because a CR taken as part of a word would hide the keywords that
    // end a block.
    EXPECT_EQ(outcome(withCrLf(skipped)), "1");
}

TEST_F(ScriptInterpreter, ErrorsWithTheirLines) {
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"r = 1;\nif (0)\n  r = 2;\n", "Missing endif on if starting at line 2 @4"},
        {"if (1) r = 1; end", "Missing endif on if starting at line 1 @1"},
        {"if (0) r = 1; else r = 2; end", "Missing endif on if starting at line 1 @1"},
        {"if (1) r = 1; else r = 2; else r = 3; endif", "Missing endif on if starting at line 1 @1"},
        {"r = 1;\nelse", "Misplaced endif/else/elseif @2"},
        {"endfor", "Unknown command: endfor @1"},
        {"\n\ngamesystem a b", "Unknown command: gamesystem @3"},
        {"if (1 +) r = 1; endif", "Error in if expression: 1 + @1"},
        {"if (1\n) endif", "Missing ')' on if/for @1"},
        {"for (i = 1; i < 3) endfor", "Expected semicolon for for @1"},
        {"for (i 1; i; ) endfor", "Expected variable name in for assignment @1"},
        {"for (i = 1; i < 3; j = j + 1) endfor", "The same variable name must be used in the initialization and "
                                                 "increment parts of the for @1"},
        {"for (i = 1; i < 3; i = i + 1)\n r = 1;\n", "Premature end of script @3"},
        {"for (i = 1; i +; i = i + 1) endfor", "Unable to evaluate control expression: i + @1"},
        {"for (i = 1; i < 3; i = i +) endfor", "Unable to evaluate increment expression: i + @1"},
        {"while (1 +) endwhile", "Unable to evaluate control expression: 1 + @1"},
        {"if (0) endfor endif", "Unmatched endfor found @1"},
        {"if (0) x = add; endif", "Keyword \"add\" found; expecting semicolon @1"},
        {"if (0) sub f { } endif", "Subroutine may not be define here. @1"},
        {"if (0)\n\n r = 1;", "Missing endif on if starting at line 1 @3"},
        {"if (0) if (1) r = 1; \n\n", "Error in if -- endif may be missing. @1"},
        {"if (0) menuitem \"x\" ; endif", "Never found body of menuitem -- no '{' found. @1"},
        {"add \"Sword\";", "Period missing between list and item names @1"},
        {"\nopenwindow \"Nowhere\";", "No window named Nowhere found for openwindow @2"},
        {"option \"x\";", "No current item for option @1"},
        {"if (1) scriptmode endif", "scriptmode command may appear only at outermost level of script. @1"},
        {"foreach (Nowhere) endforeach", "Can't find list window Nowhere @1"},
        {"foreach (*Nowhere) endforeach", "Can't find data list Nowhere @1"},
        {"return 1 +;", "Error in return expression: 1 + @1"},
        {"r = 1; return;", "failed quietly"},
        {"r = 1; exit r = 2;", "failed quietly"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.script), c.expected) << c.script;
}

TEST_F(ScriptInterpreter, LongConditionsAndPartsAreUsedWhole) {
    // 200 characters: longer than the 127 at which parts were once cut.
    std::string sum = "0";
    // Builds 0 followed by 66 times " +1", which evaluates to 66.
    for (int i = 0; i < 66; ++i)
        sum += " +1";
    EXPECT_EQ(outcome("r = 0; if (" + sum + " = 66) r = 1; endif"), "1");
    // Starts at 66 and runs for 66 and 67, so two rounds; a shortened start value would give more.
    EXPECT_EQ(outcome("r = 0; for (i = " + sum + "; i < 68; i = i + 1) r = r + 1; endfor"), "2");
    EXPECT_EQ(outcome("r = 0; n = 0; while (n < " + sum + ") n = n + 1; endwhile r = n;"), "66");
    // Being used whole has a limit: the condition above, a little over 200 characters, is
    // accepted, and 300 characters are refused with a message instead of being cut.
    std::string tooLong(300, '1');
    EXPECT_EQ(outcome("if (" + tooLong + ") endif"), "Expression too long @1");
}

TEST_F(ScriptInterpreter, LfAndCrLfScriptsGiveTheSameResultsAndLines) {
    // Each script has a construct that crosses or meets a line end: an expression continued on the
    // next line, a comment followed by an unclosed string, a statement without its semicolon, and
    // a string continued with a backslash.
    const char* scripts[] = {
        "r = 0;\nfor (i = 0; i < 3; i = i + 1)\n  r = r + \n 2;\nendfor\n",
        "r = 1;\n# comment\nx = \"a\n",
        "r = 1;\n\n\nif (r = 1)\n  q = 2\n",
        "r = \"line \\\n two\";\n\nnope;\n",
    };
    for (const char* script : scripts) {
        std::string lf = outcome(script);
        std::string crlf = outcome(withCrLf(script));
        // Equality alone would also hold if both forms were wrong in the same way, so the values
        // are pinned down after the loop.
        EXPECT_EQ(lf, crlf) << script;
    }
    EXPECT_EQ(outcome(scripts[0]), "6");
    EXPECT_EQ(outcome(scripts[1]), "Unterminated string @3");
    EXPECT_EQ(outcome(scripts[2]), "Premature end found scanning for statement end @6");
    EXPECT_EQ(outcome(scripts[3]), "Illegal command or '=' expected for assignment @4");
}

TEST_F(ScriptInterpreter, IncludeRunsAnotherFilesStatements) {
    writeScript("lib.inc", "r = r + 1;\n\nsub twice(x) { return x * 2; }\n");
    writeScript("bad.inc", "r = 5;\n\n  broken;\n");
    writeScript("self.inc", "include self.inc;\n");
    // The file raises r from 1 to 2 and its subroutine stays callable after the include, giving 4.
    EXPECT_EQ(outcome("r = 1; include lib.inc; r = twice(r);"), "4");
    EXPECT_EQ(outcome("include missing.inc;"), "Can't open include file missing.inc @1");
    EXPECT_EQ(outcome("r = 0;\ninclude bad.inc;"), "Illegal command or '=' expected for assignment @3");
    EXPECT_NE(host.lastText().find("File: bad.inc, line: 3"), std::string::npos) << host.lastText();
    EXPECT_EQ(outcome("include self.inc;"), "Include files nested too deeply: self.inc @1");
    // The self-including file fails at the deepest level; each level entered must be left again,
    // or later includes would have less depth to use.
    EXPECT_EQ(runState().includeDepth, 0);
}

TEST_F(ScriptInterpreter, ExecContinuesInAnotherFile) {
    // Writes to a variable of the sheet, since a script variable set here would not belong to the
    // table of the script that did the exec.
    writeScript("next.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\n\n$@Budget = $@Budget + 10;\n");
    writeScript("other.scp", "\"Conversion script v. 1\"\ngamesystem Other Test\nr = 99;\n");
    writeScript("broken.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\n\n\nnope;\n");
    // The statements after the exec are abandoned; the file continues with a fresh script table.
    EXPECT_EQ(outcome("r = 1; for (i = 0; i < 5; i = i + 1) exec next.scp; endfor $@Wit = 1000;"), "1");
    // The budget grows by 10 once although the loop asked for five rounds, so the exec also ends
    // the loop around it.
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "110");
    EXPECT_EQ(sheetVariable(*sheet, "Wit"), "12");
    EXPECT_EQ(outcome("r = 1; exec other.scp; r = 2;"),
              "You have attempted to exec a Other script on a Test character sheet. @3");
    // Lines are counted from the top of the file, header included: two header lines, two blank
    // ones, then the faulty word.
    EXPECT_EQ(outcome("exec broken.scp;"), "Illegal command or '=' expected for assignment @5");
    EXPECT_NE(host.lastText().find("File: broken.scp, line: 5"), std::string::npos) << host.lastText();
}

TEST_F(ScriptInterpreter, ForeachVisitsSublistChildrenWithTheItemCurrent) {
    // $n and $l are read from the item being visited, so the text shows both the order and that
    // the current item changes with every round. Entries of a sublist come directly after the
    // entry that holds them.
    EXPECT_EQ(outcome("r = \"\"; foreach (Skills) r = concat(r, \"$n:$l,\"); endforeach"),
              "Tide Lore:2,Fast Talk:1,Crafts:0,Lampwright:3,Boatwright:1,Sling:1,");
    // The loop must clear the current item when it ends, or later statements would work on the
    // last one visited.
    EXPECT_EQ(runState().position.currentItem, nullptr);
    // Gear has no items on this sheet, so the body never runs and r stays 0.
    EXPECT_EQ(outcome("r = 0; foreach (Gear) r = 1; endforeach"), "0");
    EXPECT_EQ(outcome("foreach (Skills) x = $q; endforeach"), "Error in assignment expression (may be missing "
                                                               "semicolon): $q @1");
    // The failure happens on the first round, and the message still names the item that was
    // current then.
    EXPECT_NE(host.lastText().find("Current Item: Tide Lore"), std::string::npos) << host.lastText();
}


// Names that come from a script are files of the data folder: ".." may move inside it, and no name
// reaches a file outside it, by an absolute name, by climbing out, or through a link.
TEST_F(ScriptInterpreter, IncludeAndExecReadOnlyFilesOfTheDataFolder) {
    namespace fs = std::filesystem;
    writeScript("lib.inc", "r = r + 1;\n");
    // The folder must exist for "sub/../lib.inc" to pass through it and come back inside.
    fs::create_directories(folder() / "sub");
    // The name is the data folder's own path with a suffix, so the file lies beside the folder
    // while its path starts with the same characters. A comparison of the text alone would accept
    // it.
    fs::path outside = folder().string() + "-outside.inc";
    { std::ofstream(outside) << "r = 666;\n"; }
    // The link itself lies in the data folder and only its target is outside, so the name alone
    // does not give it away.
    fs::create_symlink(outside, folder() / "link.inc");
    std::string away = "../" + outside.filename().string();
    struct Case {
        std::string statement;
        bool read;
    } cases[] = {
        {"include sub/../lib.inc;", true},
        {"include " + outside.string() + ";", false},
        {"include " + away + ";", false},
        {"include sub/../../" + outside.filename().string() + ";", false},
        {"include link.inc;", false},
        {"exec " + away + ";", false},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        // r is 1 before the statement, so afterwards 2 means lib.inc ran and 666 means the outside
        // file did. The return value is not needed.
        runText(*sheet, "r = 1; " + c.statement);
        if (c.read) {
            EXPECT_EQ(scriptVariable(*sheet, "r"), "2") << c.statement;
            EXPECT_TRUE(host.messages.empty()) << c.statement << ": " << host.lastText();
        } else {
            EXPECT_NE(scriptVariable(*sheet, "r"), "666") << c.statement;
            // Exactly one message: the refusal must not be followed by a second one about a file
            // that cannot be opened.
            ASSERT_EQ(host.messages.size(), 1u) << c.statement;
            EXPECT_EQ(host.messages[0].caption, "File Not Read") << c.statement;
        }
    }
    // The file lies outside the test's folder, so the test removes it itself.
    fs::remove(outside);
}

}  // namespace
}  // namespace scrivan::test
