// The form of a plain-text file (its encoding, line ends and byte-order mark) found when it is read,
// so that the text edited as UTF-8 with LF line ends is written back in the form it came in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

enum class TextEncoding { Utf8, Windows1252, Utf16Le, Utf16Be };
enum class LineEnd { CrLf, Lf, Cr };

struct TextFileForm {
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnd lineEnd = LineEnd::Lf;
    bool byteOrderMark = false;
    bool operator==(const TextFileForm&) const = default;
};

// A line of a text file as read: its text (UTF-8) and the line end after it ("\r\n", "\r" or "\n";
// empty for a last line without one).
struct TextFileLine {
    std::string text;
    std::string end;
};

struct DecodedTextFile {
    std::string text;  // UTF-8, every line ending in LF
    TextFileForm form;
    std::vector<TextFileLine> lines;  // the lines with the line ends they had, a lone CR ending one
};

// A file that starts with a UTF-16 byte-order mark (FF FE or FE FF) reads as UTF-16 in that byte
// order (a unit without its pair, or a last odd byte, as U+FFFD); valid UTF-8 (with or without a
// byte-order mark) as UTF-8; anything else as Windows-1252. The first line end decides CR LF, LF or
// CR (LF when there is none); CR LF pairs become LF, and in a file of CR line ends lone CRs too.
DecodedTextFile decodeTextFileForm(std::string_view bytes);

// The text in the form: LF becomes the form's line end, the characters go into its encoding (UTF-16
// after its byte-order mark). Nothing when the form is Windows-1252 and the text holds a character
// the code page lacks.
std::optional<std::string> encodeTextFileForm(std::string_view text, const TextFileForm& form);

// The edited text (UTF-8, lines separated by LF) in the file's form, where each line that is the
// same as a line read, matched in order as a line-by-line comparison matches them, keeps the line
// end it had; a changed line, one of a run of new lines that stands where a run of old lines was,
// keeps the end of the old line at its place in that run; the other lines take the form's line end,
// the last line none. Nothing as encodeTextFileForm.
std::optional<std::string> encodeTextFileKeepingLineEnds(std::string_view text, const TextFileForm& form,
                                                         const std::vector<TextFileLine>& read);

}  // namespace scrivan
