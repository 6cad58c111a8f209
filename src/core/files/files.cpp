// File handles, folder searches, the file dialogs and the replacement of a file with a backup.
#include "files/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/host.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/modal_loops.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/paths.h"
#include "files/temporary_files.h"

namespace scrivan {
namespace fs = std::filesystem;

namespace {

std::FILE* openPath(const fs::path& path, const char* mode) {
#if defined(_WIN32)
    // The mode is widened character by character, which holds because fopen modes such as "r+b"
    // are plain ASCII. The wide call takes the path in its native form, so names outside the code
    // page survive.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// The characters of a text with their case folded.
std::u32string foldedCodes(std::string_view text) {
    // Folding runs over the whole text before it is split, and each step moves to the next
    // character boundary. The result has one code per character, so "?" in a pattern stands for
    // one character even where UTF-8 needs several bytes.
    std::string folded = foldCase(text);
    std::u32string codes;
    for (size_t i = 0; i < folded.size(); i = nextCharBoundary(folded, i))
        codes += decodeUtf8(folded, i).code;
    return codes;
}

// "*" any run, "?" any one character; characters compared without case.
bool matchesPattern(std::string_view nameText, std::string_view patternText) {
    // "*.*" is answered here because the loop below would demand a dot in the name; this way it
    // also matches "readme".
    if (patternText == "*" || patternText == "*.*")
        return true;
    std::u32string name = foldedCodes(nameText);
    std::u32string pattern = foldedCodes(patternText);
    // starP remembers the latest "*" and starN the name position its run currently ends at. On a
    // mismatch the run grows by one character and matching resumes behind the star. For "*ab"
    // against "abab" the first "ab" uses up the pattern at n = 2, the run grows to 1 and then 2,
    // and the second "ab" ends both texts. Only the latest star is retried, so nothing recurses.
    size_t n = 0, p = 0, starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run; any other pattern character left means the name was too
    // short.
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

// The link itself is examined, not what it points to, so a dangling symbolic link counts as
// existing. A status that cannot be read counts as missing.
bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

std::string baseNameOf(std::string_view target) { return fromFsPath(toFsPath(target).stem()); }

// The backup step: the old target is copied to its backup, the previous backup removed first.
bool makeBackup(const fs::path& target, const fs::path& backup, std::string_view targetName) {
    // The old backup has to go first, since copy_file without an overwrite option fails on an
    // existing file. The existence test comes before the removal because fs::remove also returns
    // false when there was nothing to remove. Copying, rather than renaming, leaves the target in
    // its place until the new file replaces it.
    std::error_code error;
    if (pathExists(backup) && !fs::remove(backup, error)) {
        showMessageBox("Error", MsgIconError, "Unable to destroy previous backup of %s",
                       baseNameOf(targetName).c_str());
        return false;
    }
    if (!fs::copy_file(target, backup, error)) {
        showMessageBox("Error", MsgIconError, "Unable to rename backup file %s", fromFsPath(backup).c_str());
        return false;
    }
    return true;
}

// Both dialogs run through here. The checks below can still turn a chosen name into a refusal;
// they then empty choice.paths, so a false result never leaves a path behind. The hold lasts until
// the function returns and so spans the message boxes too.
bool runFileDialog(FileDialogRequest request, FileDialogKind kind, FileChoice& choice, int& error) {
    request.kind = kind;
    ModalLoopHold hold;
    choice = host().chooseFile(request);
    // Copied before the test for an empty choice, so that the caller can tell a failed dialog from
    // a plain cancel.
    error = choice.error;
    if (choice.paths.empty())
        return false;
    if (kind == FileDialogKind::Save) {
        const std::string& chosen = choice.paths.front();
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which takes the
        // whole text as the name. The same idiom is used for the last part of a path elsewhere in
        // this file.
        std::string_view name = std::string_view(chosen).substr(chosen.find_last_of("\\/") + 1);
        if (hasWildcard(name)) {
            // What a dialog took for a name may still be a pattern: nothing is written under it.
            showMessageBox("Save", MsgIconWarning, "%s is not a valid file name: a file name cannot hold * or ?.",
                           std::string(name).c_str());
            choice.paths.clear();
            return false;
        }
        // A dialog that gave the name without its extension asked (if at all) about another file
        // than the one to be written: the question comes here, for the name as it is saved.
        std::string extension = saveExtensionOf(request, choice.filterIndex);
        // Any dot in the name counts as an extension: with "chr", "hero" becomes "hero.chr" while
        // "hero.v2" stays as typed.
        if (!extension.empty() && name.find('.') == std::string_view::npos) {
            std::string completed = chosen + "." + extension;
            // The question is put before the completed name is stored. Declining empties the
            // choice and looks to the caller like a cancel.
            if (request.confirmOverwrite && pathExists(locateFile(completed))) {
                std::string shown = completed.substr(completed.find_last_of("\\/") + 1);
                if (showMessageBox(request.title.c_str(), MsgYesNo | MsgIconWarning | MsgDefaultSecond,
                                   "%s already exists.\r\nDo you want to replace it?", shown.c_str()) != ResultYes) {
                    choice.paths.clear();
                    return false;
                }
            }
            choice.paths.front() = std::move(completed);
        }
    }
    // Reached only with an accepted choice, so a cancelled or refused dialog leaves the current
    // folder alone.
    std::string folder = getDirectoryPart(choice.paths.front());
    if (!folder.empty())
        changeDirectory(folder);
    return true;
}

}  // namespace

FileHandle openFile(std::string_view path, FileAccess access) {
    // "r+b" neither creates a missing file nor empties an existing one, so Write and ReadWrite
    // behave alike here. Starting from an empty file is createFile's part.
    const char* mode = access == FileAccess::Read ? "rb" : "r+b";
    return FileHandle(openPath(locateFile(path), mode));
}

FileHandle createFile(std::string_view path) { return FileHandle(openPath(locateFile(path), "wb")); }

int closeFile(FileHandle& file) {
    if (!file)
        return -1;
    // The handle gives up the file before fclose, so its deleter cannot close it a second time.
    // Buffered writes are flushed here, which is why a full disk may show only in this result. The
    // handle is empty afterwards, whether closing succeeded or not.
    int result = std::fclose(file.release());
    return result == 0 ? 0 : -1;
}

long long getFileSize(std::FILE* file) {
    if (!file)
        return -1;
    // The position is taken first and restored after the seek to the end, so a caller can ask in
    // the middle of reading. A failing second ftell passes its -1 on as the result.
    long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return size;
}

int moveFile(std::string_view oldPath, std::string_view newPath) {
    std::error_code error;
    // A file already at the new path is replaced without a question; callers that want one must
    // ask first.
    fs::rename(locateFile(oldPath), locateFile(newPath), error);
    return error ? -1 : 0;
}

int deleteFile(std::string_view path) {
    std::error_code error;
    // fs::remove reports a missing file as false without setting an error, so deleting what is not
    // there gives -1 as well. An empty folder is removed like a file.
    return fs::remove(locateFile(path), error) ? 0 : -1;
}

int changeDirectory(std::string_view path) {
    std::error_code error;
    // The current folder belongs to the whole process: relative paths used afterwards, and the "."
    // that findFiles falls back on, are resolved from the new one.
    fs::current_path(locateFile(path), error);
    return error ? -1 : 0;
}

std::string currentDirectory() {
    std::error_code error;
    fs::path folder = fs::current_path(error);
    return error ? std::string() : fromFsPath(folder);
}

bool fileExists(std::string_view pathOrPattern) {
    std::string_view last = pathOrPattern.substr(pathOrPattern.find_last_of("\\/") + 1);
    // Only the last part is searched as a pattern. Folders count as matches too, since the search
    // is not limited to files.
    if (hasWildcard(last))
        return !findFiles(pathOrPattern, false).empty();
    return pathExists(locateFile(pathOrPattern));
}

std::vector<FoundFile> findFiles(std::string_view pattern, bool foldersOnly) {
    std::string_view last = pattern.substr(pattern.find_last_of("\\/") + 1);
    std::string folder = getDirectoryPart(pattern);
    // A pattern such as "\*.chr" has no folder text in front of its separator; without this step
    // it would search the current folder instead of the root.
    if (folder.empty() && !pattern.empty() && (pattern[0] == '\\' || pattern[0] == '/'))
        folder = "/";
    std::vector<FoundFile> found;
    std::error_code error;
    // A folder that cannot be opened sets the error, the loop is not entered, and the result is
    // empty. An error while stepping ends the loop with the entries found so far.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : locateFile(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = fromFsPath(it->path().filename());
        // Kept apart from the loop's error, so that one entry whose type cannot be read does not
        // end the search; it is listed as a file. With foldersOnly false both kinds are returned,
        // told apart by isFolder.
        std::error_code typeError;
        bool isFolder = it->is_directory(typeError);
        if ((foldersOnly && !isFolder) || !matchesPattern(name, last))
            continue;
        found.push_back({name, isFolder});
    }
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return compareNoCaseText(a.name, b.name) < 0; });
    return found;
}

