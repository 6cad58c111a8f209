// The game systems of the run and the data sheets loaded into them: look-up and registration, the
// record of each loaded data sheet, removal by data-sheet tag, shared definitions, master-list sorting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/records.h"

namespace scrivan {

// Registry values of the known game systems and of the start-up data sheets.
constexpr int MaxRegistryListEntries = 1000;  // "system%d" / "datasheet%d" read at most this far
constexpr size_t MaxDefinitionKeyChars = 255;  // a definition's name up to "[" or "("

// The list of all game systems, newest first.
GameSystem*& allGameSystems();
// The record of the empty name: no symbol table, level 0, never freed.
GameSystem& defaultGameSystem();

// The game system of that name (without case) in the list, made (at the front) when missing; the
// empty name gives the default record. Null after "Insufficient memory." or when its symbol table
// cannot be made.
GameSystem* getGameSystem(std::string_view name, GameSystem*& list);
// Makes the game system's symbol table, owned by its embedded record, which names the game system.
SymbolTable* makeGameSystemTable(GameSystem& system, std::string_view name);
// The game system of that name (without case) in the list of all game systems, or null.
GameSystem* findGameSystem(std::string_view name);
// Makes sure the game system is in the list of all game systems and in the registry's
// "GameSystems" section (written as the next "system%d" when new).
void registerGameSystem(std::string_view name);

// The master list of that name (without case), or null.
MasterList* findMasterList(const GameSystem* system, std::string_view name);
MasterList* findSheetMasterList(const FileInfo* sheet, std::string_view name);

// ---- loaded data sheets

// The part after the last "\", "/" or ":"; the whole path when there is none.
std::string fileNamePart(std::string_view path);
// Appends a loaded data sheet to the named game system. 1, or 0 after a message.
int registerOpenDataSheet(std::string_view gameSystemName, std::string_view path, int32_t tag,
                          std::string_view helpFile, int32_t level);
// The loaded data sheet of that file name (without case) in any game system, with its game system.
OpenDataSheet* findOpenDataSheet(std::string_view name, GameSystem** systemOut);
OpenDataSheet* findOpenDataSheetByTag(const GameSystem* system, int32_t tag);
// The file name of the data sheet read with that tag, whether it is still loaded or was unloaded
// since (a sheet open across the unload keeps what it had of it); empty for a tag never registered.
std::string dataSheetFileOfTag(int32_t tag);

// Removes the items, option-list nodes and definitions that carry the tag.
void removeDataSheetContents(GameSystem& system, int32_t tag);
// Frees every plain item and "addwholelist" sublist with the tag; other sublists are searched in
// turn, and one with the tag that is left empty goes too (one left holding other data sheets' items
// passes to the data sheet of its first one).
void removeDataSheetItems(ListItem*& chain, int32_t tag);
// Frees every option node with the tag; folders are searched in turn, and one with the tag that is
// left empty goes too (or passes on, as sublists do).
void removeDataSheetOptionLists(OptionListNode*& chain, int32_t tag);
// Deletes the symbol of every definition with the tag from the game system's table and frees it.
void removeDataSheetDefinitions(GameSystem& system, int32_t tag);
// Deletes the symbols that the definitions made in the table (a failed read's own definitions).
void deleteDefinitionSymbols(SymbolTable* table, Definition* chain);

// ---- shared definitions

// Defines in the sheet every definition whose name (up to "[" or "(") the sheet has not defined.
// 1, or 0 when memory runs out. A definition the sheet cannot make is named with the data sheet
// that holds it and its line; readingName names that data sheet while it is read and not yet
// registered.
int defineDataSheetValues(FileInfo& sheet, const Definition* definitions, std::string_view readingName = {});
// The sheet's own definitions that are copies of a loaded data sheet's (a save made while that data
// sheet was out wrote them as the sheet's): one whose kind, name and text are a data sheet's, and
// every copy of a data sheet whose definitions the sheet holds all, by name, with one of them by
// text as well (a later version changed the others). They leave the sheet, so that the data
// sheet's own come in their place when the sheet is read; script-set ones stay. One line for each
// data sheet: "glass.mds's definitions, which the sheet held as its own: Heat, Focus (now "4", it
// held "3")".
std::vector<std::string> reclaimDataSheetDefinitions(FileInfo& sheet);
// The sheets open in windows, as the shell lists them for the definitions of a new data sheet.
using OpenSheetLister = std::vector<FileInfo*> (*)();
void setOpenSheetLister(OpenSheetLister lister);
// The open sheets of the named game system (none when no lister is set).
std::vector<FileInfo*> openSheetsOfGameSystem(std::string_view gameSystemName);
// defineDataSheetValues on every open sheet of the named game system; the first failure stops.
// The sheets' copies made from the earlier reads of the same data sheet (their tags in replaced)
// first take the new text of the definition of their name, redefined in place, so that a sheet
// open across a reload is priced by the data sheet read again.
// readingName is the file name of the data sheet being read that gives the definitions.
int pushDefinitionsToOpenSheets(std::string_view gameSystemName, const Definition* definitions,
                                const std::vector<int32_t>& replaced = {}, std::string_view readingName = {});

// ---- sorting

// Sorts the chain by the kind (ties by name), each sublist without "addwholelist" by its own kind,
// and renumbers the positions. With duplicate removal and sorting by name, of the items that share
// a name (without case) only those of the highest priority stay.
void sortListTree(ListItem*& chain, int sortKind, bool removeDuplicates);
// sortListTree on every master list of the game system by its own sort kind, removing duplicates.
void sortMasterLists(GameSystem& system);
// The sort kind of the sort that is running (0 when none).
int currentSortKind();

// ---- string-table helpers

// The whole string-table entry; "Cannot load string %d" when missing.
bool loadStringInto(int id, std::string& out);
// Every "/" becomes "\".
void slashToBackslash(std::string& path);
// The entry split at its last character into the description and pattern texts of a file dialog.
bool loadFilterString(int id, std::vector<std::string>& out);

}  // namespace scrivan
