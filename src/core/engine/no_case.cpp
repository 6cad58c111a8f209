// Comparison without case for the engine, by simple case folding of code points.
#include "engine/no_case.h"

namespace scrivan {

// Texts are compared one code point at a time: each is decoded from UTF-8, folded to a single
// lower-case form and then either compared or written back into a key. Both routes share the
// decoding and folding, and UTF-8 byte order follows code point order, which is why sorting by key
// agrees with direct comparison. A malformed or cut-off sequence consumes one byte, so the loops
// always advance. The position passed in must lie inside the text.
char32_t decodeCharAt(std::string_view text, size_t i, size_t* length) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    size_t want = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (want == 1 || i + want > text.size()) {
        *length = 1;
        return lead < 0x80 ? lead : StrayByteBase + lead;
    }
    char32_t c = want == 2 ? (lead & 0x1F) : want == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t k = 1; k < want; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            *length = 1;
            return StrayByteBase + lead;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    *length = want;
    return c;
}

char32_t foldChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    // Needs its own case ahead of the range below, which would turn this even code into 0x179.
    if (c == 0x178)
        return 0xFF;
    if (c == 0x3C2)
        return 0x3C3;  // final sigma
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Pairs here normally have an even capital followed by its small letter (0x100 to 0x101),
        // but in these two stretches the capital is odd (0x139 to 0x13A).
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower)
            return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The key can be longer than the text, since a stray byte becomes a three-byte sequence.
std::string noCaseKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n;
        appendUtf8(key, foldChar(decodeCharAt(text, i, &n)));
        i += n;
    }
    return key;
}

int compareTextsNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t n, m;
        char32_t ca = foldChar(decodeCharAt(a, i, &n));
        char32_t cb = foldChar(decodeCharAt(b, j, &m));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i += n;
        j += m;
    }
    // When one text is the beginning of the other, the shorter sorts first.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

}  // namespace scrivan