bool runOpenDialog(FileDialogRequest request, FileChoice& choice, int& error) {
    return runFileDialog(std::move(request), FileDialogKind::Open, choice, error);
}

bool browseForFolder(std::string_view title, std::string& path) {
    // The lambda limits the hold to the folder dialog, so it is gone before the message below
    // appears. The path is changed only on success; until then it keeps the caller's folder.
    std::optional<std::string> chosen = [&] {
        ModalLoopHold hold;
        return host().chooseFolder(std::string(title), path);
    }();
    if (!chosen || chosen->empty())
        return false;
    // A path cut short would name another folder: one longer than the program opens is refused.
    if (utf8Length(*chosen) > MaxPathChars) {
        showMessage("Names too long");
        return false;
    }
    path = std::move(*chosen);
    return true;
}

bool runSaveDialog(FileDialogRequest request, FileChoice& choice, int& error) {
    return runFileDialog(std::move(request), FileDialogKind::Save, choice, error);
}

std::string saveExtensionOf(const FileDialogRequest& request, int filterIndex) {
    // Without a default extension no filter supplies one either, so the typed name is saved as it
    // stands.
    if (request.defaultExtension.empty())
        return {};
    // The index counts from 0, and one outside the filters falls back to the default extension.
    // For "*.chr;*.cst" the first pattern is "*.chr" and the result "chr"; "*.*" has a wildcard
    // behind its dot and falls back as well.
    if (filterIndex >= 0 && static_cast<size_t>(filterIndex) < request.filters.size()) {
        std::string_view patterns = request.filters[static_cast<size_t>(filterIndex)].patterns;
        std::string_view first = patterns.substr(0, patterns.find(';'));
        size_t dot = first.find('.');
        if (dot != std::string_view::npos && dot + 1 < first.size() && !hasWildcard(first.substr(dot)))
            return std::string(first.substr(dot + 1));
    }
    return request.defaultExtension;
}

