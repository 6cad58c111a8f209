// The accelerator tables as data: each a list of {key, command}; "SCRACCEL" serves by default and
// in sheet and dialog windows, "SCREDITACCEL" (the same without Shift+Up and Shift+Down) while an
// edit field has the focus.
#pragma once

#include <QKeyCombination>
#include <span>

#include "gui/platform/shell_state.h"

namespace scrivan {

struct Accelerator {
    QKeyCombination key;
    int command;
};

std::span<const Accelerator> acceleratorTable(AcceleratorTable table);
// The command of the key in the table, or 0.
int findAccelerator(AcceleratorTable table, QKeyCombination key);
// The first key of a command in the table (to show beside its menu entry); none: an empty key.
QKeyCombination keyOfCommand(int command, AcceleratorTable table = AcceleratorTable::Main);

}  // namespace scrivan
