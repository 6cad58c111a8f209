// A small profile-file layer: sections of key=value lines, read whole, updated in place keeping
// every other line, saved through a temporary file; and the paths of files in the source directory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

// A profile file larger than this is not read.
constexpr size_t MaxProfileFileBytes = 16u << 20;

// A profile file held whole. Sections and keys are compared without case; lines that are neither a
// section header nor a key line (comments, blanks, anything else) are kept as they were.
class ProfileFile {
public:
    // Reads the file; nothing when it cannot be read or is too large.
    static std::optional<ProfileFile> load(std::string_view path);
    static ProfileFile parse(std::string_view text);

    // The section headers in file order (a section written twice is listed twice).
    std::vector<std::string> sectionNames() const;
    // The value of the first such key of the first section of that name.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The value, or the default when missing, cut to maxChars characters.
    std::string text(std::string_view section, std::string_view key, std::string_view defaultText,
                     size_t maxChars) const;
    // Replaces the key's line in place, or adds it at the end of its section (the section at the end
    // of the file when missing). Line breaks in the value become blanks.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    std::string serialize() const;
    // Writes the file through a temporary file in its folder; the old file stays on failure.
    bool save(std::string_view path) const;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        LineKind kind = LineKind::Other;
        std::string text;  // the line as written
        std::string name;  // section name, or key
        std::string value;
    };
    // Index of the header of the first section of that name, or npos.
    size_t findSection(std::string_view section) const;

    std::vector<Line> lines_;
    std::string newline_ = "\n";
};

// The full path of a file of the source directory (folders in the name are not followed).
std::string sourceDirectoryFile(std::string_view fileName);
// The path of the pattern in the source directory.
std::string sourcePatternPath(std::string_view pattern);
// The last part of a path.
std::string fileNameOfPath(std::string_view path);
// True when the path (found without case where needed) is a regular file.
bool isRegularFile(std::string_view path);

}  // namespace scrivan
