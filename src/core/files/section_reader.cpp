// SectionReader: byte buffer, raw lines, content lines with their section, and entries.
#include "files/section_reader.h"

#include <filesystem>
#include <string_view>

namespace scrivan {
namespace {

// Reads sectioned text files through a small byte buffer, in layers. Single bytes come from the
// buffer, raw lines are built from bytes, content lines drop comments and blanks while remembering
// the current section, and entries split a content line at the separator. The layers share one
// read position, so calls to different layers continue where the last one stopped. A reader is
// opened once and cannot be reopened after closing.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A UTF-8 path as the file system wants it on every platform.
std::filesystem::path fileSystemPath(const std::string& path) {
    // The u8string makes the path constructor take the bytes as UTF-8 instead of the platform's
    // narrow encoding.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

SectionReader::SectionReader(char separator)
    : separator_(separator), buffer_(std::make_unique<std::array<char, SectionReadBufferBytes>>()) {}

SectionReader::~SectionReader() { close(); }

bool SectionReader::open(const std::string& path) {
    // Closing frees the buffer, so a closed reader is refused. A failed open does not set
    // `closed_`, and another path can be tried.
    if (closed_ || file_.is_open())
        return false;
    file_.open(fileSystemPath(path), std::ios::in | std::ios::binary);
    if (!file_.is_open())
        return false;
    section_.clear();
    atEnd_ = false;
    // An empty range makes the first getChar fill the buffer.
    position_ = valid_ = 0;
    return true;
}

void SectionReader::close() {
    if (file_.is_open())
        file_.close();
    buffer_.reset();
    closed_ = true;
}

bool SectionReader::fillBuffer() {
    if (!file_.is_open() || !buffer_)
        return false;
    file_.read(buffer_->data(), static_cast<std::streamsize>(buffer_->size()));
    // The last block is usually shorter than the buffer; the count says how much of it is valid,
    // and 0 means the end.
    valid_ = static_cast<size_t>(file_.gcount());
    position_ = 0;
    return valid_ > 0;
}

int SectionReader::getChar() {
    if (position_ >= valid_ && !fillBuffer())
        return -1;
    // The cast keeps byte 0xFF as 255, distinct from the -1 for the end.
    return static_cast<unsigned char>((*buffer_)[position_++]);
}

void SectionReader::ungetChar(int byte) {
    // A byte just read can be put back even after a refill, since reading it moved the position to
    // 1. The end marker -1 is ignored.
    if (byte < 0 || !buffer_ || position_ == 0)
        return;
    (*buffer_)[--position_] = static_cast<char>(byte);
}

bool SectionReader::readRawLine(std::string& line) {
    line.clear();
    if (!file_.is_open() || !buffer_ || atEnd_)
        return false;
    for (;;) {
        int c = getChar();
        // A last line without a line end still counts; only an empty rest reports the end.
        if (c < 0)
            return !line.empty();
        if (c == '\n')
            return true;
        if (c == '\r') {
            int after = getChar();
            if (after != '\n')
                ungetChar(after);
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
}

bool SectionReader::readLine(std::string& section, std::string& line) {
    if (atEnd_ || !file_.is_open())
        return false;
    std::string raw;
    while (readRawLine(raw)) {
        std::string_view content = trimmed(raw);
        // Cuts at the first "#" wherever it stands, even inside a value, then trims the blanks
        // left before it.
        content = trimmed(content.substr(0, content.find('#')));
        if (content.empty())
            continue;
        if (content.front() == '[') {
            // Drops the first and last character: "[Items]" has 7, and the 5 from index 1 are
            // "Items".
            section_ = content.size() >= 2 ? std::string(content.substr(1, content.size() - 2)) : std::string();
            continue;
        }
        section = section_;
        line.assign(content);
        return true;
    }
    // Remembered, so that later calls return false without reading again.
    atEnd_ = true;
    return false;
}

bool SectionReader::nextEntry(std::string& section, std::string& key, std::string& value) {
    std::string line;
    if (!readLine(section, line))
        return false;
    // Only the first separator divides: with "=" as separator, "a = b=c" gives key "a" and value
    // "b=c".
    size_t at = line.find(separator_);
    if (at == std::string::npos) {
        key.clear();
        value = line;
    } else {
        key.assign(trimmed(std::string_view(line).substr(0, at)));
        value.assign(trimmed(std::string_view(line).substr(at + 1)));
    }
    return true;
}

}  // namespace scrivan
