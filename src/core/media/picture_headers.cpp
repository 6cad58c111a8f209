// Header readers: a JPEG's first frame header, a GIF's logical screen, a PNG's IHDR chunk; and the
// texts of the imaging codes.
#include "media/picture_headers.h"

#include <cstring>

#include "base/messages.h"
#include "base/text.h"

namespace scrivan {
namespace {

// Reads the width, height and bits per pixel of JPEG, GIF and PNG files straight from their bytes,
// without decoding pixels, and words the failure codes for the user. The three readers work alike:
// check the length and signature, pick the fields out with the big- or little-endian helpers, then
// hand them to setHeader, which applies the size limits and fills the caller's header. The helpers
// do no bounds checks, so a reader must prove that the bytes exist before it calls them. No state
// is kept between calls, and a failed read leaves the caller's header as it was.
uint32_t big16(ByteSpan bytes, size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); }

uint32_t big32(ByteSpan bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

uint32_t little16(ByteSpan bytes, size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); }

// The mark ends at its first zero byte, so this suits signatures without one; the length test must
// come first to keep memcmp inside the bytes.
bool startsWith(ByteSpan bytes, const char* mark) {
    size_t length = std::strlen(mark);
    return bytes.size() >= length && std::memcmp(bytes.data(), mark, length) == 0;
}

int setHeader(PictureHeader& header, int64_t width, int64_t height, int32_t bits) {
    if (width <= 0 || height <= 0)
        return ImagingCorrupt;
    // The sides are tested before the product, which therefore stays far inside 64 bits. 10000 by
    // 10000 is exactly 100 million and passes; 20000 by 6000 has sides in range but 120 million
    // pixels and is refused.
    if (width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels)
        return ImagingTooLarge;
    header = {static_cast<int32_t>(width), static_cast<int32_t>(height), bits};
    return ImagingOk;
}

// A start-of-frame marker: C0 to CF without C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// conditioning).
bool isFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone without a length: TEM, the restarts and the start of the image.
bool isStandaloneMarker(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// The bits a pixel of a PNG's colour type carries at its bit depth; 0 for a combination PNG forbids.
int32_t pngPixelBits(uint32_t depth, uint32_t colourType) {
    // Sample depths differ by colour type, so each case lists its own. Colour type 6 at depth 8
    // gives 4 samples of 8 bits, 32 in all; at depth 4 it gives 0, which readPngHeader takes as
    // corrupt.
    auto depthIn = [depth](std::initializer_list<uint32_t> allowed) {
        for (uint32_t d : allowed)
            if (d == depth)
                return true;
        return false;
    };
    switch (colourType) {
    case 0: return depthIn({1, 2, 4, 8, 16}) ? static_cast<int32_t>(depth) : 0;
    case 3: return depthIn({1, 2, 4, 8}) ? static_cast<int32_t>(depth) : 0;
    case 2: return depthIn({8, 16}) ? static_cast<int32_t>(depth * 3) : 0;
    case 4: return depthIn({8, 16}) ? static_cast<int32_t>(depth * 2) : 0;
    case 6: return depthIn({8, 16}) ? static_cast<int32_t>(depth * 4) : 0;
    default: return 0;
    }
}

// Picks the codes that pictureErrorText words as a bad image. The ranges take in ImagingCorrupt,
// ImagingTooLarge and ImagingUnsupported, while the gap at -18 leaves ImagingNoMemory to the
// general library error.
bool isCorruptCode(int code) {
    switch (code) {
    case -70: case -68: case -64: case -63: case -62: case -53: case -50: case -44: case -43: case -27: case -25:
        return true;
    default: return (code >= -24 && code <= -19) || (code >= -17 && code <= -12);
    }
}

}  // namespace

// Walks the segments from just after the start marker until a frame header turns up. At the top of
// each round, at stands on the 0xFF that must open a marker.
int readJpegHeader(ByteSpan file, PictureHeader& header) {
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return ImagingCorrupt;
    size_t at = 2;
    while (at + 1 < file.size()) {
        if (file[at] != 0xFF)
            return ImagingCorrupt;
        while (at + 1 < file.size() && file[at + 1] == 0xFF)
            ++at;  // fill bytes
        if (at + 1 >= file.size())
            break;
        uint8_t marker = file[at + 1];
        at += 2;
        if (isStandaloneMarker(marker))
            continue;
        if (marker == 0xD9 || marker == 0xDA || at + 2 > file.size())
            return ImagingCorrupt;  // the image ends or its data begins before any frame header
        uint32_t length = big16(file, at);
        // The length counts its own two bytes, so less than 2 is impossible. Once the whole
        // segment is known to lie in the file, a frame length of at least 8 covers the reads up to
        // at + 7.
        if (length < 2 || at + length > file.size())
            return ImagingCorrupt;
        if (isFrameMarker(marker)) {
            if (length < 8)
                return ImagingCorrupt;
            uint32_t precision = file[at + 2];
            uint32_t height = big16(file, at + 3);
            uint32_t width = big16(file, at + 5);
            uint32_t components = file[at + 7];
            if (height == 0)
                return ImagingUnsupported;  // the height comes later, in a DNL marker
            if (components == 0 || components > 4 || precision == 0 || precision > 16)
                return ImagingCorrupt;
            // Reports 8 bits per component whatever the precision field says: 3 components give
            // 24.
            return setHeader(header, width, height, static_cast<int32_t>(8 * components));
        }
        at += length;
    }
    return ImagingCorrupt;
}

int readGifHeader(ByteSpan file, PictureHeader& header) {
    if (file.size() < 13 || !(startsWith(file, "GIF87a") || startsWith(file, "GIF89a")))
        return ImagingCorrupt;
    uint32_t packed = file[10];
    // With the top bit set, the low three bits hold the global colour table's depth less one: 0x91
    // gives 2 bits. Without a global table 8 is assumed.
    int32_t bits = (packed & 0x80) ? static_cast<int32_t>((packed & 7) + 1) : 8;
    return setHeader(header, little16(file, 6), little16(file, 8), bits);
}

int readPngHeader(ByteSpan file, PictureHeader& header) {
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
    // data and 4 of checksum.
    if (file.size() < 33 || !startsWith(file, "\x89PNG\r\n\x1a\n"))
        return ImagingCorrupt;
    if (big32(file, 8) != 13 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
        return ImagingCorrupt;
    uint32_t width = big32(file, 16);
    uint32_t height = big32(file, 20);
    int32_t bits = pngPixelBits(file[24], file[25]);
    if (bits == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return ImagingCorrupt;
    if (file[26] != 0 || file[27] != 0 || file[28] > 1)
        return ImagingUnsupported;  // compression, filter or interlace method unknown
    return setHeader(header, width, height, bits);
}

std::string pictureErrorText(int code, size_t size) {
    std::string text;
    if (code == ImagingNoGifWriter)
        text = "This build of the program cannot write GIF pictures; choose another format.";
    else if (code == ImagingMonochrome)
        text = "The conversion of this image is not supported. Try a color BMP instead of a monochrome BMP.";
    else if (isCorruptCode(code))
        text = formatText("The image format is unsupported or the image is corrupt (code: %d).", code);
    else
        text = formatText("Image processing library error (code: %d).", code);
    // Size counts a terminator's place as a C buffer would, hence the 1 taken off; 0 is tested
    // first because size - 1 would wrap around.
    return size == 0 ? text : utf8Cut(text, size - 1);
}

}  // namespace scrivan
