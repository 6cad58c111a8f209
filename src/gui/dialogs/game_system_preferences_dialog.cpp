// The game-system preferences dialog and its command.
#include "gui/dialogs/game_system_preferences_dialog.h"

#include <QInputDialog>
#include <QStringList>
#include <vector>

#include "files/game_system_help.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/script_dialog_window.h"
#include "gui/platform/command_registry.h"
#include "script/game_system_preferences.h"
#include "script/script_dialog.h"
#include "sheet/game_system_records.h"

namespace scrivan {
namespace {

// Opens the script-defined preferences dialog of a game system and applies the result when the
// user confirms it. The menu command first settles which system is meant, looks up its help file
// and passes both to showGameSystemPreferences. That function builds, opens, runs and applies the
// dialog in this order, and stops at the first step that fails. The command's state uses the same
// sheet-first rule, so it is enabled only when there are preferences to show.
std::vector<GameSystem*> systemsWithPreferences() {
    std::vector<GameSystem*> systems;
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        if (system->preferences)
            systems.push_back(system);
    return systems;
}

// The game system the command acts on: the sheet's, else the only one with preferences, else the
// one the user chooses.
GameSystem* commandGameSystem(const CommandContext& context) {
    // The sheet's system is returned even when it is null or has no preferences; the user is not
    // asked for another, and no dialog opens.
    if (context.sheet)
        return context.sheet->gameSystem;
    std::vector<GameSystem*> systems = systemsWithPreferences();
    if (systems.size() <= 1)
        return systems.empty() ? nullptr : systems.front();
    QStringList names;
    for (const GameSystem* system : systems)
        names << QString::fromStdString(std::string(system->name.view()));
    bool chosen = false;
    QString name = QInputDialog::getItem(context.frame, QObject::tr("Game Systems"), QObject::tr("Game system:"), names,
                                         0, false, &chosen);
    // The names were added in the order of systems, so the position of the chosen name is also the
    // index of its system. Cancel gives -1 and so null; of two equal names the first is taken.
    int index = chosen ? static_cast<int>(names.indexOf(name)) : -1;
    return index < 0 ? nullptr : systems[static_cast<size_t>(index)];
}

std::string helpFileOf(const GameSystem& system) {
    return gameSystemHelpFile(scanGameSystemHelp(), std::string(system.name.view()));
}

}  // namespace

bool showGameSystemPreferences(QWidget* owner, GameSystem& system, const std::string& helpFile) {
    if (!system.preferences)
        return false;
    ScriptDialog dialog;
    if (!buildPreferencesDialog(system, helpFile, dialog) || !openScriptDialog(dialog))
        return false;
    // Either sign of a cancelled dialog returns before applyPreferencesDialog, so the system's
    // preferences are not applied.
    if (ScriptDialogWindow::run(dialog, owner) == 0 || dialog.cancelled)
        return false;
    applyPreferencesDialog(system, dialog);
    return true;
}

void installGameSystemPreferencesCommands() {
    CommandHandler handler;
    // Without a sheet the command can still act on a system from the global list.
    handler.needsSheet = false;
    handler.run = [](const CommandContext& context) {
        if (GameSystem* system = commandGameSystem(context))
            showGameSystemPreferences(context.window ? context.window : context.frame, *system, helpFileOf(*system));
        return true;
    };
    handler.state = [](const CommandContext& context) {
        CommandState state;
        state.enabled = context.sheet ? context.sheet->gameSystem && context.sheet->gameSystem->preferences
                                      : !systemsWithPreferences().empty();
        return state;
    };
    registerCommand(CmdGameSystemPreferences, std::move(handler));
}

}  // namespace scrivan
