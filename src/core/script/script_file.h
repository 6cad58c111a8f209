// Script files: loading one whole into memory, reading its first line and header statements, and the
// header facts that the file catalogue shows without running the script.
#pragma once

#include <optional>
#include <string>

namespace scrivan {

struct FileHeader;
struct ScriptMenu;

// The header facts of a script.
struct ScriptHeader {
    std::string sourceGameSystem;       // at most 23 characters
    std::string destinationGameSystem;  // at most 23 characters
    std::string title;
    int firstLevel = 0;
    int secondLevel = 0;
};

// A script file larger than this is refused as memory would be.
constexpr long long MaxScriptFileBytes = 64ll * 1024 * 1024;

// The whole text of the file (UTF-8, or Windows-1252 read as such), or none after a message.
std::optional<std::string> loadScriptFile(const std::string& path);

// Loads the file into text (which the caller owns and keeps for the run, even after a refusal),
// checks its first line and reads its header statements with tokens of at most tokenSize - 1 bytes
// and a title of at most titleSize - 1. The line counter starts at 1. Returns the position of the
// first body statement in text, or null when the file could not be loaded or its header was
// refused (the message shown). Menu definitions go to *menu (a chain of top-level nodes) when a
// slot is given, else they are skipped.
const char* readScriptHeader(const std::string& path, std::string& text, size_t tokenSize, size_t titleSize,
                             ScriptHeader& header, ScriptMenu** menu = nullptr);

// Reads only the header of the file, for the catalogue; the run's position is left as it was.
// 1 when the header was read (the facts in header when given), else 0.
int readScriptInfo(const std::string& path, FileHeader* header);

}  // namespace scrivan
