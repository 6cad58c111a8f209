// The game systems' help files, found through the description files ("*.gsi") of the source
// directory: [Configuration] GameSystem names the system, [Help] File its help file.
#pragma once

#include <string>
#include <vector>

namespace scrivan {

struct GameSystemHelpEntry {
    std::string helpFile;    // at most 255 characters
    std::string gameSystem;  // at most 255 characters
};

// The usable description files of the source directory, in file-name order; a file without either
// value is passed over.
std::vector<GameSystemHelpEntry> scanGameSystemHelp();

// The help files ("*.hlp") of the source directory, by name.
std::vector<std::string> sourceHelpFiles();

// The help file of a game system for its preferences: the first entry of that system (without
// case), else its name with every blank removed and ".hlp" appended.
std::string gameSystemHelpFile(const std::vector<GameSystemHelpEntry>& entries, const std::string& gameSystem);

// The entry to select first when choosing among several: the first whose game-system name begins
// with the current game system's name (without case), else the first.
size_t preferredGameSystemHelp(const std::vector<GameSystemHelpEntry>& entries, const std::string& currentSystem);

}  // namespace scrivan
