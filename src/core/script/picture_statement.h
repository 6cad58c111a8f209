// The `picturelibrary` statement: opens the picture library, for the window of a dialog (or list)
// of the destination sheet, or for a picture field of a dialog; the interface does the opening.
#pragma once

#include <string>

namespace scrivan {

struct ScriptContext;

// The statement after its keyword: an optional dialog name or "dialog.field", then ";".
const char* pictureLibraryStatement(ScriptContext& context, const char* position, std::string& work);

}  // namespace scrivan
