// The one call that connects the core's layers for a program or a tool that opens sheets: the item
// value engine in the sheet reader, the built-ins over items, and the services of other layers that
// formulas ask for.
#pragma once

namespace scrivan {

// Installs the item value engine (installItemValueEngine) and the built-ins over items
// (installItemBuiltins), gives the built-ins the game system's globals (getglobal, setglobal),
// values of other sheet files (getfilevalue) and the category tallies of a list (getcategorylist
// with arrays), lets a list's check expression refuse a typed level or cost, and lets the file
// kinds (and the catalogue) recognise text filters. The loading of
// data sheets while a sheet is read (installGameSystemHooks) is installed apart, once the source
// directory is known.
void installCoreServices();

}  // namespace scrivan
