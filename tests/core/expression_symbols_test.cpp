// Symbol tables: defining and redefining variables, arrays and procedures, placeholders, deletion,
// sorted slots and stable handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "expression_test_support.h"
#include "formula/interpreter.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Defines, changes and deletes symbols in a table, then checks what lookups, handles and dependent
// formulas see. A formula that names an unknown symbol creates a placeholder, and a later
// definition fills that same object, so pointers held by dependants stay good through definition
// and deletion. Most tests follow one symbol through such steps, and their order matters because
// later checks rely on the earlier state. Failing definitions return null and leave their code in
// ExprError, which is read before the next call can replace it. Every test starts with a new host
// and an empty table, so names may repeat between tests.
class Symbols : public ::testing::Test {
protected:
    ScriptedHost host;
    SymbolTable table;
};

TEST_F(Symbols, APlaceholderBecomesTheVariableWhenDefined) {
    Symbol* doubled = defineVariable(&table, "doubled", "strength * 2");
    ASSERT_NE(doubled, nullptr);
    // Defining doubled has already created this entry for the name it uses; the lookup ignores
    // case.
    Symbol* placeholder = findSymbol(&table, "STRENGTH");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->is(SymbolPlaceholder));
    // The placeholder reads as float 0.0, so the product is a float as well.
    EXPECT_EQ(valueOf(doubled), Outcome::number(0.0f));

    // The definition must fill the existing object rather than make a new one, since doubled
    // already depends on it. Its next reading is then 7 * 2 = 14 without being defined again.
    Symbol* strength = defineVariable(&table, "Strength", "7");
    EXPECT_EQ(strength, placeholder);
    EXPECT_FALSE(strength->is(SymbolPlaceholder));
    EXPECT_TRUE(strength->is(SymbolConstant));
    EXPECT_EQ(valueOf(doubled), Outcome::integer(14));
    EXPECT_EQ(findSymbol(&table, "sTrEnGtH"), strength);
}

