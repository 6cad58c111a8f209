// Token readers of stored files: the text-form character and token levels, the binary encodings,
// the typed and text readers, and their format errors.
#include "format/file_tokenizer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <memory>
#include <string>

#include "base/messages.h"
#include "base/text.h"

namespace scrivan {
namespace {

// ---- character level ----

// A feed that ended on a fault has shown its message: the readers that meet the end say nothing more.
bool feedFailed(const StoredFileReader& reader) { return reader.macroFeed && reader.macroFeed->failed(); }

int fromFeed(StoredFileReader& reader, int c) {
    if (c < 0 && feedFailed(reader))
        reader.errorShown = true;
    return c;
}

int nextChar(StoredFileReader& reader) {
    return reader.macroFeed ? fromFeed(reader, reader.macroFeed->readChar()) : readRawChar(reader);
}

int peekChar(StoredFileReader& reader) {
    return reader.macroFeed ? fromFeed(reader, reader.macroFeed->peekChar()) : peekRawChar(reader);
}

// A carriage return and the line feed after it are one line end; any other character stays.
void takeLineFeedAfterReturn(StoredFileReader& reader) {
    if (peekChar(reader) == '\n')
        nextChar(reader);
}

// ---- messages ----

// A value that cannot be right shows where it stands and gives -8.
int formatError(StoredFileReader& reader, const char* what, int64_t offset) {
    reader.errorShown = true;
    if (!reader.reportDamage || feedFailed(reader))
        return ReadShownError;  // a probe of the file's kind: the read that follows says it
    if (reader.binary)
        showMessageBox("Read Error", MsgIconError, "Format error in %s: %s at offset %lld.", reader.name.c_str(),
                       what, static_cast<long long>(offset));
    else
        showMessageBox("Read Error", MsgIconError, "Format error in %s: %s on line %d.", reader.name.c_str(), what,
                       currentLineNumber(reader));
    return ReadShownError;
}

// The name of the file the characters being read come from: an include file's, or the file's own.
std::string readingFileName(const StoredFileReader& reader) {
    std::string file, macro;
    if (!reader.macroFeed || !reader.macroFeed->describePlace(reader.macroFeed->placeId(), file, macro) || file.empty())
        return reader.name;
    size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

int unterminatedString(StoredFileReader& reader, int line) {
    reader.errorShown = true;
    if (reader.reportDamage && !feedFailed(reader))
        showMessage("Unterminated string on line %d of %s", line, readingFileName(reader).c_str());
    return ReadShownError;
}

// ---- text form, token level ----

// Collects a token's bytes up to a number of characters (as utf8Length counts them); the bytes
// beyond are read and dropped.
class TokenText {
public:
    TokenText(std::string& out, int maxChars, bool decode)
        : out_(out), decode_(decode), maxChars_(static_cast<size_t>(maxChars)),
          maxBytes_(maxChars >= NoCharLimit / 4 ? static_cast<size_t>(-1) : static_cast<size_t>(maxChars) * 4 + 4) {
        out_.clear();
    }
    // The cut is made once the token is complete and decoded, so that it never splits a UTF-8
    // sequence.
    ~TokenText() {
        if (decode_)
            decodeStoredText(out_);
        if (out_.size() > maxChars_ && utf8Length(out_) > maxChars_)
            out_ = utf8Cut(out_, maxChars_);
    }

    void add(int byte) {
        if (out_.size() < maxBytes_)
            out_.push_back(static_cast<char>(byte));
    }
    void addRun(const uint8_t* bytes, size_t count) {
        if (out_.size() < maxBytes_)
            out_.append(reinterpret_cast<const char*>(bytes), std::min(count, maxBytes_ - out_.size()));
    }

private:
    std::string& out_;
    bool decode_;
    size_t maxChars_;
    size_t maxBytes_;
};

// Bytes that stand for themselves inside a word, and inside a quoted string.
struct PlainBytes {
    bool word[256];
    bool quoted[256];
};

constexpr PlainBytes makePlainBytes() {
    PlainBytes plain{};
    for (int c = 0; c < 256; ++c) {
        plain.quoted[c] = c != '"' && c != '\\' && c != '\r' && c != '\n';
        plain.word[c] = plain.quoted[c] && c != ' ' && c != '\t' && c != '#';
    }
    return plain;
}

constexpr PlainBytes plainBytes = makePlainBytes();

// Takes the plain bytes that follow in the read buffer in one run. They hold no line end and no
// escape, so the character level would give them unchanged; the macro feed is read one by one.
void takePlainRun(StoredFileReader& reader, TokenText& text, const bool (&plain)[256]) {
    if (reader.macroFeed)
        return;
    const uint8_t* begin = reader.readBuffer + reader.bufferPosition;
    const uint8_t* end = reader.readBuffer + reader.bufferLength;
    const uint8_t* p = begin;
    while (p < end && plain[*p])
        ++p;
    text.addRun(begin, static_cast<size_t>(p - begin));
    reader.bufferPosition += static_cast<int32_t>(p - begin);
}

bool isSeparator(int c) { return c == ' ' || c == '\t' || c == CharLineEnd; }

// Passes over the rest of the line; returns CharLineEnd or CharEnd.
int skipToLineEnd(StoredFileReader& reader) {
    int c;
    do
        c = readStringChar(reader);
    while (c != CharLineEnd && c != CharEnd);
    return c;
}

// The first character of the next token, passing blanks, tabs, line ends and comments.
int skipSeparatorsAndComments(StoredFileReader& reader) {
    for (;;) {
        int c = readStringChar(reader);
        if (isSeparator(c))
            continue;
        if (c == '#') {
            if (skipToLineEnd(reader) == CharEnd)
                return CharEnd;
            continue;
        }
        return c;
    }
}

int readQuotedText(StoredFileReader& reader, TokenText& text) {
    for (;;) {
        takePlainRun(reader, text, plainBytes.quoted);
        int c = readStringChar(reader);
        if (c == CharQuote) {
            reader.lastChar = '"';
            return ReadOk;
        }
        if (c == CharLineEnd)
            return unterminatedString(reader, readingLineNumber(reader) - 1);  // the line of the break
        if (c == CharEnd) {
            reader.lastChar = -1;
            return reader.damaged ? ReadShownError : unterminatedString(reader, readingLineNumber(reader));
        }
        text.add(c);
    }
}

int readWord(StoredFileReader& reader, int first, TokenText& text) {
    int c = first;
    for (;;) {
        if (c == CharQuote)
            c = '"';  // a quote mark inside a word is part of it
        text.add(c);
        takePlainRun(reader, text, plainBytes.word);
        c = readStringChar(reader);
        if (c == ' ' || c == '\t' || c == '#' || c == CharLineEnd || c == CharEnd)
            break;
    }
    reader.lastChar = c == CharLineEnd ? '\n' : c;
    if (c == CharEnd && reader.damaged)
        return ReadShownError;  // the word may go on in the part that is lost
    if (c == '#')
        skipToLineEnd(reader);  // a comment right after a word
    return ReadOk;
}

// A text-form token; its text is decoded (decodeStoredText) unless it is taken as raw bytes.
int readTextToken(StoredFileReader& reader, std::string& out, int maxChars, bool decode = true) {
    TokenText text(out, maxChars, decode);
    int c = skipSeparatorsAndComments(reader);
    markTokenStart(reader);
    if (c == CharEnd) {
        reader.lastChar = -1;
        return endOfCharacters(reader);
    }
    if (c == CharQuote)
        return readQuotedText(reader, text);
    return readWord(reader, c, text);
}

// ---- binary form ----

int readBinaryUInt16(StoredFileReader& reader, uint16_t& out) {
    int low = readRawChar(reader);
    int high = low < 0 ? -1 : readRawChar(reader);
    if (high < 0)
        return endOfCharacters(reader);
    out = static_cast<uint16_t>(low | (high << 8));
    return ReadOk;
}

int readBinaryUInt32(StoredFileReader& reader, uint32_t& out) {
    uint16_t low = 0;
    uint16_t high = 0;
    int rc = readBinaryUInt16(reader, low);
    if (rc == ReadOk)
        rc = readBinaryUInt16(reader, high);
    if (rc == ReadOk)
        out = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
    return rc;
}

// n bytes of raw data appended to out; growth follows the bytes that arrive, never the length read.
int readBinaryData(StoredFileReader& reader, std::string& out, size_t n) {
    return readRawBytes(reader, out, n) == n ? ReadOk : endOfCharacters(reader);
}

// A binary string with an int16 length.
int readBinaryString(StoredFileReader& reader, std::string& out, int maxChars) {
    int64_t at = payloadOffset(reader);
    uint16_t length = 0;
    int rc = readBinaryUInt16(reader, length);
    if (rc != ReadOk)
        return rc;
    if (length > MaxBinaryStringBytes)
        return formatError(reader, "negative string length", at);
    out.clear();
    rc = readBinaryData(reader, out, length);
    if (rc == ReadOk)
        decodeStoredText(out);
    if (rc == ReadOk && out.size() > static_cast<size_t>(maxChars))
        out = utf8Cut(out, static_cast<size_t>(maxChars));
    return rc;
}

// ---- numbers in the text form ----

// Leading blanks and a sign, then digits up to the first other character; no digits give 0.
int64_t parseInteger(std::string_view text, int64_t low, int64_t high) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > high - low)
            break;  // far out of range either way: the clamp below decides
    }
    value = negative ? -value : value;
    return value < low ? low : value > high ? high : value;
}

