// Script menus: reading menu definitions from script headers, the scan of the data folder at
// start, numbering and keys, menu texts and running a command.
#include "script/script_menus.h"

#include <cctype>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "formula/symbol_table.h"
#include "gamesystem/game_systems.h"
#include "script/run_state.h"
#include "script/script_file.h"
#include "script/script_keywords.h"
#include "script/script_messages.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "script/tokenizer.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Builds the script commands of each game system's Data menu and runs the one that is picked. The
// scan frees the old entries, reads the header of every script file found, hangs an entry on the
// game system the header names, and numbers the commands once the entries are in place. The parse
// functions turn menuitem and submenu definitions into a tree of raw pointers that freeScriptMenu
// releases. A command id is 1900 plus the number given here, so running a command subtracts 1900
// and searches the entries again. Messages take their file name from runState().position, which is
// therefore set before a header is read.
constexpr size_t MenuKeyBytes = 128;
constexpr size_t ScanTokenBytes = 512;
// Bounds the title together with a terminator, which is why a file name standing in for a missing
// title is cut to 63 bytes.
constexpr size_t MenuTitleBytes = 64;
constexpr size_t ItemRunTokenBytes = 1024;

constexpr char MalformedKeyCaption[] = "Malformed Key";
constexpr char MalformedKey[] =
    "The keypress '%s' for menu item %s is not a legal keypress for a menu accelerator.\r\n\r\n"
    "Keypress should be in the form 'Alt+Ctrl+Shift+K'. Alt or Ctrl must be specified. Only letters, numbers and "
    "function keys are allowed.";
constexpr char MalformedScriptCaption[] = "Malformed Script";
constexpr char MalformedScript[] = "The terminating '}' is missing from the menuitem script.";
constexpr char MissingCommandCaption[] = "Missing Command";
constexpr char MissingEndSubmenu[] = "The endsubmenu command was never found.";
constexpr char UnknownSubmenuToken[] = "Unknown token type found for submenu";
constexpr char UnknownSubmenuType[] = "Unknown submenu type";
// Arguments in order: game system name, the limit as an int, and the name of the first script file
// left out.
constexpr char TooManyCommands[] =
    "The %s game system has more script commands than the Data menu holds (%d). The commands of %s and of the "
    "script files after it are left out.";

// The commands an entry takes: one for a file without menu, else one per menu item of its tree.
int commandsOf(const ScriptMenu* menu) {
    // A null tree counts 0, so the caller supplies the 1 for a file without menu. Two items beside
    // a submenu of three give 5; the submenu itself takes no command.
    int count = 0;
    for (const ScriptMenu* node = menu; node; node = node->next)
        count += node->kind == ScriptMenuItemNode ? 1 : commandsOf(node->children);
    return count;
}
constexpr char MismatchCaption[] = "Game System Mismatch";
constexpr char SourceMismatch[] = "Source game system in script (%s) doesn't match original file (%s)";
constexpr char DestinationMismatch[] = "Destination game system in script (%s) doesn't match new file (%s)";

std::string trimmed(std::string_view text) {
    // For text of blanks alone, first runs to the end and the second loop stops at once, so the
    // result is empty.
    size_t first = 0;
    while (first < text.size() && isScriptBlank(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && isScriptBlank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

// The key text ("Ctrl+Shift+R", "Alt+F5") into flags and key; false when it is no legal accelerator.
bool parseMenuKey(std::string_view keys, uint8_t& flags, uint16_t& key) {
    // "Ctrl+Shift+R" is cut twice and leaves "R": the flags become 1 + 8 + 4 = 13 and the key 82.
    // The outputs may be partly written when false is returned.
    flags = ScriptKeyVirtual;
    std::string_view rest = keys;
    for (size_t cut = rest.find_first_of("+-"); cut != std::string_view::npos; cut = rest.find_first_of("+-")) {
        // Trimming lets "Ctrl + R" pass. An empty modifier, as in "+R" or "Ctrl++R", matches no
        // name and makes the key illegal.
        std::string modifier = trimmed(rest.substr(0, cut));
        if (equalsNoCase(modifier, "shift"))
            flags |= ScriptKeyShift;
        else if (equalsNoCase(modifier, "ctrl") || equalsNoCase(modifier, "control"))
            flags |= ScriptKeyCtrl;
        else if (equalsNoCase(modifier, "alt"))
            flags |= ScriptKeyAlt;
        else
            return false;
        rest = rest.substr(cut + 1);
    }
    // Shift alone is not enough: "Shift+R" and a bare "F5" are both refused.
    if (!(flags & (ScriptKeyCtrl | ScriptKeyAlt)))
        return false;
    std::string last = trimmed(rest);
    // The cast matters because the character functions are undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    if (last.size() == 1 && std::isalnum(static_cast<unsigned char>(last[0]))) {
        key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(last[0])));
        return true;
    }
    // Compares the whole text, so "f5" gives 112 + 5 - 1 = 116, while "F05" and "F13" match
    // nothing.
    for (int f = 1; f <= 12; ++f)
        if (equalsNoCase(last, "F" + std::to_string(f))) {
            key = static_cast<uint16_t>(FirstFunctionKey + f - 1);
            return true;
        }
    return false;
}

