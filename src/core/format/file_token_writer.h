// The writing side of stored files: tokens in the keyword text form or the binary token form into a
// payload in memory, and the stored container of that payload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

enum class TokenForm { Text, Binary };

// Writes tokens as the token readers read them back. The text form puts one blank between the tokens
// of a line and ends lines with a carriage return and line feed; the binary form starts with the mark.
class StoredFileWriter {
public:
    explicit StoredFileWriter(TokenForm form);

    TokenForm form() const { return form_; }

    void writeInt16(int16_t value);
    void writeInt32(int32_t value);
    // Text form: the shortest decimal that reads back as the same float.
    void writeFloat(float value);
    // A string token. Text form: a word when it holds no blank, tab, line end, quote, backslash or
    // "#", else a quoted string with escapes. Binary form: at most 32,767 bytes.
    void writeString(std::string_view text);
    // A keyword of the stored-file table by code (text form: its name).
    void writeKeyword(int32_t code);
    // Raw bytes whose count a preceding token gives (text form: between double quotes, unescaped).
    void writeBytes(std::string_view bytes);
    // The notes text (binary: int16 length) and the details text (binary: int32 length).
    void writeNotesText(std::string_view text);
    void writeRichText(std::string_view text);
    // Text form: ends the line; the next line starts indented by `indent` levels. Binary: nothing.
    void endLine();
    void setIndent(int levels) { indent_ = levels < 0 ? 0 : levels; }

    // True after a token that the form cannot hold (a binary string over 32,767 bytes, an unknown
    // keyword code); the first such error is kept.
    bool hasError() const { return !error_.empty(); }
    const std::string& errorString() const { return error_; }

    // The payload written so far, and its stored container.
    const std::string& payload() const { return payload_; }
    std::vector<uint8_t> finish() const;

private:
    void startToken();
    void putUInt16(uint16_t value);
    void putUInt32(uint32_t value);
    void putQuoted(std::string_view text);
    void fail(std::string message);

    TokenForm form_;
    std::string payload_;
    std::string error_;
    int indent_ = 0;
    bool atLineStart_ = true;
};

}  // namespace scrivan
