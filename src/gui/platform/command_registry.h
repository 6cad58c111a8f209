// The commands that feature modules (printing, filters, tools, list windows...) add to the menus:
// each module registers its handlers once at start-up, and the frame and the sheet windows run
// them before they report a command as not implemented.
#pragma once

#include <functional>

#include "gui/platform/command_ids.h"

class QWidget;

namespace scrivan {

struct FileInfo;

// Where a command was given: the sheet of the active window (or none), that window, and the frame.
struct CommandContext {
    int id = 0;
    FileInfo* sheet = nullptr;
    QWidget* window = nullptr;
    QWidget* frame = nullptr;
};

struct CommandHandler {
    // Runs the command; false passes it on as if nobody had registered it.
    std::function<bool(const CommandContext&)> run;
    // The menu state; when empty the command is enabled.
    std::function<CommandState(const CommandContext&)> state;
    // A sheet command runs only with a sheet; a program command runs with or without one.
    bool needsSheet = true;
};

// Registers (or replaces) the handler of the command id.
void registerCommand(int id, CommandHandler handler);
// Registers one handler for every id of first..last.
void registerCommandRange(int first, int last, CommandHandler handler);
// The handler of the id, or null.
const CommandHandler* registeredCommand(int id);
// Runs the registered handler that applies in this context; false when none does.
bool runRegisteredCommand(const CommandContext& context);
// The registered handler's menu state, when one applies in this context.
bool registeredCommandState(const CommandContext& context, CommandState& state);
// Forgets every handler (tests that install the program twice).
void clearRegisteredCommands();

}  // namespace scrivan
