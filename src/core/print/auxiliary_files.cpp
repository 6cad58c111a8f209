// ".plst" files and the names they may give.
#include "print/auxiliary_files.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "base/text.h"
#include "files/paths.h"
#include "files/section_reader.h"

namespace scrivan {
namespace {

// "\n" becomes a line end, "\\" one backslash.
std::string unescapeInfo(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Pairs are read from the left, so two backslashes and an "n" give one backslash and an
        // "n", not a line end. A backslash before another character, or at the very end, is copied
        // as it stands.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? "\r\n" : "\\";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The result keeps its dot and is a view into the caller's text. A dot before the last slash
// belongs to a folder: "v1.2/readme" has no extension.
std::string_view extensionOf(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return name.substr(dot);
}

// The kinds the desktop shows rather than runs.
constexpr std::array<std::string_view, 20> DocumentKinds = {
    ".txt", ".text", ".rtf", ".htm", ".html", ".pdf", ".csv",  ".png", ".jpg", ".jpeg",
    ".gif", ".bmp",  ".tif", ".tiff", ".odt", ".ods", ".doc", ".docx", ".xls", ".xlsx"};

}  // namespace

std::string documentKindRefusal(std::string_view name) {
    // On NTFS a colon also names a stream inside a file: "a.exe:b.txt" would pass by its ".txt".
    if (name.find(':') != std::string_view::npos)
        return "a \":\" has no place in the name of a document";
    // Trailing dots and blanks are dropped by some file systems: the kind is what stays.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    std::string_view extension = extensionOf(name);
    if (extension.size() < 2)
        return "the name has no document extension";
    for (std::string_view kind : DocumentKinds)
        if (equalsNoCase(extension, kind))
            return std::string();
    return "\"" + std::string(extension) + "\" is not a kind of document that is handed to other programs";
}

bool isSafeDocumentName(std::string_view name) {
    // An entry without a file name is only a row of text, so it is accepted before the kind is
    // asked for.
    if (name.empty())
        return true;
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return false;
    size_t start = 0;
    // Whole parts are compared: "a/../b.txt" is refused, "a..b.txt" is not. The last part sets
    // start to size + 1, which ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return documentKindRefusal(name).empty();
}

bool readAuxiliaryList(const std::string& path, AuxiliaryFiles& files) {
    SectionReader reader(':');
    if (!reader.open(path))
        return false;
    std::string section, key, value;
    while (reader.nextEntry(section, key, value)) {
        if (equalsNoCase(section, "Info")) {
            // The reader split the line at its colon, so key and value are joined again.
            files.info += unescapeInfo(key.empty() ? value : key + ": " + value) + "\r\n";
        } else if (equalsNoCase(section, "Files")) {
            if (isSafeDocumentName(key))
                files.documents.push_back({key, value});
            else
                files.refused.push_back(fromFsPath(toFsPath(path).filename()) + ": " + key);
        }
    }
    reader.close();
    return true;
}

AuxiliaryFiles readAuxiliaryLists(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> lists;
    std::error_code error;
    // The error code overloads keep an unreadable folder from throwing; it gives empty lists. A
    // failed file test skips just that entry, since a successful increment clears the error.
    for (fs::directory_iterator it(toFsPath(folder), error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && equalsNoCase(fromFsPath(it->path().extension()), ".plst"))
            lists.push_back(it->path());
    // Directory order is unspecified; sorting keeps the lines and documents in a stable order.
    std::sort(lists.begin(), lists.end());
    AuxiliaryFiles files;
    // A list that cannot be opened adds nothing and does not stop the others.
    for (const fs::path& list : lists)
        readAuxiliaryList(fromFsPath(list), files);
    return files;
}

}  // namespace scrivan
