// Filter output files, replaced through the exclusive temporary file of saves or appended to.
#include "filters/output_files.h"

#include <filesystem>
#include <memory>

#include "files/paths.h"
#include "files/temporary_files.h"

namespace scrivan {
namespace fs = std::filesystem;

OutputWrite writeOutputFile(const std::string& path, std::string_view text, bool append) {
    fs::path target = locateFile(path);
    if (append)
        return appendToOwnFile(target, text) ? OutputWrite::Written : OutputWrite::CannotCreate;
    std::unique_ptr<TemporaryFile> file = TemporaryFile::createBeside(target);
    if (!file)
        return OutputWrite::CannotCreate;
    if (!file->write(text))
        return OutputWrite::ShortWrite;
    std::error_code error;
    if (!renameOverTarget(file->path(), target, error))
        return OutputWrite::CannotReplace;
    file->placed();
    return OutputWrite::Written;
}

bool outputFileWritable(const std::string& path) {
    fs::path target = locateFile(path);
    std::error_code error;
    bool existed = fs::symlink_status(target, error).type() != fs::file_type::not_found;
    if (existed && fs::is_directory(fs::symlink_status(target, error)))
        return false;
    if (!existed) {
        std::unique_ptr<TemporaryFile> probe = TemporaryFile::createBeside(target);
        return probe != nullptr;  // removed again when it goes
    }
    return appendToOwnFile(target, std::string_view());
}

}  // namespace scrivan
