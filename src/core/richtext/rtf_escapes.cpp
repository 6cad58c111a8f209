// Escaping the characters outside ASCII of RTF source.
#include "richtext/rtf_escapes.h"

#include <cstdint>
#include <cstdio>

#include "base/text.h"
#include "richtext/rich_text_model.h"

namespace scrivan {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A control word at text[at] (a backslash and a letter): its word, its number and where it ends
// (its delimiting blank included).
struct ControlWord {
    std::string_view word;
    std::string_view number;
    size_t end = 0;
};

ControlWord readControlWord(std::string_view text, size_t at) {
    size_t i = at + 1;
    while (i < text.size() && isLetter(text[i]))
        ++i;
    ControlWord control;
    control.word = text.substr(at + 1, i - at - 1);
    size_t number = i;
    if (i < text.size() && text[i] == '-')
        ++i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    control.number = text.substr(number, i - number);
    if (i < text.size() && text[i] == ' ')
        ++i;
    control.end = i;
    return control;
}

// Whether the control words that open the document leave its code page Windows-1252.
bool windows1252Document(std::string_view rtf) {
    size_t i = rtf.find("{\\rtf");
    if (i == std::string_view::npos)
        return true;
    ++i;
    for (;;) {
        while (i < rtf.size() && (rtf[i] == '\r' || rtf[i] == '\n'))
            ++i;
        if (i + 1 >= rtf.size() || rtf[i] != '\\' || !isLetter(rtf[i + 1]))
            return true;
        ControlWord control = readControlWord(rtf, i);
        if (control.word == "mac" || control.word == "pc" || control.word == "pca")
            return false;
        if (control.word == "ansicpg")
            return control.number == "1252";
        i = control.end;
    }
}

void appendEscape(std::string& out, int byte, char32_t code) {
    char escape[16];
    if (byte >= 0) {
        std::snprintf(escape, sizeof escape, "\\'%02X", byte);
        out += escape;
        return;
    }
    // "\u" takes a signed 16-bit number; characters past U+FFFF go as a surrogate pair.
    auto unit = [&](uint32_t value) {
        std::snprintf(escape, sizeof escape, "\\u%d?", static_cast<int>(static_cast<int16_t>(value)));
        out += escape;
    };
    if (code > 0xFFFF) {
        unit(0xD800 + ((code - 0x10000) >> 10));
        unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        unit(code);
    }
}

}  // namespace

std::string escapeRtfCharacters(std::string_view rtf) {
    bool byCodePage = windows1252Document(rtf);
    std::string out;
    out.reserve(rtf.size());
    size_t i = 0;
    while (i < rtf.size()) {
        unsigned char byte = static_cast<unsigned char>(rtf[i]);
        if (byte == '\\' && i + 1 < rtf.size() && isLetter(rtf[i + 1])) {
            ControlWord control = readControlWord(rtf, i);
            size_t end = control.end;
            // Binary data follows "\binN" as it is.
            if (control.word == "bin" && !control.number.empty() && control.number[0] != '-') {
                size_t bytes = 0;
                for (size_t d = 0; d < control.number.size() && bytes <= rtf.size(); ++d)
                    bytes = bytes * 10 + static_cast<size_t>(control.number[d] - '0');
                end = bytes > rtf.size() - end ? rtf.size() : end + bytes;
            }
            out.append(rtf.substr(i, end - i));
            i = end;
        } else if (byte == '\\' && i + 1 < rtf.size() && static_cast<unsigned char>(rtf[i + 1]) < 0x80) {
            out.append(rtf.substr(i, 2));  // a control symbol: "\\", "\{", "\'"...
            i += 2;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
        } else {
            // A byte that is no UTF-8 is a byte of the document's code page, as the reader takes it.
            Utf8Char ch = decodeUtf8(rtf, i);
            char32_t code = ch.valid ? ch.code : windows1252Code(byte);
            int inPage = ch.valid ? (byCodePage ? windows1252Byte(code) : -1) : byte;
            appendEscape(out, inPage, code);
            i += ch.valid ? ch.length : 1;
        }
    }
    return out;
}

}  // namespace scrivan
