// The "$+" functions of substitution: what the sheet, its lists and their data-sheet lists answer
// (randselect, inlist, insourcelist, available, selectedIndex, listCount, value, currentWindow,
// currentField, date), and "$+canceled".
#pragma once

#include <string>

namespace scrivan {

struct ScriptContext;

// "$+" and a name without "(": "canceled" gives "1" or "0"; any other name fails after
// "Missing '(' after $+%s".
bool dollarCanceled(const std::string& name, std::string& result);
// Runs the function of that name (without case) on its argument text. False after its message
// ("Unknown function: $+%s" for a name that is none), or quietly for currentWindow and
// currentField when there is nothing to name.
bool runDollarFunction(ScriptContext& context, const std::string& name, const std::string& arguments,
                       std::string& result);

}  // namespace scrivan