TEST_F(Symbols, ReservedAndRedefinedNamesFail) {
    EXPECT_EQ(defineVariable(&table, "max", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrReservedWord);
    EXPECT_EQ(getExpressionError(), "Name is a reserved word: max");
    EXPECT_EQ(defineVariable(&table, "IF", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrReservedWord);
    ASSERT_NE(defineVariable(&table, "level", "1"), nullptr);
    // The clash is found without regard to case, but the message repeats the name as the caller
    // wrote it.
    EXPECT_EQ(defineVariable(&table, "LEVEL", "2"), nullptr);
    EXPECT_EQ(ExprError, ErrVariableRedefined);
    EXPECT_EQ(getExpressionError(), "Variable redefined LEVEL");
}

TEST_F(Symbols, LongNamesAreCutTo64Characters) {
    std::string name(70, 'q');
    Symbol* symbol = defineVariable(&table, name, "1");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->name, std::string(64, 'q'));
    std::string accented;
    for (int i = 0; i < 70; ++i)
        accented += "é";
    Symbol* wide = defineVariable(&table, accented, "1");
    ASSERT_NE(wide, nullptr);
    // The limit counts characters, not bytes: é takes two bytes in UTF-8, so the kept name is 128
    // bytes long.
    EXPECT_EQ(utf8Length(wide->name), 64u);
}

// Formulas read a name with the limit its definition had: 64 characters, however many bytes they take.
TEST_F(Symbols, FormulasReadLongNamesAsTheirDefinitionsCutThem) {
    std::string sixtyFour, seventy;
    for (int i = 0; i < 70; ++i)
        (i < 64 ? sixtyFour : seventy) += "é";
    // Until here seventy holds just the last six characters; joined with the first 64 it becomes
    // the full name.
    seventy = sixtyFour + seventy;
    ASSERT_NE(defineVariable(&table, sixtyFour, "5"), nullptr);
    EXPECT_EQ(evaluate(&table, sixtyFour + " + 1"), Outcome::integer(6));
    // The formula reader must consume all 70 characters but look up the first 64. If it stopped
    // reading at the limit, the remaining six would be taken as another name.
    EXPECT_EQ(evaluate(&table, seventy + " + 1"), Outcome::integer(6));
    EXPECT_EQ(evaluate(&table, "~" + seventy), Outcome::integer(5));
    EXPECT_EQ(findSymbol(&table, seventy), findSymbol(&table, sixtyFour));
    EXPECT_EQ(defineArray(&table, seventy + "x[]", "7, 8"), nullptr);  // the same 64 characters
    EXPECT_EQ(ExprError, ErrVariableRedefined);
    std::string name(70, 'p');
    ASSERT_NE(defineProcedure(&table, name + "(a)", "a * 2"), nullptr);
    EXPECT_EQ(evaluate(&table, name.substr(0, 64) + "(4)"), Outcome::integer(8));
}

// A broken formula still uses up the name: the entry remains as a real variable with value 0, not
// as a placeholder, so the next definition counts as a redefinition.
TEST_F(Symbols, AFailedDefinitionLeavesAVariableSoTheNameCannotBeDefinedAgain) {
    EXPECT_EQ(defineVariable(&table, "broken", "1 +"), nullptr);
    Symbol* left = findSymbol(&table, "broken");
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->is(SymbolPlaceholder));
    EXPECT_EQ(valueOf(left), Outcome::integer(0));
    EXPECT_EQ(defineVariable(&table, "broken", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrVariableRedefined);
}

TEST_F(Symbols, AFailingFormulaChangeKeepsTheOldFormulaAndValue) {
    Symbol* a = defineVariable(&table, "a", "5");
    Symbol* b = defineVariable(&table, "b", "a + 1");
    ASSERT_NE(b, nullptr);
    // The failing change must leave the dependency on a in place along with the old formula.
    // Setting a to 10 afterwards proves it, because b then reads 11.
    EXPECT_EQ(setVariableFormula(&table, b, "a +"), -1);
    EXPECT_EQ(valueOf(b), Outcome::integer(6));
    setVariableValue(&table, a, integerValue(10));
    EXPECT_EQ(valueOf(b), Outcome::integer(11));
    EXPECT_EQ(setVariableFormula(&table, b, "'text'"), 0);
    EXPECT_EQ(valueOf(b), Outcome::text("text"));
    EXPECT_TRUE(b->is(SymbolConstant));
    EXPECT_FALSE(b->hasCode());
    // The new formula is a constant, so b must leave the dependants of a; otherwise changes to a
    // would still reach it.
    EXPECT_TRUE(a->dependants.empty());
}

TEST_F(Symbols, ArraysHoldFixedAndOpenElementLists) {
    // Two values for three places: the missing last element is filled with integer 0.
    Symbol* fixed = defineArray(&table, "x[3]", "1, 2");
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(fixed->elements.size(), 3u);
    EXPECT_EQ(outcomeOf(fixed->elements[0]), Outcome::integer(1));
    EXPECT_EQ(outcomeOf(fixed->elements[2]), Outcome::integer(0));
    // Formula indexes start at 1, while elements starts at 0. Index 0 gives the first element, an
    // index past the end gives 0, and a text index is converted to a number.
    EXPECT_EQ(evaluate(&table, "x[0]"), Outcome::integer(1));
    EXPECT_EQ(evaluate(&table, "x[2]"), Outcome::integer(2));
    EXPECT_EQ(evaluate(&table, "x[7]"), Outcome::integer(0));
    EXPECT_EQ(evaluate(&table, "x['2']"), Outcome::integer(2));

    // Empty brackets take the size from the list. Elements may carry a sign, and texts get the
    // same \n conversion as in formulas.
    Symbol* open = defineArray(&table, "y[]", "-1, 2.5, 'a\\nb', +4");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->elements.size(), 4u);
    EXPECT_EQ(outcomeOf(open->elements[0]), Outcome::integer(-1));
    EXPECT_EQ(outcomeOf(open->elements[1]), Outcome::number(2.5f));
    EXPECT_EQ(outcomeOf(open->elements[2]), Outcome::text("a\r\nb"));
    EXPECT_EQ(evaluate(&table, "y[3]"), Outcome::text("a\r\nb"));

    // A stated size of zero accepts an empty list, whereas empty brackets with an empty list are
    // refused.
    EXPECT_NE(defineArray(&table, "none[0]", ""), nullptr);
    EXPECT_EQ(evaluate(&table, "none[1]"), Outcome::integer(0));
}

