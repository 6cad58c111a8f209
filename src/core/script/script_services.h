// What the script layer installs in the layers below it: the runner of item scripts, the header
// reader of conversion scripts for file kinds, the clearing of deleted items from a run, and the
// freeing of a sheet's subroutines with the sheet.
#pragma once

namespace scrivan {

// installCoreServices calls it; calling it again changes nothing.
void installScriptServices();

}  // namespace scrivan
