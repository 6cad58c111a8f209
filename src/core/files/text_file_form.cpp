// Reading and writing plain-text files in the form they came in.
#include "files/text_file_form.h"

#include "base/text.h"

namespace scrivan {
namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// The Windows-1252 byte of a character, or -1 (the five unassigned bytes keep their C1 codes).
int windows1252ByteOf(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (windows1252Code(static_cast<unsigned char>(byte)) == code)
            return byte;
    return -1;
}

LineEnd firstLineEnd(std::string_view bytes) {
    size_t lf = bytes.find('\n');
    return lf != std::string_view::npos && lf > 0 && bytes[lf - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

}  // namespace

DecodedTextFile decodeTextFileForm(std::string_view bytes) {
    DecodedTextFile decoded;
    TextFileForm& form = decoded.form;
    std::string text;
    if (isValidUtf8(bytes)) {
        form.byteOrderMark = bytes.starts_with(Bom);
        if (form.byteOrderMark)
            bytes.remove_prefix(Bom.size());
        text = std::string(bytes);
    } else {
        form.encoding = TextEncoding::Windows1252;
        text = windows1252ToUtf8(bytes);
    }
    form.lineEnd = firstLineEnd(bytes);
    if (form.lineEnd == LineEnd::Lf) {
        decoded.text = std::move(text);
        return decoded;
    }
    decoded.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            decoded.text += text[i];
    return decoded;
}

std::optional<std::string> encodeTextFileForm(std::string_view text, const TextFileForm& form) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 3);
    if (form.byteOrderMark && form.encoding == TextEncoding::Utf8)
        out += Bom;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '\n' && form.lineEnd == LineEnd::CrLf)
            out += '\r';
        if (form.encoding == TextEncoding::Utf8 || static_cast<unsigned char>(text[at]) < 0x80) {
            out += text[at++];
            continue;
        }
        Utf8Char ch = decodeUtf8(text, at);
        int byte = ch.valid ? windows1252ByteOf(ch.code) : static_cast<unsigned char>(text[at]);
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
        at += ch.length;
    }
    return out;
}

}  // namespace scrivan
