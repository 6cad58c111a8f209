// The string table, sorted by id.
#include "base/string_table.h"

#include <algorithm>
#include <iterator>

namespace scrivan {
namespace {

// Holds the program's fixed texts in a constant table and finds them by number with a binary
// search. The search depends on ascending ids, so a compile-time check over the table guards the
// order. loadString and hasString both go through findEntry, the first turning a missing id into
// an empty text and the second reporting whether the id exists. Nothing here changes at run time,
// so lookups share no mutable state.
struct StringEntry {
    // Ids have gaps, for instance from 12 to 15, so an id is not an index into the table.
    int id;
    // Points to a string literal, which lasts for the whole run. Several texts hold printf-style
    // placeholders such as %s and %d; changing their number, order or type would put them out of
    // step with the arguments a caller formats them with. File-type texts such as id 0 alternate a
    // description and its pattern, separated by "|", and that pairing must survive an edit.
    const char* text;
};

// Keep sorted by id.
constexpr StringEntry kStrings[] = {
    {0, "Character Sheets (*.chr)|*.chr|Character Templates (*.cst)|*.cst|All Files (*.*)|*|"},
    {6, "chr"},
    {7, "Left"},
    {8, "Right"},
    {9, "Centered"},
    {10, "Justified"},
    {11, "'%s' on %s on %s"},
    {12, "Could not print %s"},
    {15, "Expression error: %s (%s)"},
    {16, "Internal error: edited wrong type (%d)"},
    {18, "Unable to create character sheet %s."},
    {21, "Can't open character sheet %s."},
    {22, "Unable to rename temporary file %s to %s."},
    {24, "Can't open clipboard"},
    {25, "File '%s' has been changed.\n\nSave Changes?"},
    {27, "Can't open filter %s"},
    {32, "There are no dialogs in this file; it cannot be opened as a character sheet"},
    {33, "Insufficient memory."},
    {36, "Open Character Sheet"},
    {42, "Save Character Sheet"},
    {44, "Character Sheets (*.chr)|*.chr|Character Templates (*.cst)|*.cst|Print Templates (*.prt)|*.prt|"
         "Data Sheets (*.cds;*.mds)|*.cds;*.mds|Text Filters (*.flt)|*.flt|Scripts (*.scp;*.script;*.sct)|"
         "*.scp;*.script;*.sct|Conversion Scripts (*.cnv)|*.cnv|Text File|*.txt;*.inc|All Files (*.*)|*|"},
    {45, "Quillstone Reri"},
    {48, "scrivan"},
    {59, "Press F1 for help."},
    {62, "Premature end in macro '%s' (line %d)"},
    {63, "Duplicate definition of macro '%s' (line %d)"},
    {64, "Macro syntax error in '%s' (line %d)"},
    {65, "Macro argument syntax error in '%s' (line %d)"},
    {66, "Unknown macro argument in '%s': %s (line %d)"},
    {67, "Undefined macro: '%s' (line %d)"},
    {68, "Incorrect number of arguments for macro '%s' (line %d)"},
    {69, "Macro argument too long in '%s' (line %d)"},
    {70, "Maximum $$if nesting level exceeded in '%s' (line %d)"},
    {71, "$$Endif missing in macro '%s' (line %d)"},
    {72, "$$Endif found without matching $if... in '%s' (line %d)"},
    {73, "$$Else found without matching $$if... in '%s' (line %d)"},
    {74, "Missing opening {{ for body of macro '%s' (line %d)"},
    {75, "%s may not be nested inside a macro"},
    {76, "Include files may not be nested (line %d)"},
    {77, "Unable to open include file '%s' (line %d)"},
    {261, "Use Copy Filter for %s"},
    {262, "Use Print Template for %s"},
    {267, "The level of the character sheet (%d) is different from that of the print template (%d). Errors may "
          "occur during printing or viewing. Do you wish to continue?"},
    {272, "Use the Data menu to open the character's other dialogs and lists."},
    {274, "The web page cannot be found.\r\n\r\n"
          "Please visit the game publisher's web site for the latest pages and documents."},
    {512, "2.2.1"},
    {515, "dravik\\html\\OnlineSupport.html"},
    // The status help of the menu commands, by command id; numbered commands share their group's text.
    {1041, "Make a new character from a template."},
    {1042, "Open a character sheet, template, data sheet or other file."},
    {1043, "Save the active character sheet."},
    {1044, "Save the active character sheet under a new name."},
    {1045, "Leave the program."},
    {1047, "Print the character through a text filter."},
    {1048, "Close the active window."},
    {1050, "Load a data sheet into its game system."},
    {1053, "Choose the filters used to copy and print this character."},
    {1054, "See the character as a text filter prints it."},
    {1055, "Set the paper, margins and orientation of printed pages."},
    {1056, "Print the character through its print template."},
    {1057, "See the pages the print template makes of the character."},
    {1058, "Convert the character to a new template with a conversion script."},
    {1059, "Unload every data sheet and load the start-up data sheets again."},
    {1061, "Open one of the files opened last."},
    {1062, "Open this file again."},
    {1071, "Make a new character with the game system's character generator."},
    {1072, "Bring character sheets up to date with the loaded data sheets."},
    {1073, "Refresh the contents of the data sheets by rereading the data sheet files."},
    {1075, "Run the character sheet's load script again."},
    {1076, "Save every changed character sheet."},
    {1079, "Print the files that belong with the character."},
    {1080, "Undo the last change."},
    {1081, "Cut the selection to the clipboard."},
    {1082, "Copy the selection to the clipboard."},
    {1083, "Paste the clipboard's contents."},
    {1084, "Clear the selection."},
    {1085, "Copy the character to the clipboard through a text filter."},
    {1086, "Select everything in the window."},
    {1092, "Find an item in the list by its name."},
    {1093, "Find the next item that matches."},
    {1100, "Sort the items of the list."},
    {1101, "Add items to the list from the game system's lists."},
    {1102, "Add a sublist to the list."},
    {1103, "Change the selected item."},
    {1104, "Open or close the selected sublist."},
    {1105, "Add items from the game system's master list."},
    {1106, "Put the field back to its default value."},
    {1107, "Put every field of the dialog back to its default value."},
    {1108, "Show what the selected item needs."},
    {1109, "Check every requirement of the character."},
    {1110, "Count the list's items by category."},
    {1111, "Change the properties of the selected item."},
    {1112, "Delete the selected items."},
    {1115, "Raise the selected item's level by 1."},
    {1116, "Lower the selected item's level by 1."},
    {1117, "Write notes about the selected item."},
    {1118, "Move the selected item up."},
    {1119, "Move the selected item down."},
    {1290, "Open the contents of this program's help."},
    {1291, "Show the program's version and copyright."},
    {1292, "Open the help about the active window."},
    {1293, "Open the game system's help about the active window."},
    {1294, "Open the game system's help about the selected item."},
    {1296, "Open the contents of the game system's help."},
    {1297, "Open the game system's tutorial."},
    {1299, "Visit the online support pages."},
    {1300, "Find a name for a character."},
    {1301, "Open the character's notes."},
    {1302, "Roll dice."},
    {1303, "Change the program's preferences."},
    {1305, "Show the tips window."},
    {1306, "Run a text filter over several character sheets."},
    {1307, "Change the preferences of the game system."},
    {1308, "Work out every value of the character again."},
    {1309, "Choose the files that belong with the character."},
    {1310, "See and switch the game system's selection rules."},
    {1311, "Open the character's details."},
    {1312, "Show or hide the shortcuts panel."},
    {1313, "Show or hide the button bar."},
    {1314, "Show or hide the status bar."},
    {1315, "Open the picture library."},
    {1572, "Line up the minimized windows."},
    {1573, "Close every window."},
    {1575, "Open every dialog of the character."},
    {1576, "Push the character's windows together without overlap."},
    {1577, "Let new windows overlap, or place them side by side."},
    {1700, "Open this dialog of the character."},
    {1800, "Open this list of the character."},
    {1900, "Run this script of the game system."},
    {2000, "Show the list in this display format."},
    {5000, "Bring this window to the front."},
};

// Comparing neighbours is enough, since ascending pairs make the whole table ascending. Being
// constexpr, it can run inside the static_assert below and costs nothing at run time.
constexpr bool sortedById() {
    // Starts at 1 because each step looks back at i - 1. The test is >=, so a repeated id fails as
    // well as a misplaced one: 21 placed after 22 gives false, and so would a second 22.
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    return true;
}
// Stops the build when a new entry is out of place or reuses an id. Without it std::lower_bound
// could miss entries that are in the table, and the lookup would quietly give an empty text.
static_assert(sortedById(), "the string table must stay sorted by id");

// Gives a pointer into the constant table, or null for an id it does not hold. The pointer stays
// valid for the whole run, and callers must test it before use.
const StringEntry* findEntry(int id) {
    // lower_bound finds the first entry whose id is not below the wanted one, in about eight
    // comparisons for a table of this size. The comparison takes an entry and a plain number, so
    // no dummy entry has to be built for the search.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int key) { return e.id < key; });
    // The search lands on the next higher id when the wanted one is absent, so the id must be
    // compared again: 13 lands on 15 and gives null. An id above the last, such as 6000, lands on
    // the end, which must be tested first because it cannot be dereferenced.
    if (it == std::end(kStrings) || it->id != id)
        return nullptr;
    return it;
}

}  // namespace

// Returns a copy the caller may change or format freely. An unknown id is not an error:
// loadString(59) gives "Press F1 for help.", while loadString(13) gives an empty text.
std::string loadString(int id) {
    const StringEntry* entry = findEntry(id);
    // The fallback is an empty literal rather than null because a std::string must not be built
    // from a null pointer.
    return entry ? entry->text : "";
}

// Tells a missing id apart from an entry whose text is empty, which loadString's result alone
// could not do if such an entry were added.
bool hasString(int id) { return findEntry(id) != nullptr; }

}  // namespace scrivan
