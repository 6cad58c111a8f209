// The formula engine's limits, in one place: code size, stack depths, name lengths, nesting bounds.
#pragma once

#include <cstdint>

namespace scrivan {

// Byte code: a compiled formula never exceeds this many bytes (jump targets fit in 16 bits).
constexpr int MaxCodeBytes = 65000;
// A fresh code buffer and the spare room every growth adds.
constexpr int CodeBufferStart = 128;
constexpr int CodeBufferGrowthSlack = 128;
// The compiler grows the buffer when the code position plus this reaches the capacity...
constexpr int CodeHeadroom = 11;
// ...by this many bytes (enough for the longest fixed-size instruction sequence of one step).
constexpr int CodeGrowthStep = 9;

// The interpreter's value stack.
constexpr int ValueStackSlots = 19;
// The compiler's operator stack, its bottom entry included.
constexpr int OperatorStackEntries = 20;
// Locals of one procedure and arguments of one call fit in one operand byte.
constexpr int MaxLocals = 255;
constexpr int MaxCallArguments = 255;
// Arguments a procedure header may declare.
constexpr int MaxProcedureArguments = 10;

// Names: a symbol is defined and found under its first MaxSymbolNameChars characters; the lexer stores
// at most IdentifierChars characters of an identifier (a "~" or "&" and a whole name), and the engine's
// buffer has room for them in UTF-8.
constexpr int MaxSymbolNameChars = 64;
constexpr int IdentifierChars = 65;
constexpr int IdentifierBufferBytes = IdentifierChars * 4 + 1;
// The symbol text that an error message quotes.
constexpr int MaxErrorSymbolChars = 64;

// Nested runs of code (procedure calls, evaluations started by built-ins, change passes started
// by callbacks) beyond this depth fail with "Expression too complicated" instead of exhausting
// the native stack.
constexpr int MaxEvaluationNesting = 100;
// Nested if/while statements inside one procedure body.
constexpr int MaxStatementNesting = 64;

// A callback that changes its own variable again nests at most this many change passes.
constexpr int MaxPropagationDepth = 3;

// Slot array of a new table and its growth (a quarter of the present capacity).
constexpr int SymbolTableStartSlots = 100;
// The most elements an array may hold (a declaration or growth beyond fails with "No memory").
constexpr int MaxArrayElements = 1 << 20;
// An open array starts with room for this many elements.
constexpr int OpenArrayStartElements = 10;

// Symbol handles: an index into the handle registry in the low bits, a reuse generation above.
constexpr int SymbolHandleIndexBits = 24;
constexpr uint32_t MaxLiveSymbols = (1u << SymbolHandleIndexBits) - 1;

// Texts of the shared result buffer and of the message that quotes an error.
constexpr int ExpressionErrorTextChars = 128;

}  // namespace scrivan
