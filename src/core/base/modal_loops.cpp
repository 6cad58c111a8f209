// The count of modal loops running.
#include "base/modal_loops.h"

namespace scrivan {
namespace {
int depth = 0;
}  // namespace

ModalLoopHold::ModalLoopHold() { ++depth; }

ModalLoopHold::~ModalLoopHold() { --depth; }

int modalLoopDepth() { return depth; }

}  // namespace scrivan
