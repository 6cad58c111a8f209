// The one call that connects the core's layers for a program or a tool that opens sheets: the item
// value engine in the sheet reader, the built-ins over items, and the services of other layers that
// formulas ask for.
#pragma once

namespace scrivan {

// Installs the item value engine (installItemValueEngine), the services formulas ask for
// (installFormulaServices), the script layer's (installScriptServices: item scripts, script
// headers, deleted items), the print stage's (installPrintServices) and the filters'
// (installFilterHooks: the file kinds and the catalogue recognise text filters).
void installCoreServices();

// Installs the built-ins over items (installItemBuiltins), gives the built-ins the game system's
// globals (getglobal, setglobal), values of other sheet files (getfilevalue), the category tallies
// of a list (getcategorylist with arrays), the game-system parameters (configparam,
// setconfigparam, and the option texts' "PrintInheritedOptions") and the dice expressions
// (rolldice with one text), and lets a list's check expression refuse a typed level or cost. The
// sheet reader keeps the levels, costs and totals as stored until the item value engine is
// installed too. The loading of data sheets while a sheet is read (installGameSystemHooks) is
// installed apart, once the source directory is known.
void installFormulaServices();

}  // namespace scrivan
