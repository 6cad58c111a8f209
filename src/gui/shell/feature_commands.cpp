// The list of feature modules whose commands the shell registers: one line per module.
#include "gui/shell/feature_commands.h"

#include "gui/platform/command_registry.h"
#include "gui/windows/list_commands.h"

namespace scrivan {

void installFeatureCommands() {
    clearRegisteredCommands();
    installListCommands();
}

}  // namespace scrivan
