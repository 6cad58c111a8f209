// The formula machine: one numbering for lexer tokens and byte-code operations, with each
// operation's effect on the value stack and its length. Operands follow the operation byte,
// unaligned, little-endian. A symbol operand is a 32-bit SymbolHandle (symbol_table.h).
#pragma once

#include <cstdint>
#include <cstring>

namespace scrivan {

using ByteCode = uint8_t;

enum TokenCode : uint8_t {
    TokNone = 0,
    OpSubtract = 1,          // 1 byte           L R -> L - R
    OpAdd = 2,               // 1 byte           L R -> L + R
    OpMultiply = 3,          // 1 byte           L R -> L * R ("*" or "×")
    OpDivide = 4,            // 1 byte           L R -> L / R, always float, x / 0 is 0.0
    OpBuiltin2 = 5,          // 2: id            a b -> f(a, b)
    OpBuiltin1 = 6,          // 2: id            a -> f(a)
    OpVariable = 7,          // 5: handle        -> value, or the bonus as float when the value is 0
    OpInteger = 8,           // 5: int32         -> integer constant
    TokBadCharacter = 9,     //                  a character that starts no token
    TokBottom = 10,          //                  bottom of the compiler's operator stack
    OpEnd = 11,              // 1 byte           ends the code (or returns from a procedure): one value left
    TokOpenParen = 12,       //                  "("
    TokCloseParen = 13,      //                  ")"
    TokComma = 14,           //                  ","
    OpNegate = 15,           // 1 byte           x -> -x
    OpLess = 16,             // 1 byte           L R -> L < R
    OpLessEqual = 17,        // 1 byte           L R -> L <= R
    OpGreater = 18,          // 1 byte           L R -> L > R
    OpGreaterEqual = 19,     // 1 byte           L R -> L >= R
    OpEqual = 20,            // 1 byte           L R -> L = R
    OpFloat = 21,            // 5: float32       -> float constant
    OpPower = 22,            // 1 byte           L R -> L ^ R
    OpSelect = 23,           // 1 byte           c a b -> c ? a : b
    TokColon = 24,           //                  ":"
    OpString = 25,           // 2 + length: text, NUL   -> a copy of the text
    OpAssign = 26,           // 1 byte           localref v -> (local := v)
    OpArgument = 27,         // 2: number from 1 -> the procedure's argument, 0 past the count
    OpCall = 28,             // 6: handle, count args... -> procedure result
    TokIdentifier = 29,      //                  a name not yet resolved
    OpArray = 30,            // 5: handle        -> array reference
    OpIndex = 31,            // 1 byte           arrayref i -> element i (from 1, clamped)
    TokCloseBracket = 32,    //                  "]"
    OpBuiltin3 = 33,         // 2: id            a b c -> f(a, b, c)
    OpNotEqual = 34,         // 1 byte           L R -> L != R ("!=" or "<>")
    OpValueWithoutBonus = 35,// 5: handle        -> value minus bonus ("~name")
    OpBonus = 36,            // 5: handle        -> bonus as float ("&name")
    OpBuiltinN = 37,         // 3: id, count     args... -> f(args...)
    OpAnd = 38,              // 1 byte           L R -> L and R
    OpOr = 39,               // 1 byte           L R -> L or R
    OpNot = 40,              // 1 byte           x -> not x ("not" or "!")
    OpMod = 41,              // 1 byte           L R -> L mod R
    OpLocal = 42,            // 2: index from 0  -> the local's value, 0 past the count
    TokOpenBrace = 43,       //                  "{"
    TokCloseBrace = 44,      //                  "}"
    OpDeclareLocals = 45,    // 2: count         creates the procedure's locals, all integer 0
    TokReturn = 46,          //                  "return"
    TokIf = 47,              //                  "if"
    TokElseIf = 48,          //                  "elseif"
    TokElse = 49,            //                  "else"
    TokEndIf = 50,           //                  "endif"
    OpJumpIfFalse = 51,      // 5: int32 target  c -> (jump to target when c is false)
    OpJump = 52,             // 5: int32 target  jumps to target
    TokSemicolon = 53,       //                  ";"
    OpLocalRef = 54,         // 2: index from 0  -> local reference (target of ":=")
    OpBuiltin4 = 55,         // 2: id            a b c d -> f(a, b, c, d) (countitems, totalitems)
    OpUnaryPlus = 56,        // 1 byte           x -> x
    TokWhile = 57,           //                  "while"
    TokEndWhile = 58,        //                  "endwhile"
};

// The highest token code; the self-reference check refuses any byte above it.
constexpr int HighestTokenCode = 58;

// Length in bytes of the instruction at code[0]; an unknown operation counts 1.
inline int instructionLength(const ByteCode* code) {
    switch (code[0]) {
    case OpBuiltin2:
    case OpBuiltin1:
    case OpBuiltin3:
    case OpBuiltin4:
    case OpArgument:
    case OpLocal:
    case OpLocalRef:
    case OpDeclareLocals:
        return 2;
    case OpBuiltinN:
        return 3;
    case OpVariable:
    case OpArray:
    case OpValueWithoutBonus:
    case OpBonus:
    case OpInteger:
    case OpFloat:
    case OpJumpIfFalse:
    case OpJump:
        return 5;
    case OpCall:
        return 6;
    case OpString:
        return 2 + static_cast<int>(std::strlen(reinterpret_cast<const char*>(code + 1)));
    default:
        return 1;
    }
}

// Unaligned little-endian operand access.
inline uint32_t readOperand32(const ByteCode* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
inline void writeOperand32(ByteCode* at, uint32_t value) {
    at[0] = static_cast<ByteCode>(value);
    at[1] = static_cast<ByteCode>(value >> 8);
    at[2] = static_cast<ByteCode>(value >> 16);
    at[3] = static_cast<ByteCode>(value >> 24);
}
inline float readFloatOperand(const ByteCode* at) {
    uint32_t bits = readOperand32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void writeFloatOperand(ByteCode* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeOperand32(at, bits);
}

// Operations whose 4-byte operand is a symbol handle (the dependency walks follow them).
inline bool refersToSymbol(ByteCode op) {
    return op == OpVariable || op == OpCall || op == OpArray || op == OpValueWithoutBonus || op == OpBonus;
}

}  // namespace scrivan
