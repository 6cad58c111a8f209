// The statements that hand an item to the interactive parts of the program: insertitem, edititem,
// addautoitems, and the requirement tests and dialogs checkreq, checkallreq, showreq, showallreq.
#pragma once

#include <string>

namespace scrivan {

struct ScriptContext;
struct SymbolTable;

const char* insertItemStatement(ScriptContext& context, const char* position);
const char* editItemStatement(ScriptContext& context, const char* position);
const char* addAutoItemsStatement(ScriptContext& context, const char* position);
const char* checkReqStatement(ScriptContext& context, const char* position);
const char* checkAllReq(ScriptContext& context, const char* position);
const char* showAllReqStatement(ScriptContext& context, const char* position);
const char* showReqStatement(ScriptContext& context, const char* position);

// Gives the variable (found, or defined with "0") the integer as a constant; nothing for an empty
// name. False after "Error defining '%s'" or "Error setting '%s'".
bool setFlagVariable(SymbolTable* table, const std::string& name, int value);

}  // namespace scrivan