std::string applyFilterExtension(std::string_view fileName, std::string_view patterns) {
    std::string_view first = patterns.substr(0, patterns.find(';'));
    size_t dot = first.find('.');
    if (fileName.empty() || dot == std::string_view::npos || hasWildcard(first.substr(dot)))
        return std::string(fileName);
    // A dot counts as the start of an extension only inside the last part. In "a.b/hero" the dot
    // at 1 lies before nameStart 4, so ".chr" gives "a.b/hero.chr", not "a.chr".
    size_t nameStart = fileName.find_last_of("\\/");
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    size_t extension = fileName.rfind('.');
    std::string_view stem = extension == std::string_view::npos || extension < nameStart
                                ? fileName
                                : fileName.substr(0, extension);
    return std::string(stem) + std::string(first.substr(dot));
}

void reportFileNotOpened(std::string_view path, std::string_view shown) {
    fs::path located = locateFile(path);
    std::error_code error;
    std::string name(shown);
    // Only a definite "not there" gives the first message. When the check itself fails, for
    // instance on a folder that may not be searched, the probe below finds the reason.
    if (!fs::exists(located, error) && !error) {
        showMessageBox("File Not Found", MsgIconWarning, "The file '%s' does not exist.", name.c_str());
        return;
    }
    // errno is cleared so that an older failure is not reported, and saved before fclose, which
    // may change it. It can still be 0 when the file opens by now; the message then uses the
    // general wording.
    errno = 0;
    std::FILE* probe = openPath(located, "rb");
    int cause = errno;
    if (probe)
        std::fclose(probe);
    // A folder opens for reading where the system allows it, but is no file to read.
    if (fs::is_directory(located, error))
        cause = EISDIR;
    std::string reason = cause != 0 ? std::generic_category().message(cause) : std::string("it cannot be opened");
    showMessageBox("File Not Read", MsgIconWarning, "The file '%s' exists but cannot be read (%s).", name.c_str(),
                   reason.c_str());
}

