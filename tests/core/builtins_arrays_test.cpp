// The array built-ins through formulas: size, search, sorted lookup, associative pairs, element edits,
// sorting, and the failures for a non-array and an odd associative array.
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
    // A non-zero return from parseExp only says that the formula failed, so the code shown comes
    // from ExprError, read at once while it still belongs to this formula.
    TypedValue value;
    if (parseExp(table, formula, &value) != 0) return "e:" + std::to_string(ExprError);
    if (value.type == TypeString) return "s:" + std::string(textOf(value));
    if (value.type == TypeInteger) return "i:" + std::to_string(value.i);
    char buffer[32];
    // to_chars writes the shortest digits that read back to the same value and no terminator, so
    // the string is built up to the returned end. A float 2 prints as "2", and only the prefix
    // tells it from the integer 2.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.f).ptr;
    return "f:" + std::string(buffer, end);
}

struct Case {
    const char* formula;
    std::string expected;
};

// Each test gets a fresh table, so edits do not carry over to another test. Within one test the
// formulas share the table and their order matters.
class ArrayBuiltins : public ::testing::Test {
protected:
    ArrayBuiltins() : table(newSymbolTable()) {
        // Keys stand at positions 1, 3 and 5, each followed by its value.
        defineArray(table, "pairs[]", "10, 'a', 20, 'b', 30, 'c'");
        defineArray(table, "odd[]", "1, 2, 3");
        defineArray(table, "none[0]", "");
        defineVariable(table, "plain", "5");
    }
    ~ArrayBuiltins() override { freeSymbolTable(table); }
    std::string evaluate(std::string_view formula) { return outcome(table, formula); }
    // Cases run in the order written on the same table, so a later case sees what an earlier one
    // changed.
    void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(evaluate(c.formula), c.expected) << c.formula;
    }
    // The elements of an array as "10|a|2.5".
    std::string elements(std::string_view name) {
        Symbol* array = findSymbol(table, name);
        std::string joined;
        for (size_t i = 0; array && i < array->elements.size(); ++i) {
            if (i) joined += "|";
            // Reading through a formula exercises element access too. Formula indexes start at 1,
            // hence i + 1.
            std::string shown = outcome(table, std::string(name) + "[" + std::to_string(i + 1) + "]");
            // Drops the two-character type prefix, so the joined text does not tell an integer
            // from a float.
            joined += shown.substr(2);
        }
        return joined;
    }

    // Declared before the table, so the host exists before newSymbolTable runs and outlives the
    // freeing of the table.
    test::ScriptedHost host;
    SymbolTable* table;
};

// index counts elements, not pairs, so key 20 is at 3. lookup takes the first key not below the
// value: 15 goes to key 20 and gives b, while 40 is past every key and gives the last pair's
// value.
TEST_F(ArrayBuiltins, SizeIndexAndLookup) {
    expectAll({
        {"sizeof(pairs)", "i:6"},
        {"sizeof(none)", "i:0"},
        {"index(pairs, 20)", "i:3"},
        {"index(pairs, \"B\")", "i:4"},   // texts without case
        {"index(pairs, \"20\")", "i:3"},  // other types as floats
        {"index(pairs, 20.0)", "i:3"},
        {"index(pairs, 99)", "i:-1"},
        {"lookup(pairs, 15)", "s:b"},
        {"lookup(pairs, 40)", "s:c"},
        {"lookup(pairs, 5)", "s:a"},
        {"lookup(pairs, 10)", "s:a"},
        {"lookup(odd, 1)", "i:2"},  // the odd last element is ignored
        {"lookup(odd, 9)", "i:2"},
        {"lookup(none, 1)", "i:0"},
    });
}

// putassoc returns the element count: replacing the value of 20 keeps 6, and a new key appends a
// pair for 8. Text keys match without case.
TEST_F(ArrayBuiltins, AssociativePairs) {
    expectAll({
        {"getassoc(pairs, 20)", "s:b"},
        {"getassoc(pairs, 25)", "i:0"},
        {"putassoc(pairs, 20, 'B')", "i:6"},
        {"getassoc(pairs, 20)", "s:B"},
        {"putassoc(pairs, 'new', 4.5)", "i:8"},
        {"getassoc(pairs, 'NEW')", "f:4.5"},
    });
    EXPECT_EQ(evaluate("getassoc(odd, 1)"), "e:-34");
    EXPECT_EQ(getExpressionError(), "Odd number of elements in associative array: odd");
    EXPECT_EQ(evaluate("putassoc(odd, 1, 2)"), "e:-34");
    // The refused putassoc must not have appended or changed anything.
    EXPECT_EQ(elements("odd"), "1|2|3");
}

TEST_F(ArrayBuiltins, ElementEdits) {
    // Setting past the end grows the array and fills the gap with integer zeros.
    EXPECT_EQ(evaluate("setelement(none, 5, 1)"), "i:5");
    EXPECT_EQ(elements("none"), "0|0|0|0|1");
    EXPECT_EQ(evaluate("setelement(none, 2, 'two')"), "i:2");
    expectAll({
        {"setelement(none, 0, 1)", "i:0"},
        {"setelement(none, 65537, 1)", "i:0"},
        {"addelement(none, 2.5)", "i:6"},
        {"removeelement(none, 1)", "i:5"},
        {"removeelement(none, 9)", "i:-1"},
        {"removeelement(none, 0)", "i:-1"},
    });
    // From 0|two|0|0|1, adding 2.5 makes six elements, and removing the first shifts the others
    // down. The refused edits leave no trace.
    EXPECT_EQ(elements("none"), "two|0|0|1|2.5");
    EXPECT_EQ(evaluate("removeallelements(none)"), "i:0");
    EXPECT_EQ(evaluate("sizeof(none)"), "i:0");
    // On an empty array the result is 0, not the -1 that an index out of range gives above.
    EXPECT_EQ(evaluate("removeelement(none, 1)"), "i:0");
    // 65536 is the highest index accepted; 65537 was refused above.
    EXPECT_EQ(evaluate("setelement(none, 65536, 'last')"), "i:65536");
    EXPECT_EQ(evaluate("none[65536]"), "s:last");
}

TEST_F(ArrayBuiltins, Sorting) {
    ASSERT_NE(defineArray(table, "numbers[]", "3, 1, 2.5, 2"), nullptr);
    ASSERT_NE(defineArray(table, "words[]", "'b', 'C', 'a'"), nullptr);
    EXPECT_EQ(evaluate("sortelements(numbers, 1)"), "i:4");
    EXPECT_EQ(elements("numbers"), "1|2|2.5|3");
    EXPECT_EQ(evaluate("sortelements(numbers, 0)"), "i:4");
    EXPECT_EQ(elements("numbers"), "3|2.5|2|1");
    EXPECT_EQ(evaluate("sortelements(words, 1)"), "i:3");
    // Case is ignored: by character code the capital C would come first.
    EXPECT_EQ(elements("words"), "a|b|C");
    EXPECT_EQ(evaluate("sortelements(none, 1)"), "i:0");
}

TEST_F(ArrayBuiltins, ANonArrayFailsWithWrongType) {
    for (const char* formula : {"sizeof(plain)", "sizeof(5)", "index('x', 1)", "lookup(3, 1)", "getassoc(plain, 1)",
                                "putassoc(1, 2, 3)", "addelement(1, 2)", "removeelement(1, 1)",
                                "removeallelements(1)", "sortelements(1, 1)", "setelement(1, 1, 1)"})
        EXPECT_EQ(evaluate(formula), "e:-6") << formula;
}

}  // namespace
}  // namespace scrivan
