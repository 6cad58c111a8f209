// The two path splitters the opening code shares, path joining, and the untitled names of new
// documents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivan {

// The directory part: the text before the last "/", "\" or ":" (a ":" stays, so "c:x" gives
// "c:"); the first character never counts as a separator. None when there is no separator or
// the part is longer than size - 1 characters.
std::optional<std::string> splitDirectory(std::string_view path, size_t size);
// The text after the last "/", "\" or ":" (the first character never counting); the whole path
// when there is none. None when it is longer than size - 1 characters.
std::optional<std::string> splitFileName(std::string_view path, size_t size);
// The name alone when the directory is empty; otherwise directory and name joined by one
// separator (none added when the directory already ends in one).
std::string joinPath(std::string_view directory, std::string_view name);

// "Untitled" the first time, then "Untitled 1", "Untitled 2" ...: one counter for the run, shared
// by new sheets, print templates, text files and generated characters.
std::string makeUntitledName();

}  // namespace scrivan
