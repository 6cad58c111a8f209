// The auxiliary documents of a game system (manuals, reference sheets) that ".plst" files in the
// source directory describe: their information lines and the documents, each a file name relative
// to the source directory and the text shown for it; and the names that may be handed to the
// program that opens or prints a document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

struct AuxiliaryDocument {
    std::string file;   // relative to the source directory; empty for an entry without ":"
    std::string shown;  // the text of its row
};

struct AuxiliaryFiles {
    std::string info;  // CR LF after every line
    std::vector<AuxiliaryDocument> documents;
    // Entries of the Files sections that were not taken: an absolute name, a name with "..", or
    // an executable. Each as "file: name".
    std::vector<std::string> refused;
};

// Reads one ".plst" file into the lists (appending). False when it cannot be opened.
bool readAuxiliaryList(const std::string& path, AuxiliaryFiles& files);
// Every "*.plst" of the folder, in the order of their names.
AuxiliaryFiles readAuxiliaryLists(const std::string& folder);

// True when the name may be opened from a list: relative, without a ".." part, not naming a
// program or script by its extension.
bool isSafeDocumentName(std::string_view name);
// True when the extension (with its dot, any case) names a program, a script or a shortcut that
// opening would run instead of showing.
bool isRunnableExtension(std::string_view extension);

}  // namespace scrivan
