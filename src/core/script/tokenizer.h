// The script tokenizer and statement scanner: every statement reads the script text through these.
// A position is a pointer into a zero-ended script text; each routine returns the position after
// what it consumed, or null after an error it has reported (the statement then stops the run).
// Line counting follows the live script position; LF and CR LF line ends count alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scrivan {

// The position of the next character that is neither white space nor inside a "#" comment.
const char* skipScriptBlanks(const char* position);

// The next token into the buffer (at most size - 1 bytes) and its ScriptCode. At the end of the
// text: ScEndOfText, a valid position, and the buffer unchanged.
const char* readToken(const char* position, std::string& token, size_t size, int& code);

// The raw text of a statement part up to the first terminator character outside quotes, trailing
// white space removed; the terminator is passed back when asked for.
const char* scanStatement(const char* position, std::string& text, size_t size, std::string_view terminators,
                          unsigned char* terminator = nullptr);

// A name of letters, digits and "_" ("@" allowed first). Null, without a message, when it is
// longer than size - 1.
const char* readIdentifier(const char* position, std::string& name, size_t size);

// The text between "(" and its matching ")", on one line.
const char* readParenthesized(const char* position, std::string& text, size_t size);

// A text beginning with a double quote becomes what stands between it and the next double quote.
// False after "Missing end quote on name".
bool stripNameQuotes(std::string& text);
// Every pair of apostrophes becomes one double quote.
void restoreDoubleQuotes(std::string& text);

// True for the white space the tokenizer skips.
constexpr bool isScriptBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace scrivan
