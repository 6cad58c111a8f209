// Path splitters, joining and untitled names.
#include "files/path_parts.h"

#include "base/text.h"

namespace scrivan {
namespace {

// The position of the last "/", "\" or ":" after the first character, or npos.
size_t lastSplit(std::string_view path) {
    // Only the last separator is looked at: "/a/x" gives 2, while "/x" finds position 0 and so
    // gives npos, which makes splitDirectory return none and splitFileName the whole "/x".
    size_t at = path.find_last_of("/\\:");
    return at == std::string_view::npos || at == 0 ? std::string_view::npos : at;
}

int untitledCount = 0;

}  // namespace

std::optional<std::string> splitDirectory(std::string_view path, size_t size) {
    size_t at = lastSplit(path);
    if (at == std::string_view::npos)
        return std::nullopt;
    size_t length = path[at] == ':' ? at + 1 : at;
    // Size 0 is tested first because size - 1 would wrap to a huge number. A size of 5 admits 4
    // characters, counted as UTF-8 characters, not bytes.
    if (size == 0 || utf8Length(path.substr(0, length)) > size - 1)
        return std::nullopt;
    return std::string(path.substr(0, length));
}

std::optional<std::string> splitFileName(std::string_view path, size_t size) {
    size_t at = lastSplit(path);
    // A path ending in a separator, such as "a/b/", gives an empty name, which is a result and not
    // none.
    std::string_view name = at == std::string_view::npos ? path : path.substr(at + 1);
    if (size == 0 || utf8Length(name) > size - 1)
        return std::nullopt;
    return std::string(name);
}

std::string joinPath(std::string_view directory, std::string_view name) {
    if (directory.empty())
        return std::string(name);
    std::string joined(directory);
    if (joined.back() != '\\' && joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

std::string makeUntitledName() {
    int n = untitledCount++;
    return n == 0 ? std::string("Untitled") : "Untitled " + std::to_string(n);
}

}  // namespace scrivan
