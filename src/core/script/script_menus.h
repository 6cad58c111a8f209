// The Scripts entries of a game system's sheet menus: every ".scp" file of the data folder whose
// header names one game system as source and destination is a command, or, when its header
// defines menu items (with submenus), each item is a command with its own small script and
// optionally a key. Built once at start, kept with the game system until it is freed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scrivan {

struct FileInfo;
struct GameSystem;

// The first command id of the script entries: an entry numbered n has the id 1900 + n.
constexpr int FirstScriptCommand = 1900;
// The commands a game system's entries may take: the ids after them belong to the list formats.
constexpr int MaxScriptCommands = 100;

// Accelerator flags of a menu item's key.
constexpr uint8_t ScriptKeyVirtual = 1;
constexpr uint8_t ScriptKeyShift = 4;
constexpr uint8_t ScriptKeyCtrl = 8;
constexpr uint8_t ScriptKeyAlt = 16;
constexpr uint16_t FirstFunctionKey = 112;  // F1; F12 is 123

enum ScriptMenuKind : int32_t { ScriptSubmenuNode = 0, ScriptMenuItemNode = 1 };

// One node of a file's menu: a submenu with its children, or a menu item with its script.
struct ScriptMenu {
    ScriptMenu* next = nullptr;
    int32_t kind = ScriptMenuItemNode;
    int32_t number = 0;  // menu items: the number within the game system
    std::string text;
    std::string script;  // menu items: the statements between the braces
    uint8_t keyFlags = 0;
    uint16_t key = 0;      // an upper-case letter or digit, or 112..123 for F1..F12
    uint16_t command = 0;  // 1900 + number for an item with a key
    ScriptMenu* children = nullptr;
    int32_t itemCount = 0;  // menu items in the subtree
};

// One script file of a game system.
struct ScriptMenuEntry {
    ScriptMenuEntry* next = nullptr;
    int32_t number = 0;  // the command number of a file without menu
    std::string title;
    std::string fileName;  // relative to the data folder
    ScriptMenu* menu = nullptr;
};

struct ScriptAccelerator {
    uint8_t flags = 0;
    uint16_t key = 0;
    uint16_t command = 0;
};

// The keys of a game system's menu items (the game system owns it).
struct HostAccelerators {
    std::vector<ScriptAccelerator> keys;
};

// Reads a "menuitem" (after its keyword) or a "submenu" definition into *menu. The position after
// it, or null after its message (nothing left allocated).
const char* parseScriptMenuItem(const char* p, std::string& buffer, size_t size, ScriptMenu** menu);
const char* parseScriptSubmenu(const char* p, int keywordCode, std::string& buffer, size_t size, ScriptMenu** menu);

void freeScriptMenu(ScriptMenu* menu);
// Frees a game system's entries and accelerator table.
void freeScriptMenus(GameSystem& system);

// Reads every script file of the data folder into the entries of its game system and numbers them.
void scanScriptMenus();
// Numbers the menu items of the tree depth-first from the game system's counter, adding the keyed
// ones to the accelerators. False after "Unknown submenu type".
bool numberScriptSubmenu(GameSystem& system, ScriptMenu* menu, std::vector<ScriptAccelerator>& accelerators);

// The menu item numbered so in the tree (the chain of top-level nodes), or null.
ScriptMenu* findScriptMenuItem(ScriptMenu* menu, int32_t number);
// The menu text of a node: its name, and for an item with a key a tab and the key ("Alt+Ctrl+Shift+K").
std::string scriptMenuText(const ScriptMenu& node);

// Runs the entry or menu item with the command id in the sheet's game system. False when none has it.
bool runScriptMenuCommand(FileInfo* sheet, int commandId);
// Runs the file's body and then the item's script on the sheet with one fresh variable table and
// subroutine chain. The result of the last run.
bool runScriptMenuItem(FileInfo* sheet, const std::string& fileName, const std::string& itemName,
                       const std::string& itemScript);

}  // namespace scrivan
