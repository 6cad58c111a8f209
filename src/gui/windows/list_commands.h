// The list commands (listProcCommand) for the list box of a list window or of a dialog's list
// field, their menu state, the ListTools menu, the List Format choice, and the installation of the
// list windows' menu commands and of the core's list display hooks.
#pragma once

#include <QPoint>

#include <string_view>

#include "gui/platform/command_ids.h"

class QMenu;
class QWidget;

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;
class ListView;

// Runs a list command on the view; true when it is a list command (carried out or refused).
bool listProcCommand(ListView& view, int id);
// The menu state of a list command for the view (inListWindow: the list window's own rules, else the
// ListTools and list field rules); false when the id is no list command.
bool listCommandState(ListView& view, int id, CommandState& state);
// The right button's menu of list commands at the global position.
void showListToolsMenu(ListView& view, const QPoint& at);
// Fills the List Format submenu: "Default" (2000) and the list's alternate formats, the current
// one checked; "Default" grey when the list has none.
void fillListFormatMenu(QMenu& menu, const ListWindow& list);
// Chooses display format 2000 + n for the list (0: its own) and writes the setting; a choice beyond
// the list's alternate formats keeps the current one.
void chooseListFormat(FileInfo* sheet, ListWindow& list, int choice);
// The alternate format the settings name for the list (0: its own).
int storedListFormat(const FileInfo* sheet, const ListWindow& list);

// Select Item (1101), Insert Sublist (1102) or Select from Master List (1105) for the view, the
// category naming the master list when given (scripts' insertitem).
void selectItemsInView(ListView& view, int id, std::string_view category);
// The item's edit dialog from the view; false when it was cancelled.
bool editItemInView(ListView& view, ListItem* item);

// Registers the Data menu's list commands (1800 + n) and installs the core's hooks for list views,
// item rows, total lines and item edit dialogs.
void installListCommands();

}  // namespace scrivan
