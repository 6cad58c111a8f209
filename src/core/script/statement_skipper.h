// Skipping statements without running them: untaken branches, finished loops, header menus and
// unmatched list members. Each routine takes the position after a token already read (its text in
// the work buffer) and returns the position after what it skipped, or null after an error.
#pragma once

#include <string>

namespace scrivan {

// The statement or block that the token with that code begins.
const char* skipStatement(const char* position, int code, std::string& work);
// The entries of a list block's body (after its list name) up to and including endlist.
const char* skipListBody(const char* position, std::string& work);
// Statements up to and including the token with the end code; "Premature end of script" at the end
// of the text.
const char* skipUntil(const char* position, int endCode, std::string& work);
// Statements up to else, elseif, endif or the end of the text; that token's code goes to code.
const char* skipToBranch(const char* position, std::string& work, int& code);

}  // namespace scrivan
