// Script entries in the Data menu, their keys and their command.
#include "gui/windows/script_menu_entries.h"

#include <QAction>
#include <QMenu>

#include "gui/platform/command_registry.h"
#include "script/script_menus.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Turns a game system's script menu tree into Qt actions and matches key presses against its
// accelerator table, so that a click and a key both end in a command number. A click passes the
// number to the caller's callback, while a key lookup only returns it and leaves running it to the
// caller. The range registered at the end passes such numbers to the script runner. Submenu nodes
// recurse into a popup; other nodes become one action each.
void addNode(QMenu* menu, const ScriptMenu& node, const std::function<void(int)>& onCommand) {
    if (node.kind == ScriptSubmenuNode) {
        QMenu* popup = menu->addMenu(QString::fromStdString(node.text));
        for (const ScriptMenu* child = node.children; child; child = child->next)
            addNode(popup, *child, onCommand);
        return;
    }
    int id = FirstScriptCommand + node.number;
    QAction* action = menu->addAction(QString::fromStdString(scriptMenuText(node)));
    action->setData(id);
    // The callback and id are captured by copy because both locals are gone when the click comes.
    // With the menu as context object, the connection ends with the menu.
    QObject::connect(action, &QAction::triggered, menu, [onCommand, id] { onCommand(id); });
}

// The key of the accelerator table's form: an upper-case letter or digit, or 112.. for F1..F12.
uint16_t tableKey(Qt::Key key) {
    // Qt's codes for these keys equal their ASCII values, so the cast is enough: Qt::Key_A gives
    // 65.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint16_t>(key);
    // F5 lies 4 after F1, so it gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<uint16_t>(FirstFunctionKey + (key - Qt::Key_F1));
    return 0;
}

}  // namespace

void addScriptMenuEntries(QMenu* menu, const FileInfo& sheet, const std::function<void(int)>& onCommand) {
    const GameSystem* system = sheet.gameSystem;
    // Leaving before the separator is added keeps a stray line out of the menu.
    if (!system || system->scriptCommandCount == 0)
        return;
    menu->addSeparator();
    for (const ScriptMenuEntry* entry = system->scriptMenus; entry; entry = entry->next) {
        // An entry without a menu is itself a command, shown by its title.
        if (!entry->menu) {
            int id = FirstScriptCommand + entry->number;
            QAction* action = menu->addAction(QString::fromStdString(entry->title));
            action->setData(id);
            QObject::connect(action, &QAction::triggered, menu, [onCommand, id] { onCommand(id); });
            continue;
        }
        // The top nodes go straight into the given menu; only submenu nodes below them open
        // popups.
        for (const ScriptMenu* node = entry->menu; node; node = node->next)
            addNode(menu, *node, onCommand);
    }
}

int scriptKeyCommand(const FileInfo* sheet, QKeyCombination key) {
    if (!sheet || !sheet->gameSystem || !sheet->gameSystem->accelerators)
        return 0;
    uint16_t code = tableKey(key.key());
    if (code == 0)
        return 0;
    uint8_t flags = ScriptKeyVirtual;
    if (key.keyboardModifiers() & Qt::ShiftModifier)
        flags |= ScriptKeyShift;
    if (key.keyboardModifiers() & Qt::ControlModifier)
        flags |= ScriptKeyCtrl;
    if (key.keyboardModifiers() & Qt::AltModifier)
        flags |= ScriptKeyAlt;
    // Flags must match exactly, so Ctrl+Shift+K does not run an entry for Ctrl+K. If two entries
    // are equal, the first wins.
    for (const ScriptAccelerator& accelerator : sheet->gameSystem->accelerators->keys)
        if (accelerator.key == code && accelerator.flags == flags)
            return accelerator.command;
    return 0;
}

void installScriptMenuCommands() {
    registerCommandRange(CmdScriptMenu0, CmdListFormatDefault - 1,
                         {[](const CommandContext& context) { return runScriptMenuCommand(context.sheet, context.id); },
                          {}, true});
}

}  // namespace scrivan
