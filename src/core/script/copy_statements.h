// The copy and conversion statements: copyitem, copylist, copydialog, copyall, copynotes,
// copyoption, unconverted, and the statements that load and drop data sheets.
#pragma once

#include <string>

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListTarget;
struct ScriptContext;

// For every item of the chain (sublists entered) without a converted mark, a new plain item
// "Unconverted: NAME-LEVEL" (or "Unconverted: NAME") in the target list, and the item marked
// converted. False when an item could not be added.
bool addUnconvertedEntries(ListItem* chain, FileInfo* destination, const ListTarget& target);

// The statements after their keyword (the code tells the two purge statements apart).
const char* copyItemStatement(ScriptContext& context, const char* position, std::string& work);
const char* copyListStatement(ScriptContext& context, const char* position, std::string& work);
const char* copyDialogStatement(ScriptContext& context, const char* position, std::string& work);
const char* copyAllStatement(ScriptContext& context, const char* position);
const char* copyNotesStatement(ScriptContext& context, const char* position);
const char* copyOptionStatement(ScriptContext& context, const char* position);
const char* unconvertedStatement(ScriptContext& context, const char* position, std::string& work);
const char* dataSheetStatement(ScriptContext& context, const char* position, int code);

}  // namespace scrivan
