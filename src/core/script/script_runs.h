// Script runs: a conversion or generation run from a source sheet into a destination, a script of one
// sheet (a field, an item, the load script, a shortcut), a game-system menu script with its own
// variables and subroutines, and a script file run on one sheet. One run at a time in the program.
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

struct DialogField;
struct FileInfo;
struct ListItem;
struct ScriptSubroutine;
struct SymbolTable;

// Runs the script file (relative to the source directory) from the source into the destination.
// With report, the source items no statement converted are listed in the destination's first list.
// identical, when given, receives the script variable "identical" (1 when the script defines none).
// 1 on success, 0 on failure (its message shown; the error-reported flag says whether one was).
int runConversionScript(FileInfo* source, FileInfo* destination, const std::string& scriptName, bool report,
                        int* identical, int isOnNew);

// Runs a script text on the sheet with the item current; the sheet's script variables and
// subroutines live on between its scripts. The name stands in messages; the text's first line is
// firstLine there.
int runSheetScript(FileInfo* sheet, ListItem* item, const std::string& name, std::string_view text, int firstLine = 1);

// Runs a menu script on the sheet with the caller's subroutine chain and symbol table (made on first
// use, owned by the sheet), which the caller keeps between runs.
int runMenuScript(FileInfo* sheet, const std::string& name, std::string_view text, ScriptSubroutine*& chain,
                  SymbolTable*& table, int firstLine = 1);

// Runs the script file on the sheet alone (scriptmode has no effect); "Error running script." when
// it failed without a message of its own.
int runScriptFile(FileInfo* sheet, const std::string& scriptName, int isOnNew);

// A dialog field's script, as the dialog window runs it from its deferred post: runSheetScript under
// the name "Dialog Item script: NAME", unless that field's script is running already. 1 when the
// field has no script or it ran.
int runFieldScript(FileInfo* sheet, DialogField* field);

// The sheet's load script (its "script" file): the header checked against the sheet's game system,
// a fresh script variable table and subroutine chain, the body run. 1 when it has none or it ran.
int initSheetScript(FileInfo* sheet);

// The items of every list and list field of the sheet that carry no converted mark (sublists not
// counted); every option's mark is cleared, and with reset every item's too.
int countUnconvertedItems(FileInfo* sheet, bool reset);

}  // namespace scrivan
