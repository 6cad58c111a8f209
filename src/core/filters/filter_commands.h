// The control commands of filter bodies, and the poll that ends a runaway "@while".
#pragma once

namespace scrivan {

// True when the user asked to stop (the interrupt key in the program, the time limit in the tool):
// the host's cancel poll.
bool filterCancelRequested();

}  // namespace scrivan