// As parseInteger, with a fraction and an exponent; beyond the range of a float: infinity or 0.
float parseFloat(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    float value = 0.0f;
    auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc())
        return value;
    if (result.ec != std::errc::result_out_of_range)
        return 0.0f;
    double wide = 0.0;
    auto wideResult = std::from_chars(first, last, wide);
    if (wideResult.ec == std::errc())
        return static_cast<float>(wide);
    std::string_view number(first, static_cast<size_t>(wideResult.ptr - first));
    size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-')
        return 0.0f;
    return *first == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

template <typename T>
int readTextInteger(StoredFileReader& reader, T& out) {
    std::string token;
    int rc = readTextToken(reader, token, MaxNumberTokenChars);
    if (rc == ReadOk)
        out = static_cast<T>(parseInteger(token, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    return rc;
}

std::unique_ptr<std::string>& sharedTextBuffer() {
    static std::unique_ptr<std::string> buffer;
    return buffer;
}

}  // namespace

int readStringChar(StoredFileReader& reader) {
    for (;;) {
        int c = nextChar(reader);
        switch (c) {
        case -1: return CharEnd;
        case '\r': takeLineFeedAfterReturn(reader); return CharLineEnd;
        case '\n': return CharLineEnd;
        case '"': return CharQuote;
        case '\\': break;
        default: return c;
        }
        int escaped = nextChar(reader);
        switch (escaped) {
        case -1: return CharEnd;
        case '\r': takeLineFeedAfterReturn(reader); continue;  // the line continues
        case '\n': continue;
        case 'n': return '\n';
        case 'r': return '\r';
        default: return escaped;
        }
    }
}

int readInt16(StoredFileReader& reader, int16_t& out) {
    if (!reader.binary)
        return readTextInteger(reader, out);
    uint16_t value = 0;
    int rc = readBinaryUInt16(reader, value);
    if (rc == ReadOk)
        out = static_cast<int16_t>(value);
    return rc;
}

int readInt32(StoredFileReader& reader, int32_t& out) {
    if (!reader.binary)
        return readTextInteger(reader, out);
    uint32_t value = 0;
    int rc = readBinaryUInt32(reader, value);
    if (rc == ReadOk)
        out = static_cast<int32_t>(value);
    return rc;
}

int readFloat(StoredFileReader& reader, float& out) {
    if (!reader.binary) {
        std::string token;
        int rc = readTextToken(reader, token, MaxNumberTokenChars);
        if (rc == ReadOk)
            out = parseFloat(token);
        return rc;
    }
    uint32_t bits = 0;
    int rc = readBinaryUInt32(reader, bits);
    if (rc == ReadOk)
        out = std::bit_cast<float>(bits);
    return rc;
}

int readString(StoredFileReader& reader, std::string& out, int maxChars) {
    return reader.binary ? readBinaryString(reader, out, maxChars) : readTextToken(reader, out, maxChars);
}

int readKeyword(StoredFileReader& reader, std::string& word, int maxChars) {
    if (!reader.binary) {
        int rc = readTextToken(reader, word, maxChars);
        return rc == ReadOk ? lookupStoredKeyword(word) : rc;
    }
    uint16_t value = 0;
    int rc = readBinaryUInt16(reader, value);
    if (rc != ReadOk)
        return rc;
    word.clear();
    if (value & 0x8000)
        return value & 0x7FFF;
    rc = readBinaryData(reader, word, value);
    if (rc == ReadOk)
        decodeStoredText(word);
    if (rc == ReadOk && word.size() > static_cast<size_t>(maxChars))
        word = utf8Cut(word, static_cast<size_t>(maxChars));
    return rc;
}

int readBytes(StoredFileReader& reader, std::string& out, int32_t n) {
    int64_t at = payloadOffset(reader);
    if (n < 0)
        return formatError(reader, "negative byte count", at);
    if (reader.binary)
        return readBinaryData(reader, out, static_cast<size_t>(n));
    int c;
    do
        c = readRawChar(reader);
    while (c >= 0 && c != '"');
    if (c < 0)
        return endOfCharacters(reader);
    int rc = readBinaryData(reader, out, static_cast<size_t>(n));
    if (rc != ReadOk)
        return rc;
    c = readRawChar(reader);
    if (c < 0)
        return endOfCharacters(reader);
    return c == '"' ? ReadOk : formatError(reader, "raw bytes not closed by a double quote", payloadOffset(reader));
}

int skipBlanks(StoredFileReader& reader) {
    if (reader.binary)
        showMessage("Skipping in binary file!");
    int c = skipSeparatorsAndComments(reader);
    if (c == CharEnd)
        return endOfCharacters(reader);
    return c == CharQuote ? '"' : c;
}

int skipLine(StoredFileReader& reader) {
    return skipToLineEnd(reader) == CharLineEnd ? ReadOk : endOfCharacters(reader);
}

int readStringAlloc(StoredFileReader& reader, std::string& field) {
    if (reader.binary) {
        std::string text;
        if (readBinaryString(reader, text, NoCharLimit) != ReadOk)
            return 0;
        field = std::move(text);
        return 1;
    }
    std::unique_ptr<std::string>& buffer = sharedTextBuffer();
    if (!buffer) {
        buffer = std::make_unique<std::string>();
        buffer->reserve(MaxAllocTextChars + 1);
    }
    if (readTextToken(reader, *buffer, MaxAllocTextChars) != ReadOk)
        return 0;
    field.assign(*buffer);
    return 1;
}

void freeReadBuffer() { sharedTextBuffer().reset(); }

int appendStringField(StoredFileReader& reader, std::string& field, std::string_view separator) {
    std::string text;
    if (!readStringAlloc(reader, text))
        return 0;
    if (field.empty()) {
        field = std::move(text);
    } else {
        field.append(separator);
        field.append(text);
    }
    return 1;
}

int skipComments(StoredFileReader& reader, int& keyword, std::string& word, int maxChars) {
    std::string dropped;
    while (keyword == KwComment) {
        if (!readStringAlloc(reader, dropped))
            return 0;
        keyword = readKeyword(reader, word, maxChars);
        if (keyword < 0 && keyword != NotAKeyword)
            return 0;
    }
    return 1;
}

int readInt16Array(StoredFileReader& reader) {
    int64_t at = payloadOffset(reader);
    int16_t count = 0;
    int rc = readInt16(reader, count);
    if (rc != ReadOk)
        return rc;
    if (count < 0)
        return formatError(reader, "negative count", at);
    for (int i = 0; i < count && rc == ReadOk; ++i) {
        int16_t value = 0;
        rc = readInt16(reader, value);
    }
    return rc;
}

std::optional<std::string> readTextBlock(StoredFileReader& reader) {
    std::string text;
    int rc = reader.binary ? readBinaryString(reader, text, NoCharLimit)
                           : readTextToken(reader, text, MaxNotesTextChars);
    if (rc != ReadOk)
        return std::nullopt;
    return text;
}

std::optional<std::string> readRichTextBlock(StoredFileReader& reader) {
    std::string text;
    if (!reader.binary) {
        // The details keep their bytes: the rich-text reader knows their character set.
        if (readTextToken(reader, text, NoCharLimit, false) != ReadOk)
            return std::nullopt;
        return text;
    }
    int64_t at = payloadOffset(reader);
    uint32_t length = 0;
    if (readBinaryUInt32(reader, length) != ReadOk)
        return std::nullopt;
    if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        formatError(reader, "negative text length", at);
        return std::nullopt;
    }
    if (readBinaryData(reader, text, length) != ReadOk)
        return std::nullopt;
    return text;
}

}  // namespace scrivan
