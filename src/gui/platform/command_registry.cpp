// The table of registered command handlers.
#include "gui/platform/command_registry.h"

#include <unordered_map>

namespace scrivan {
namespace {

// Keeps one table from command id to handler for the whole program, built on first use so that
// modules can register in any order. Running a command and asking for its menu state both pass
// through the same check, so a command has a state exactly when it can run.
std::unordered_map<int, CommandHandler>& handlers() {
    static std::unordered_map<int, CommandHandler> table;
    return table;
}

const CommandHandler* applying(const CommandContext& context) {
    const CommandHandler* handler = registeredCommand(context.id);
    if (!handler || !handler->run || (handler->needsSheet && !context.sheet))
        return nullptr;
    return handler;
}

}  // namespace

void registerCommand(int id, CommandHandler handler) { handlers()[id] = std::move(handler); }

void registerCommandRange(int first, int last, CommandHandler handler) {
    for (int id = first; id <= last; ++id)
        handlers()[id] = handler;
}

// The pointer stays good while other ids are registered, since an unordered_map does not move its
// elements; clearing the table ends it.
const CommandHandler* registeredCommand(int id) {
    auto found = handlers().find(id);
    return found == handlers().end() ? nullptr : &found->second;
}

bool runRegisteredCommand(const CommandContext& context) {
    const CommandHandler* handler = applying(context);
    return handler && handler->run(context);
}

bool registeredCommandState(const CommandContext& context, CommandState& state) {
    const CommandHandler* handler = applying(context);
    if (!handler)
        return false;
    state = handler->state ? handler->state(context) : CommandState{};
    return true;
}

void clearRegisteredCommands() { handlers().clear(); }

}  // namespace scrivan
