// Temporary files beside a target: written and synced to the disk, then renamed over the target in
// one step with the folder synced after, so that the target is the old file or the new one whenever
// a save is cut off, by a crash, a kill or a power cut. A save holds a lock on its temporary file;
// a temporary file nobody holds was left by a save that was cut off, and the next save removes it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace scrivan {

// At most this many temporary files of one target at once ("TARGET.0.tmp" and on).
constexpr int MaxTemporaryNameTries = 100;

class TemporaryFile {
public:
    // A new, empty file "TARGET.N.tmp" beside the target, locked for this process, after the
    // temporary files of the target that no save holds were removed. Null when none can be made.
    static std::unique_ptr<TemporaryFile> createBeside(const std::filesystem::path& target);
    // Removes the file unless it was put in the target's place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes the bytes and pushes them to the disk; false when any of it failed. The file is made
    // readable by the user alone and takes the target's permissions (a new target: those of any
    // new file) once it is written, before it can take the target's place.
    bool write(std::string_view bytes);
    // The file has taken the target's place (renameOverTarget): it is no longer removed.
    void placed() { placed_ = true; }

private:
    TemporaryFile(std::filesystem::path path, int descriptor, std::filesystem::path target)
        : path_(std::move(path)), target_(std::move(target)), descriptor_(descriptor) {}
    void close();

    std::filesystem::path path_;
    std::filesystem::path target_;
    int descriptor_;
    bool placed_ = false;
};

// Renames the file over the target in one step, then syncs the target's folder so the new name
// lasts. False with the cause when the rename failed (the target is then as it was).
bool renameOverTarget(const std::filesystem::path& file, const std::filesystem::path& target, std::error_code& error);

// A folder the user owns with no access for others (0700), made so when missing and tightened when
// it is the user's own: false when it is a link, another user's, or cannot be made.
bool keepPrivateFolder(const std::filesystem::path& folder);
// True for an existing plain file that the user has made read-only (the write permission of the
// user's own class is off), even where the user's privileges could write it anyway.
bool isReadOnlyFile(const std::filesystem::path& target);
// A text that tells this user's folders from other users' (the user id where there is one).
std::string userFolderTag();

// Appends the bytes to the file, never through a link and only to a plain file of the user's own
// (made when missing); with no bytes it only tells whether it could. False when it may not be
// written or the write failed.
bool appendToOwnFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace scrivan