TEST_F(Symbols, AnArrayIsNoValueOutsideTheRunThatNamesIt) {
    ASSERT_NE(defineArray(&table, "x[]", "10, 20, 30"), nullptr);
    // An array name may be used within a run, but it cannot be the run's final result.
    EXPECT_EQ(evaluate(&table, "x"), Outcome::failure(ErrWrongTypeForIndexing));
    EXPECT_EQ(defineVariable(&table, "y", "x"), nullptr);
    EXPECT_EQ(ExprError, ErrWrongTypeForIndexing);
    // As with other failed formulas, the name stays behind as a variable holding 0.
    EXPECT_EQ(valueOf(findSymbol(&table, "y")), Outcome::integer(0));
    // Built by hand to reach setVariableValue directly, without a formula that would be refused
    // earlier. The refusal must leave z at 1.
    TypedValue reference;
    reference.type = TypeArrayRef;
    reference.array = findSymbol(&table, "x");
    Symbol* z = defineVariable(&table, "z", "1");
    EXPECT_EQ(setVariableValue(&table, z, reference), -1);
    EXPECT_EQ(valueOf(z), Outcome::integer(1));
    // A procedure hands an array back to the formula that called it.
    ASSERT_NE(defineProcedure(&table, "pick()", "x"), nullptr);
    // The array returned by pick has three elements, so the sum is 3 + 1.
    EXPECT_EQ(evaluate(&table, "sizeof(pick()) + 1"), Outcome::integer(4));
}

