// The delete list: appending paths, and deleting the listed files at the end of the run, only
// ever inside the temporary folder whatever the list says.
#include "files/delete_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "base/text.h"
#include "files/paths.h"

namespace scrivan {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> canonicalOf(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

bool hasParentStep(const fs::path& path) {
    for (const fs::path& part : path)
        if (part == "..")
            return true;
    return false;
}

// The list's lines without their line ends. A line too long to be a path is read no further
// than that and dropped, so an odd list file cannot make us hold much of it.
std::vector<std::string> readLines(const fs::path& listFile) {
    constexpr size_t MaxLineBytes = MaxPathChars * 4;  // 259 characters of up to four bytes
    std::vector<std::string> lines;
    std::ifstream in(listFile, std::ios::binary);
    std::string line;
    bool tooLong = false;
    auto endLine = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && !tooLong)
            lines.push_back(line);
        line.clear();
        tooLong = false;
    };
    for (int c = in.get(); in; c = in.get()) {
        if (c == '\n')
            endLine();
        else if (line.size() < MaxLineBytes)
            line += static_cast<char>(c);
        else
            tooLong = true;
    }
    endLine();
    return lines;
}

}  // namespace

DeleteList::DeleteList(std::string tempFolder)
    : tempFolder_(std::move(tempFolder)),
      listPath_(fromFsPath(toFsPath(tempFolder_) / toFsPath(DeleteListFileName))) {}

void DeleteList::add(std::string_view path) const {
    std::ofstream out(toFsPath(listPath_), std::ios::binary | std::ios::app);
    if (out)
        out << path << '\n';
}

// A listed name is deleted only when it is a plain path (no ".." step, at most 259 characters)
// whose folder, with every link resolved, is the temporary folder or one below it.
bool DeleteList::insideTempFolder(std::string_view line) const {
    if (utf8Length(line) > MaxPathChars)
        return false;
    fs::path path = toFsPath(line);
    if (!path.is_absolute() || hasParentStep(path) || !path.has_filename())
        return false;
    std::optional<fs::path> folder = canonicalOf(toFsPath(tempFolder_));
    std::optional<fs::path> parent = canonicalOf(path.parent_path());
    return folder && parent && isWithinFolder(*parent, *folder);
}

void DeleteList::deleteListedFiles() const {
    fs::path listFile = toFsPath(listPath_);
    std::error_code error;
    if (!fs::exists(listFile, error))
        return;
    std::vector<std::string> remaining;
    for (const std::string& line : readLines(listFile)) {
        if (!insideTempFolder(line))
            continue;
        fs::path path = toFsPath(line);
        fs::file_status status = fs::symlink_status(path, error);
        if (status.type() == fs::file_type::not_found || fs::is_directory(status))
            continue;
        if (!fs::remove(path, error) || error)
            remaining.push_back(line);
    }
    if (remaining.empty()) {
        fs::remove(listFile, error);
        return;
    }
    std::ofstream out(listFile, std::ios::binary | std::ios::trunc);
    for (const std::string& line : remaining)
        out << line << '\n';
}

namespace {

// Made once: files listed before a change of the source directory are still found at the end.
const DeleteList& programDeleteList() {
    static const DeleteList list(getTempFolder());
    return list;
}

// The paths put on the list in this run, whatever became of the list's file.
std::set<std::string>& handedOver() {
    static std::set<std::string> paths;
    return paths;
}

}  // namespace

void addToDeleteList(std::string_view path) {
    handedOver().emplace(path);
    programDeleteList().add(path);
}

void deleteListedFiles() { programDeleteList().deleteListedFiles(); }

namespace {

// The names of the plain files in the folder, sorted.
std::vector<std::string> plainFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(toFsPath(folder), error), end; !error && it != end; it.increment(error))
        if (it->symlink_status(error).type() == fs::file_type::regular)
            names.push_back(fromFsPath(it->path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TemporaryFilesOfRun::TemporaryFilesOfRun() : folder_(getTempFolder()), before_(plainFilesIn(folder_)) {}

TemporaryFilesOfRun::~TemporaryFilesOfRun() {
    for (const std::string& name : plainFilesIn(folder_)) {
        if (name == DeleteListFileName || std::binary_search(before_.begin(), before_.end(), name))
            continue;
        std::string path = fromFsPath(toFsPath(folder_) / toFsPath(name));
        if (handedOver().count(path))
            continue;
        std::error_code error;
        fs::remove(toFsPath(path), error);
    }
}

}  // namespace scrivan