// The item's script: after "{" (blanks skipped) up to the first "}" token.
const char* readMenuScript(const char* p, std::string& buffer, size_t size, std::string& script) {
    // Taken before the loop moves p, since the script text is copied from the source as written
    // and not put together from tokens.
    const char* start = skipScriptBlanks(p);
    for (;;) {
        int code = 0;
        const char* before = p;
        p = readToken(p, buffer, size, code);
        if (!p)
            return nullptr;
        if (code == ScEndOfText) {
            showMessageBox(MalformedScriptCaption, MsgOk | MsgIconWarning, "%s", MalformedScript);
            return nullptr;
        }
        // Braces are not counted: the first closing brace token ends the script, even if an
        // opening one came before it.
        if (code == ScCloseBrace) {
            const char* brace = runState().tokenStart.resume ? runState().tokenStart.resume : before;
            // With an empty body such as "{ }" the fallback position lies before the skipped
            // blanks, so the length is held at 0 instead of wrapping to a huge size_t.
            script.assign(start, static_cast<size_t>(brace > start ? brace - start : 0));
            return p;
        }
    }
}

// Walks the links rather than the nodes, so an empty chain needs no special case. Items stay in
// the order of their definitions, which is also the order of their numbers.
void appendNode(ScriptMenu*& chain, ScriptMenu* node) {
    ScriptMenu** end = &chain;
    while (*end)
        end = &(*end)->next;
    *end = node;
}

}  // namespace

// Expects a name, optionally a comma and a key, then the script in braces. The unique_ptr frees
// the item on each failing return, and *menu is written only on success.
const char* parseScriptMenuItem(const char* p, std::string& buffer, size_t size, ScriptMenu** menu) {
    auto item = std::make_unique<ScriptMenu>();
    item->kind = ScriptMenuItemNode;
    item->itemCount = 1;
    unsigned char terminator = 0;
    p = scanStatement(p, item->text, size, ",{", &terminator);
    if (!p)
        return nullptr;
    if (terminator == ',') {
        std::string keys;
        p = scanStatement(p, keys, MenuKeyBytes, "{", &terminator);
        if (!p)
            return nullptr;
        if (!parseMenuKey(keys, item->keyFlags, item->key)) {
            showMessageBox(MalformedKeyCaption, MsgOk | MsgIconWarning, MalformedKey, keys.c_str(), item->text.c_str());
            return nullptr;
        }
    }
    // Reached with the terminator of whichever scan ran last, so one check covers items with and
    // without a key.
    if (terminator != '{') {
        scriptError(scriptmsg::MenuItemWithoutBody);
        return nullptr;
    }
    p = readMenuScript(p, buffer, size, item->script);
    if (!p)
        return nullptr;
    *menu = item.release();
    return p;
}

// Calls itself for nested submenus, and each level consumes its own endsubmenu. The parent
// therefore goes on reading right after the nested definition.
const char* parseScriptSubmenu(const char* p, int keywordCode, std::string& buffer, size_t size, ScriptMenu** menu) {
    if (keywordCode == ScMenuItem)
        return parseScriptMenuItem(p, buffer, size, menu);
    if (keywordCode != ScSubmenu) {
        scriptError("%s", UnknownSubmenuToken);
        return nullptr;
    }
    // The children hang on raw pointers, so the deleter must be freeScriptMenu; a plain delete on
    // an error return would leak those already attached.
    auto node = std::unique_ptr<ScriptMenu, void (*)(ScriptMenu*)>(new ScriptMenu, freeScriptMenu);
    node->kind = ScriptSubmenuNode;
    p = scanStatement(p, node->text, size, ";");
    if (!p)
        return nullptr;
    for (;;) {
        int code = 0;
        p = readToken(p, buffer, size, code);
        if (!p)
            return nullptr;
        if (code == ScEndSubmenu)
            break;
        // Semicolons between definitions are skipped, so "endsubmenu;" inside another submenu is
        // accepted.
        if (code == ScSemicolon)
            continue;
        // The end of the text lands here too, which is how a missing endsubmenu is noticed.
        if (code != ScMenuItem && code != ScSubmenu) {
            showMessageBox(MissingCommandCaption, MsgOk | MsgIconWarning, "%s", MissingEndSubmenu);
            return nullptr;
        }
        ScriptMenu* child = nullptr;
        p = parseScriptSubmenu(p, code, buffer, size, &child);
        if (!p)
            return nullptr;
        appendNode(node->children, child);
        // Adds up from the leaves: two items and a nested submenu of three make 5.
        node->itemCount += child->itemCount;
    }
    *menu = node.release();
    return p;
}

