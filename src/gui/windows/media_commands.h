// The menu commands of the die roller and the Name Finder, registered with the command registry.
#pragma once

namespace scrivan {

// Registers Die Roller and Name Finder and lets scripts roll in the die roller window.
void installMediaCommands();

}  // namespace scrivan
