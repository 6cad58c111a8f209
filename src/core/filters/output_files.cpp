// Filter output files, replaced through the exclusive temporary file of saves or appended to.
#include "filters/output_files.h"

#include <cerrno>
#include <filesystem>
#include <memory>

#if defined(_WIN32)
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "files/paths.h"
#include "files/temporary_files.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)

// Gives 0 for success and -1 for failure, not a usable descriptor as in the other branch, so
// outputFileWritable compares it with 0. Opening with "ab" leaves the bytes of an existing file
// alone.
int openForAppending(const fs::path& target) {
    std::FILE* file = _wfopen(target.c_str(), L"ab");
    return file ? (std::fclose(file), 0) : -1;
}

bool appendTo(const fs::path& target, std::string_view text) {
    std::FILE* file = _wfopen(target.c_str(), L"ab");
    if (!file)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes what fwrite only buffered, so a full disk may show up here first. fclose
    // stands before the && so that the file is closed after a short write too.
    return std::fclose(file) == 0 && written;
}

#else

// The target opened for appending: never through a link, only a plain file of the user's own (or
// one made new). -1 when it may not be written.
int openForAppending(const fs::path& target) {
    // O_NOFOLLOW refuses a link as the last part of the path. O_NONBLOCK keeps the open from
    // hanging on a pipe that has no reader.
    int descriptor = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    // Checked on the open descriptor rather than by path, so the file judged is the one that will
    // be written, even if the name changes hands in between.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool appendTo(const fs::path& target, std::string_view text) {
    int descriptor = openForAppending(target);
    if (descriptor < 0)
        return false;
    bool written = true;
    // write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round offers
    // the other 6. An interrupted call is repeated, while a count of 0 ends the loop as a failure.
    while (written && !text.empty()) {
        ssize_t count = ::write(descriptor, text.data(), text.size());
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            text.remove_prefix(static_cast<size_t>(count));
    }
    return ::close(descriptor) == 0 && written;
}

#endif

}  // namespace

OutputWrite writeOutputFile(const std::string& path, std::string_view text, bool append) {
    fs::path target = locateFile(path);
    // With append an open that fails and a write that stops halfway both give CannotCreate, so the
    // file may already hold part of the text.
    if (append)
        return appendTo(target, text) ? OutputWrite::Written : OutputWrite::CannotCreate;
    // Made beside the target so that the rename stays within one folder. The early returns below
    // drop the temporary file and leave the target as it was.
    std::unique_ptr<TemporaryFile> file = TemporaryFile::createBeside(target);
    if (!file)
        return OutputWrite::CannotCreate;
    if (!file->write(text))
        return OutputWrite::ShortWrite;
    std::error_code error;
    if (!renameOverTarget(file->path(), target, error))
        return OutputWrite::CannotReplace;
    // Called only after the rename has succeeded, when the temporary name has become the target.
    file->placed();
    return OutputWrite::Written;
}

bool outputFileWritable(const std::string& path) {
    fs::path target = locateFile(path);
    std::error_code error;
    // symlink_status looks at a link itself, so a dangling link counts as existing and goes on to
    // the opening test. So does a path whose status cannot be read, since its type is then not
    // not_found.
    bool existed = fs::symlink_status(target, error).type() != fs::file_type::not_found;
    if (existed && fs::is_directory(fs::symlink_status(target, error)))
        return false;
    if (!existed) {
        std::unique_ptr<TemporaryFile> probe = TemporaryFile::createBeside(target);
        return probe != nullptr;  // removed again when it goes
    }
#if defined(_WIN32)
    return openForAppending(target) == 0;
#else
    int descriptor = openForAppending(target);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
#endif
}

}  // namespace scrivan
