// Small picture files built byte by byte for the tests: packed bitmaps, and the headers of PNG,
// GIF and JPEG files, each a few dozen bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace scrivan::test {

using Bytes = std::vector<uint8_t>;

inline void putLittle(Bytes& bytes, size_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void appendBig(Bytes& bytes, uint64_t value, size_t width) {
    for (size_t i = width; i-- > 0;)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void append(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// A packed bitmap with a 40-byte info header: the colour table of `colours` entries (0: the
// depth's own count is implied) and `bitsBytes` bytes of pixel bits (-1: exactly what the rows need).
inline Bytes packedDib(int32_t width, int32_t height, int bits, uint32_t colours = 0, long bitsBytes = -1,
                       uint32_t compression = 0) {
    Bytes dib(40, 0);
    putLittle(dib, 0, 40, 4);
    putLittle(dib, 4, static_cast<uint32_t>(width), 4);
    putLittle(dib, 8, static_cast<uint32_t>(height), 4);
    putLittle(dib, 12, 1, 2);
    putLittle(dib, 14, static_cast<uint32_t>(bits), 2);
    putLittle(dib, 16, compression, 4);
    putLittle(dib, 32, colours, 4);
    uint32_t entries = colours ? colours : bits <= 8 ? 1u << bits : 0u;
    size_t rowBytes = (static_cast<size_t>(width < 0 ? -width : width) * static_cast<size_t>(bits) + 31) / 32 * 4;
    size_t rows = static_cast<size_t>(height < 0 ? -height : height);
    size_t pixels = bitsBytes < 0 ? rowBytes * rows : static_cast<size_t>(bitsBytes);
    putLittle(dib, 20, pixels, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t grey = static_cast<uint8_t>(entries > 1 ? i * 255 / (entries - 1) : 0);
        dib.insert(dib.end(), {grey, grey, grey, 0});
    }
    for (size_t i = 0; i < pixels; ++i)
        dib.push_back(static_cast<uint8_t>(i * 37));
    return dib;
}

// The packed bitmap as a ".bmp" file, its file-size field set to size (0: the true size).
inline Bytes bmpFile(const Bytes& dib, uint32_t sizeField = 0) {
    Bytes file(14 + dib.size(), 0);
    std::copy(dib.begin(), dib.end(), file.begin() + 14);
    file[0] = 'B';
    file[1] = 'M';
    putLittle(file, 2, sizeField ? sizeField : static_cast<uint32_t>(14 + dib.size()), 4);
    return file;
}

// The signature and IHDR chunk of a PNG (no image data: enough for the header reader).
inline Bytes pngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendBig(png, 13, 4);
    append(png, "IHDR");
    appendBig(png, width, 4);
    appendBig(png, height, 4);
    png.insert(png.end(), {depth, colourType, 0, 0, interlace});
    appendBig(png, 0, 4);  // the CRC, which the header reader does not check
    return png;
}

// A GIF's header and logical screen descriptor.
inline Bytes gifHeader(uint16_t width, uint16_t height, uint8_t packed) {
    Bytes gif;
    append(gif, "GIF89a");
    gif.insert(gif.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height),
                           static_cast<uint8_t>(height >> 8), packed, 0, 0});
    return gif;
}

// A JPEG's start, its JFIF APP0 segment, then a frame header of the marker (C0 baseline, C2
// progressive) with the components; without a frame header when frame is 0.
inline Bytes jpegHeader(uint16_t width, uint16_t height, uint8_t components, uint8_t frame = 0xC0) {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
    append(jpeg, std::string("JFIF\0", 5));
    jpeg.insert(jpeg.end(), {1, 1, 0, 0, 1, 0, 1, 0, 0});
    if (frame != 0) {
        jpeg.insert(jpeg.end(), {0xFF, frame});
        appendBig(jpeg, 8u + 3u * components, 2);
        jpeg.push_back(8);
        appendBig(jpeg, height, 2);
        appendBig(jpeg, width, 2);
        jpeg.push_back(components);
        for (uint8_t c = 1; c <= components; ++c)
            jpeg.insert(jpeg.end(), {c, 0x11, 0});
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

}  // namespace scrivan::test
