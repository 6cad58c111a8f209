// Include files: finding the named file beside the current file or in the source directory, and
// reading a plain macro text file.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/macro_internal.h"
#include "foundation/messages.h"
#include "foundation/text.h"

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

// The entry of a folder with that name: the exact name, else the first one equal without case.
bool findEntry(const fs::path& folder, const std::string& name, fs::path& found) {
    std::error_code error;
    fs::path exact = folder / name;
    if (fs::exists(exact, error)) {
        found = exact;
        return true;
    }
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (equalsNoCase(entry, name)) {
            found = folder / entry;
            return true;
        }
    }
    return false;
}

// The file that a name read from a file stands for in a folder. The name is joined to the folder as
// text, so a leading separator stays inside it; "\" and "/" both separate.
bool resolveInFolder(const std::string& folder, const std::string& name, fs::path& file) {
    fs::path current = folder.empty() ? fs::path(".") : fs::path(folder);
    size_t start = 0;
    while (start <= name.size()) {
        size_t stop = name.find_first_of("/\\", start);
        if (stop == std::string::npos)
            stop = name.size();
        std::string part = name.substr(start, stop - start);
        start = stop + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current /= "..";
            continue;
        }
        fs::path next;
        if (!findEntry(current, part, next))
            return false;
        current = std::move(next);
    }
    std::error_code error;
    file = current;
    return fs::is_regular_file(current, error);
}

}  // namespace

bool readMacroTextFile(const std::string& path, std::string& text) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    // Read no more than the size the file reports, so that a file that never ends cannot hold the
    // reader (such files report no size).
    std::uintmax_t size = fs::file_size(path, error);
    if (error || size > MaxIncludeFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
    text = decodeTextFile(text);
    return true;
}

namespace macro {

bool openMacroInclude(MacroStream& s) {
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
    pushBack(s, c);
    std::string folders[2] = {directoryPart(s.currentFile), macroSourceDirectory()};
    auto include = std::make_unique<MacroInclude>();
    if (!name.empty() && chars <= MaxIncludeNameChars) {
        for (int i = 0; i < 2; ++i) {
            if (i == 1 && folders[1].empty())
                break;
            fs::path file;
            if (resolveInFolder(folders[i], name, file) && readMacroTextFile(file.string(), include->text)) {
                include->path = file.string();
                s.include = std::move(include);
                return true;
            }
        }
    }
    showMessageId(MsgIconError, StrMacroIncludeOpen, name.c_str(), s.line);
    return false;
}

void closeMacroInclude(MacroStream& s) { s.include.reset(); }

}  // namespace macro
}  // namespace scrivan
