// The profile-file layer and the paths of files in the source directory.
#include "files/profile_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"

namespace scrivan {
namespace fs = std::filesystem;
namespace {

// Holds a profile file as a list of lines, so that one value can change while the other lines keep
// their text. Loading reads the bytes, decodes them and has the parser sort each line into section
// header, key line or other. Lookups find the first matching header and walk down to the next one;
// updates take the same walk and change or insert a line. Saving joins the stored line texts, not
// the parsed names and values, so an edit has to keep both in step. The functions at the end build
// and test paths, mostly around the source directory.
std::string_view trimmed(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    size_t end = text.size();
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(start, end - start);
}

// A value written in matching quotes stands without them.
std::string_view unquoted(std::string_view value) {
    // At least two characters are needed, or a lone quote would count as both its own opening and
    // closing mark.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Each CR and each LF becomes one blank, so a CR LF pair leaves two. Without this a value could
// spill onto a second line and be parsed as another entry.
std::string oneLine(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

bool readWholeFile(const fs::path& path, std::string& bytes) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    // The size is tested before reading so that a huge file is never loaded, and again on the
    // bytes read, since the file may have grown in between.
    auto size = fs::file_size(path, error);
    if (error || size > MaxProfileFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && bytes.size() <= MaxProfileFileBytes;
}

}  // namespace

// ---- ProfileFile

ProfileFile ProfileFile::parse(std::string_view text) {
    ProfileFile file;
    // One CR LF anywhere makes the whole file use CR LF when it is written out again.
    if (text.find("\r\n") != std::string_view::npos)
        file.newline_ = "\r\n";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A final line break does not start another line: "a\n" gives one line, because `next`
        // then equals the text size and the loop stops.
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view raw = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
        // Lines are split at LF, which leaves the CR of a CR LF pair at the end.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        Line line;
        line.text = std::string(raw);
        std::string_view content = trimmed(raw);
        if (!content.empty() && content.front() == '[') {
            // In "[Main] x" the bracket is at 5, so 4 characters from index 1 give "Main". Without
            // a closing bracket the rest of the line is the name.
            size_t close = content.find(']');
            line.kind = LineKind::Section;
            line.name = std::string(trimmed(content.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                                                 : close - 1)));
        } else if (!content.empty() && content.front() != ';') {
            size_t equals = content.find('=');
            // The first "=" divides the line, so "a=b=c" has the value "b=c". A line that begins
            // with "=" has no key and stays an other line.
            if (equals != std::string_view::npos && equals > 0) {
                line.kind = LineKind::Key;
                line.name = std::string(trimmed(content.substr(0, equals)));
                // Trimming comes before the quotes are removed, so blanks inside the quotes
                // survive.
                line.value = std::string(unquoted(trimmed(content.substr(equals + 1))));
            }
        }
        file.lines_.push_back(std::move(line));
        pos = next;
    }
    return file;
}

std::optional<ProfileFile> ProfileFile::load(std::string_view path) {
    std::string bytes;
    if (!readWholeFile(locateFile(path), bytes))
        return std::nullopt;
    return parse(decodeTextFile(bytes));
}

std::vector<std::string> ProfileFile::sectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : lines_)
        if (line.kind == LineKind::Section)
            names.push_back(line.name);
    return names;
}

// Takes the first match, so lookups and updates agree on which of two equally named sections they
// use.
size_t ProfileFile::findSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Section && equalsNoCase(lines_[i].name, section))
            return i;
    return std::string::npos;
}

std::optional<std::string> ProfileFile::value(std::string_view section, std::string_view key) const {
    size_t header = findSection(section);
    if (header == std::string::npos)
        return std::nullopt;
    // Stops at the next header: a key that stands only in a repeated section of the same name is
    // not found.
    for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i)
        if (lines_[i].kind == LineKind::Key && equalsNoCase(lines_[i].name, key))
            return lines_[i].value;
    return std::nullopt;
}

std::string ProfileFile::text(std::string_view section, std::string_view key, std::string_view defaultText,
                              size_t maxChars) const {
    // Kept in a local because the view passed on points into it. A key present with an empty value
    // gives an empty text, not the default.
    std::optional<std::string> found = value(section, key);
    return utf8Cut(found ? std::string_view(*found) : defaultText, maxChars);
}

void ProfileFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    Line line;
    line.kind = LineKind::Key;
    line.value = oneLine(value);
    size_t header = findSection(section);
    if (header == std::string::npos) {
        // Puts one blank line before a new section unless the file is empty or already ends in
        // one.
        if (!lines_.empty() && !trimmed(lines_.back().text).empty())
            lines_.push_back(Line());
        Line head;
        head.kind = LineKind::Section;
        head.name = oneLine(section);
        head.text = "[" + head.name + "]";
        lines_.push_back(std::move(head));
        line.name = oneLine(key);
        line.text = line.name + "=" + line.value;
        lines_.push_back(std::move(line));
        return;
    }
    // Starts at the header, so a section without content gets the key directly below it. With the
    // header at 3, keys at 4 and 5 and a blank line at 6, the new key goes in at 6 and the blank
    // still separates the next section.
    size_t lastContent = header;
    for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i) {
        if (lines_[i].kind == LineKind::Key && equalsNoCase(lines_[i].name, key)) {
            lines_[i].value = line.value;
            // The key keeps the spelling it has in the file, but indentation, blanks around "="
            // and quotes of the old line are lost.
            lines_[i].text = lines_[i].name + "=" + line.value;
            return;
        }
        if (!trimmed(lines_[i].text).empty())
            lastContent = i;
    }
    line.name = oneLine(key);
    line.text = line.name + "=" + line.value;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), std::move(line));
}

// Ends every line with the line break, so a file whose last line had none gains one.
std::string ProfileFile::serialize() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += newline_;
    }
    return out;
}

bool ProfileFile::save(std::string_view path) const { return saveFileReplacing(path, serialize()); }

// ---- paths

std::string sourceDirectoryFile(std::string_view fileName) {
    // Only the last part of the name is used: "sub/a.txt" becomes "a.txt" in the source directory.
    fs::path name = toFsPath(fileName).filename();
    return fromFsPath(toFsPath(sourceDirectory()) / name);
}

// Folders in the pattern are kept here, and an absolute pattern replaces the source directory
// altogether, as joining paths does.
std::string sourcePatternPath(std::string_view pattern) {
    return fromFsPath(toFsPath(sourceDirectory()) / toFsPath(pattern));
}

std::string fileNameOfPath(std::string_view path) { return fromFsPath(toFsPath(path).filename()); }

bool isRegularFile(std::string_view path) {
    std::error_code error;
    return fs::is_regular_file(locateFile(path), error);
}

}  // namespace scrivan
