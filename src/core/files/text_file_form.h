// The form of a plain-text file (its encoding, line ends and byte-order mark) found when it is read,
// so that the text edited as UTF-8 with LF line ends is written back in the form it came in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivan {

enum class TextEncoding { Utf8, Windows1252 };
enum class LineEnd { CrLf, Lf };

struct TextFileForm {
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnd lineEnd = LineEnd::Lf;
    bool byteOrderMark = false;
    bool operator==(const TextFileForm&) const = default;
};

struct DecodedTextFile {
    std::string text;  // UTF-8, every line ending in LF
    TextFileForm form;
};

// Valid UTF-8 (with or without a byte-order mark) reads as UTF-8, anything else as Windows-1252;
// the first line end decides CR LF or LF (LF when there is none), and CR LF pairs become LF.
DecodedTextFile decodeTextFileForm(std::string_view bytes);

// The text in the form: LF becomes CR LF where the form asks, the characters go into its encoding.
// Nothing when the form is Windows-1252 and the text holds a character the code page lacks.
std::optional<std::string> encodeTextFileForm(std::string_view text, const TextFileForm& form);

}  // namespace scrivan
