// The script interpreter's limits, in one place: buffer sizes of the statements and of a run, name
// lengths, and the nesting bounds that keep any script text within the native stack.
#pragma once

#include <cstddef>

namespace scrivan {

// A run's token buffer and its expansion buffer ("$" substitution); the largest token or text a
// statement can hold.
constexpr size_t RunBufferBytes = 10000;
// The token buffer of the header reader of a sheet's load script.
constexpr size_t LoadScriptTokenBytes = 1024;
// Titles read from script headers.
constexpr size_t ConversionTitleBytes = 64;
constexpr size_t LoadScriptTitleBytes = 256;
constexpr size_t ScriptInfoBytes = 10000;
// Game-system names of a script header, with their terminator.
constexpr size_t GameSystemNameBytes = 24;

// Parenthesised conditions of if, for, while and foreach.
constexpr size_t ConditionBytes = 256;
// Variable names of for, of "$" references and of the "$+" functions' list names.
constexpr size_t NameBytes = 64;
// The declarations' names.
constexpr size_t DeclarationNameBytes = 256;
// The target and the expression of an assignment.
constexpr size_t AssignTargetBytes = 128;
constexpr size_t AssignExpressionBytes = 1024;
// File names of include and exec.
constexpr size_t IncludeNameBytes = 256;
constexpr size_t ExecNameBytes = 64;
// The text one "$" form is replaced by.
constexpr size_t ReplacementBytes = 256;
// The arguments of a "$+" function.
constexpr size_t FunctionArgumentBytes = 512;
// A subroutine's name and its parameter names.
constexpr size_t SubroutineNameBytes = 64;
// Formatted script error messages and their file-and-line suffix.
constexpr size_t ScriptMessageChars = 511;
constexpr size_t ScriptSuffixChars = 255;

// Statements nested inside one another (if in for in while...), included files nested inside
// one another, and subroutine calls nested inside one another. Past these the run stops with a
// message instead of exhausting the native stack.
constexpr int MaxScriptBlockNesting = 200;
constexpr int MaxIncludeNesting = 32;
constexpr int MaxCallNesting = 100;
// Every this many statements the run lets the interface handle its events and polls for a cancel,
// so that a long run without loops stays responsive and can be stopped.
constexpr int StatementsPerPoll = 256;

}  // namespace scrivan
