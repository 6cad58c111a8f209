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
    case 77: return 10000;   // Macintosh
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
