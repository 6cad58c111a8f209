// Filter output files, replaced through a temporary file beside them or appended to.
#include "filters/output_files.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "files/files.h"
#include "files/paths.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// A name beside the target that no file has yet.
fs::path temporaryBeside(const fs::path& target) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = target;
        candidate += "." + std::to_string(random() % 1000000) + ".tmp";
        std::error_code error;
        if (!fs::exists(candidate, error))
            return candidate;
    }
    return fs::path();
}

bool writeAll(std::FILE* file, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

}  // namespace

OutputWrite writeOutputFile(const std::string& path, std::string_view text, bool append) {
    fs::path target = locateFile(path);
    if (append) {
        FileHandle file(std::fopen(fromFsPath(target).c_str(), "ab"));
        if (!file)
            return OutputWrite::CannotCreate;
        bool written = writeAll(file.get(), text);
        return closeFile(file) == 0 && written ? OutputWrite::Written : OutputWrite::ShortWrite;
    }
    fs::path temporary = temporaryBeside(target);
    FileHandle file = temporary.empty() ? FileHandle() : createFile(fromFsPath(temporary));
    if (!file)
        return OutputWrite::CannotCreate;
    bool written = writeAll(file.get(), text);
    written = closeFile(file) == 0 && written;
    std::error_code error;
    if (written)
        fs::rename(temporary, target, error);
    if (!written || error) {
        fs::remove(temporary, error);
        return written ? OutputWrite::CannotReplace : OutputWrite::ShortWrite;
    }
    return OutputWrite::Written;
}

bool outputFileWritable(const std::string& path) {
    fs::path target = locateFile(path);
    std::error_code error;
    if (fs::exists(target, error)) {
        FileHandle file(std::fopen(fromFsPath(target).c_str(), "ab"));
        return file != nullptr && !fs::is_directory(target, error);
    }
    FileHandle file = createFile(fromFsPath(target));
    if (!file)
        return false;
    closeFile(file);
    fs::remove(target, error);
    return true;
}

}  // namespace scrivan
