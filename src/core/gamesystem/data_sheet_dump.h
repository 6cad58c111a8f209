// A canonical text of what a game system holds from its data sheets: master lists with their item
// trees, the option-list tree, string definitions, definitions and loaded data sheets.
#pragma once

#include <string>

namespace scrivan {

struct GameSystem;

// One line per entry, indented by depth; the same contents always give the same text.
std::string describeGameSystem(const GameSystem& system);

}  // namespace scrivan
