// The 8-bit code pages of plain-text files.
#include "files/code_pages.h"

#include "base/code_pages.h"
#include "base/text.h"

namespace scrivan {
namespace {

// The shared table of the encoding's page, or null for Windows-1252 and the forms of more bytes.
// `c1` tells whether the page gives the C1 controls (80-9F) as characters: the ISO pages do; in
// the Windows pages a byte the table holds as its own control is one the page leaves unassigned.
const CodePage* pageOf(TextEncoding encoding, bool* c1) {
    int number = 0;
    *c1 = false;
    switch (encoding) {
    case TextEncoding::Koi8R: number = 20866; break;
    case TextEncoding::Windows1251: number = 1251; break;
    case TextEncoding::Iso8859_5: number = 28595; *c1 = true; break;
    case TextEncoding::Windows1253: number = 1253; break;
    default: return nullptr;
    }
    return findCodePage(number);
}

}  // namespace

bool isSingleByteEncoding(TextEncoding encoding) {
    bool c1 = false;
    return encoding == TextEncoding::Windows1252 || pageOf(encoding, &c1) != nullptr;
}

char32_t codePageChar(TextEncoding encoding, unsigned char byte) {
    if (encoding == TextEncoding::Windows1252)
        return windows1252Code(byte);
    bool c1 = false;
    const CodePage* page = pageOf(encoding, &c1);
    if (byte < 0x80 || !page)
        return byte;
    char32_t code = codePageChar(page, byte);
    if (code == ReplacementChar || (!c1 && byte < 0xA0 && code == byte))
        return 0;
    return code;
}

int codePageByte(TextEncoding encoding, char32_t code) {
    if (code < 0x80)
        return static_cast<int>(code);
    if (encoding == TextEncoding::Windows1252 && code >= 0xA0 && code <= 0xFF)
        return static_cast<int>(code);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char32_t shown = codePageChar(encoding, static_cast<unsigned char>(byte));
        if (shown == code && shown != 0)
            return byte;
    }
    return -1;
}

const char* encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Windows1252: return "Windows-1252";
    case TextEncoding::Utf16Le: return "UTF-16 LE";
    case TextEncoding::Utf16Be: return "UTF-16 BE";
    case TextEncoding::Koi8R: return "KOI8-R";
    case TextEncoding::Windows1251: return "Windows-1251";
    case TextEncoding::Iso8859_5: return "ISO-8859-5";
    case TextEncoding::Windows1253: return "Windows-1253";
    }
    return "";
}

}  // namespace scrivan
