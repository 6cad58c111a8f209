// Undo (1080) for the sheet, dialog and list windows: the command's menu state, and the program's
// side of the core's undo actions (showing an undone field, showing a list whose items come back).
#pragma once

namespace scrivan {

// Registers Undo and installs the core's undo hooks.
void installUndoCommands();

}  // namespace scrivan
