// The byte code the compiler writes: instruction layouts, argument counts, jump targets, name binding,
// and the bounds that keep any formula text from overflowing the compiler or the code buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "expression_test_support.h"
#include "formula/expression_compiler.h"
#include "formula/expression_lexer.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

using Bytes = std::vector<int>;

// Runs the compiler and returns the code bytes as ints, so expected lists can mix opcodes and
// operands. A negative length is an error code and comes back as a list of that one value: a
// failed compile then shows up as a mismatch with its code in it, and the buffer is not read.
std::vector<int> compiled(SymbolTable* table, const std::string& text, std::span<const std::string> args = {},
                          int* namedNothing = nullptr) {
    CodeBuffer code;
    int length = compileText(table, text, code, args, namedNothing);
    if (length < 0)
        return {length};
    return std::vector<int>(code.bytes.begin(), code.bytes.begin() + length);
}

// Builds an instruction with a 32-bit operand, low byte first: op32(op, 300) gives op, 44, 1, 0,
// 0. Each such instruction is five bytes long, which the jump targets and fixed indexes in the
// tests below count on.
Bytes op32(int op, uint32_t value) {
    return {op, static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF), static_cast<int>(value >> 24)};
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class Compiler : public ::testing::Test {
protected:
    ScriptedHost host;
    SymbolTable table;
};

TEST_F(Compiler, ArithmeticFollowsPrecedenceAndLeftToRightOrder) {
    EXPECT_EQ(compiled(&table, "2 + 3 * 4"), join({op32(OpInteger, 2), op32(OpInteger, 3), op32(OpInteger, 4),
                                                  {OpMultiply, OpAdd, OpEnd}}));
    // Powers group from the left: this is (2 ^ 3) ^ 2 = 64, not 2 ^ 9 = 512.
    EXPECT_EQ(compiled(&table, "2 ^ 3 ^ 2"), join({op32(OpInteger, 2), op32(OpInteger, 3), {OpPower},
                                                  op32(OpInteger, 2), {OpPower, OpEnd}}));
    // The sign is applied before the power, so the formula means (-2) ^ 2 = 4.
    EXPECT_EQ(compiled(&table, "-2 ^ 2"), join({op32(OpInteger, 2), {OpNegate}, op32(OpInteger, 2), {OpPower, OpEnd}}));
    // The select keeps all three values: c, a, b, then the operation.
    EXPECT_EQ(compiled(&table, "1 ? 2 : 3"),
              join({op32(OpInteger, 1), op32(OpInteger, 2), op32(OpInteger, 3), {OpSelect, OpEnd}}));
    // A ")" without its "(" is passed over; a ";" ends the formula.
    EXPECT_EQ(compiled(&table, "1)"), join({op32(OpInteger, 1), {OpEnd}}));
    EXPECT_EQ(compiled(&table, "1; 2"), join({op32(OpInteger, 1), {OpEnd}}));
}

TEST_F(Compiler, ConstantsOfEveryKind) {
    uint32_t half;
    float f = 0.5f;
    // The operand holds the bit pattern of the float, so the expected bytes are taken from its
    // memory, not from a conversion to an integer.
    std::memcpy(&half, &f, sizeof half);
    // The percent sign leaves no instruction of its own: 50% is already the constant 0.5 in the
    // code.
    EXPECT_EQ(compiled(&table, "50%"), join({op32(OpFloat, half), {OpEnd}}));
    // Text is stored inline and ends with a zero byte. The two characters backslash and n become a
    // carriage return and a line feed.
    EXPECT_EQ(compiled(&table, "'ab\\n'"), (Bytes{OpString, 'a', 'b', '\r', '\n', 0, OpEnd}));
}

