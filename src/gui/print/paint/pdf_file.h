// PDF files written as every output file is: the pages painted into memory, then written to an
// exclusive temporary file beside the target and renamed over it (never through a link), so that
// a print that fails or is cut off leaves the old file whole; and the reason when a file cannot be
// written, told before any page is painted.
#pragma once

#include <QBuffer>
#include <QPdfWriter>
#include <memory>
#include <string>

namespace scrivan {

class PdfFile {
public:
    // A writer for the file, or null with the reason the file cannot be written.
    static std::unique_ptr<PdfFile> create(const std::string& path, std::string& reason);
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    QPdfWriter& writer() { return *writer_; }
    // Once the painter has ended: the pages take the file's place. False with the reason, the file
    // then as it was.
    bool place(std::string& reason);

private:
    explicit PdfFile(std::string path);

    std::string path_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
};

// Why no file can be written in the place of the path ("… is a folder", "the folder … does not
// exist", no permission, a read-only file); empty when one can.
std::string outputFileProblem(const std::string& path);

// String 12 "Could not print %s" with the title, followed by the reason when there is one.
std::string couldNotPrintText(const std::string& title, const std::string& reason);

}  // namespace scrivan