std::string backupNameOf(std::string_view target) {
    fs::path path = toFsPath(target);
    // Only the last extension is replaced, and a name without one gains it: "hero.v2.chr" gives
    // "hero.v2.bak". Files that differ only in extension share one backup.
    path.replace_extension(".bak");
    return fromFsPath(path);
}

namespace {

// A read-only target is never replaced: false after the message that points to Save As.
bool refuseReadOnly(const fs::path& destination) {
    // Asked explicitly because on POSIX systems a rename over a file needs write permission on the
    // folder, not on the file, and would replace a read-only target.
    if (!isReadOnlyFile(destination))
        return false;
    showMessageBox("Read-Only File", MsgIconWarning,
                   "The file %s is read-only and was not replaced. Use Save As to save under another name.",
                   fromFsPath(destination).c_str());
    return true;
}

}  // namespace

bool replaceFileKeepBackup(std::string_view newFile, std::string_view target) {
    fs::path source = locateFile(newFile);
    fs::path destination = locateFile(target);
    // Refused before the backup step, so a read-only target also keeps its previous backup.
    if (refuseReadOnly(destination))
        return false;
    fs::path backup = toFsPath(backupNameOf(fromFsPath(destination)));
    std::error_code error;
    // The order of the tests matters, since makeBackup runs last and changes the disk. A target
    // that is its own backup must not reach it, or the removal of the old backup would delete the
    // target. A target that does not exist yet has nothing to back up. A failed backup ends the
    // save, its message already shown.
    if (!equalsNoCase(fromFsPath(backup), fromFsPath(destination)) && settingOn(setting::MakeBackups) &&
        fs::is_regular_file(destination, error) && !makeBackup(destination, backup, target))
        return false;
    // By now the backup may be made; a failing rename leaves it there beside the unchanged target.
    if (!renameOverTarget(source, destination, error)) {
        showMessageId(MsgIconError, StrRenameTemporaryFile, fromFsPath(source).c_str(),
                      fromFsPath(destination).c_str());
        return false;
    }
    return true;
}

bool saveFileWithBackup(std::string_view target, std::string_view bytes) {
    // The empty function selects the shared message for a temporary file that cannot be made.
    return saveFileWithBackup(target, bytes, {});
}

bool saveFileWithBackup(std::string_view target, std::string_view bytes, const std::function<void()>& cannotCreate) {
    fs::path destination = locateFile(target);
    // Checked before any temporary file is made, although replaceFileKeepBackup checks again for
    // its direct callers.
    if (refuseReadOnly(destination))
        return false;
    // Being in the target's own folder keeps both names on one file system, which a replacement by
    // a single rename depends on.
    std::unique_ptr<TemporaryFile> file = TemporaryFile::createBeside(destination);
    if (!file) {
        if (cannotCreate)
            cannotCreate();
        else
            showMessageBox("Error", MsgIconError, "Unable to create a temporary file beside %s.",
                           fromFsPath(destination).c_str());
        return false;
    }
    if (!file->write(bytes)) {
        showMessageBox("Error", MsgIconError, "Unable to write %s.", fromFsPath(file->path()).c_str());
        return false;
    }
    if (!replaceFileKeepBackup(fromFsPath(file->path()), fromFsPath(destination)))
        return false;
    // Told only once the rename has succeeded, when the temporary name no longer stands for a file
    // of its own. Every earlier return drops the object without this call.
    file->placed();
    return true;
}

bool saveFileReplacing(std::string_view target, std::string_view bytes) {
    fs::path destination = locateFile(target);
    if (isReadOnlyFile(destination))
        return false;
    std::unique_ptr<TemporaryFile> file = TemporaryFile::createBeside(destination);
    std::error_code error;
    // The tests run left to right: the null check guards the write, and the rename is reached only
    // with all bytes written. The error is not shown, so a caller that wants to tell the user must
    // do so on false.
    if (!file || !file->write(bytes) || !renameOverTarget(file->path(), destination, error))
        return false;
    file->placed();
    return true;
}

}  // namespace scrivan
