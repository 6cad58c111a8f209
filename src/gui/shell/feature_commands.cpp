// The list of feature modules whose commands the shell registers: one line per module.
#include "gui/shell/feature_commands.h"

#include "gui/dialogs/filter_choosers.h"
#include "gui/dialogs/filter_commands.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/platform/command_registry.h"
#include "gui/print/print_commands.h"
#include "gui/shell/furniture_commands.h"
#include "gui/shell/option_file_opener.h"
#include "gui/windows/details_window.h"
#include "gui/windows/media_commands.h"
#include "gui/windows/script_menu_entries.h"

namespace scrivan {

void installFeatureCommands() {
    clearRegisteredCommands();
    installScriptMenuCommands();
    installFilterChooserCommands();
    installFilterCommands();
    installPrintCommands();
    installDetailsCommands();
    installFurnitureCommands();
    installMediaCommands();
    installItemPropertyCommands();
    installOptionFileOpener();
}

}  // namespace scrivan
