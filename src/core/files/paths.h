// Path helpers: names written with "\" or "/" and in any letter case, the program's folders, and
// the path texts of menus and sheets.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.h"

namespace scrivan {

// The folder below the source directory for temporary files and the delete list.
inline constexpr std::string_view TempFolderName = "temp";

// A stored name as a file-system path: "\" and "/" both separate folders; the text is UTF-8.
std::filesystem::path toFsPath(std::string_view name);
// A file-system path as UTF-8 text, with the platform's separators.
std::string fromFsPath(const std::filesystem::path& path);
// The file a stored name means: the name itself when it exists; otherwise, folder by folder, an
// entry whose name is the same without case (for case-sensitive file systems). A name that
// matches nothing comes back as given.
std::filesystem::path locateFile(std::string_view name);

// Whether the file system tells file names apart by letter case (not on Windows or macOS).
#if defined(_WIN32) || defined(__APPLE__)
inline constexpr bool FileNamesHaveCase = false;
#else
inline constexpr bool FileNamesHaveCase = true;
#endif
// Two file names that name one file by their letters: equal, without case where the file system
// has none.
bool sameFileName(std::string_view a, std::string_view b);

// The text before the last "\" or "/"; empty when there is none.
std::string getDirectoryPart(std::string_view path);
// False for a path beginning with "\" or "/", or with a drive letter, ":" and "\" or "/".
bool isRelativePath(std::string_view path);
// The name without the characters a file name cannot hold: \ / : * ? < > | and the double quote.
std::string removeBadFileChars(std::string_view name);

// The pixel width of a text in the font of the menu or window that will show it.
using TextWidth = std::function<int(std::string_view)>;
// The path itself when it fits the width; else "folder\...\name", dropping one trailing folder at a
// time until it fits; with no folder left to drop the last form stands even if it is too wide.
std::string fitPathToWidth(const TextWidth& measure, int width, std::string_view path);

// A file name as a sheet stores it: the bare name when the file lies in the sheet's own folder
// (folders compared without case), otherwise unchanged. A sheet without a file yet (empty path)
// keeps every name unchanged.
std::string makeSheetRelativePath(std::string_view sheetPath, std::string_view fileName);
// The full path of a name a sheet stores: absolute names unchanged, relative ones joined to the
// sheet's folder, or to the current folder for a sheet without a file yet.
std::string resolveSheetPath(std::string_view sheetPath, std::string_view fileName);

// The executable's folder; the start-up sets it. Empty until then (the current folder serves).
const std::string& programDirectory();
void setProgramDirectory(std::string folder);
// The data folder (setting "Source Directory"); the program directory until the start-up sets it.
const std::string& sourceDirectory();
void setSourceDirectory(std::string folder);
// The file of that name in the source directory (the name itself while there is none). For names
// that come from files, use dataFilePath.
std::string sourceFilePath(std::string_view fileName);

// The file a name read from a data file stands for (an include, a script, a sheet's filter, a
// named picture...): the first of the folders that holds it (the current folder for an empty one),
// or the name in the first folder when none does. The name may lead anywhere inside the folders,
// ".." steps and links included; a name that leads outside all of them is refused with a message
// and gives nothing, and so is an absolute name or one with a drive or a ":". Names the user chose in a
// file dialog or on the command line are not put through this. Quiet: refused without a message
// (for names met while drawing).
std::optional<std::string> dataFilePath(std::string_view name, const std::vector<std::string>& folders,
                                        bool quiet = false);
// The same in the source directory alone.
std::optional<std::string> dataFilePath(std::string_view name);
// True when the path is the folder or lies below it, both given canonical.
bool isWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The folder for temporary files and the delete list, private to the user (0700 where the
// platform has modes): the source directory's "temp" folder when the user can keep it private,
// else a folder of the user's own in the system's temporary folder.
std::string getTempFolder();
// A data file by the program's rule: the source directory first, then the program directory.
std::optional<std::string> findDataFile(std::string_view name);

}  // namespace scrivan
