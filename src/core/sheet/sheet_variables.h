// The variables a sheet keeps with it: a value written into the sheet's table by a script or an
// automatic item's choice is recorded as one of the sheet's definitions, so that it is stored.
#pragma once

#include <string>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct Symbol;

// A value as script text: a number as its text; a string in double quotes, in apostrophes when it
// holds a double quote, and when it holds both kinds in double quotes with each of its double quotes
// turned into an apostrophe.
std::string valueAsScriptText(const TypedValue& value);

// The sheet's definition of the variable (the name compared up to its first "[" or "(", without
// case) is marked as added by a script and takes the value's text; without one a new definition is
// appended. True when the definitions changed (the caller marks the sheet modified).
bool keepVariableDefinition(FileInfo& sheet, Symbol* symbol, const std::string& name, const TypedValue& value);

}  // namespace scrivan
