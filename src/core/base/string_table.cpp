// The string table, sorted by id.
#include "base/string_table.h"

#include <algorithm>
#include <iterator>

namespace scrivan {
namespace {

struct StringEntry {
    int id;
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
    {21, "Can't open character sheet %s."},
    {22, "Unable to rename temporary file %s to %s."},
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
    {274, "The web page cannot be found.\r\n\r\n"
          "Please visit the game publisher's web site for the latest pages and documents."},
    {512, "2.2.1"},
    {515, "dravik\\html\\OnlineSupport.html"},
};

constexpr bool sortedById() {
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    return true;
}
static_assert(sortedById(), "the string table must stay sorted by id");

const StringEntry* findEntry(int id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int key) { return e.id < key; });
    if (it == std::end(kStrings) || it->id != id)
        return nullptr;
    return it;
}

}  // namespace

std::string loadString(int id) {
    const StringEntry* entry = findEntry(id);
    return entry ? entry->text : "";
}

bool hasString(int id) { return findEntry(id) != nullptr; }

}  // namespace scrivan
