// The list tools and preferences as commands: Associated Files, Sort, Search, Search Again, List
// Summary and Preferences, acting on the list of the focused list field of a sheet's window.
#pragma once

#include <string>

class QListWidget;

namespace scrivan {

struct ListToolView;
struct ListWindow;

void installListToolCommands();
// Raises the sheet at the path when it is open, else opens it, but only when its header makes it
// a character sheet or template; true when a sheet window shows it.
bool activateOrOpenSheet(const std::string& path);
// The view of a list field's list box for the list tools.
ListToolView listFieldView(QListWidget* widget, ListWindow* list);

}  // namespace scrivan
