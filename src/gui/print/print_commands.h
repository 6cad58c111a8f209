// The printing commands of the menus: Print and Print Preview through the print template or the
// copy filter, Page Setup of the copy filter, Print of a text window and Print Details, Print
// Auxiliary Files; and the printing of multiple filtering's print modes.
#pragma once

namespace scrivan {

// Registers the printing commands with the command registry and installs multiple filtering's printing.
void installPrintCommands();

}  // namespace scrivan
