// Temporary files of saves: made locked beside the target, synced, renamed over it with the folder
// synced, and removed when a save that was cut off left them.
#include "files/temporary_files.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace scrivan {
namespace fs = std::filesystem;

namespace {

fs::path temporaryName(const fs::path& target, int number) {
    fs::path name = target;
    name += "." + std::to_string(number) + ".tmp";
    return name;
}

#if defined(_WIN32)

int createExclusive(const fs::path& name) {
    int descriptor = -1;
    _wsopen_s(&descriptor, name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return descriptor;
}
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        unsigned chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes.size());
        int written = _write(descriptor, bytes.data(), chunk);
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}
bool syncDescriptor(int descriptor) { return _commit(descriptor) == 0; }
void closeDescriptor(int descriptor) { _close(descriptor); }
// An open file cannot be removed here: what can be removed, no save holds.
void removeIfLeft(const fs::path& name) {
    std::error_code error;
    fs::remove(name, error);
}
bool lockForThisSave(int, const fs::path&) { return true; }
void syncFolder(const fs::path&) {}
void takeModeOf(int, const fs::path&) {}

#else

// Made for the user alone: the mode the file is to have is given just before it takes the
// target's place (takeModeOf).
int createExclusive(const fs::path& name) { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }

// The mode a new file gets here: what the umask leaves of 0666, read once.
mode_t newFileMode() {
    static const mode_t mode = [] {
        // The kernel tells the mask without changing it; elsewhere it is set back at once.
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
        mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// The file takes the target's permissions and, where the user may give it, its group; a new
// target gets the mode of any new file.
void takeModeOf(int descriptor, const fs::path& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // not a group of the user's: the file keeps the user's own group
        }
        ::fchmod(descriptor, old.st_mode & 07777);
        return;
    }
    ::fchmod(descriptor, newFileMode());
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool syncDescriptor(int descriptor) { return ::fsync(descriptor) == 0; }
void closeDescriptor(int descriptor) { ::close(descriptor); }

// Whether the name still leads to the open file (no other save removed it meanwhile).
bool namesDescriptor(int descriptor, const fs::path& name) {
    struct stat opened {}, named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool lockForThisSave(int descriptor, const fs::path& name) {
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && namesDescriptor(descriptor, name);
}

// A temporary file whose lock can be taken belongs to no running save.
void removeIfLeft(const fs::path& name) {
    int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && lockForThisSave(descriptor, name))
        ::unlink(name.c_str());
    ::close(descriptor);
}

void syncFolder(const fs::path& folder) {
    int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);  // some file systems cannot sync a folder; the rename stands either way
    ::close(descriptor);
}

#endif

void removeLeftTemporaries(const fs::path& target) {
    for (int number = 0; number < MaxTemporaryNameTries; ++number) {
        fs::path name = temporaryName(target, number);
        std::error_code error;
        if (fs::symlink_status(name, error).type() != fs::file_type::not_found)
            removeIfLeft(name);
    }
}

}  // namespace

std::unique_ptr<TemporaryFile> TemporaryFile::createBeside(const fs::path& target) {
    removeLeftTemporaries(target);
    for (int number = 0; number < MaxTemporaryNameTries; ++number) {
        fs::path name = temporaryName(target, number);
        int descriptor = createExclusive(name);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;  // another save's
            return nullptr;  // the folder refuses new files
        }
        if (lockForThisSave(descriptor, name))
            return std::unique_ptr<TemporaryFile>(new TemporaryFile(std::move(name), descriptor, target));
        closeDescriptor(descriptor);  // another save took it for one that was left: try the next name
    }
    return nullptr;
}

TemporaryFile::~TemporaryFile() {
    if (!placed_) {
        std::error_code error;
        fs::remove(path_, error);
    }
    close();
}

void TemporaryFile::close() {
    if (descriptor_ >= 0)
        closeDescriptor(descriptor_);
    descriptor_ = -1;
}

bool TemporaryFile::write(std::string_view bytes) {
    bool written = descriptor_ >= 0 && writeAll(descriptor_, bytes);
    if (written)
        takeModeOf(descriptor_, target_);
    written = written && syncDescriptor(descriptor_);
#if defined(_WIN32)
    close();  // an open file cannot be renamed here
#endif
    return written;
}

bool renameOverTarget(const fs::path& file, const fs::path& target, std::error_code& error) {
    fs::rename(file, target, error);
    if (error)
        return false;
    syncFolder(target.parent_path());
    return true;
}

}  // namespace scrivan

namespace scrivan {

#if defined(_WIN32)

bool keepPrivateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error);
}

std::string userFolderTag() { return "user"; }

bool isReadOnlyFile(const fs::path& target) {
    std::error_code error;
    fs::file_status status = fs::status(target, error);
    return !error && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool appendToOwnFile(const fs::path& target, std::string_view bytes) {
    int descriptor = -1;
    _wsopen_s(&descriptor, target.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _SH_DENYNO,
              _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        return false;
    bool written = writeAll(descriptor, bytes);
    return _close(descriptor) == 0 && written;
}

#else

bool keepPrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

std::string userFolderTag() { return std::to_string(::geteuid()); }

bool isReadOnlyFile(const fs::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // The write bit of the user's own class decides, whatever a privileged user could do anyway;
    // for a file of another user the system's own answer counts too.
    uid_t user = ::geteuid();
    if (info.st_uid == user)
        return (info.st_mode & S_IWUSR) == 0;
    if (user == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return ::access(target.c_str(), W_OK) != 0 && errno == EACCES;
}

bool appendToOwnFile(const fs::path& target, std::string_view bytes) {
    int descriptor = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool own = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    bool written = own && writeAll(descriptor, bytes);
    return ::close(descriptor) == 0 && written;
}

#endif

}  // namespace scrivan
