// The form of a plain-text file (its encoding, line ends and byte-order mark) found when it is read,
// so that the text edited as UTF-8 with LF line ends is written back in the form it came in, every
// byte the user did not edit as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

// Windows-1252 and the code pages after UTF-16 are single-byte encodings (files/code_pages.h).
enum class TextEncoding { Utf8, Windows1252, Utf16Le, Utf16Be, Koi8R, Windows1251, Iso8859_5, Windows1253 };
enum class LineEnd { CrLf, Lf, Cr };

struct TextFileForm {
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnd lineEnd = LineEnd::Lf;
    bool byteOrderMark = false;
    bool operator==(const TextFileForm&) const = default;
};

// A line of a text file as read: its text (UTF-8, as the editor shows it), the line end after it
// ("\r\n", "\r", "\n", or in UTF-8 a character the editor breaks a line at: U+2028, U+2029, U+FDD0
// or U+FDD1; empty for a last line without one), and where its
// bytes lie in the file: `length` bytes of text from `start`, then `endLength` bytes of line end.
struct TextFileLine {
    std::string text;
    std::string end;
    size_t start = 0;
    size_t length = 0;
    size_t endLength = 0;
};

struct DecodedTextFile {
    std::string text;  // UTF-8, every line ending in LF
    TextFileForm form;
    std::vector<TextFileLine> lines;  // the lines with the line ends they had, a lone CR ending one
    // The bytes did not tell the form: read as Windows-1252, they hold bytes no text in that code
    // page holds (a C0 control byte other than the white-space ones, or one of its five unassigned
    // bytes) or do not read as its words, or they may as well be UTF-16 without a mark. Writing
    // such a file in that form may change what it holds; the caller asks first.
    bool guessed = false;
    // Read as Windows-1252 (or, all of them ASCII, as UTF-8), the bytes would read as UTF-16 text
    // too: a byte put into them would shift every unit after it, so an edit is written in the form
    // agreedForm gives.
    bool mayBeUtf16 = false;
};

// A file that starts with a UTF-16 byte-order mark (FF FE or FE FF) reads as UTF-16 in that byte
// order; one without a mark whose NUL bytes lie at odd positions (or at even ones), four times as
// many as at the other kind of position, as the high bytes of at least an eighth of its units or of
// a line end, and that reads as text, as UTF-16 LE (or BE); of ASCII bytes alone, a CR or LF byte
// inside a unit of another character makes it 8-bit text, as UTF-16 either way. An even-sized file without any NUL
// byte reads as UTF-16 where its bytes tell: its units are characters of a few scripts, each in a
// run of its own, paired surrogates included (of the two byte orders, the one of fewer runs; LE
// when they tie), and either every other byte lies below 20 (the high bytes of Greek, Cyrillic,
// Hebrew, Arabic, the Indic scripts, Thai, Myanmar, Khmer...) beside control bytes no text holds
// or bytes above 7F (three in four, in a text of one script: Bengali beside its dandas), or the
// file is no UTF-8 and holds such control bytes, or its 8-bit readings
// are neither Windows-1252 words nor text of a double-byte code page of Chinese, Japanese or Korean
// (a valid such code page keeps the file 8-bit) while it holds two pictographs or more or is a
// line of ideographs and kana, or of Hangul, a third of its units no two ASCII bytes. Read as
// Windows-1252, a file that would be such UTF-16 but for those tests is a guess (`mayBeUtf16`), and
// so is one of two or three characters of one script, or a pictograph, whose bytes are no 8-bit
// word of letters alone (too few to tell).
// A unit without its pair, or a last odd byte, reads as U+FFFD. Valid UTF-8 (with or without a
// byte-order mark) reads as UTF-8, and so does UTF-8 with stray bytes when its UTF-8 characters
// beyond ASCII outnumber them, or when no line holds both a well-formed sequence of two bytes or
// more and a stray byte (files joined): a stray byte reads as its Windows-1252 character. 8-bit
// text that is no Windows-1252 words and whose bytes beyond ASCII are words of Cyrillic or Greek
// letters in one code page (KOI8-R, Windows-1251, ISO-8859-5, Windows-1253) reads in it. Anything
// else reads as Windows-1252. The first line end decides CR LF, LF or CR (LF when there is none);
// CR LF pairs become LF, and in a file of CR line ends lone CRs too.
DecodedTextFile decodeTextFileForm(std::string_view bytes);
// The bytes read in a form known already (a file just written in it).
DecodedTextFile decodeTextFileAs(std::string_view bytes, const TextFileForm& form);
// The form an edit of a file read as `read` is written in once the user agrees to write it: the
// form read, or where the bytes may be UTF-16 as well, UTF-8 with its line end (the whole text as
// the window shows it, no byte of it put among units it would shift).
TextFileForm agreedForm(const DecodedTextFile& read);
// The text as the editor holds it: the lines read, joined by LF (U+2028, U+2029, U+FDD0 and U+FDD1
// are line breaks there too).
std::string editorText(const DecodedTextFile& read);

// The text in the form: LF becomes the form's line end, the characters go into its encoding (UTF-16
// after its byte-order mark). Nothing when the form is an 8-bit code page and the text holds a
// character the code page lacks.
std::optional<std::string> encodeTextFileForm(std::string_view text, const TextFileForm& form);

// The edited text (UTF-8, lines separated by LF) in the form, for a file read as `read` from `bytes`.
// Each line that is the same as a line read, matched in order as a line-by-line comparison matches
// them, keeps the line end it had; a changed line, one of a run of new lines that stands where a run
// of old lines was, keeps the end of the old line at its place in that run; the other lines take the
// form's line end, the last line none. In the encoding read, every character the comparison finds
// unchanged (a line's, or a run's) is written as the bytes it was read from, so that a stray byte, a
// UTF-16 unit without its pair or a separator character stays as it was; what is new goes into the
// encoding. Nothing as encodeTextFileForm.
std::optional<std::string> encodeEditedTextFile(std::string_view text, const TextFileForm& form,
                                                const DecodedTextFile& read, std::string_view bytes);

}  // namespace scrivan
