// The statements that talk to the user and to the sheet's windows: dialog, getfilename, dieroller,
// picturelibrary, openwindow, notes, error and warn, and the user progress window's statements.
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;
struct ScriptContext;

const char* dialogStatement(ScriptContext& context, const char* position, std::string& work);
const char* getFileNameStatement(ScriptContext& context, const char* position);
const char* dieRollerStatement(ScriptContext& context, const char* position);
const char* openWindowStatement(ScriptContext& context, const char* position);
const char* notesStatement(ScriptContext& context, const char* position);
// error and fail (warning false), warn and warning (warning true).
const char* messageStatement(ScriptContext& context, const char* position, bool warning);

const char* showProgressStatement(ScriptContext& context, const char* position);
const char* appendProgressStatement(ScriptContext& context, const char* position);
// pauseprogress and closeprogress.
const char* pauseProgressStatement(ScriptContext& context, const char* position);

// Opens or raises the sheet's dialog of that name, else its list of that name (names without case,
// dialogs first). False when the sheet has neither; the dialog's index (-1 for a list) is passed back.
bool openSheetWindowByName(FileInfo* sheet, std::string_view name, int* dialogIndex = nullptr);

// The chosen file's path as the script keeps it: relative to the folder when it lies inside it (the
// folder followed by a separator), else whole.
std::string pathRelativeToFolder(const std::string& path, const std::string& folder);

}  // namespace scrivan
