// The program's feature modules register their menu commands here, once, as the shell starts.
#pragma once

namespace scrivan {

// Registers the commands of every feature module with the command registry.
void installFeatureCommands();

}  // namespace scrivan