void freeScriptMenu(ScriptMenu* menu) {
    while (menu) {
        // The link is read before the node is deleted. Siblings are handled by the loop and only
        // submenu depth uses recursion.
        ScriptMenu* next = menu->next;
        freeScriptMenu(menu->children);
        delete menu;
        menu = next;
    }
}

void freeScriptMenus(GameSystem& system) {
    while (ScriptMenuEntry* entry = system.scriptMenus) {
        system.scriptMenus = entry->next;
        freeScriptMenu(entry->menu);
        delete entry;
    }
    // Deleting null does nothing, so a system without keys needs no test. Clearing the pointer and
    // the counter allows a later scan to start from this state.
    delete system.accelerators;
    system.accelerators = nullptr;
    system.scriptCommandCount = 0;
}

// The counter lives in the game system, so numbers run on across submenus and files. After a file
// without menu took 0, an item, a submenu of two and another item get 1, 2, 3 and 4.
bool numberScriptSubmenu(GameSystem& system, ScriptMenu* menu, std::vector<ScriptAccelerator>& accelerators) {
    for (ScriptMenu* node = menu; node; node = node->next) {
        if (node->kind == ScriptMenuItemNode) {
            node->number = system.scriptCommandCount++;
            // A key of 0 means none, and such an item keeps command 0. A keyed item numbered 5
            // gets command 1905, the id runScriptMenuCommand turns back into 5.
            if (node->key != 0) {
                node->command = static_cast<uint16_t>(FirstScriptCommand + node->number);
                accelerators.push_back({node->keyFlags, node->key, node->command});
            }
        } else if (node->kind == ScriptSubmenuNode) {
            if (!numberScriptSubmenu(system, node->children, accelerators))
                return false;
        } else {
            showMessage("%s", UnknownSubmenuType);
            return false;
        }
    }
    return true;
}

void scanScriptMenus() {
    ScriptRunState& run = runState();
    // A scan builds every game system's entries anew (the default record's too, which outlives the
    // named game systems).
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        freeScriptMenus(*system);
    freeScriptMenus(defaultGameSystem());
    for (const FoundFile& found : findFiles(joinPath(sourceDirectory(), "*.scp"), false)) {
        if (found.isFolder)
            continue;
        run.position = ScriptPosition();
        run.position.fileName = internScriptName(found.name);
        std::string text;
        ScriptHeader header;
        ScriptMenu* menu = nullptr;
        bool read = readScriptHeader(joinPath(sourceDirectory(), found.name), text, ScanTokenBytes, MenuTitleBytes,
                                     header, &menu) != nullptr;
        // A script whose header names two different game systems converts between them and gets no
        // entry. The menu is freed here because it may have been filled before the header was
        // rejected.
        if (!read || !equalsNoCase(header.sourceGameSystem, header.destinationGameSystem)) {
            freeScriptMenu(menu);
            continue;
        }
        GameSystem* system = getGameSystem(header.sourceGameSystem, allGameSystems());
        if (!system) {
            freeScriptMenu(menu);
            return;
        }
        auto* entry = new ScriptMenuEntry;
        entry->title = header.title.empty() ? utf8CutBytes(found.name, MenuTitleBytes - 1) : header.title;
        entry->fileName = found.name;
        entry->menu = menu;
        // Appending at the end keeps the order in which the files were found, and the commands are
        // numbered in that order.
        ScriptMenuEntry** end = &system->scriptMenus;
        while (*end)
            end = &(*end)->next;
        *end = entry;
    }
    run.position = ScriptPosition();
    auto number = [](GameSystem& system) {
        if (!system.scriptMenus)
            return;
        system.scriptCommandCount = 0;
        std::vector<ScriptAccelerator> accelerators;
        for (ScriptMenuEntry** link = &system.scriptMenus; *link; link = &(*link)->next) {
            ScriptMenuEntry* entry = *link;
            // The command ids stop where the list-format commands begin.
            if (system.scriptCommandCount + (entry->menu ? commandsOf(entry->menu) : 1) > MaxScriptCommands) {
                showMessage(TooManyCommands, system.name.empty() ? "default" : system.name.c_str(),
                            MaxScriptCommands, entry->fileName.c_str());
                // Drops this entry and those after it, leaving the list properly ended. With 95
                // commands taken, a file of five still fits and ends at id 1999, while a file of
                // six is dropped.
                while (ScriptMenuEntry* dropped = *link) {
                    *link = dropped->next;
                    freeScriptMenu(dropped->menu);
                    delete dropped;
                }
                // Leaving the loop is required: *link is now null and the loop's step would
                // dereference it.
                break;
            }
            if (!entry->menu)
                entry->number = system.scriptCommandCount++;
            else if (!numberScriptSubmenu(system, entry->menu, accelerators))
                return;
        }
        delete system.accelerators;
        system.accelerators = nullptr;
        if (!accelerators.empty())
            system.accelerators = new HostAccelerators{std::move(accelerators)};
    };
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        number(*system);
    number(defaultGameSystem());
}

