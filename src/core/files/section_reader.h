// SectionReader: reads INI-like text files of "[section]" lines and "key<separator>value" entries
// (picture descriptions, auxiliary print lists).
#pragma once

#include <array>
#include <cstddef>
#include <fstream>
#include <memory>
#include <string>

namespace scrivan {

constexpr size_t SectionReadBufferBytes = 512;

class SectionReader {
public:
    explicit SectionReader(char separator);
    ~SectionReader();
    SectionReader(const SectionReader&) = delete;
    SectionReader& operator=(const SectionReader&) = delete;

    // False when a file is already open, when the reader was closed, or when the file cannot be
    // opened. The file is read as bytes, without newline translation.
    bool open(const std::string& path);
    // The next entry: the text before the first separator is the key, the text after it the value,
    // both trimmed; without a separator the key is empty and the value the whole line.
    bool nextEntry(std::string& section, std::string& key, std::string& value);
    // The next content line (trimmed, "#" comments cut, blank lines skipped) with its section.
    bool readLine(std::string& section, std::string& line);
    // One line of any length without its line end (LF, CR or CR LF).
    bool readRawLine(std::string& line);
    // Closes the file and frees the read buffer; the reader cannot be used again.
    void close();

    // The next byte (0-255), or -1 at the end.
    int getChar();
    // Pushes one byte back; possible when at least one byte of the buffer was read.
    void ungetChar(int byte);

private:
    bool fillBuffer();

    char separator_;
    std::string section_;
    bool atEnd_ = false;
    bool closed_ = false;
    std::ifstream file_;
    std::unique_ptr<std::array<char, SectionReadBufferBytes>> buffer_;
    size_t position_ = 0;
    size_t valid_ = 0;
};

}  // namespace scrivan
