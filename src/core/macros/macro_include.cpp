// Include files: finding the named file beside the current file or in the source directory, and
// reading a plain macro text file.
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "base/messages.h"
#include "base/text.h"
#include "files/paths.h"
#include "macros/macro_internal.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// The folder part of a path: the text before its last "/", "\" or ":" (a ":" stays); the first
// character never counts as the separator. Empty when there is none.
std::string directoryPart(const std::string& path) {
    for (size_t i = path.size(); i-- > 1;) {
        char c = path[i];
        if (c == '/' || c == '\\')
            return path.substr(0, i);
        if (c == ':')
            return path.substr(0, i + 1);
    }
    return std::string();
}

// The file that a name read from a file stands for, beside the current file or in the source
// directory. The name is joined to the folder as text, as the stored names always were: a leading
// separator stays inside the folder, and a drive prefix (":") cannot be part of such a path. A name
// that leads outside both folders is refused (after a message that says so).
std::optional<std::string> findIncludeFile(const std::string folders[2], std::string_view name) {
    while (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        name.remove_prefix(1);
    if (name.empty() || name.find(':') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> searched{folders[0].empty() ? std::string(".") : folders[0]};
    if (!folders[1].empty())
        searched.push_back(folders[1]);
    std::optional<std::string> file = dataFilePath(name, searched);
    std::error_code error;
    if (!file || !fs::is_regular_file(toFsPath(*file), error))
        return std::nullopt;
    return file;
}

}  // namespace

bool readMacroTextFile(const std::string& path, std::string& text) {
    fs::path file = toFsPath(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    // Read no more than the size the file reports, so that a file that never ends cannot hold the
    // reader (such files report no size).
    std::uintmax_t size = fs::file_size(file, error);
    if (error || size > MaxIncludeFileBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    text = decodeTextFile(bytes);
    return true;
}

namespace macro {

bool openMacroInclude(MacroStream& s, int line) {
    int c = skipMacroSpace(s, false);
    std::string name;
    int chars = 0;
    while (!isEnd(c) && !isWhite(c)) {
        if (startsCharacter(c))
            ++chars;
        if (chars <= MaxIncludeNameChars)
            name.push_back(static_cast<char>(c));
        c = macroGetChar(s);
    }
    // The blank after the name is read before the file; the end of the text is left to come after it.
    if (!isEnd(c))
        pushBack(s, c);
    const std::string folders[2] = {directoryPart(s.currentFile), sourceDirectory()};
    auto include = std::make_unique<MacroInclude>();
    if (chars <= MaxIncludeNameChars) {
        std::optional<std::string> file = findIncludeFile(folders, name);
        if (file && readMacroTextFile(*file, include->text)) {
            include->path = *file;
            include->mainLine = line;
            include->place = rememberMacroPlace(s, *file, std::string());
            s.include = std::move(include);
            return true;
        }
    }
    macroMessageId(StrMacroIncludeOpen, name.c_str(), line);
    return false;
}

void closeMacroInclude(MacroStream& s) { s.include.reset(); }

}  // namespace macro
}  // namespace scrivan
