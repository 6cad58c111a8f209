// The entry points: the shared result buffer, error codes and texts, item evaluation, the report of a
// failed expression, bounded nesting of evaluations, the user interrupt, and scrivan-tool eval.
#include <gtest/gtest.h>

#include <memory>

#include "base/message_style.h"
#include "expression_test_support.h"
#include "formula/interpreter.h"
#include "support/scripted_host.h"
#include "support/tool_run.h"

namespace scrivan::test {
namespace {

// Formulas are evaluated here the way callers do it, through parseExp and evaluateForItem, against
// a fresh symbol table and a scripted host that records messages and answers them. A call returns
// 0 and fills the result, or returns -1, leaves the result alone and describes the failure in
// ExprError and getExpressionError. Text results point into one shared buffer, so the next text
// result replaces them. Some tests swap a built-in for a probe to see what the interpreter passes
// to it. The last ones run the command-line tool and compare its output and exit status.
class Entry : public ::testing::Test {
protected:
    ScriptedHost host;
    SymbolTable table;
};

TEST_F(Entry, StringResultsShareOneBuffer) {
    TypedValue first = integerValue(0), second = integerValue(0);
    ASSERT_EQ(parseExp(&table, "'first one'", &first), 0);
    ASSERT_EQ(first.type, TypeString);
    EXPECT_STREQ(first.s, "first one");
    ASSERT_EQ(parseExp(&table, "'second'", &second), 0);
    // Both results hold the same pointer, so the second evaluation has changed the text of the
    // first. A caller that needs a text for longer must copy it.
    EXPECT_EQ(first.s, second.s);
    EXPECT_STREQ(first.s, "second");
    // A longer text needs a larger buffer: the earlier results are no longer valid.
    ASSERT_EQ(parseExp(&table, "'a much longer text than before'", &second), 0);
    EXPECT_STREQ(second.s, "a much longer text than before");
    freeExpressionBuffers();
}

TEST_F(Entry, FailuresLeaveTheResultAndSetTheErrorText) {
    TypedValue result = integerValue(77);
    // A built-in has no value without bonus to read, so ~max fails as an undefined symbol. The
    // message keeps the prefix as it was written.
    EXPECT_EQ(parseExp(&table, "1 + ~max", &result), -1);
    EXPECT_EQ(result.i, 77);
    EXPECT_EQ(ExprError, ErrSymbolUndefined);
    EXPECT_EQ(getExpressionError(), "Symbol undefined ~max");
    // Ten bytes hold nine characters and the closing zero, so the message is cut after "Symbol
    // un".
    char small[10];
    getExpressionError(small, sizeof small);
    EXPECT_STREQ(small, "Symbol un");
    // A run that fails leaves the result as the caller had it, type included.
    TypedValue number = floatValue(2.5f);
    EXPECT_EQ(parseExp(&table, "rand()", &number), -1);
    EXPECT_EQ(ExprError, ErrStackUnderflow);
    EXPECT_EQ(outcomeOf(number), Outcome::number(2.5f));
    TypedValue text = integerValue(0);
    ASSERT_EQ(parseExp(&table, "'kept'", &text), 0);
    // The formula handles a text of its own before rand() finds no value. The shared buffer must
    // still hold "kept" afterwards, since the caller's result points into it.
    EXPECT_EQ(evaluateForItem(&table, nullptr, nullptr, "1 + 'x' + rand()", &text), -1);
    EXPECT_EQ(outcomeOf(text), Outcome::text("kept"));

    ASSERT_EQ(parseExp(&table, "1", &result), 0);
    // A success clears the error of the call before, so the message describes the latest
    // evaluation.
    EXPECT_EQ(getExpressionError(), "No error");

    // Without a table, formulas made of constants still work, and any name is refused.
    EXPECT_EQ(parseExp(nullptr, "2 * 3", &result), 0);
    EXPECT_EQ(result.i, 6);
    EXPECT_EQ(parseExp(nullptr, "x", &result), -1);
    EXPECT_EQ(getExpressionError(), "Only constants allowed");

    // Negative codes without a text are quoted by number; a code that is not negative reads as no
    // error.
    EXPECT_EQ(expressionErrorText(-40), "Unknown error -40");
    EXPECT_EQ(expressionErrorText(7), "No error");
    EXPECT_EQ(expressionErrorText(ErrTooComplicated), "Expression too complicated");
}

TEST_F(Entry, EvaluateForItemSetsAndRestoresTheItems) {
    // These addresses are only compared, never read through, so no real items are needed.
    auto* item = reinterpret_cast<ListItem*>(0x1000);
    auto* context = reinterpret_cast<ListItem*>(0x2000);
    // The probe below captures nothing and can still use these two, because they are static.
    static const SymbolTable* seenTable;
    static ListItem* seenItem;
    seenTable = &table;
    BuiltinOverride probe(24, [](BuiltinCall& call) {  // iteminfo: which item does a built-in see?
        seenItem = builtinItem(call.table);
        call.result = integerValue(call.table == seenTable ? 1 : 0);
        return 0;
    });
    TypedValue result = integerValue(0);
    ASSERT_EQ(evaluateForItem(&table, item, context, "iteminfo(0)", &result), 0);
    EXPECT_EQ(result.i, 1);
    EXPECT_EQ(seenItem, item);
    // The items are set for the length of the call only. The formula "1 +" below checks that they
    // are also taken back when the evaluation fails.
    EXPECT_EQ(table.currentItem, nullptr);
    EXPECT_EQ(table.contextItem, nullptr);
    EXPECT_EQ(evaluateForItem(&table, item, context, "1 +", &result), -1);
    EXPECT_EQ(table.currentItem, nullptr);

    // The odd value shows that a missing table is refused before ExprError is touched. parseExp,
    // in contrast, accepts a null table.
    ExprError = 12345;
    EXPECT_EQ(evaluateForItem(nullptr, item, context, "1", &result), -1);
    EXPECT_EQ(ExprError, 12345);
}

TEST_F(Entry, ReportExpressionErrorShowsTheWarning) {
    TypedValue result = integerValue(0);
    parseExp(&table, "3 # 4", &result);
    // The report takes the reason from the last error and is given only the formula text, so no
    // other evaluation may come between the two calls.
    reportExpressionError("3 # 4");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Expression error: Bad operator (3 # 4)");
    EXPECT_EQ(host.messages[0].style & MsgIconMask, MsgIconWarning);
    EXPECT_EQ(host.messages[0].caption, "Warning");
}

TEST_F(Entry, UnimplementedBuiltinsFailHonestly) {
    // The check applies only while built-in 4 has no function; once it has one, the call would
    // succeed.
    if (builtinFunction(4) == nullptr) {
        EXPECT_EQ(evaluate(&table, "max(1, 2)"), Outcome::failure(ErrInternal));
    }
    EXPECT_EQ(callBuiltin(99, &table, nullptr, 0, *std::make_unique<TypedValue>()), ErrInternal);
}

// Used in place of max, it returns the number of arguments, so the result of a formula shows how
// many values reached the call.
int countArguments(BuiltinCall& call) {
    call.result = integerValue(call.argCount);
    return 0;
}

TEST_F(Entry, AnEmptyPairPassesNoArgument) {
    BuiltinOverride max(4, countArguments);
    EXPECT_EQ(evaluate(&table, "max()"), Outcome::integer(0));
    EXPECT_EQ(evaluate(&table, "max(7)"), Outcome::integer(1));
    EXPECT_EQ(evaluate(&table, "max((1), 2)"), Outcome::integer(2));
    // The outer call receives four values, since each inner call leaves exactly one whatever it
    // was given: 4 * 10 + 0 = 40.
    EXPECT_EQ(evaluate(&table, "max(1, max(), max(1, 2), 4) * 10 + max( )"), Outcome::integer(40));
    // Built-ins of fixed arity still need their value.
    EXPECT_EQ(evaluate(&table, "rand()"), Outcome::failure(ErrStackUnderflow));
    // Procedures: f() passes no argument, so the stack check counts only what lies below.
    ASSERT_NE(defineProcedure(&table, "f(a)", "a + 5"), nullptr);
    EXPECT_EQ(evaluate(&table, "f()"), Outcome::failure(ErrStackUnderflow));
    // The 100 below is enough for the stack check. It still counts once in the sum: 100 + 5 = 105.
    EXPECT_EQ(evaluate(&table, "100 + f()"), Outcome::integer(105));
}

TEST_F(Entry, AVariadicCallWithMoreValuesThanTheStackHoldsFails) {
    BuiltinOverride max(4, countArguments);
    // Together with the loop this makes 26 values, all of which have to be on the stack before the
    // call.
    std::string args = "max(1";
    for (int i = 0; i < 25; ++i)
        args += ", 1";
    EXPECT_EQ(evaluate(&table, args + ")"), Outcome::failure(ErrStackOverflow));
}

int evaluateText(BuiltinCall& call) {  // the shape of the eval built-in
    if (call.args[0].type != TypeString) {
        call.result = call.args[0];
        // The value has moved to the result, so the argument slot is overwritten and the two do
        // not hold it at once.
        call.args[0] = integerValue(0);
        return 0;
    }
    TypedValue nested = integerValue(0);
    // The inner failure becomes the error of this call, so the outermost evaluation reports the
    // original reason.
    if (parseExp(call.table, call.args[0].s, &nested) != 0)
        return ExprError;
    // A nested text lies in the shared buffer, which the next evaluation overwrites, so the result
    // needs its own copy.
    return copyValue(call.result, nested) ? 0 : ErrNoMemory;
}

TEST_F(Entry, NestedEvaluationsAreBoundedInsteadOfExhaustingTheStack) {
    BuiltinOverride eval(23, evaluateText);
    EXPECT_EQ(evaluate(&table, "eval('2 * 3') + 1"), Outcome::integer(7));
    // The variable's value is a text that evaluates the variable again. Its formula names no
    // symbol, so the definition is accepted and the endless nesting only starts when eval runs it.
    ASSERT_NE(defineVariable(&table, "again", "'eval(again)'"), nullptr);
    EXPECT_EQ(evaluate(&table, "eval(again)"), Outcome::failure(ErrTooComplicated));
    EXPECT_EQ(getExpressionError(), "Expression too complicated");
    // The depth must return to 0 after a failure too; levels left over would use up the limit for
    // later evaluations.
    EXPECT_EQ(evaluationDepth(), 0);
    // The same text nested less deeply than the limit works.
    EXPECT_EQ(evaluate(&table, "eval(eval(eval('\"1 + 1\"')))"), Outcome::integer(2));
}

// The host's cancel poll is asked on entry and at every jump; its Nth answer stops a loop that never ends.
TEST_F(Entry, TheUserInterruptAsksAndAbortsOnYes) {
    ASSERT_NE(defineProcedure(&table, "spin(n)", "{ local i; while (1) i := i + 1; endwhile return i; }"), nullptr);
    host.cancelOnPoll = 7;
    host.queueAnswer(ResultYes);
    EXPECT_EQ(evaluate(&table, "spin(1)"), Outcome::failure(ErrUserInterrupt));
    EXPECT_EQ(getExpressionError(), "User interrupt in spin");
    // Exactly seven polls: after the answer yes, the loop does not go round again.
    EXPECT_EQ(host.cancelPolls, 7);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "User Interrupt");
    EXPECT_EQ(host.messages[0].style & MsgButtonMask, MsgYesNoCancel);
    EXPECT_NE(host.messages[0].text.find("while evaluating \"spin.\" Do you wish to abort the evaluation?\r\n\r\n"),
              std::string::npos);
}

TEST_F(Entry, TheUserInterruptAnsweredNoLetsTheEvaluationFinish) {
    ASSERT_NE(defineProcedure(&table, "count(n)", "{ local i; while (i < n) i := i + 1; endwhile return i; }"),
              nullptr);
    // Only yes aborts. Cancel counts as no here and the evaluation runs on to its normal result.
    for (int answer : {ResultNo, ResultCancel}) {
        host.messages.clear();
        host.cancelPolls = 0;
        host.cancelOnPoll = 5;
        host.queueAnswer(answer);
        EXPECT_EQ(evaluate(&table, "count(40)"), Outcome::integer(40));
        EXPECT_EQ(host.messages.size(), 1u);
        // The polling goes on after the question, at least once for each of the 40 rounds, but the
        // user is asked only once.
        EXPECT_GT(host.cancelPolls, 40);
    }
}

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
std::string runTool(const std::string& arguments, int* status) {
    return test::runScrivanTool("eval " + arguments, status);
}

TEST(ToolEval, PrintsOneLinePerFormula) {
    int status = -1;
    // The second definition uses the first: b is 10, so b + 1 is 11. The formula that fails prints
    // an error line in its place, and the run still goes on and exits with 0.
    std::string output = runTool("--define 'a=5' --define 'b=a * 2' 'b + 1' '7 / 2' \"'x'\" '1 +' 'b mod 0'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "int 11\nfloat 3.500000\ntext x\nerror -5 Stack underflow or missing argument\nint 0\n");
    // The services of other layers answer too: dice texts and game-system parameters.
    EXPECT_EQ(runTool("\"rolldice('2 + 3x4')\" \"configparam('Armour')\"", &status), "text 20\nint 0\n");
    EXPECT_EQ(status, 0);
    // The run fails when there is no formula, when a definition has no equals sign, and when it
    // takes the name of a built-in.
    runTool("", &status);
    EXPECT_NE(status, 0);
    runTool("--define nothing 1", &status);
    EXPECT_NE(status, 0);
    runTool("--define 'max=1' 1", &status);
    EXPECT_NE(status, 0);
}

// The tool answers as a user who cancels once the run has taken its time limit: a loop that never
// ends stops with the interrupt error and the run exits with status 3.
TEST(ToolEval, TheTimeLimitCancelsALoopThatNeverEnds) {
    const std::string endless = "'{ local i; while (1) i := i + 1; endwhile return i; }'";
    int status = -1;
    EXPECT_EQ(test::runScrivanTool("--time-limit 0.2 eval " + endless, &status),
              "error -35 User interrupt in Expression\n");
    EXPECT_EQ(status, 3);
    // The option works on either side of the command. The time is already used up when 2 + 2
    // starts, and the poll on entry cancels it as well, although it has no loop.
    EXPECT_EQ(test::runScrivanTool("eval --time-limit 0.2 " + endless + " '2 + 2'", &status),
              "error -35 User interrupt in Expression\nerror -35 User interrupt in Expression\n");
    EXPECT_EQ(status, 3);
    // A limit of 0 means no limit, not an immediate cancel.
    EXPECT_EQ(test::runScrivanTool("--time-limit 0 eval '2 + 2'", &status), "int 4\n");
    EXPECT_EQ(status, 0);
    // A missing, negative or unreadable limit exits with 2, which keeps it apart from the 3 of a
    // run that was cancelled.
    for (const char* bad : {"--time-limit", "--time-limit -1", "--time-limit soon"}) {
        test::runScrivanTool(std::string(bad) + " eval '2 + 2'", &status);
        EXPECT_EQ(status, 2) << bad;
    }
}
#endif

}  // namespace
}  // namespace scrivan::test
