// The delete list: files the program hands to other programs (printing through the desktop) and
// can only delete when it ends. The list is "QRDeleteFileList.txt" in the temporary folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

inline constexpr std::string_view DeleteListFileName = "QRDeleteFileList.txt";

// A delete list kept in one temporary folder.
class DeleteList {
public:
    explicit DeleteList(std::string tempFolder);

    // Appends the path as one line; a list that cannot be written is passed over.
    void add(std::string_view path) const;
    // Deletes every listed file that lies inside the temporary folder (a file already gone counts
    // as deleted). Lines that name anything else are dropped without touching it. When every file
    // is gone the list is deleted; otherwise it keeps the files still there, for the next run.
    void deleteListedFiles() const;

    const std::string& listPath() const { return listPath_; }

private:
    bool insideTempFolder(std::string_view line) const;

    std::string tempFolder_;
    std::string listPath_;
};

// The program's delete list, in the temporary folder of the source directory as it was first used.
void addToDeleteList(std::string_view path);
void deleteListedFiles();

// The files that appear in the temporary folder while this lives (what a filter run writes for a
// preview or a print) are removed when it ends, except those put on the delete list for another
// program that may still be reading them.
class TemporaryFilesOfRun {
public:
    TemporaryFilesOfRun();
    ~TemporaryFilesOfRun();
    TemporaryFilesOfRun(const TemporaryFilesOfRun&) = delete;
    TemporaryFilesOfRun& operator=(const TemporaryFilesOfRun&) = delete;

private:
    std::string folder_;
    std::vector<std::string> before_;
};

}  // namespace scrivan
