// The program's string table: message texts, captions and names addressed by number.
#pragma once

#include <string>

namespace scrivan {

// Ids of the strings that code refers to by name.
enum StringId : int {
    StrExpressionError = 15,       // "Expression error: %s (%s)"
    StrInsufficientMemory = 33,    // "Insufficient memory."
    StrProductWord = 9000,         // the short product word
    StrWindowTitle = 9001,         // the frame window's title
    StrVersion = 512,              // the version text
};

// The string of an id, or the empty text when the table has none.
std::string loadString(int id);
// True when the table holds the id.
bool hasString(int id);

}  // namespace scrivan
