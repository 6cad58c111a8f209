// The list of feature modules whose commands the shell registers: one line per module.
#include "gui/shell/feature_commands.h"

#include "gui/media/picture_library.h"
#include "gui/platform/command_registry.h"
#include "gui/shell/picture_script.h"

namespace scrivan {

void installFeatureCommands() {
    clearRegisteredCommands();
    installPictureCommands();
    installPictureStatement();
}

}  // namespace scrivan