TEST_F(Compiler, VariadicBuiltinsAndProceduresCountTheirArguments) {
    const BuiltinEntry* max = findBuiltin("MAX");
    ASSERT_NE(max, nullptr);
    // The expected bytes below write this id as a plain 4, so a renumbered table stops the test
    // here rather than in every comparison.
    ASSERT_EQ(max->id, 4);
    EXPECT_EQ(compiled(&table, "max(1, 2, 3)"),
              join({op32(OpInteger, 1), op32(OpInteger, 2), op32(OpInteger, 3), {OpBuiltinN, 4, 3, OpEnd}}));
    // The parentheses around the first value must neither end the argument list nor pass for an
    // empty pair; the count stays 2.
    EXPECT_EQ(compiled(&table, "max((1), 2)"), join({op32(OpInteger, 1), op32(OpInteger, 2), {OpBuiltinN, 4, 2, OpEnd}}));
    EXPECT_EQ(compiled(&table, "max()"), (Bytes{OpBuiltinN, 4, 0, OpEnd}));
    EXPECT_EQ(compiled(&table, "max( )"), (Bytes{OpBuiltinN, 4, 0, OpEnd}));
    // The inner call writes its own count before the outer list goes on, and its result counts as
    // one argument: min gets 2, max gets 3.
    EXPECT_EQ(compiled(&table, "max(1, min(2, 3), 4)"),
              join({op32(OpInteger, 1), op32(OpInteger, 2), op32(OpInteger, 3), {OpBuiltinN, 3, 2},
                    op32(OpInteger, 4), {OpBuiltinN, 4, 3, OpEnd}}));
    // A built-in of fixed arity has no count byte, and the missing value goes unnoticed here. It
    // only shows when the code runs and finds the stack empty.
    EXPECT_EQ(compiled(&table, "rand()"), (Bytes{OpBuiltin1, 6, OpEnd}));
    // Four integer constants of five bytes each fill offsets 0 to 19, so the call's opcode is at
    // 20.
    EXPECT_EQ(compiled(&table, "countitems(1,2,3,4)")[20], OpBuiltin4);

    Symbol* f = defineProcedure(&table, "f(a, b)", "a + b");
    ASSERT_NE(f, nullptr);
    // A call is the opcode, the four handle bytes and the number of arguments given. The compiler
    // does not compare that number with the two declared parameters.
    EXPECT_EQ(compiled(&table, "f()"), join({op32(OpCall, f->handle), {0, OpEnd}}));
    EXPECT_EQ(compiled(&table, "f(1, 2)"),
              join({op32(OpInteger, 1), op32(OpInteger, 2), op32(OpCall, f->handle), {2, OpEnd}}));
    // Named without parentheses: no argument.
    EXPECT_EQ(compiled(&table, "(7) + f"), join({op32(OpInteger, 7), op32(OpCall, f->handle), {0, OpAdd, OpEnd}}));
}

TEST_F(Compiler, NamesBindToStableHandlesAndPlaceholders) {
    int namedNothing = -1;
    // The flag is set only when the formula names nothing at all. The built-in in abs(2) is enough
    // to clear it, although its argument is constant.
    compiled(&table, "7 * 3", {}, &namedNothing);
    EXPECT_EQ(namedNothing, 1);
    compiled(&table, "abs(2)", {}, &namedNothing);
    EXPECT_EQ(namedNothing, 0);

    // Compiling creates a placeholder for a name the table does not know yet. All three spellings
    // must reach that one symbol; the prefixes & and ~ only choose the opcode, for the bonus and
    // for the value without it.
    Bytes code = compiled(&table, "Strength * 2 + &Strength + ~STRENGTH");
    Symbol* strength = findSymbol(&table, "strength");
    ASSERT_NE(strength, nullptr);
    EXPECT_TRUE(strength->is(SymbolPlaceholder));
    EXPECT_EQ(code, join({op32(OpVariable, strength->handle), op32(OpInteger, 2), {OpMultiply},
                          op32(OpBonus, strength->handle), {OpAdd}, op32(OpValueWithoutBonus, strength->handle),
                          {OpAdd, OpEnd}}));
    EXPECT_EQ(symbolFromHandle(strength->handle), strength);

    Symbol* list = defineArray(&table, "list[]", "1, 2");
    ASSERT_NE(list, nullptr);
    // The array goes on the stack first, then the index, and OpIndex combines the two.
    EXPECT_EQ(compiled(&table, "list[2]"), join({op32(OpArray, list->handle), op32(OpInteger, 2), {OpIndex, OpEnd}}));
}

