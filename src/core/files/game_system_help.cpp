// Game-system help description files.
#include "files/game_system_help.h"

#include <algorithm>
#include <filesystem>

#include "base/text.h"
#include "files/paths.h"
#include "files/profile_file.h"

namespace scrivan {
namespace {

constexpr size_t MaxGameSystemHelpChars = 255;

// The names of the source directory's files whose extension is the one given (without case).
std::vector<std::string> sourceFilesWithExtension(std::string_view extension) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(toFsPath(sourceDirectory()), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // An entry whose type cannot be read is passed over, not taken as the end: the next
        // increment sets the error anew before the loop tests it.
        if (!it->is_regular_file(error))
            continue;
        std::string name = fromFsPath(it->path().filename());
        std::string ext = fromFsPath(it->path().extension());
        if (equalsNoCase(ext, extension))
            names.push_back(name);
    }
    // Names equal without case are ordered by their bytes, so the result does not depend on the
    // order in which the system lists the folder. That matters to the lookups below, where the
    // first match wins.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = compareNoCaseText(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

}  // namespace

std::vector<GameSystemHelpEntry> scanGameSystemHelp() {
    std::vector<GameSystemHelpEntry> entries;
    for (const std::string& name : sourceFilesWithExtension(".gsi")) {
        std::optional<ProfileFile> file = ProfileFile::load(sourceDirectoryFile(name));
        // One unreadable description file does not stop the scan of the others.
        if (!file)
            continue;
        GameSystemHelpEntry entry;
        entry.gameSystem = file->text("Configuration", "GameSystem", "", MaxGameSystemHelpChars);
        entry.helpFile = file->text("Help", "File", "", MaxGameSystemHelpChars);
        if (!entry.gameSystem.empty() && !entry.helpFile.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> sourceHelpFiles() { return sourceFilesWithExtension(".hlp"); }

std::string gameSystemHelpFile(const std::vector<GameSystemHelpEntry>& entries, const std::string& gameSystem) {
    for (const GameSystemHelpEntry& entry : entries)
        if (equalsNoCase(entry.gameSystem, gameSystem))
            return entry.helpFile;
    // Only the space character is dropped, and nothing checks that the file exists: "My Game"
    // gives "MyGame.hlp", and an empty name gives ".hlp".
    std::string name;
    for (char c : gameSystem)
        if (c != ' ')
            name += c;
    return name + ".hlp";
}

size_t preferredGameSystemHelp(const std::vector<GameSystemHelpEntry>& entries, const std::string& currentSystem) {
    // An empty current name is a prefix of every name, so it is ruled out in the loop. The result
    // is also 0 for an empty list; a caller must check for entries before using it as an index.
    std::string current = foldCase(currentSystem);
    for (size_t i = 0; i < entries.size(); ++i)
        if (!current.empty() && foldCase(entries[i].gameSystem).starts_with(current))
            return i;
    return 0;
}

}  // namespace scrivan
