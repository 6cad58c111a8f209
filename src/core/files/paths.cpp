// Path helpers, the lookup of names without case, and the program's folders.
#include "files/paths.h"

#include <algorithm>
#include <system_error>

#include "base/messages.h"
#include "base/text.h"
#include "files/temporary_files.h"

namespace scrivan {
namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Unlike the splitters in path_parts.cpp, a ":" does not separate here, so "c:x" has no directory
// part.
size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

std::string fileNamePart(std::string_view path) {
    size_t cut = lastSeparator(path);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The separator a path already uses, so that texts made from it read alike.
char separatorOf(std::string_view path) {
    size_t cut = lastSeparator(path);
    if (cut != std::string_view::npos)
        return path[cut];
    return static_cast<char>(fs::path::preferred_separator);
}

std::string withSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// The status of the link itself is asked for, so a link whose target is gone still counts as
// existing. A path that cannot be examined counts as missing.
bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The entry of a folder whose name equals the wanted one without case, if any. When several do
// ("Hero.chr" and "HERO.chr"), the first in byte order, so that the same one is always taken.
std::optional<fs::path> findEntryNoCase(const fs::path& folder, const fs::path& wanted) {
    std::error_code error;
    // An empty folder means the current one, but iterating an empty path would fail, hence ".".
    // The result is still joined to the empty folder, so a relative name stays relative.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    std::string wantedName = fromFsPath(wanted);
    std::optional<std::string> best;
    // An unreadable folder sets the error and skips the loop; an error on the way ends it with the
    // best match so far.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = fromFsPath(it->path().filename());
        if (equalsNoCase(name, wantedName) && (!best || name < *best))
            best = name;
    }
    if (!best)
        return std::nullopt;
    return folder / toFsPath(*best);
}

std::string programFolder;
// Unset and empty differ: while unset, sourceDirectory gives the program folder, but once set to
// an empty text it gives that empty text.
std::optional<std::string> sourceFolder;

}  // namespace

fs::path toFsPath(std::string_view name) {
    // A path built from char8_t text is read as UTF-8 on every platform; one built from plain char
    // would be read in the native encoding, which on Windows need not be UTF-8.
    std::u8string text;
    text.reserve(name.size());
    for (char c : name)
        text += static_cast<char8_t>(isSeparator(c) ? static_cast<char>(fs::path::preferred_separator) : c);
    return fs::path(text);
}

