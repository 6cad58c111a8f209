// PDF files put in place through the saves' temporary files, and why a file cannot be written.
#include "gui/print/paint/pdf_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "base/string_table.h"
#include "files/files.h"
#include "files/paths.h"
#include "files/temporary_files.h"

namespace scrivan {
namespace fs = std::filesystem;

namespace {

// The folder refuses new files: the system's reason where it tells one.
std::string folderRefusal(const fs::path& folder) {
    std::string shown = fromFsPath(folder.empty() ? fs::path(".") : folder);
#if !defined(_WIN32)
    // access leaves its reason in errno, which must be read before another call changes it. If it
    // finds the folder writable although the probe failed, the general text at the end is used.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
        if (errno == EACCES)
            return "there is no permission to write in the folder " + shown;
        return "the folder " + shown + " takes no new file (" + std::generic_category().message(errno) + ")";
    }
#endif
    return "the folder " + shown + " takes no new file";
}

}  // namespace

// The checks run from the most particular reason to the most general, and the first that applies
// is told. A target that does not exist yet is no problem.
std::string outputFileProblem(const std::string& path) {
    fs::path target = locateFile(path);
    std::error_code error;
    // The entry itself is examined, not what a link points to. The error code overload keeps a
    // missing file from throwing.
    fs::file_status status = fs::symlink_status(target, error);
    if (fs::is_directory(status))
        return fromFsPath(target) + " is a folder";
    fs::path folder = target.parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    fs::file_status folderStatus = fs::status(folder.empty() ? fs::path(".") : folder, error);
    if (!fs::exists(folderStatus))
        return "the folder " + fromFsPath(folder) + " does not exist";
    if (!fs::is_directory(folderStatus))
        return fromFsPath(folder) + " is not a folder";
    if (isReadOnlyFile(target))
        return "the file " + fromFsPath(target) + " is read-only";
    if (!TemporaryFile::createBeside(target))  // a probe, removed again at once
        return folderRefusal(folder);
    return std::string();
}

std::string couldNotPrintText(const std::string& title, const std::string& reason) {
    std::string text = loadString(StrCouldNotPrint);
    // The title is put in by hand, so a percent sign in it is plain text. A title "Hero" with the
    // reason "x is a folder" gives "Could not print Hero: x is a folder."; without a reason no
    // full stop is added.
    if (size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, title);
    return reason.empty() ? text : text + ": " + reason + ".";
}

PdfFile::PdfFile(std::string path) : path_(std::move(path)) {}

std::unique_ptr<PdfFile> PdfFile::create(const std::string& path, std::string& reason) {
    reason = outputFileProblem(path);
    if (!reason.empty())
        return nullptr;
    // The constructor is private, which std::make_unique could not reach. The writer keeps a
    // pointer to buffer_, so the object must stay where it is; writer_ is declared after buffer_
    // and so is destroyed before it.
    std::unique_ptr<PdfFile> file(new PdfFile(path));
    file->buffer_.open(QIODevice::WriteOnly);
    file->writer_ = std::make_unique<QPdfWriter>(&file->buffer_);
    return file;
}

bool PdfFile::place(std::string& reason) {
    const QByteArray& bytes = buffer_.data();
    if (saveFileReplacing(path_, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
        return true;
    // Things may have changed since create looked, so the reason is sought afresh; only when none
    // is found does the general text stand in.
    reason = outputFileProblem(path_);
    if (reason.empty())
        reason = "the file " + path_ + " could not be written whole (is the disk full?)";
    return false;
}

}  // namespace scrivan
