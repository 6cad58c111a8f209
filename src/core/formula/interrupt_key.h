// The formula engine's own interrupt key, apart from the cancel key that stops a script or a filter
// run: a host that tells the two apart offers this beside its Host interface.
#pragma once

namespace scrivan {

class InterruptKeySource {
public:
    virtual ~InterruptKeySource() = default;
    // Asked during a long evaluation: true once when the engine's interrupt key was pressed since
    // the last true answer.
    virtual bool interruptRequested() = 0;
};

}  // namespace scrivan
