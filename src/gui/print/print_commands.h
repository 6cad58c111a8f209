// The printing commands of the menus: Print and Print Preview through the print template or the
// copy filter, Page Setup of the copy filter, and Print Auxiliary Files.
#pragma once

namespace scrivan {

// Registers the printing commands with the command registry.
void installPrintCommands();

}  // namespace scrivan
