// The reading state of one stored file and its character source: payload bytes of the block container,
// line counting, and the detection of the binary token form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "format/block_container.h"

namespace scrivan {

// Return codes of the token readers and the section readers (keyword codes are 1 and above; -6, a word
// that is no keyword, is NotAKeyword of keyword_table.h).
constexpr int ReadOk = 0;
constexpr int ReadEnd = -1;          // the end of the file, also a failed read
constexpr int ReadShownError = -8;   // an error whose message has been shown

// The read buffer of a stored file: whole blocks, as many as fit.
constexpr int ReadBufferSize = 512;
// First four payload bytes of the binary token form (bytes 37 57 03 05).
constexpr uint32_t BinaryMark = 0x05035737;

// Expanded characters that replace the block reader while the macro processor is active (text form).
class TextCharFeed {
public:
    virtual ~TextCharFeed() = default;
    // Next character (0 to 255), or -1 at the end.
    virtual int readChar() = 0;
    // The character readChar would give next, without taking it.
    virtual int peekChar() = 0;
    // Line number shown in messages while the feed is active: the line of the file the characters
    // come from (an include file's own line, or the line of the macro call that gave them).
    virtual int lineNumber() const = 0;
    // The line of the file being read itself (where an include or a macro call stands).
    virtual int mainLineNumber() const { return lineNumber(); }
    // Where the characters come from: 0 for the file itself; otherwise an id that describePlace can
    // name (an include file, a macro's expansion) for as long as messages may refer to it.
    virtual int placeId() const { return 0; }
    // The file (empty: the file itself) and the macro (empty: none) of a place id; false when unknown.
    virtual bool describePlace(int /*id*/, std::string& /*file*/, std::string& /*macro*/) const { return false; }
    // Called by the block reader for every line end it reads while the feed is active.
    virtual void countLineEnd() = 0;
    // True once the feed ended on a fault whose message it showed (a macro statement that failed).
    virtual bool failed() const { return false; }
};

// The reading state kept per stored file (embedded in the sheet record).
struct StoredFileReader {
    uint8_t readBuffer[ReadBufferSize] = {};
    int32_t bufferLength = 0;      // bytes in the read buffer; 0 forces the next block read
    int32_t bufferPosition = 0;    // next byte of the read buffer
    int32_t lineCount = 0;         // line ends read so far
    int32_t tokenLine = 0;         // the line the last text-form token began on (0: none read yet)
    int32_t tokenMainLine = 0;     // the same line of the file itself (differs inside an include or expansion)
    int32_t tokenPlace = 0;        // the macro feed's place of that token (0: the file itself)
    BlockInput file;               // the open file (its source) and the block reader's window
    int32_t lastChar = 0;          // character that ended the last text-form string token (-1: end)
    bool binary = false;           // binary token form (the sheet record's flags bit 2)
    std::string name;              // file name shown in messages

    TextCharFeed* macroFeed = nullptr;   // the macro processor's stream while it is active
    bool reportDamage = true;            // show the damaged-file and token messages (off while probing file kinds)
    bool damaged = false;                // a damaged block or a read error ended the characters
    bool errorShown = false;             // a token reader failed after showing its own message
    bool blocksEnded = false;            // the block reader has nothing more
    int64_t payloadBase = 0;             // payload offset of readBuffer[0]
    int64_t lastCarriageReturn = -2;     // payload offset of the last carriage return read
};

// Opens a file; the name in messages is its file name. False when it cannot be opened.
bool openStoredFile(StoredFileReader& reader, const std::filesystem::path& path);
// Reads a stored file held in memory.
void openStoredBytes(StoredFileReader& reader, std::vector<uint8_t> bytes, std::string name);
void openStoredSource(StoredFileReader& reader, std::unique_ptr<ByteSource> source, std::string name);
// Closes the file; the reader can be opened again.
void closeStoredFile(StoredFileReader& reader);
bool storedFileIsOpen(const StoredFileReader& reader);
// Empties the read buffer so that the next character comes from the next block (done at the start).
void resetReadBuffer(StoredFileReader& reader);
// Back to the first byte of the file with a fresh buffer, line count and form; false when impossible.
bool rewindStoredFile(StoredFileReader& reader);

// Refills the read buffer with the next blocks; false at the end (a damaged file is reported here).
bool refillReadBuffer(StoredFileReader& reader);
// Counts one line end (also in the macro stream while it is active).
void countLineEnd(StoredFileReader& reader);

// Line-end bookkeeping of readRawChar for the bytes 0 to 13.
inline void countRawControl(StoredFileReader& reader, int c) {
    int64_t at = reader.payloadBase + reader.bufferPosition - 1;
    if (c == '\r') {
        countLineEnd(reader);
        reader.lastCarriageReturn = at;
    } else if (c == '\n' && reader.lastCarriageReturn != at - 1) {
        countLineEnd(reader);
    }
}

// Next payload byte (0 to 255), or -1 at the end or after damage. A carriage return, or a line feed
// not directly after one, counts one line.
inline int readRawChar(StoredFileReader& reader) {
    if (reader.bufferPosition >= reader.bufferLength) [[unlikely]] {
        if (!refillReadBuffer(reader))
            return -1;
    }
    int c = reader.readBuffer[reader.bufferPosition++];
    if (c <= '\r') [[unlikely]]
        countRawControl(reader, c);
    return c;
}

// The byte readRawChar would give next, without taking it or counting it.
inline int peekRawChar(StoredFileReader& reader) {
    if (reader.bufferPosition >= reader.bufferLength) [[unlikely]] {
        if (!refillReadBuffer(reader))
            return -1;
    }
    return reader.readBuffer[reader.bufferPosition];
}

// Appends up to n payload bytes to out without counting lines (raw data). Returns the count taken.
size_t readRawBytes(StoredFileReader& reader, std::string& out, size_t n);

// Sets the binary form and reads an int32: when it equals the mark the form stays binary, otherwise
// the buffer goes back to its start and the text form is set. Returns 0, or the read error (a file
// shorter than four bytes: -1).
int detectBinaryMode(StoredFileReader& reader, uint32_t mark);

// The line being read: the macro stream's while it is active, else line ends read plus one.
int readingLineNumber(const StoredFileReader& reader);
// Line number shown in messages: the line ends read before the last text-form token (or before the
// end of the characters when that ended the reading) plus one, so that the line end after a word is
// not counted yet; before any token, the line being read.
int currentLineNumber(const StoredFileReader& reader);
// The same line of the file itself, and the macro feed's place of it (0: the file itself).
int currentMainLineNumber(const StoredFileReader& reader);
int currentPlace(const StoredFileReader& reader);
// Notes the line and place that the token about to be read begins on.
void markTokenStart(StoredFileReader& reader);
// Payload offset of the next byte (shown in binary-form messages).
inline int64_t payloadOffset(const StoredFileReader& reader) { return reader.payloadBase + reader.bufferPosition; }
// -8 when damage ended the characters (its message is shown), else -1 (the end of the file).
inline int endOfCharacters(const StoredFileReader& reader) { return reader.damaged ? ReadShownError : ReadEnd; }

}  // namespace scrivan
