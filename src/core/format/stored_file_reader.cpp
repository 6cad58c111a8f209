// The character source of stored files: filling the read buffer from blocks, line counting, reporting
// a damaged file, and telling the binary token form from the text form.
#include "format/stored_file_reader.h"

#include <algorithm>

#include "base/messages.h"

namespace scrivan {
namespace {

// Turns the payload bytes of a block file into a stream of characters with line numbers for
// messages. Opening a source attaches it to the block reader and clears the reading state. From
// then on refillReadBuffer loads the buffer each time the character readers run it empty, and
// keeps a fault back until the good bytes before it are used up. detectBinaryMode belongs at the
// very start, before other characters are taken. markTokenStart notes a position that the
// current... functions prefer over the live one.
void resetReaderState(StoredFileReader& reader) {
    reader.bufferLength = 0;
    reader.bufferPosition = 0;
    reader.lineCount = 0;
    reader.tokenLine = 0;
    reader.tokenMainLine = 0;
    reader.tokenPlace = 0;
    reader.lastChar = 0;
    reader.binary = false;
    reader.damaged = false;
    reader.errorShown = false;
    reader.blocksEnded = false;
    reader.payloadBase = 0;
    // With -2 a line feed at payload offset 0 still counts as a line end: its test compares with
    // offset -1, which must not look like a carriage return.
    reader.lastCarriageReturn = -2;
}

const char* faultText(BlockFault fault) {
    switch (fault) {
    case BlockFault::CutShort: return "a block is cut short";
    case BlockFault::ZeroLength: return "a block has length 0";
    case BlockFault::TooLong: return "a block is longer than the read buffer";
    case BlockFault::ReadError: return "the file could not be read";
    case BlockFault::None: break;
    }
    // Reached for None and for a value outside the enumeration, so the message always gets a text.
    return "unknown fault";
}

void reportDamagedFile(StoredFileReader& reader) {
    // Set even when messages are switched off, so that endOfCharacters still tells damage (-8)
    // from a plain end (-1).
    reader.damaged = true;
    if (reader.reportDamage) {
        reader.errorShown = true;
        showMessageBox("Read Error", MsgIconError, "The file %s is damaged: %s at byte %lld.", reader.name.c_str(),
                       faultText(reader.file.fault), static_cast<long long>(reader.file.faultOffset));
    }
}

}  // namespace

// The file's own count goes on while a macro feed is active, so it is right again once the feed is
// gone.
void countLineEnd(StoredFileReader& reader) {
    ++reader.lineCount;
    if (reader.macroFeed)
        reader.macroFeed->countLineEnd();
}

bool openStoredFile(StoredFileReader& reader, const std::filesystem::path& path) {
    auto source = std::make_unique<FileByteSource>(path);
    // Tested before the reader is touched: a failed open leaves its earlier source, name and
    // position as they were.
    if (!source->isOpen())
        return false;
    openStoredSource(reader, std::move(source), path.filename().string());
    return true;
}

void openStoredBytes(StoredFileReader& reader, std::vector<uint8_t> bytes, std::string name) {
    openStoredSource(reader, std::make_unique<MemoryByteSource>(std::move(bytes)), std::move(name));
}

void openStoredSource(StoredFileReader& reader, std::unique_ptr<ByteSource> source, std::string name) {
    attachBlockSource(reader.file, std::move(source));
    reader.name = std::move(name);
    // macroFeed and reportDamage are not reset, so what the caller set there holds across opening,
    // closing and rewinding.
    resetReaderState(reader);
}

void closeStoredFile(StoredFileReader& reader) {
    attachBlockSource(reader.file, nullptr);
    // Assigning a new vector gives the memory back, which clear() would not do.
    reader.file.chunk = std::vector<uint8_t>();
    resetReaderState(reader);
}

bool storedFileIsOpen(const StoredFileReader& reader) { return reader.file.source != nullptr; }

void resetReadBuffer(StoredFileReader& reader) {
    // Must come before the length is zeroed. The base moves by the whole buffer, read or not: with
    // base 0 and 500 bytes loaded it becomes 500, the offset of the next byte to be loaded.
    reader.payloadBase += reader.bufferLength;
    reader.bufferLength = 0;
    reader.bufferPosition = 0;
}

bool rewindStoredFile(StoredFileReader& reader) {
    // The state is reset only after the source went back, so a failed rewind keeps the line count
    // and buffer that match the old position.
    if (!rewindBlockInput(reader.file))
        return false;
    resetReaderState(reader);
    return true;
}

bool refillReadBuffer(StoredFileReader& reader) {
    resetReadBuffer(reader);
    if (!reader.blocksEnded) {
        reader.bufferLength = readBlocks(reader.file, reader.readBuffer, ReadBufferSize);
        // A fault can arrive together with good bytes. If 300 bytes come with one, this call still
        // returns true; the next call finds blocksEnded set, reads nothing and reports the damage.
        // Later calls return false without a second message.
        if (reader.file.fault != BlockFault::None || reader.bufferLength == 0)
            reader.blocksEnded = true;
    }
    if (reader.bufferLength > 0)
        return true;
    // The damage is reported when the reader reaches it, after every good byte before it.
    if (reader.file.fault != BlockFault::None && !reader.damaged)
        reportDamagedFile(reader);
    return false;
}

size_t readRawBytes(StoredFileReader& reader, std::string& out, size_t n) {
    size_t taken = 0;
    while (taken < n) {
        if (reader.bufferPosition >= reader.bufferLength && !refillReadBuffer(reader))
            break;
        // The buffer holds at least one byte here, so each round makes progress. For n = 700 with
        // 100 bytes left and 500 in the next fill, the rounds take 100, 500 and 100.
        size_t chunk = std::min(n - taken, static_cast<size_t>(reader.bufferLength - reader.bufferPosition));
        out.append(reinterpret_cast<const char*>(reader.readBuffer + reader.bufferPosition), chunk);
        reader.bufferPosition += static_cast<int32_t>(chunk);
        taken += chunk;
    }
    // Less than n means the end or damage; the bytes already appended stay in out.
    return taken;
}

int detectBinaryMode(StoredFileReader& reader, uint32_t mark) {
    // The probe reads through readRawChar, which counts line ends. Without restoring the count, a
    // text that starts with two line feeds would have them counted twice.
    int32_t savedLines = reader.lineCount;
    int64_t savedCarriageReturn = reader.lastCarriageReturn;
    int64_t start = payloadOffset(reader);
    reader.binary = true;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int c = readRawChar(reader);
        if (c < 0) {
            reader.binary = false;
            return endOfCharacters(reader);
        }
        // The lowest byte comes first: 37 57 03 05 gives 0x05035737.
        value |= static_cast<uint32_t>(c) << (8 * i);
    }
    if (value == mark)
        return ReadOk;
    // The text form is read again from where detection started: the start of the first block, which
    // the first fill of the buffer always holds (detection starts with an empty buffer). A UTF-8
    // byte-order mark there is an editor's, which no header begins with: the text starts after it.
    if ((value & 0xFFFFFF) == 0xBFBBEF)
        start += 3;
    reader.binary = false;
    // Only the position moves back; no block is read again. With a base of 0 it becomes 0, or 3
    // after a byte-order mark.
    reader.bufferPosition = static_cast<int32_t>(std::max<int64_t>(0, start - reader.payloadBase));
    reader.lineCount = savedLines;
    reader.lastCarriageReturn = savedCarriageReturn;
    return ReadOk;
}

