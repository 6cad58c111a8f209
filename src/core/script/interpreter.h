// The statement interpreter: one statement at a time, straight from the script text. A statement's
// first token is read by the caller; executeStatement hands it to the handler of its keyword, which
// reads the rest of the statement and returns the position after it, or null to stop the run.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct SymbolTable;

// What every statement works on: the run's symbol table of script variables, and the source and
// destination sheets (the same sheet for every run but a conversion or character generation).
struct ScriptContext {
    SymbolTable* table = nullptr;
    FileInfo* source = nullptr;
    FileInfo* destination = nullptr;
};

// Runs the statement whose first token (text in work, code in code) was just read.
const char* executeStatement(ScriptContext& context, const char* position, std::string& work, int& code);

// Reads and runs statements until a token whose code is one of the stops has been read; its code is
// passed back. Null when a statement stops the run.
const char* runStatementsUntil(ScriptContext& context, const char* position, std::string& work,
                               std::initializer_list<int> stops, int& code);

// Evaluates the text for the current item into result (a text result is copied, owned by the
// caller). False with the engine's error when it fails.
bool evaluateScriptText(ScriptContext& context, std::string_view text, TypedValue& result);
// The truth of a value for if (its integer form is not 0), and for for and while (a number not 0, a
// text not empty: the text "0" is true there).
bool isTrueForIf(const TypedValue& value);
bool isTrueForLoop(const TypedValue& value);

}  // namespace scrivan
