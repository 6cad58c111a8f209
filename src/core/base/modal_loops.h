// The modal loops the program runs while a command waits for an answer (a question, a dialog, a
// file prompt, a choice of items): while one runs, requests from outside and deferred posts that can
// close or free wait (the command that asked is still on the stack), and run after it.
#pragma once

namespace scrivan {

// One modal loop more for as long as it lives.
class ModalLoopHold {
public:
    ModalLoopHold();
    ~ModalLoopHold();
    ModalLoopHold(const ModalLoopHold&) = delete;
    ModalLoopHold& operator=(const ModalLoopHold&) = delete;
};

// How many modal loops run now (nested ones each count).
int modalLoopDepth();

}  // namespace scrivan
