// The control commands of filter bodies, and the poll that ends a runaway "@while".
#pragma once

namespace scrivan {

// True when the user asked to stop (Esc in the program, the time limit in the tool): the formula
// engine's interrupt poll.
bool filterCancelRequested();

}  // namespace scrivan
