// The token readers of stored files, over the character source of stored_file_reader.h: the text
// form (words, quoted strings, comments) and the binary token form, with the shared return codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/keyword_table.h"
#include "format/stored_file_reader.h"

namespace scrivan {

// Limits of the token readers, in characters.
constexpr int MaxNumberTokenChars = 127;    // a text-form number token
constexpr int MaxAllocTextChars = 4999;     // a text-form text of readStringAlloc (its shared buffer holds 5,000)
constexpr int MaxNotesTextChars = 32000;    // a text-form notes text (readTextBlock)
constexpr int NoCharLimit = 0x7FFFFFFF;     // a token kept whole
// The longest binary string: its int16 length has the top bit clear.
constexpr int MaxBinaryStringBytes = 32767;

// Codes of readStringChar besides the characters 0 to 255.
constexpr int CharEnd = -1;          // end of the file or a read error
constexpr int CharLineEnd = 0x100;   // carriage return (with a line feed after it) or a line feed
constexpr int CharQuote = 0x101;     // a double quote that opens or closes a quoted string

// Text form, character level: the next character with line ends, quote marks and backslash escapes
// mapped (from the macro processor's feed while it is active, else from the block reader).
int readStringChar(StoredFileReader& reader);

// Typed readers: the binary encodings, or in the text form one token converted as a decimal number
// (out of range values are clamped to the type). Return ReadOk or an error code.
int readInt16(StoredFileReader& reader, int16_t& out);
int readInt32(StoredFileReader& reader, int32_t& out);
int readFloat(StoredFileReader& reader, float& out);

// One string token, at most maxChars characters kept (never splitting a UTF-8 sequence); the rest of
// a longer token is read and dropped. Text form: a word or a quoted string after blanks and comments;
// a line end inside a quoted string shows "Unterminated string on line %d of %s" and gives -8. The end
// of the file before a token gives -1.
int readString(StoredFileReader& reader, std::string& out, int maxChars);

// A keyword: its code (1 and above); a word that is no keyword gives NotAKeyword (text form) or 0
// (binary form: a string stood in the keyword position), with the word in `word`; else an error code.
int readKeyword(StoredFileReader& reader, std::string& word, int maxChars);

// n raw bytes appended to out. Text form: everything up to a double quote is passed over, the bytes
// are taken as they stand and a double quote must follow. Returns ReadOk or an error code.
int readBytes(StoredFileReader& reader, std::string& out, int32_t n);

// The next character that is no blank, tab or line end, passing over comments; -1 at the end.
int skipBlanks(StoredFileReader& reader);
// Characters up to and including the end of the line: ReadOk, or the end code.
int skipLine(StoredFileReader& reader);

// Replaces field by the next string token (text form: at most 4,999 characters). Returns 1, or 0 on
// error (the field is left as it was).
int readStringAlloc(StoredFileReader& reader, std::string& field);
// Reads a text: an empty field takes it, otherwise field becomes field + separator + text. 1 or 0.
int appendStringField(StoredFileReader& reader, std::string& field, std::string_view separator);
// While keyword is "comment": reads and drops one text, then reads the next keyword into keyword and
// word. Returns 1, or 0 when a read fails.
int skipComments(StoredFileReader& reader, int& keyword, std::string& word, int maxChars);
// A count (int16) and that many int16 values, read and dropped. ReadOk or an error code.
int readInt16Array(StoredFileReader& reader);
// The notes text (binary: int16 length; text: one token of at most 32,000 characters), or none.
std::optional<std::string> readTextBlock(StoredFileReader& reader);
// The details text (binary: int32 length; text: one token of any length), or none.
std::optional<std::string> readRichTextBlock(StoredFileReader& reader);
// Frees the buffer that readStringAlloc shares between text-form reads (at exit).
void freeReadBuffer();

}  // namespace scrivan
