// Looking up code pages and the characters of their bytes.
#include "richtext/code_pages.h"

#include "base/text.h"

namespace scrivan {

const CodePage* findCodePage(int number) {
    for (const CodePage& page : codePages())
        if (page.number == number)
            return &page;
    return nullptr;
}

bool isLeadByte(const CodePage* page, unsigned char byte) {
    return page && page->pairs && byte >= 0x80 && page->high[byte - 0x80] == 0;
}

char32_t codePageChar(const CodePage* page, unsigned char byte) {
    if (!page || byte < 0x80)
        return windows1252Code(byte);
    char16_t code = page->high[byte - 0x80];
    return code == 0 ? ReplacementChar : code;
}

char32_t codePagePair(const CodePage* page, unsigned char lead, unsigned char trail) {
    if (!isLeadByte(page, lead) || lead < page->leadLow || lead > page->leadHigh || trail < page->trailLow ||
        trail > page->trailHigh)
        return 0;
    int width = page->trailHigh - page->trailLow + 1;
    return page->pairs[(lead - page->leadLow) * width + trail - page->trailLow];
}

int codePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;     // ANSI: Western, whatever the document's page
    case 77: return 10000;   // Macintosh
    // The other Macintosh sets and Johab, whose pages have no table here.
    case 78: return 10001;   // Macintosh Japanese
    case 79: return 10003;   // Macintosh Korean
    case 80: return 10008;   // Macintosh simplified Chinese
    case 81: return 10002;   // Macintosh traditional Chinese
    case 83: return 10005;   // Macintosh Hebrew
    case 84: return 10004;   // Macintosh Arabic
    case 85: return 10006;   // Macintosh Greek
    case 86: return 10081;   // Macintosh Turkish
    case 87: return 10021;   // Macintosh Thai
    case 88: return 10029;   // Macintosh Central European
    case 89: return 10007;   // Macintosh Cyrillic
    case 130: return 1361;   // Johab
    case 128: return 932;    // Shift JIS
    case 129: return 949;    // Hangul
    case 134: return 936;    // simplified Chinese
    case 136: return 950;    // traditional Chinese
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Central European
    case 254: return 437;    // PC 437
    default: return 0;
    }
}

}  // namespace scrivan
