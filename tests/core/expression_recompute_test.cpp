// Recomputation after a change: order, number of evaluations and callbacks, nesting of passes, refusal of
// self-reference, and walks that stay linear on chains, stars and lattices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expression_test_support.h"
#include "formula/dependencies.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// A changed variable has its dependants recomputed, and the tests check the order, the values and
// the cost of that pass. Variables made through define() report each change to logChange, which
// adds the name to the log of the running test, so the log shows the path of a pass. The cost is
// the growth of a running evaluation counter around a change. Callbacks are plain functions
// without access to the fixture, so they reach the log and the table through globals, which a test
// must set before the change that triggers them.
std::vector<std::string>* callbackLog = nullptr;
SymbolTable* callbackTable = nullptr;

void logChange(Symbol* symbol, void*) {
    if (callbackLog)
        callbackLog->push_back(symbol->name);
}

class Recompute : public ::testing::Test {
protected:
    void SetUp() override { callbackLog = &log; }
    // The log is destroyed before the table, because members go in reverse order. With the pointer
    // cleared first, a late callback cannot write into it.
    void TearDown() override { callbackLog = nullptr; }

    // Gives each variable the logging callback. A definition that fails is reported with its
    // formula and the error text, and null is returned.
    Symbol* define(const std::string& name, const std::string& formula) {
        Symbol* s = defineVariable(&table, name, formula, logChange, nullptr);
        EXPECT_NE(s, nullptr) << name << " = " << formula << ": " << getExpressionError();
        return s;
    }
    // The counter runs on across tests, so only the difference around the change says anything.
    long long evaluationsOf(auto&& change) {
        long long before = recomputeCounters().evaluations;
        change();
        return recomputeCounters().evaluations - before;
    }

    ScriptedHost host;
    SymbolTable table;
    std::vector<std::string> log;
};

