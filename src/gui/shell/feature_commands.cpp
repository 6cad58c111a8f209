// The list of feature modules whose commands the shell registers: one line per module.
#include "gui/shell/feature_commands.h"

#include "gui/dialogs/filter_choosers.h"
#include "gui/dialogs/filter_commands.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/media/picture_library.h"
#include "gui/platform/command_registry.h"
#include "gui/dialogs/requirement_commands.h"
#include "gui/print/print_commands.h"
#include "gui/shell/furniture_commands.h"
#include "gui/shell/list_tool_commands.h"
#include "gui/shell/external_converters.h"
#include "gui/shell/option_file_opener.h"
#include "gui/shell/picture_script.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_commands.h"
#include "gui/windows/media_commands.h"
#include "gui/windows/script_menu_entries.h"
#include "gui/dialogs/game_system_preferences_dialog.h"
#include "gui/dialogs/option_list_editor.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/drag_drop.h"
#include "gui/shell/undo_commands.h"

namespace scrivan {

// Empties the command registry and then has each feature module listed here register its own
// commands. Clearing has to stay first, since anything registered before it would be lost. A new
// module needs its header included above and its install call added below the clearing.
void installFeatureCommands() {
    clearRegisteredCommands();
    installScriptMenuCommands();
    installFilterChooserCommands();
    installFilterCommands();
    installPrintCommands();
    installDetailsCommands();
    installFurnitureCommands();
    installMediaCommands();
    installPictureCommands();
    installPictureStatement();
    installListCommands();
    installListToolCommands();
    installRequirementCommands();
    installItemPropertyCommands();
    installOptionFileOpener();
    installConvertCommands();
    installGameSystemPreferencesCommands();
    installOptionListEditorCommands();
    installUndoCommands();
    // This call also puts the drag filter on list views, but only on those made after it, so it
    // has to run before the first list window opens. A list view made earlier would not start
    // drags.
    installDragDropCommands();
    installDataSheetCommands();
}

}  // namespace scrivan