int readingLineNumber(const StoredFileReader& reader) {
    return reader.macroFeed ? reader.macroFeed->lineNumber() : reader.lineCount + 1;
}

int currentLineNumber(const StoredFileReader& reader) {
    // Lines count from 1, so a tokenLine of 0 can stand for no token read yet.
    return reader.tokenLine > 0 ? reader.tokenLine : readingLineNumber(reader);
}

int currentMainLineNumber(const StoredFileReader& reader) {
    // Tests tokenLine, as the other two functions do, so that line, main line and place all
    // describe the same token.
    if (reader.tokenLine > 0)
        return reader.tokenMainLine;
    return reader.macroFeed ? reader.macroFeed->mainLineNumber() : reader.lineCount + 1;
}

int currentPlace(const StoredFileReader& reader) {
    if (reader.tokenLine > 0)
        return reader.tokenPlace;
    return reader.macroFeed ? reader.macroFeed->placeId() : 0;
}

// Call this before the token's first character is read. The three values are stored together
// because the feed may have moved on by the time a message needs them.
void markTokenStart(StoredFileReader& reader) {
    reader.tokenLine = readingLineNumber(reader);
    reader.tokenMainLine = reader.macroFeed ? reader.macroFeed->mainLineNumber() : reader.tokenLine;
    reader.tokenPlace = reader.macroFeed ? reader.macroFeed->placeId() : 0;
}

}  // namespace scrivan
