// File access below the readers: file handles, moving and deleting, searching folders, the Open
// and Save dialogs, and saving a file in place of another with a backup.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"

namespace scrivan {

// An open file; closing happens when the handle goes.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

enum class FileAccess { Read, Write, ReadWrite };

// Every path below may use "\" or "/" and is looked up without case where the exact name is missing.

// Opens an existing file; null when it cannot be opened.
FileHandle openFile(std::string_view path, FileAccess access);
// Creates a file, or empties an existing one, for writing; null on failure.
FileHandle createFile(std::string_view path);
// Closes the file: 0, or -1 when the last writes failed.
int closeFile(FileHandle& file);
// The file's size, its position kept; -1 when it cannot be found.
long long getFileSize(std::FILE* file);

// 0, or -1 on failure.
int moveFile(std::string_view oldPath, std::string_view newPath);
int deleteFile(std::string_view path);
int changeDirectory(std::string_view path);
// The current folder; empty when it cannot be read.
std::string currentDirectory();

// True when the file exists, or for a pattern with "*" or "?" in its last part, when anything
// in the folder matches it (without case).
bool fileExists(std::string_view pathOrPattern);

struct FoundFile {
    std::string name;  // the entry's name, without its folder
    bool isFolder = false;
};
// The entries of a folder that match the pattern of the last part (all of them for "*" or "*.*"),
// folders only when asked, sorted by name without case; "." and ".." are never listed.
std::vector<FoundFile> findFiles(std::string_view pattern, bool foldersOnly);

// The Open and Save dialogs. On success the first chosen file's folder becomes the current folder.
// On cancel or failure the result is false and the error is the dialog's failure code (0 for a
// plain cancel).
bool runOpenDialog(FileDialogRequest request, FileChoice& choice, int& error);
// A Save dialog's answer is one file: the typed text as one name, with the default extension
// where the name has none (asking before that name replaces a file, when the request asks so).
bool runSaveDialog(FileDialogRequest request, FileChoice& choice, int& error);
// The extension a Save dialog gives a typed name without one when the type at `filterIndex` is
// chosen (without its dot; empty when the request has no default extension).
std::string saveExtensionOf(const FileDialogRequest& request, int filterIndex);
// The folder browser, opening at the folder in `path`: true with the chosen folder in `path`, false
// when the user cancelled or the choice has no path in the file system, or is longer than the
// program opens ("Names too long").
bool browseForFolder(std::string_view title, std::string& path);
// The file name the Save dialog shows after the user picks another file type: the name less its
// extension, with the first pattern's extension ("*.chr;*.cst" gives ".chr"). An empty name, or a
// pattern whose extension is a wildcard, leaves the name as it is.
std::string applyFilterExtension(std::string_view fileName, std::string_view patterns);

// Tells the user that the file could not be opened: "The file '%s' does not exist." (caption "File
// Not Found") when it is not there, else that it exists but cannot be read, with the system's reason
// (a missing permission). `shown` is the name the message gives.
void reportFileNotOpened(std::string_view path, std::string_view shown);

// The backup of a file: its folder and base name with ".bak" ("hero.chr" keeps "hero.bak").
std::string backupNameOf(std::string_view target);
// Puts a written file in place of the target. While the "MakeBackups" preference is on and the
// target is not its own backup name, the old target is first copied to its backup. The target is
// replaced by one rename, and its folder synced after, so it is never missing: on any failure
// (shown to the user) the target is as it was, the new file stays where it is, and the result is
// false. A target the user made read-only is refused so, with a pointer to Save As.
bool replaceFileKeepBackup(std::string_view newFile, std::string_view target);
// Saves bytes as the target: a temporary file in the target's folder is written and synced to the
// disk, then replaces the target as above. Whenever the save is cut off, the target holds the old
// bytes or the new ones; the temporary file a cut-off save leaves is removed by the next save of
// the target. On failure the target is as it was and no temporary file is left.
bool saveFileWithBackup(std::string_view target, std::string_view bytes);
// The same, with the caller's own report of a temporary file that cannot be made beside the
// target (in place of the shared one).
bool saveFileWithBackup(std::string_view target, std::string_view bytes, const std::function<void()>& cannotCreate);
// Saves bytes as the target in the same way, without a backup and without a message: false on
// failure (a read-only target included), with the target as it was.
bool saveFileReplacing(std::string_view target, std::string_view bytes);

}  // namespace scrivan
