// The records kept per game system: GameSystem with its loaded data sheets (OpenDataSheet), master
// lists (MasterList), option-list tree (OptionListNode) and string definitions (StringDef).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/sheet_records.h"

namespace scrivan {

// Made and kept by the script layer; the game system only points at them.
struct ScriptMenuEntry;
struct HostAccelerators;

// A preference parameter that a game system declares in its ".pref" files; freed with the game
// system. Its current value is what the game-system parameter of its name answers.
struct PreferenceParam {
    PreferenceParam* next = nullptr;
    std::string name;    // also the name of its stored value
    std::string prompt;
    int32_t kind = 0;    // the script-dialog control kind
    std::string defaultValue;
    std::string value;
    std::vector<std::string> values;  // the entries of the list kinds
};

// OptionListNode::nodeFlags; bits 2-9 hold the node's depth in the tree.
constexpr uint32_t OptionNodeFolder = 1u << 0;
constexpr uint32_t OptionNodeOpen = 1u << 1;  // kept by an outline view, cleared at creation
constexpr int OptionNodeDepthShift = 2;       // 8 bits

// A node of a game system's option-list tree: an option, or a folder (name and children only).
struct OptionListNode : OptionFields {
    OptionListNode* next = nullptr;
    uint32_t nodeFlags = 0;
    OptionListNode* children = nullptr;  // folders only

    bool isFolder() const { return (nodeFlags & OptionNodeFolder) != 0; }
    int depth() const { return static_cast<int>(bitField(nodeFlags, OptionNodeDepthShift, 8)); }
};

// A list of a game system built from its data sheets ("cat").
struct MasterList {
    MasterList* next = nullptr;
    NameText name;
    int16_t sortKind = 0;  // "sort"
    ListItem* items = nullptr;
    RuleMap* rules = nullptr;  // selection rules, kept by the rules layer
};

// "open data sheet structure": one loaded data sheet.
struct OpenDataSheet {
    OpenDataSheet* next = nullptr;
    int32_t dataSheetTag = 0;
    PathText helpFile;
    int32_t level = 0;
    std::string fileName;
    std::string path;  // where it was read from, so a reload reads the same file
};

// A string definition of a game system.
struct StringDef {
    StringDef* next = nullptr;
    std::string name;
    std::string text;
};

// GameSystem::flags: the splash delay was spent for this game system.
constexpr int32_t GameSystemSplashSpent = 1 << 0;

// Everything the sheets of one game system share. The symbol table of its shared definitions is
// sheet.symbolTable: the embedded record owns it, names the game system and points back at it,
// so formulas evaluated in the table see a sheet.
struct GameSystem {
    GameSystem* next = nullptr;
    GameSystemText name;
    int32_t flags = 0;
    int32_t level = -1;  // until the first sheet or data sheet sets it
    OpenDataSheet* dataSheets = nullptr;
    MasterList* masterLists = nullptr;
    StringDef* stringDefs = nullptr;
    OptionListNode* optionLists = nullptr;
    ScriptMenuEntry* scriptMenus = nullptr;  // filled by the script layer
    int32_t scriptCommandCount = 0;
    PreferenceParam* preferences = nullptr;  // read from the ".pref" files
    Definition* definitions = nullptr;
    FileInfo sheet;
    HostAccelerators* accelerators = nullptr;
    RuleMap* rules = nullptr;
};

}  // namespace scrivan