// Jump operands are offsets from the start of the code, so one extra byte before a target moves
// it. An assignment pushes a reference to the local, then the value, then OpAssign. The loop jumps
// back to offset 2, just past OpDeclareLocals, so the local is not declared anew in each round.
TEST_F(Compiler, ProcedureBodiesMatchTheirLayouts) {
    EXPECT_EQ(compiled(&table, "{ local a; a := 2; return a * 3; }"),
              join({{OpDeclareLocals, 1, OpLocalRef, 0}, op32(OpInteger, 2), {OpAssign, OpLocal, 0}, op32(OpInteger, 3),
                    {OpMultiply, OpEnd}}));
    const std::string x[] = {"x"};
    // Arguments are numbered from 1 and locals from 0. The condition ends at offset 9, the
    // conditional jump fills 10 to 14 and the first branch 15 to 22. The jump over the else part
    // fills 23 to 27, so the else branch starts at 28 and the return at 36.
    Bytes ifCode = compiled(&table, "{ local r; if (x > 0) r := 1; else r := 2; endif return r; }", x);
    EXPECT_EQ(ifCode, join({{OpDeclareLocals, 1, OpArgument, 1}, op32(OpInteger, 0), {OpGreater},
                            op32(OpJumpIfFalse, 28), {OpLocalRef, 0}, op32(OpInteger, 1), {OpAssign},
                            op32(OpJump, 36), {OpLocalRef, 0}, op32(OpInteger, 2), {OpAssign, OpLocal, 0, OpEnd}}));
    EXPECT_EQ(ifCode.size(), 39u);

    // while: condition, jump out when false, body, jump back to the condition.
    EXPECT_EQ(compiled(&table, "{ local i; while (i < 3) i := i + 1; endwhile return i; }"),
              join({{OpDeclareLocals, 1, OpLocal, 0}, op32(OpInteger, 3), {OpLess}, op32(OpJumpIfFalse, 31),
                    {OpLocalRef, 0, OpLocal, 0}, op32(OpInteger, 1), {OpAdd, OpAssign}, op32(OpJump, 2),
                    {OpLocal, 0, OpEnd}}));
}

TEST_F(Compiler, IdentifiersAreCutAndBackquotesJoinNames) {
    char buffer[IdentifierBufferBytes];
    ExprToken token;
    std::string seventy(70, 'n');
    // Two limits apply to a name. Here the buffer decides: 64 characters and the closing zero. In
    // the buffer of 100 below, the name's own limit of 65 characters does.
    char narrow[65];
    nextExprToken(seventy, 0, token, narrow, sizeof narrow);
    EXPECT_EQ(std::string(narrow), std::string(64, 'n'));
    char wide[100];
    nextExprToken(seventy, 0, token, wide, sizeof wide);
    EXPECT_EQ(std::string(wide), std::string(65, 'n'));
    // The backquotes are dropped and the blank between them is kept. The returned offset is 17,
    // just past the closing backquote, and the next token is read from there.
    size_t end = nextExprToken("Dex`terity bonus` + 1", 0, token, buffer, sizeof buffer);
    EXPECT_EQ(token.code, TokIdentifier);
    EXPECT_EQ(std::string(buffer), "Dexterity bonus");
    EXPECT_EQ(end, 17u);
    nextExprToken("Größe", 0, token, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "Größe");
    // Keywords are recognised whatever their case and get a token code of their own instead of
    // TokIdentifier.
    nextExprToken("ENDWHILE", 0, token, buffer, sizeof buffer);
    EXPECT_EQ(token.code, TokEndWhile);
}

TEST_F(Compiler, LexerTokensAndNumbers) {
    char buffer[IdentifierBufferBytes];
    ExprToken token;
    // Operators and constants come back as the opcode they compile to, and other tokens as a Tok
    // code. The end of the text is OpEnd, also after blanks alone.
    const struct {
        const char* text;
        int code;
    } cases[] = {{"<>", OpNotEqual}, {"!=", OpNotEqual}, {"!", OpNot}, {"<=", OpLessEqual}, {">=", OpGreaterEqual},
                 {":=", OpAssign}, {":", TokColon}, {"×", OpMultiply}, {"½", OpFloat}, {"12", OpInteger},
                 {"1.5", OpFloat}, {"12%", OpFloat}, {"& x", TokIdentifier}, {"#", TokBadCharacter}, {"  ", OpEnd}};
    for (const auto& c : cases) {
        nextExprToken(c.text, 0, token, buffer, sizeof buffer);
        EXPECT_EQ(token.code, c.code) << c.text;
    }
    nextExprToken("'abc' + 1", 0, token, buffer, sizeof buffer);
    // A text token gives the place of its characters in the source, without the quotes: offset 1,
    // length 3.
    EXPECT_EQ(token.textStart, 1u);
    EXPECT_EQ(token.textLength, 3u);
    // Reading stops at the first character that does not fit, and exponents are not known: "1e5"
    // gives 1. Without any digit the result is 0.
    EXPECT_DOUBLE_EQ(parseDecimal("-12.5kg"), -12.5);
    EXPECT_DOUBLE_EQ(parseDecimal(".5"), 0.5);
    EXPECT_DOUBLE_EQ(parseDecimal("1e5"), 1.0);
    EXPECT_DOUBLE_EQ(parseDecimal("kg"), 0.0);
}