ScriptMenu* findScriptMenuItem(ScriptMenu* menu, int32_t number) {
    for (ScriptMenu* node = menu; node; node = node->next) {
        // The kind is tested because a submenu keeps the default number 0 and would otherwise be
        // taken for the first command.
        if (node->kind == ScriptMenuItemNode && node->number == number)
            return node;
        if (ScriptMenu* found = node->kind == ScriptSubmenuNode ? findScriptMenuItem(node->children, number) : nullptr)
            return found;
    }
    return nullptr;
}

std::string scriptMenuText(const ScriptMenu& node) {
    std::string text = node.text;
    if (node.kind != ScriptMenuItemNode || node.key == 0)
        return text;
    // The modifiers come out in a fixed order whatever the script wrote: "Shift+Ctrl+R" is shown
    // as "Ctrl+Shift+R".
    text += '\t';
    if (node.keyFlags & ScriptKeyAlt)
        text += "Alt+";
    if (node.keyFlags & ScriptKeyCtrl)
        text += "Ctrl+";
    if (node.keyFlags & ScriptKeyShift)
        text += "Shift+";
    // Letters and digits end at 90 ('Z'), below 112, so the two ranges cannot overlap; 116 gives
    // "F5".
    if (node.key >= FirstFunctionKey && node.key < FirstFunctionKey + 12)
        text += "F" + std::to_string(node.key - FirstFunctionKey + 1);
    else
        text += static_cast<char>(node.key);
    return text;
}

bool runScriptMenuCommand(FileInfo* sheet, int commandId) {
    if (!sheet || !sheet->gameSystem)
        return false;
    int32_t number = commandId - FirstScriptCommand;
    for (ScriptMenuEntry* entry = sheet->gameSystem->scriptMenus; entry; entry = entry->next) {
        // An entry with a menu leaves its own number at 0, so it must be matched through its items
        // and not by that field.
        if (entry->menu) {
            if (ScriptMenu* item = findScriptMenuItem(entry->menu, number)) {
                // True says that the command was found, not that its script succeeded; the result
                // of the run is dropped.
                runScriptMenuItem(sheet, entry->fileName, item->text, item->script);
                return true;
            }
        } else if (entry->number == number) {
            runScriptFile(sheet, entry->fileName, 0);
            return true;
        }
    }
    return false;
}

bool runScriptMenuItem(FileInfo* sheet, const std::string& fileName, const std::string& itemName,
                       const std::string& itemScript) {
    if (!sheet)
        return false;
    ScriptRunState& run = runState();
    run.position = ScriptPosition();
    run.position.fileName = internScriptName(fileName);
    std::string text;
    ScriptHeader header;
    const char* body = readScriptHeader(joinPath(sourceDirectory(), fileName), text, ItemRunTokenBytes,
                                        MenuTitleBytes, header);
    if (!body)
        return false;
    std::string sheetSystem = sheet->gameSystemName.str();
    // The header is read again at each run, so both of its game systems are checked against the
    // sheet before a statement runs.
    if (!equalsNoCase(header.sourceGameSystem, sheetSystem)) {
        showMessageBox(MismatchCaption, MsgOk | MsgIconWarning, SourceMismatch, header.sourceGameSystem.c_str(),
                       sheetSystem.c_str());
        return false;
    }
    if (!equalsNoCase(header.destinationGameSystem, sheetSystem)) {
        showMessageBox(MismatchCaption, MsgOk | MsgIconWarning, DestinationMismatch,
                       header.destinationGameSystem.c_str(), sheetSystem.c_str());
        return false;
    }
    // Both start null and pass through the two runs, so the item's script can use what the file's
    // body defined.
    ScriptSubroutine* chain = nullptr;
    SymbolTable* table = nullptr;
    int ok = runMenuScript(sheet, fileName, std::string_view(body), chain, table, run.position.line);
    // The item's script runs only after the body succeeded. The table and chain are freed below in
    // either case.
    if (ok)
        ok = runMenuScript(sheet, fileName + ": " + itemName, itemScript, chain, table);
    freeSheetSymbolTable(table);
    freeSubroutines(chain);
    return ok != 0;
}

}  // namespace scrivan
