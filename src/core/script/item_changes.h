// The statements that change an item at hand or the way a list shows its items: set, exclude,
// deleteitem, opensublist and closesublist, sortlist.
#pragma once

#include <string>

namespace scrivan {

struct ListItem;
struct ListWindow;
struct ScriptContext;

// The list of the item or of its nearest ancestor with one; null after "Unable to find parent list
// window for %s.".
ListWindow* listWindowOfItem(ListItem* item);

// The statements after their keyword (the code tells opensublist from closesublist).
const char* setStatement(ScriptContext& context, const char* position, std::string& work);
const char* excludeStatement(const char* position);
const char* deleteItemStatement(ScriptContext& context, const char* position);
const char* sublistStatement(ScriptContext& context, const char* position, int code);
const char* sortListStatement(ScriptContext& context, const char* position);

}  // namespace scrivan