TEST_F(Symbols, BadArrayDefinitionsFailAndLeaveNothing) {
    EXPECT_EQ(defineArray(&table, "x[2]", "1, 2, 3"), nullptr);
    EXPECT_EQ(ExprError, ErrArrayDefinition);
    // A refused array leaves no entry, unlike a refused variable. The attempts below rely on this,
    // as a leftover x would turn their errors into redefinitions.
    EXPECT_EQ(findSymbol(&table, "x"), nullptr);
    EXPECT_EQ(defineArray(&table, "x[]", ""), nullptr);
    EXPECT_EQ(defineArray(&table, "x[]", "1, abc"), nullptr);
    EXPECT_EQ(ExprError, ErrArrayElement);
    EXPECT_EQ(getExpressionError(), "Error in array x, element 2");
    // The trailing comma announces a second element that is empty, so the element is at fault and
    // not the size.
    EXPECT_EQ(defineArray(&table, "x[]", "1,"), nullptr);
    EXPECT_EQ(ExprError, ErrArrayElement);
    EXPECT_EQ(defineArray(&table, "x[-1]", "1"), nullptr);
    EXPECT_EQ(defineArray(&table, "x[3", "1"), nullptr);
    EXPECT_EQ(defineArray(&table, "sizeof[]", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrReservedWord);
    // An enormous size is reported as a lack of memory and must not leave a partly built symbol.
    EXPECT_EQ(defineArray(&table, "x[2000000000]", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrNoMemory);
    EXPECT_EQ(findSymbol(&table, "x"), nullptr);
}

TEST_F(Symbols, ProcedureHeadersAndCalls) {
    EXPECT_EQ(defineProcedure(&table, "f(a, A)", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrDuplicateArgument);
    EXPECT_EQ(getExpressionError(), "Duplicate argument: A");
    EXPECT_EQ(defineProcedure(&table, "(a)", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrFunctionNameExpected);
    EXPECT_EQ(defineProcedure(&table, "f(1)", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrSymbolExpectedForArgument);
    EXPECT_EQ(defineProcedure(&table, "f(a b)", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrCommaOrParenExpected);
    EXPECT_EQ(defineProcedure(&table, "f(a", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrIncompleteFunction);
    // Eleven arguments are more than a procedure may declare.
    EXPECT_EQ(defineProcedure(&table, "f(a,b,c,d,e,f,g,h,i,j,k)", "1"), nullptr);
    EXPECT_EQ(defineProcedure(&table, "round(a)", "1"), nullptr);
    EXPECT_EQ(ExprError, ErrReservedWord);
    // None of the refused headers may have left an entry for f.
    EXPECT_EQ(findSymbol(&table, "f"), nullptr);

    Symbol* none = defineProcedure(&table, "seven()", "7");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->argumentCount, 0);
    EXPECT_EQ(evaluate(&table, "seven() + seven()"), Outcome::integer(14));

    ASSERT_NE(defineProcedure(&table, "pair(a, b)", "a * 10 + b"), nullptr);
    EXPECT_EQ(evaluate(&table, "pair(3, 4)"), Outcome::integer(34));
    EXPECT_EQ(evaluate(&table, "100 + pair(3)"), Outcome::integer(130));   // b reads 0
    // On its own, pair(3) puts one value on the stack for two declared arguments and fails. In 100
    // + pair(3) the waiting 100 brings the count to two, so the check passes.
    EXPECT_EQ(evaluate(&table, "pair(3)"), Outcome::failure(ErrStackUnderflow));
    EXPECT_EQ(evaluate(&table, "1 + pair()"), Outcome::failure(ErrStackUnderflow));
    // The declared count is checked against the whole stack: two values below the call are enough.
    EXPECT_EQ(evaluate(&table, "1 + (2 + pair())"), Outcome::integer(3));

    ASSERT_NE(defineProcedure(&table, "clamp(v, low, high)",
                              "{ local r; r := v; if (v < low) r := low; elseif (v > high) r := high; endif return r; }"),
              nullptr);
    // The calls give 3, 0 and 4, so the sum is 300 + 0 + 4 = 304; each digit shows the result of
    // one call.
    EXPECT_EQ(evaluate(&table, "clamp(5, 1, 3) * 100 + clamp(-2, 0, 9) * 10 + clamp(4, 0, 9)"), Outcome::integer(304));
    // Arguments and locals share one set of names, so a local may not repeat an argument.
    EXPECT_EQ(defineProcedure(&table, "bad(x)", "{ local x; return 1; }"), nullptr);
    EXPECT_EQ(ExprError, ErrLocalRedefined);
}

TEST_F(Symbols, DeletingAUsedSymbolLeavesAPlaceholderThatReadsZero) {
    Symbol* a = defineVariable(&table, "a", "5");
    Symbol* b = defineVariable(&table, "b", "a + 1");
    ASSERT_EQ(valueOf(b), Outcome::integer(6));
    EXPECT_EQ(deleteSymbol(&table, a), 1);
    // Because b still depends on a, deletion strips the symbol but keeps the object in the table,
    // ready to be defined again.
    EXPECT_EQ(findSymbol(&table, "a"), a);
    EXPECT_TRUE(a->is(SymbolPlaceholder));
    EXPECT_EQ(valueOf(b), Outcome::number(1.0f));  // a reads as its bonus 0.0 now
    ASSERT_EQ(defineVariable(&table, "a", "2"), a);
    EXPECT_EQ(valueOf(b), Outcome::integer(3));

    Symbol* list = defineArray(&table, "list[]", "4, 5");
    Symbol* second = defineVariable(&table, "second", "list[2]");
    ASSERT_EQ(valueOf(second), Outcome::integer(5));
    EXPECT_EQ(deleteSymbol(&table, list), 1);
    // An element of a deleted array reads as integer 0, while the deleted variable above read as a
    // float. Defining the array again revives second with the new element 8.
    EXPECT_EQ(valueOf(second), Outcome::integer(0));
    ASSERT_EQ(defineArray(&table, "list[]", "7, 8"), list);
    EXPECT_EQ(valueOf(second), Outcome::integer(8));

    Symbol* twice = defineProcedure(&table, "twice(v)", "v * 2");
    Symbol* user = defineVariable(&table, "user", "twice(21)");
    ASSERT_EQ(valueOf(user), Outcome::integer(42));
    EXPECT_EQ(deleteSymbol(&table, twice), 1);
    EXPECT_EQ(valueOf(user), Outcome::integer(0));

    Symbol* unused = defineVariable(&table, "unused", "1");
    // Copied beforehand because the symbol must not be read after deletion. Nothing depends on it,
    // so it is really removed, and its handle has to resolve to null instead of to freed memory.
    const SymbolHandle handle = unused->handle;
    EXPECT_EQ(deleteSymbol(&table, unused), 1);
    EXPECT_EQ(findSymbol(&table, "unused"), nullptr);
    EXPECT_EQ(symbolFromHandle(handle), nullptr);
}

TEST_F(Symbols, DeletingASymbolOfAnotherTableIsRefused) {
    SymbolTable other;
    Symbol* mine = defineVariable(&table, "same", "1");
    Symbol* theirs = defineVariable(&other, "same", "2");
    // The slot is looked up by name, which finds the table's own symbol; comparing it with the one
    // passed in exposes the mismatch. Without that comparison the wrong symbol would be deleted.
    EXPECT_EQ(deleteSymbol(&table, theirs), 0);
    EXPECT_EQ(host.lastText(), "Variable found in slot is different from one being deleted: same.");
    EXPECT_EQ(findSymbol(&table, "same"), mine);
}

TEST_F(Symbols, BonusesReadInPlaceOfZeroAndThroughSigns) {
    Symbol* v = defineVariable(&table, "v", "12");
    Symbol* zero = defineVariable(&table, "zero", "0");
    Symbol* text = defineVariable(&table, "text", "'t'");
    // Defined before the bonuses are set, so the later check also shows that a bonus change
    // reaches dependants.
    Symbol* user = defineVariable(&table, "user", "zero + ~v");
    setVariableBonus(&table, v, 2.5f);
    setVariableBonus(&table, zero, 2.5f);
    setVariableBonus(&table, text, 3.7f);
    // A value other than zero hides its bonus; zero reads as the bonus instead.
    EXPECT_EQ(evaluate(&table, "v"), Outcome::integer(12));
    EXPECT_EQ(evaluate(&table, "zero"), Outcome::number(2.5f));
    // The bonus loses its fraction before it is subtracted: 12 - 2 = 10. For a text, ~ gives the
    // bonus itself as an integer, so 3.7 becomes 3.
    EXPECT_EQ(evaluate(&table, "~v"), Outcome::integer(10));
    EXPECT_EQ(evaluate(&table, "&v"), Outcome::number(2.5f));
    EXPECT_EQ(evaluate(&table, "~text"), Outcome::integer(3));
    // zero contributes its bonus 2.5 and ~v contributes 10.
    EXPECT_EQ(valueOf(user), Outcome::number(12.5f));
    // Starts at a value no call here should produce, so a bonus left unwritten would show. A null
    // symbol must write 0.
    float bonus = -1;
    getVariableBonus(v, &bonus);
    EXPECT_EQ(bonus, 2.5f);
    getVariableBonus(nullptr, &bonus);
    EXPECT_EQ(bonus, 0.0f);
    // A symbol with a bonus stays a placeholder when deleted.
    Symbol* lone = defineVariable(&table, "lone", "1");
    setVariableBonus(&table, lone, 1.0f);
    deleteSymbol(&table, lone);
    EXPECT_EQ(findSymbol(&table, "lone"), lone);
}

TEST_F(Symbols, SlotsStaySortedWithoutCaseAndFindSymbolSlotGivesInsertionPoints) {
    for (const char* name : {"delta", "Alpha", "charlie", "Bravo", "echo"})
        defineVariable(&table, name, "1");
    ASSERT_EQ(table.count(), 5);
    std::vector<std::string> order;
    for (int i = 0; i < table.count(); ++i)
        order.push_back(table.slot(i)->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta", "echo"}));
    int index = -1;
    EXPECT_EQ(findSymbolSlot(&table, "CHARLIE", &index), 1);
    EXPECT_EQ(index, 2);
    // A miss returns 0 but still sets index to where the name would go: b sorts after Alpha and
    // before Bravo, so 1. A name beyond the last gives the count, 5.
    EXPECT_EQ(findSymbolSlot(&table, "b", &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(findSymbolSlot(&table, "zulu", &index), 0);
    EXPECT_EQ(index, 5);
    deleteSymbol(&table, findSymbol(&table, "bravo"));
    // Deletion closes the gap, so charlie moves from slot 2 to slot 1.
    EXPECT_EQ(table.slot(1)->name, "charlie");
    EXPECT_EQ(table.count(), 4);
}

TEST_F(Symbols, ManySymbolsInRandomOrderKeepHandlesAndOrder) {
    std::vector<int> numbers(10000);
    std::iota(numbers.begin(), numbers.end(), 0);
    // The fixed seed makes a failing order repeatable, and shuffling forces insertions throughout
    // the table instead of at its end.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    std::vector<std::pair<Symbol*, SymbolHandle>> made;
    for (int n : numbers) {
        Symbol* s = defineVariable(&table, "v" + std::to_string(n), std::to_string(n));
        ASSERT_NE(s, nullptr);
        made.emplace_back(s, s->handle);
    }
    // Checked after the last insertion, so that growth and shifting of slots would reveal a handle
    // that had moved to another symbol.
    for (auto [symbol, handle] : made)
        ASSERT_EQ(symbolFromHandle(handle), symbol);
    // Strictly less, so duplicates fail as well as a wrong order.
    for (int i = 1; i < table.count(); ++i)
        ASSERT_LT(compareNoCaseText(table.slot(i - 1)->name, table.slot(i)->name), 0);
    EXPECT_EQ(evaluate(&table, "v9999 + V1"), Outcome::integer(10000));
    clearSymbolTable(&table);
    EXPECT_EQ(table.count(), 0);
    // The saved symbol pointers must not be followed after clearing; the handles alone are used,
    // and they must resolve to null.
    for (auto [symbol, handle] : made)
        ASSERT_EQ(symbolFromHandle(handle), nullptr);
}

TEST_F(Symbols, LookupMatchesAModelThroughRandomAddsAndRemovals) {
    std::mt19937 random(1);
    std::set<std::string> live;
    for (int step = 0; step < 30000; ++step) {
        // With 2000 names over 30000 steps, names keep coming back, so deleted ones are added
        // again and lookups cover both present and absent names.
        std::string name = "N" + std::to_string(random() % 2000);
        Symbol* found = findSymbol(&table, name);
        ASSERT_EQ(found != nullptr, live.count(name) > 0) << step << " " << name;
        if (found && random() % 2) {
            // No formula uses these variables and they have no bonus, so deletion removes them
            // outright and the set can simply erase the name.
            ASSERT_EQ(deleteSymbol(&table, found), 1);
            live.erase(name);
        } else if (!found) {
            ASSERT_NE(defineVariable(&table, name, "1"), nullptr);
            live.insert(name);
        }
    }
    ASSERT_EQ(static_cast<size_t>(table.count()), live.size());
    int i = 0;
    // The set sorts by bytes and the table without case. The two orders agree here because the
    // names are a capital N followed by digits.
    for (const std::string& name : live)
        ASSERT_EQ(table.slot(i++)->name, name);
}

TEST_F(Symbols, FreeingATableUnlinksItFromOtherTables) {
    Symbol* shared = nullptr;
    {
        SymbolTable other;
        shared = defineArray(&table, "shared[]", "1, 2");
        // Static so that the lambda can use it without a capture; a lambda with captures would not
        // convert to a plain function pointer.
        static Symbol* resolved;
        resolved = shared;
        setSymbolResolver(&other, [](const char* name, TypedValue* value) {
            // Returning 0 tells the caller that the name is not known here; 1 means value has been
            // filled in.
            if (std::string_view(name) != "outer")
                return 0;
            value->type = TypeArrayRef;
            value->array = resolved;
            return 1;
        });
        Symbol* reader = defineVariable(&other, "reader", "outer[2]");
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(valueOf(reader), Outcome::integer(2));
        // The dependency crosses tables: reader lives in other but is listed with the symbol in
        // table.
        ASSERT_EQ(shared->dependants.size(), 1u);
    }
    // other is destroyed at the end of the block and must take reader off this list, or shared
    // would keep a pointer to a freed symbol.
    EXPECT_TRUE(shared->dependants.empty());
    EXPECT_EQ(defineArray(&table, "shared[]", "3"), nullptr);  // defined for real: no redefinition
}

TEST_F(Symbols, ElementHelpers) {
    Symbol* list = defineArray(&table, "list[]", "1");
    ASSERT_EQ(allocArrayElements(list, 3), 1);
    TypedValue text;
    setTextValue(text, "t");
    // This index starts at 0, so element 2 is the one a formula reads as list[3]. Index 3 is one
    // past the end and is refused.
    EXPECT_EQ(putArrayElement(list, 2, text), 1);
    EXPECT_EQ(putArrayElement(list, 3, integerValue(1)), 0);
    EXPECT_EQ(evaluate(&table, "list[3]"), Outcome::text("t"));
    freeArrayElements(list);
    EXPECT_TRUE(list->elements.empty());
    Symbol* variable = defineVariable(&table, "variable", "1");
    // Element storage is given to arrays alone; a variable is refused.
    EXPECT_EQ(allocArrayElements(variable, 3), 0);
    char name[4];
    copySymbolName(variable, name, sizeof name);
    // A name that fills the buffer is cut without a closing zero, so the length must be passed
    // explicitly; reading it as a C string would run past the array.
    EXPECT_EQ(std::string(name, 4), "vari");
}

}  // namespace
}  // namespace scrivan::test
