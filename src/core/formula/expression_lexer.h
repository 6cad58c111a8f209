// The formula lexer: splits formula text into tokens (TokenCode, opcodes.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scrivan {

struct ExprToken {
    int code = 0;          // a TokenCode
    int32_t integer = 0;   // OpInteger, and the built-in id / symbol kind filled in by the compiler
    float number = 0.0f;   // OpFloat
    size_t textStart = 0;  // OpString: offset of the first character inside the quotes
    size_t textLength = 0; // OpString: bytes between the quotes
    bool tooLarge = false;     // a number beyond its range: LexEnd with "Number too large" set
    bool onlyNegated = false;  // OpInteger 2147483648 (held as its negative): only a unary minus takes it
};

// Returned in place of a position at the end of the text (token OpEnd) and after a lexer error.
constexpr size_t LexEnd = static_cast<size_t>(-1);

// Reads the token at position; identifiers and numbers go into buffer (size bytes, always ended).
// A NUL byte ends the text like its end. Sets ExprError -10 for an unterminated string and -39 for a
// number beyond its range.
size_t nextExprToken(std::string_view text, size_t position, ExprToken& token, char* buffer, size_t size);

// True when the text holds a number literal beyond its range (the compile of the text would fail with
// "Number too large" at it).
bool holdsNumberTooLarge(std::string_view text);

// True for a built-in function name or a reserved word, both compared without case.
bool isReservedName(std::string_view name);
// The reserved word's token code, or 0.
int reservedWordToken(std::string_view name);

// The reading of decimal literals: optional sign, digits, optional "." and digits; stops at the first
// other character (no exponent, no blanks); 0 without digits.
double parseDecimal(std::string_view text);

}  // namespace scrivan
