// Help files (the program's and the game systems'), help by keyword, the pages and documents the
// string table names, and the busy cursor of long operations.
#pragma once

#include <string>

namespace scrivan {

// Finds a help file: the source directory first, then the program directory (remembering the folder
// where it was found), then the folder remembered before. When none holds it, asks the user
// ("Help Not Found", OK and Cancel); OK gives true with the bare name as the path, for the help
// viewer to search itself. An empty name gives false.
bool findHelpFile(const std::string& name, std::string& path, bool offerSystemHelp);

// Opens a help file at the keyword "prefix: keyword" (at most 255 characters); nothing for an empty
// help-file name.
void showKeywordHelp(const std::string& helpFile, const std::string& prefix, const std::string& keyword);

// Whether Info on an item is to open keyword help on "list: item": 1, except that a help file whose
// keyword index lacks the keyword asks "No Information Available" first and Cancel gives 0. 0 for an
// empty help-file name.
int showItemInfo(const std::string& helpFile, const std::string& listName, const std::string& itemName);

// Opens the web page (an "http://" or "https://" address) or the document below the source
// directory that a string-table entry names, with the program the desktop associates with it.
void openLinkFromString(int stringId);
// The online-support page (string 515).
void showOnlineSupport();

// Raises (on) or lowers (off) the wait cursor while the "ShowHourGlass" preference is on; a raise
// while the cursor is up goes with it. A lower without a raise of its own does nothing, so a
// preference changed in between cannot unbalance it.
void showBusyCursor(bool on);

}  // namespace scrivan
