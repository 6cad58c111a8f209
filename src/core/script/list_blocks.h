// The blocks that walk a sheet's items: the list block over a source list (conversion and character
// generation), the options block over the current item's options, the item block on one item of a
// destination list, and selectitem, which selects an item's row.
#pragma once

#include <string>
#include <vector>

namespace scrivan {

struct ListItem;
struct ListWindow;
struct ScriptContext;

// The statements after their keyword.
const char* listStatement(ScriptContext& context, const char* position, std::string& work);
const char* optionsStatement(ScriptContext& context, const char* position, std::string& work);
const char* itemStatement(ScriptContext& context, const char* position, std::string& work);
const char* selectItemStatement(ScriptContext& context, const char* position, std::string& work);

// The rows a list box of the list shows, in order: its items, and the children of open sublists.
std::vector<ListItem*> visibleRows(ListWindow* list);

}  // namespace scrivan
