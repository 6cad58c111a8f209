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
    // one of no document kind. Each as "file: name".
    std::vector<std::string> refused;
};

// Reads one ".plst" file into the lists (appending). False when it cannot be opened.
bool readAuxiliaryList(const std::string& path, AuxiliaryFiles& files);
// Every "*.plst" of the folder, in the order of their names.
AuxiliaryFiles readAuxiliaryLists(const std::string& folder);

// True when the name may be opened from a list: relative, without a ".." part, and of a document
// kind (documentKindRefusal).
bool isSafeDocumentName(std::string_view name);
// Why a file of this name is not handed to the desktop's opener or another program, or empty
// when it is a document of a kind they show (text, rich text, web pages, PDF, pictures, office
// documents). The name is taken as the file system will store it: trailing dots and blanks
// dropped. A ":" anywhere, a name without an extension and every other kind are refused, so a
// program, a script, a shortcut or an installer never runs in place of a document.
std::string documentKindRefusal(std::string_view name);

}  // namespace scrivan
