// Token writers of both forms and the container of the written payload.
#include "format/file_token_writer.h"

#include <bit>
#include <charconv>

#include "format/block_container.h"
#include "format/file_tokenizer.h"
#include "format/keyword_table.h"
#include "format/stored_file_reader.h"

namespace scrivan {
namespace {

// Appended as bytes to the payload, so lines end the same way on every platform.
constexpr std::string_view TextLineEnd = "\r\n";
constexpr int IndentBlanks = 2;

// An empty text is not safe as a bare word, since nothing would stand between the blanks; it is
// written as two quotes.
bool isWordSafe(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\\' || c == '#')
            return false;
    return true;
}

}  // namespace

// The mark has to be the first four bytes of a binary payload; the text form starts with no mark.
StoredFileWriter::StoredFileWriter(TokenForm form) : form_(form) {
    if (form_ == TokenForm::Binary)
        putUInt32(BinaryMark);
}

// Keeps the first message only. Writing can go on afterwards, but the payload then lacks the token
// that failed.
void StoredFileWriter::fail(std::string message) {
    if (error_.empty())
        error_ = std::move(message);
}

// Called before a token's characters are appended. In the text form it puts two blanks per indent
// level at the start of a line (4 at level 2) and one blank between tokens; binary tokens have no
// separators.
void StoredFileWriter::startToken() {
    if (form_ == TokenForm::Binary)
        return;
    if (atLineStart_)
        payload_.append(static_cast<size_t>(indent_ * IndentBlanks), ' ');
    else
        payload_.push_back(' ');
    atLineStart_ = false;
}

// Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12, and through
// putUInt32 0x12345678 becomes 78 56 34 12.
void StoredFileWriter::putUInt16(uint16_t value) {
    payload_.push_back(static_cast<char>(value & 0xFF));
    payload_.push_back(static_cast<char>(value >> 8));
}

void StoredFileWriter::putUInt32(uint32_t value) {
    putUInt16(static_cast<uint16_t>(value & 0xFFFF));
    putUInt16(static_cast<uint16_t>(value >> 16));
}

// Line breaks become escapes, so a quoted token stays on one line. Other bytes, tabs among them,
// pass unchanged.
void StoredFileWriter::putQuoted(std::string_view text) {
    payload_.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': payload_.append("\\\""); break;
        case '\\': payload_.append("\\\\"); break;
        case '\n': payload_.append("\\n"); break;
        case '\r': payload_.append("\\r"); break;
        default: payload_.push_back(c);
        }
    }
    payload_.push_back('"');
}

void StoredFileWriter::writeInt16(int16_t value) {
    if (form_ == TokenForm::Binary)
        return putUInt16(static_cast<uint16_t>(value));
    writeInt32(value);
}

void StoredFileWriter::writeInt32(int32_t value) {
    if (form_ == TokenForm::Binary)
        return putUInt32(static_cast<uint32_t>(value));
    char digits[16];
    // to_chars ignores the locale and writes no terminating null, so result.ptr marks the end. The
    // longest value, -2147483648, takes 11 of the 16 characters.
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    startToken();
    payload_.append(digits, result.ptr);
}

void StoredFileWriter::writeFloat(float value) {
    if (form_ == TokenForm::Binary)
        return putUInt32(std::bit_cast<uint32_t>(value));
    char digits[32];
    // Without a precision this gives the shortest digits that read back as the same float, so the
    // text form loses nothing against the stored bits of the binary form.
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    startToken();
    payload_.append(digits, result.ptr);
}

void StoredFileWriter::writeString(std::string_view text) {
    if (form_ == TokenForm::Binary) {
        // A text over the limit is refused whole rather than cut, and neither its length nor its
        // bytes are written.
        if (text.size() > static_cast<size_t>(MaxBinaryStringBytes)) {
            fail("a text of " + std::to_string(text.size()) + " bytes is longer than the binary form can store (" +
                 std::to_string(MaxBinaryStringBytes) + ")");
            return;
        }
        putUInt16(static_cast<uint16_t>(text.size()));
        payload_.append(text);
        return;
    }
    startToken();
    if (isWordSafe(text))
        payload_.append(text);
    else
        putQuoted(text);
}

void StoredFileWriter::writeKeyword(int32_t code) {
    const char* name = keywordName(code);
    // Checked before either form writes, so an unknown code leaves no trace in the payload.
    if (name == nullptr) {
        fail("no keyword has the code " + std::to_string(code));
        return;
    }
    if (form_ == TokenForm::Binary)
        return putUInt16(static_cast<uint16_t>(0x8000 | code));
    startToken();
    payload_.append(name);
}

// The binary form stores no length, so the reader must know it from elsewhere. The text form adds
// quotes but no escapes, so the bytes must not hold a bare quote.
void StoredFileWriter::writeBytes(std::string_view bytes) {
    if (form_ == TokenForm::Binary) {
        payload_.append(bytes);
        return;
    }
    startToken();
    payload_.push_back('"');
    payload_.append(bytes);
    payload_.push_back('"');
}

void StoredFileWriter::writeNotesText(std::string_view text) { writeString(text); }

void StoredFileWriter::writeRichText(std::string_view text) {
    if (form_ == TokenForm::Text)
        return writeString(text);
    // The length takes four bytes here instead of the two of writeString, and the limit keeps it
    // within a signed 32-bit number.
    if (text.size() > 0x7FFFFFFFu) {
        fail("a details text longer than 2 GB cannot be stored");
        return;
    }
    putUInt32(static_cast<uint32_t>(text.size()));
    payload_.append(text);
}

void StoredFileWriter::endLine() {
    if (form_ == TokenForm::Binary)
        return;
    payload_.append(TextLineEnd);
    atLineStart_ = true;
}

// Both forms are packed into blocks, the text form too. The payload is not changed, so calling
// this again gives the same bytes.
std::vector<uint8_t> StoredFileWriter::finish() const { return packBlocks(payload_); }

}  // namespace scrivan
