// The commands of the requirement and selection-rule dialogs: Check Requirements, Show
// Requirements (for the focused list row) and Selection Rules.
#pragma once

namespace scrivan {

// Registers the commands and installs the dialogs' hooks (field setter, host choice dialogs).
void installRequirementCommands();

}  // namespace scrivan