std::string fromFsPath(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path locateFile(std::string_view name) {
    fs::path given = toFsPath(name);
    if (given.empty() || pathExists(given))
        return given;
    // The walk starts at the root, or at an empty path for a relative name, and adds one part at a
    // time in its real spelling. With "Maps/Town.map" on disk, "MAPS/town.map" first becomes
    // "Maps", then "Maps/Town.map".
    fs::path found = given.root_path();
    for (const fs::path& part : given.relative_path()) {
        fs::path next = found / part;
        if (part == "." || part == ".." || pathExists(next)) {
            found = next;
            continue;
        }
        std::optional<fs::path> entry = findEntryNoCase(found, part);
        // One part without a match returns the whole name as given, never a half-corrected one, so
        // callers must test for existence themselves.
        if (!entry)
            return given;
        found = *entry;
    }
    return found;
}

std::string getDirectoryPart(std::string_view path) {
    // "/x" also gives an empty text, the same as a name without a separator.
    size_t cut = lastSeparator(path);
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

bool isRelativePath(std::string_view path) {
    if (!path.empty() && isSeparator(path[0]))
        return false;
    // The size test comes first so that positions 1 and 2 can be read below. "c:x" has no
    // separator after the colon and counts as relative.
    bool driveLetter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return !(driveLetter && path[1] == ':' && isSeparator(path[2]));
}

std::string removeBadFileChars(std::string_view name) {
    std::string kept;
    for (char c : name)
        if (std::string_view("\\/:*?<>|\"").find(c) == std::string_view::npos)
            kept += c;
    return kept;
}

std::string fitPathToWidth(const TextWidth& measure, int width, std::string_view path) {
    if (measure(path) <= width)
        return std::string(path);
    std::string name = fileNamePart(path);
    std::string separator(1, separatorOf(path));
    // The first call drops the file name, the second the last folder, whose place "..." takes.
    // "C:\a\b\f.txt" is tried as "C:\a\...\f.txt", then as "C:\...\f.txt". "C:\f.txt" has no
    // folder to drop and comes back whole.
    std::string folder = getDirectoryPart(getDirectoryPart(path));
    if (folder.empty())
        return std::string(path);
    // The folder gets shorter on each pass, so the loop ends at the latest when nothing is left
    // above it.
    for (;;) {
        std::string text = folder + separator + "..." + separator + name;
        std::string shorter = getDirectoryPart(folder);
        if (measure(text) <= width || shorter.empty())
            return text;
        folder = shorter;
    }
}

std::string makeSheetRelativePath(std::string_view sheetPath, std::string_view fileName) {
    if (sheetPath.empty())
        return std::string(fileName);
    // Both folders get the same separators before they are compared, so "C:\Art" and "c:/art"
    // match.
    std::string sheetFolder = withSlashes(getDirectoryPart(sheetPath));
    std::string fileFolder = withSlashes(getDirectoryPart(fileName));
    if (!fileFolder.empty() && equalsNoCase(sheetFolder, fileFolder))
        return fileNamePart(fileName);
    return std::string(fileName);
}

std::string resolveSheetPath(std::string_view sheetPath, std::string_view fileName) {
    if (!isRelativePath(fileName))
        return std::string(fileName);
    if (sheetPath.empty()) {
        std::error_code error;
        return fromFsPath(fs::absolute(toFsPath(fileName), error));
    }
    return getDirectoryPart(sheetPath) + separatorOf(sheetPath) + std::string(fileName);
}

const std::string& programDirectory() { return programFolder; }
void setProgramDirectory(std::string folder) { programFolder = std::move(folder); }
const std::string& sourceDirectory() { return sourceFolder ? *sourceFolder : programFolder; }
void setSourceDirectory(std::string folder) { sourceFolder = std::move(folder); }

std::string sourceFilePath(std::string_view fileName) {
    const std::string& folder = sourceDirectory();
    if (folder.empty())
        return std::string(fileName);
    return fromFsPath(toFsPath(folder) / toFsPath(fileName));
}

namespace {

void refuseDataFileName(std::string_view name, const std::string& folder) {
    std::string shown = folder.empty() ? std::string(".") : folder;
    // The name is copied into a string because %s needs a terminated text, which a string_view
    // does not guarantee.
    showMessageBox("File Not Read", MsgIconWarning,
                   "The file name %s, read from a data file, leads outside the folder %s. The file is not read.",
                   std::string(name).c_str(), shown.c_str());
}

}  // namespace

bool isWithinFolder(const fs::path& path, const fs::path& folder) {
    // The comparison goes part by part, not by letters, so "/data/maps2" is not within
    // "/data/maps". Reaching the folder's end means all its parts matched.
    auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end();
}

std::optional<std::string> dataFilePath(std::string_view name, const std::vector<std::string>& folders,
                                        bool quiet) {
    std::string first = folders.empty() ? std::string() : folders.front();
    auto refuse = [&]() -> std::optional<std::string> {
        if (!quiet)
            refuseDataFileName(name, first);
        return std::nullopt;
    };
    // A zero byte is refused because system calls stop reading a name there and would open another
    // file than the one checked.
    if (name.empty() || isSeparator(name.front()) || name.find(':') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return refuse();
    // A folder that cannot be resolved gives no root. With no roots at all, none_of below is true
    // for every candidate, and the name is refused.
    std::vector<fs::path> roots;
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::path root = fs::canonical(folder.empty() ? fs::path(".") : toFsPath(folder), error);
        if (!error)
            roots.push_back(std::move(root));
    }
    std::optional<std::string> firstInside;
    for (const std::string& folder : folders) {
        fs::path candidate = locateFile(fromFsPath((folder.empty() ? fs::path(".") : toFsPath(folder)) / toFsPath(name)));
        // Every link the name passes through is followed, and every ".." step taken.
        std::error_code error;
        // The weak form also resolves a path whose last parts do not exist, so a missing file can
        // still be checked and returned as the place where it would be.
        fs::path resolved = fs::weakly_canonical(candidate, error);
        // Any root will do, not just the folder being tried: a name that steps from the first
        // folder into the second is accepted.
        if (error || std::none_of(roots.begin(), roots.end(),
                                  [&](const fs::path& root) { return isWithinFolder(resolved, root); }))
            continue;
        // Remembered in case no folder holds the file; a later folder that does hold it still
        // wins. The path returned is the candidate, not its resolved form.
        if (!firstInside)
            firstInside = fromFsPath(candidate);
        if (fs::exists(candidate, error))
            return fromFsPath(candidate);
    }
    if (!firstInside)
        return refuse();
    return firstInside;
}

std::optional<std::string> dataFilePath(std::string_view name) {
    return dataFilePath(name, std::vector<std::string>{sourceDirectory()});
}

std::string getTempFolder() {
    fs::path inSource = locateFile(fromFsPath(toFsPath(sourceDirectory()) / toFsPath(TempFolderName)));
    // keepPrivateFolder decides whether a folder will do; only when it declines the "temp" folder
    // is the system's temporary folder tried.
    if (keepPrivateFolder(inSource))
        return fromFsPath(inSource);
    std::error_code error;
    fs::path system = fs::temp_directory_path(error);
    if (!error) {
        // The system's temporary folder may be shared, so the user's tag in the name keeps the
        // folders of different users apart.
        fs::path own = system / ("scrivan-" + userFolderTag());
        if (keepPrivateFolder(own))
            return fromFsPath(own);
    }
    return fromFsPath(inSource);
}

std::optional<std::string> findDataFile(std::string_view name) {
    std::optional<std::string> found = dataFilePath(name, {sourceDirectory(), programDirectory()}, true);
    std::error_code error;
    // dataFilePath also answers with a path when no folder holds the name, or when the name is
    // that of a folder, so the result counts only if it is a regular file.
    if (found && fs::is_regular_file(toFsPath(*found), error))
        return found;
    return std::nullopt;
}

bool sameFileName(std::string_view a, std::string_view b) { return FileNamesHaveCase ? a == b : equalsNoCase(a, b); }

}  // namespace scrivan
