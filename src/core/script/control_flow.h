// The control-flow statements: if, for, while and foreach blocks, include, exec and return. Each
// takes the position after its keyword and returns the position after the statement, or null to stop.
#pragma once

#include <string>

namespace scrivan {

struct ScriptContext;

const char* ifStatement(ScriptContext& context, const char* position, std::string& work);
const char* forStatement(ScriptContext& context, const char* position, std::string& work);
const char* whileStatement(ScriptContext& context, const char* position, std::string& work);
const char* foreachStatement(ScriptContext& context, const char* position, std::string& work);
const char* includeStatement(ScriptContext& context, const char* position, std::string& work);
// Sets the restart of the run at the named file's body and stops the statements that enclose it.
const char* execStatement(ScriptContext& context, const char* position, std::string& work);
// Sets the return value and the returning flag and stops: a call ends there, a run ends quietly.
const char* returnStatement(ScriptContext& context, const char* position, std::string& work);

}  // namespace scrivan