TEST_F(Compiler, ReservedNamesIncludeBuiltinsAndWords) {
    EXPECT_TRUE(isReservedName("MOD"));
    EXPECT_TRUE(isReservedName("Max"));
    EXPECT_TRUE(isReservedName("replacestring"));
    EXPECT_FALSE(isReservedName("maximum"));
    EXPECT_EQ(builtinTable().size(), 65u);
    // Strictly rising order, ignoring case, also rules out two entries with the same name.
    for (size_t i = 1; i < builtinTable().size(); ++i)
        EXPECT_LT(compareNoCaseText(builtinTable()[i - 1].name, builtinTable()[i].name), 0);
    for (int id = 0; id < BuiltinCount; ++id)
        ASSERT_NE(builtinById(id), nullptr) << id;
}

TEST_F(Compiler, CodeBufferStopsAt65000Bytes) {
    std::string fits = "'" + std::string(64000, 'x') + "'";
    // The temporary buffer lives until the end of the whole statement, so the reference is valid
    // throughout the call.
    EXPECT_GT(compileText(&table, fits, *std::make_unique<CodeBuffer>()), 64000);
    std::string tooLong = "'" + std::string(65000, 'x') + "'";
    CodeBuffer code;
    EXPECT_EQ(compileText(&table, tooLong, code), ErrNoMemory);
    // The limit holds for the memory reserved as well as for the bytes written.
    EXPECT_LE(code.capacity(), MaxCodeBytes);

    // This reaches the limit through many small writes instead of one long text. Each "+1" takes
    // two characters but six bytes of code, so the 80001 characters would need about 240000 bytes.
    std::string sum = "1";
    while (sum.size() < 80000)
        sum += "+1";
    CodeBuffer big;
    EXPECT_EQ(compileText(&table, sum, big), ErrNoMemory);
}

TEST_F(Compiler, DeepNestingFailsInsteadOfOverflowing) {
    // Parentheses and prefix signs could each make the parser call itself once per character. Both
    // must end in an error long before the program's own stack is used up.
    std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(evaluate(&table, parens), Outcome::failure(ErrStackOverflow));
    std::string prefixes(200000, '-');
    EXPECT_EQ(evaluate(&table, prefixes + "1"), Outcome::failure(ErrStackOverflow));
    // Nested statements have a bound and an error code of their own. None of the ifs is closed,
    // yet it is the depth that gets reported.
    std::string ifs = "{ local r; ";
    for (int i = 0; i < 5000; ++i)
        ifs += "if (1) ";
    EXPECT_EQ(evaluate(&table, ifs), Outcome::failure(ErrTooComplicated));
}

TEST_F(Compiler, RandomTextsCompileToAnErrorOrToCodeThatRuns) {
    // The fixed seed gives the same 20000 texts in every run, so a failure can be repeated.
    std::mt19937 random(12345);
    const std::string alphabet = "0123456789.+-*/^()[],;:?=<>!&~'\"`{}% abxyz\\n";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        // The values are not checked, only that success gives one of the three result types and
        // failure leaves a negative error code.
        TypedValue result = integerValue(0);
        if (parseExp(&table, text, &result) == 0)
            EXPECT_TRUE(result.type == TypeInteger || result.type == TypeFloat || result.type == TypeString) << text;
        else
            EXPECT_LT(ExprError, 0) << text;
    }
}

}  // namespace
}  // namespace scrivan::test
