// The shell's program-wide state.
#include "gui/platform/shell_state.h"

namespace scrivan {

ShellState& shellState() {
    static ShellState state;
    return state;
}

}  // namespace scrivan