TEST_F(Recompute, AChainIsRecomputedInOrderWithOneCallbackEach) {
    Symbol* a = define("a", "1");
    Symbol* b = define("b", "a + 1");
    Symbol* c = define("c", "b * 2");
    // Drops whatever the definitions have logged, so only the change below is compared.
    log.clear();
    ASSERT_EQ(setVariableValue(&table, a, integerValue(5)), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(valueOf(b), Outcome::integer(6));
    EXPECT_EQ(valueOf(c), Outcome::integer(12));
    EXPECT_TRUE(a->is(SymbolCurrent) && b->is(SymbolCurrent) && c->is(SymbolCurrent));
}

TEST_F(Recompute, ChangesMadeWhileDependantsWaitRecomputeEachDependantOnceAtTheEnd) {
    Symbol* a = define("a", "1");
    Symbol* b = define("b", "2");
    Symbol* sum = define("sum", "a + b");
    Symbol* twice = define("twice", "sum * 2");
    // Nine changes are made while the dependants wait. Recomputing sum and twice after each would
    // take 18 evaluations.
    long long evaluations = evaluationsOf([&] {
        DependantsLater later;
        for (int n = 2; n <= 5; ++n) {
            ASSERT_EQ(setVariableValue(&table, a, integerValue(n)), 0);
            ASSERT_EQ(setVariableValue(&table, b, integerValue(10 * n)), 0);
        }
        // sum still has the value from its definition, 1 + 2, although a and b have changed: their
        // own values are set at once, only the dependants wait.
        EXPECT_EQ(valueOf(sum), Outcome::integer(3)) << "the dependants wait";
        EXPECT_FALSE(sum->is(SymbolCurrent));
        {
            DependantsLater inner;
            ASSERT_EQ(setVariableValue(&table, a, integerValue(6)), 0);
        }
        EXPECT_FALSE(twice->is(SymbolCurrent)) << "an inner one ends with the outermost";
    });
    // Only the last values count: a = 6 and b = 50 give 56, and twice that is 112.
    EXPECT_EQ(valueOf(sum), Outcome::integer(56));
    EXPECT_EQ(valueOf(twice), Outcome::integer(112));
    EXPECT_TRUE(sum->is(SymbolCurrent) && twice->is(SymbolCurrent));
    EXPECT_LE(evaluations, 4) << "sum and twice once for a and once for b at most";

    DependantsLater later;
    ASSERT_EQ(setVariableValue(&table, b, integerValue(1)), 0);
    // Brings the dependants up to date while the object is still alive: a is 6 and b is 1, so
    // twice is 7 * 2 = 14.
    DependantsLater::catchUp();
    EXPECT_EQ(valueOf(twice), Outcome::integer(14)) << "caught up before the end";
}

TEST_F(Recompute, ADiamondComputesItsJoinOnceFromUpToDateInputs) {
    Symbol* a = define("a", "1");
    define("b", "a + 1");
    define("c", "a * 10");
    Symbol* d = define("d", "b + c");
    log.clear();
    // With a = 2, b becomes 3 and c becomes 20. If d were computed from the old c, which is 10, it
    // would give 13 instead of 23.
    setVariableValue(&table, a, integerValue(2));
    EXPECT_EQ(valueOf(d), Outcome::integer(23));
    EXPECT_EQ(std::count(log.begin(), log.end(), "d"), 1);
    // c is computed first as an input of d, then again in its own turn in a's chain.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "c"}));
}

TEST_F(Recompute, InputsOfEachDependantAreBroughtUpToDateInTheirTurn) {
    Symbol* a = define("a", "1");
    define("b", "a + 1");
    define("c", "a * 10");
    Symbol* d = define("d", "b + c");
    Symbol* f = define("f", "b + c");
    log.clear();
    // The pass goes from b on to b's dependants d and f before it returns to c, the next dependant
    // of a. The last turn of c does not compute d and f again.
    ASSERT_EQ(setVariableValue(&table, a, integerValue(2)), 0);
    // c is read by d and by f before its own turn in a's chain: each time it is computed again.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "c", "f", "c"}));
    EXPECT_EQ(valueOf(d), Outcome::integer(23));
    EXPECT_EQ(valueOf(f), Outcome::integer(23));
}

Symbol* unlinkOnce = nullptr;
void fixValueOnce(Symbol* symbol, void*) {
    if (symbol != unlinkOnce)
        return;
    // Cleared before the value is set, so the function acts once even if that change leads back
    // here.
    unlinkOnce = nullptr;
    setVariableValue(callbackTable, symbol, integerValue(100));  // takes it out of its inputs' chains
}

// Giving b a fixed value takes it out of a's list of dependants while the pass is walking that
// list. The others move up one place, so a walk that simply went on to the next index would miss
// c. The values 12 and 13 show that both were reached.
TEST_F(Recompute, ACallbackThatUnlinksItsDependantSkipsNoOther) {
    callbackTable = &table;
    Symbol* a = define("a", "1");
    Symbol* b = define("b", "a + 1");
    Symbol* c = define("c", "a + 2");
    Symbol* d = define("d", "a + 3");
    setChangeCallback(b, fixValueOnce, nullptr);
    unlinkOnce = b;
    ASSERT_EQ(setVariableValue(&table, a, integerValue(10)), 0);
    EXPECT_EQ(valueOf(b), Outcome::integer(100));
    EXPECT_EQ(valueOf(c), Outcome::integer(12));
    EXPECT_EQ(valueOf(d), Outcome::integer(13));
    EXPECT_EQ(a->dependants, (std::vector<Symbol*>{c, d}));
}

TEST_F(Recompute, LinksAreMadeOnceAndRemovedWithTheCode) {
    Symbol* a = define("a", "1");
    // The formula reads a in four places and three ways, but a lists its dependant once. A link
    // for each reading would recompute it several times per change.
    Symbol* twice = define("twice", "a + a + &a + ~a");
    ASSERT_EQ(a->dependants.size(), 1u);
    EXPECT_EQ(a->dependants[0], twice);
    // A fixed value replaces the formula, so nothing reads a any more and the link has to go. The
    // new formula below makes it again.
    ASSERT_EQ(setVariableValue(&table, twice, integerValue(3)), 0);
    EXPECT_TRUE(a->dependants.empty());
    ASSERT_EQ(setVariableFormula(&table, twice, "a * 2"), 0);
    EXPECT_EQ(a->dependants.size(), 1u);
}

TEST_F(Recompute, SelfReferenceIsRefused) {
    EXPECT_EQ(defineVariable(&table, "x", "x + 1"), nullptr);
    EXPECT_EQ(ExprError, ErrRecursiveDefinition);
    EXPECT_EQ(getExpressionError(), "Variable recursively defined");
    // z is unknown here, so y is accepted with a placeholder. The circle only closes when z is
    // defined from y, and that definition is the one refused.
    define("y", "z * 2");
    EXPECT_EQ(defineVariable(&table, "z", "y + 1"), nullptr);
    EXPECT_EQ(ExprError, ErrRecursiveDefinition);
    // Reading the symbol's own bonus is no circle, since the bonus does not come from the formula.
    // With no bonus set the result is 0 + 1, as a float.
    Symbol* w = define("w", "&w + 1");
    EXPECT_EQ(valueOf(w), Outcome::number(1.0f));
    // Through a procedure: p reads v, so v may not call p.
    define("v", "1");
    ASSERT_NE(defineProcedure(&table, "p(n)", "v + n"), nullptr);
    // The check looks into the bodies of the procedures a formula calls: v would call p, and p
    // reads v.
    EXPECT_EQ(setVariableFormula(&table, findSymbol(&table, "v"), "p(1)"), -1);
    EXPECT_EQ(ExprError, ErrRecursiveDefinition);
}

TEST_F(Recompute, IllegalBytesInCodeAreRefused) {
    Symbol* s = define("s", "1");
    // The first five bytes are a complete integer instruction, so 200 stands where an opcode is
    // expected. A check that did not step over operands correctly would judge the wrong byte.
    const ByteCode bad[] = {OpInteger, 1, 0, 0, 0, 200, OpEnd};
    EXPECT_EQ(checkSelfReference(s, bad), -1);
    EXPECT_EQ(host.lastText(), "Illegal opcode for s");
}

int nestedChanges = 0;
Symbol* changedAgain = nullptr;
// Changes the input of the symbol that was just recomputed, which recomputes that symbol and calls
// this function again. Without a limit on nested passes this would never end.
void changeInputAgain(Symbol*, void*) {
    ++nestedChanges;
    setVariableValue(callbackTable, changedAgain, integerValue(changedAgain->value.i + 1));
}
void changeSelfAgain(Symbol* symbol, void*) {
    ++nestedChanges;
    setVariableValue(callbackTable, symbol, integerValue(symbol->value.i + 1));
}

TEST_F(Recompute, ChangesFromCallbacksNestAtMostThreePassesPerSymbol) {
    callbackTable = &table;
    Symbol* a = define("a", "1");
    Symbol* b = define("b", "a * 2");
    changedAgain = a;
    setChangeCallback(b, changeInputAgain, nullptr);
    nestedChanges = 0;
    // The passes give a = 10, b = 20, then a = 11, b = 22, then a = 12, b = 24. The third callback
    // still sets a to 13, but b is not computed from it and stays at 24.
    long long evaluations = evaluationsOf([&] { setVariableValue(&table, a, integerValue(10)); });
    // Three passes through a recompute b; the change made in the third returns without recomputing.
    EXPECT_EQ(nestedChanges, 3);
    EXPECT_EQ(evaluations, 3);
    EXPECT_EQ(valueOf(a), Outcome::integer(13));
    EXPECT_EQ(valueOf(b), Outcome::integer(24));
    // The depth must be back at 0, or later changes of a would find part of their three passes
    // used up.
    EXPECT_EQ(a->propagationDepth, 0);

    // A symbol's own callback does not run again inside the change it caused.
    setChangeCallback(b, nullptr, nullptr);
    setChangeCallback(a, changeSelfAgain, nullptr);
    nestedChanges = 0;
    // The callback raises 20 to 21 and is not called for that second change. b is computed from
    // the final value: 21 * 2 = 42.
    setVariableValue(&table, a, integerValue(20));
    EXPECT_EQ(nestedChanges, 1);
    EXPECT_EQ(valueOf(a), Outcome::integer(21));
    EXPECT_EQ(valueOf(b), Outcome::integer(42));
}

// Takes the place of abs, so that a formula which worked when it was defined can be made to fail
// by a later change of its input.
int failWhenNegative(BuiltinCall& call) {
    if (call.args[0].type == TypeInteger && call.args[0].i < 0)
        return ErrStackUnderflow;
    call.result = call.args[0];
    return 0;
}

TEST_F(Recompute, AFailingDependantKeepsItsValueWhileOthersUpdate) {
    BuiltinOverride abs(22, failWhenNegative);
    Symbol* a = define("a", "1");
    Symbol* fragile = define("fragile", "abs(a)");
    Symbol* sturdy = define("sturdy", "a * 3");
    // The change itself succeeds although one dependant fails. fragile keeps 1 from its
    // definition, and sturdy is still computed: -4 * 3 = -12.
    ASSERT_EQ(setVariableValue(&table, a, integerValue(-4)), 0);
    EXPECT_EQ(valueOf(fragile), Outcome::integer(1));
    EXPECT_EQ(valueOf(sturdy), Outcome::integer(-12));
}

TEST_F(Recompute, AnUndefinedNameInADependantStopsThePass) {
    Symbol* a = define("a", "1");
    Symbol* b = define("b", "a + 1");
    ASSERT_NE(b, nullptr);
    // Make b's code name a symbol that is then removed for good, as a stale reference would.
    Symbol* gone = define("gone", "2");
    ASSERT_EQ(setVariableFormula(&table, b, "a + gone"), 0);
    // The link is removed by hand on both sides, so the symbol has no dependants left when it is
    // deleted, while b's code still holds its handle.
    gone->dependants.clear();
    b->linkedInto.erase(std::find(b->linkedInto.begin(), b->linkedInto.end(), gone));
    ASSERT_EQ(deleteSymbol(&table, gone), 1);
    // Names ignore case, so this is refused as a second a. It leaves a symbol name in the error
    // state, which the failure below must not repeat.
    EXPECT_EQ(defineVariable(&table, "A", "2"), nullptr);
    EXPECT_EQ(getExpressionError(), "Variable redefined A");
    // Unlike an evaluation that fails, an undefined symbol in a dependant makes the change itself
    // return -1.
    EXPECT_EQ(setVariableValue(&table, a, integerValue(7)), -1);
    EXPECT_EQ(ExprError, ErrSymbolUndefined);
    // The message quotes no name from the earlier error.
    EXPECT_EQ(exprErrorSymbol(), "");
}

TEST_F(Recompute, ChainsOfTenThousandRecomputeLinearlyWithoutRecursion) {
    Symbol* first = define("n0", "1");
    for (int i = 1; i < 10000; ++i)
        ASSERT_NE(defineVariable(&table, "n" + std::to_string(i), "n" + std::to_string(i - 1) + " + 1"), nullptr);
    long long evaluations = evaluationsOf([&] { setVariableValue(&table, first, integerValue(5)); });
    // One evaluation for each of n1 to n9999. The last value is 5 + 9999 = 10004, so the change
    // has travelled the whole chain.
    EXPECT_EQ(evaluations, 9999);
    EXPECT_EQ(valueOf(findSymbol(&table, "n9999")), Outcome::integer(10004));
}

TEST_F(Recompute, AStarRecomputesEachLeafOnce) {
    Symbol* hub = define("hub", "1");
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(defineVariable(&table, "leaf" + std::to_string(i), "hub * " + std::to_string(i)), nullptr);
    // Each leaf depends on the hub alone, so 1000 leaves need exactly 1000 evaluations.
    EXPECT_EQ(evaluationsOf([&] { setVariableValue(&table, hub, integerValue(2)); }), 1000);
    EXPECT_EQ(valueOf(findSymbol(&table, "leaf999")), Outcome::integer(1998));
}

TEST_F(Recompute, ALatticeStaysLinearInItsNodesAndLinks) {
    // 30 rows of 30 nodes; each node reads two nodes of the row above. Unshared walks would take 2^30 steps.
    const int rows = 30, width = 30;
    Symbol* top = define("top", "1");
    auto name = [](int r, int c) { return "r" + std::to_string(r) + "c" + std::to_string(c); };
    for (int c = 0; c < width; ++c)
        defineVariable(&table, name(0, c), "top + " + std::to_string(c));
    // The column wraps round at the right edge, so the last node of a row reads the first one
    // above it and every node has exactly two inputs.
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < width; ++c)
            ASSERT_NE(defineVariable(&table, name(r, c),
                                     name(r - 1, c) + " + " + name(r - 1, (c + 1) % width) + " mod 1000"),
                      nullptr);
    long long evaluations = evaluationsOf([&] { setVariableValue(&table, top, integerValue(2)); });
    // Each node in its own turn, again for every dependant that reads it before that turn (one per link),
    // and at most once more as an input of an input.
    const long long nodes = static_cast<long long>(rows) * width, links = 2 * nodes;
    // With 900 nodes and 1800 links the upper limit is 3600 evaluations. The lower limit of 900
    // means that no node may be left out.
    EXPECT_LE(evaluations, nodes + links + nodes);
    EXPECT_GE(evaluations, nodes);
    // The values equal a fresh computation of the same formulas.
    SymbolTable fresh;
    // This table starts with top at its final value and never sees a change, so its results do not
    // depend on the order of a pass. Comparing the last row is enough to involve all rows, since
    // each one is computed from the row above.
    defineVariable(&fresh, "top", "2");
    for (int c = 0; c < width; ++c)
        defineVariable(&fresh, name(0, c), "top + " + std::to_string(c));
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < width; ++c)
            defineVariable(&fresh, name(r, c), name(r - 1, c) + " + " + name(r - 1, (c + 1) % width) + " mod 1000");
    for (int c = 0; c < width; ++c)
        EXPECT_EQ(valueOf(findSymbol(&table, name(rows - 1, c))), valueOf(findSymbol(&fresh, name(rows - 1, c))));
}

TEST_F(Recompute, ABonusReRunsTheFormulaAndItsDependants) {
    Symbol* base = define("base", "0");
    Symbol* doubled = define("doubled", "base * 2");
    log.clear();
    // A bonus counts as a change of the variable: base is reported first, then doubled is computed
    // from 0 + 1.5, which gives 3.0.
    ASSERT_EQ(setVariableBonus(&table, base, 1.5f), 0);
    EXPECT_TRUE(base->is(SymbolBonusSet));
    EXPECT_EQ(valueOf(doubled), Outcome::number(3.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"base", "doubled"}));
    Symbol* computed = define("computed", "doubled + 1");
    ASSERT_EQ(setVariableBonus(&table, computed, 1.0f), 0);
    // The formula alone gives 3.0 + 1 = 4.0. The bonus of 1.0 set on computed is not added to that
    // value, whereas the bonus on base did reach doubled.
    EXPECT_EQ(valueOf(computed), Outcome::number(4.0f));
}

}  // namespace
}  // namespace scrivan::test
