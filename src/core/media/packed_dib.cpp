// Packed bitmaps: reading the header fields with every read inside the block, the colour table and
// bits arithmetic, and the checks that keep a reader inside the bytes it was given.
#include "media/packed_dib.h"

#include <algorithm>
#include <cstdlib>

namespace scrivan {
namespace {

// Reads, checks and builds packed bitmaps, in which the header, colour table and pixel bits follow
// each other in one block. Field reads past the end of the block give 0, so the getters can be
// asked about a damaged block, but their answers are fit for use only once isWholePackedDib has
// accepted it. packedDibFromBmpFile strips the file header without checking the bitmap behind it,
// so that check comes after it. bmpFileFromPackedDib goes the other way.
uint32_t read16(ByteSpan bytes, size_t at) {
    if (at + 2 > bytes.size())
        return 0;
    return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t read32(ByteSpan bytes, size_t at) {
    if (at + 4 > bytes.size())
        return 0;
    // The top byte becomes unsigned before the shift, as 128 or more shifted by 24 would not fit a
    // signed int.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Nothing is checked here or in put32: the caller must have sized the vector to hold the field.
void put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A core header stores its sides in 16 bits and its colours in 3 bytes, so the getters ask this
// before choosing a field position. A block too short for a size field reads as size 0 and takes
// the info header's path.
bool isCore(ByteSpan dib) { return dibHeaderSize(dib) == CoreHeaderBytes; }

// A 32-bit field of an info header; 0 past the header's own size (a short header leaves it out).
uint32_t infoField(ByteSpan dib, size_t at) { return at + 4 <= dibHeaderSize(dib) ? read32(dib, at) : 0; }

bool isKnownDepth(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The largest bitmap accepted: 65535 pixels a side and 100 million pixels in all.
constexpr int64_t MaxDibSide = 65535;
// The side limit alone would let through about 4.3 billion pixels.
constexpr int64_t MaxDibPixels = 100'000'000;

}  // namespace

uint32_t dibHeaderSize(ByteSpan dib) { return read32(dib, 0); }

int32_t dibWidth(ByteSpan dib) { return static_cast<int32_t>(read16(dib, 4)); }

// Only the low 16 bits are read, so a height stored as -100 comes out as 65436; dibFullHeight
// keeps the sign.
int32_t dibHeight(ByteSpan dib) { return static_cast<int32_t>(read16(dib, isCore(dib) ? 6 : 8)); }

int32_t dibFullWidth(ByteSpan dib) {
    return isCore(dib) ? static_cast<int32_t>(read16(dib, 4)) : static_cast<int32_t>(read32(dib, 4));
}

int32_t dibFullHeight(ByteSpan dib) {
    return isCore(dib) ? static_cast<int32_t>(read16(dib, 6)) : static_cast<int32_t>(read32(dib, 8));
}

int32_t dibBitCount(ByteSpan dib) { return static_cast<int32_t>(read16(dib, isCore(dib) ? 10 : 14)); }

uint32_t dibCompression(ByteSpan dib) { return isCore(dib) ? DibRgb : infoField(dib, 16); }

// A count stored in an info header wins over the depth, so even a 24-bit bitmap may bring a colour
// table. The stored value is returned unbounded.
uint32_t dibColorCount(ByteSpan dib) {
    if (!isCore(dib))
        if (uint32_t used = infoField(dib, 32); used != 0)
            return used;
    switch (dibBitCount(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

size_t dibPaletteSize(ByteSpan dib) { return static_cast<size_t>(dibColorCount(dib)) * (isCore(dib) ? 3 : 4); }

size_t dibBitsOffset(ByteSpan dib) {
    // Three 4-byte colour masks follow a header of exactly this size when bit fields are used;
    // larger headers hold the masks within themselves.
    size_t masks = dibHeaderSize(dib) == InfoHeaderBytes && dibCompression(dib) == DibBitFields ? 12 : 0;
    return static_cast<size_t>(dibHeaderSize(dib)) + masks + dibPaletteSize(dib);
}

uint64_t dibRowBytes(int64_t width, int32_t bits) {
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, and 271 / 32 gives
    // 8 units, 32 bytes.
    return (static_cast<uint64_t>(std::llabs(width)) * static_cast<uint64_t>(bits) + 31) / 32 * 4;
}

uint64_t dibImageBytes(int64_t width, int64_t height, int32_t bits) {
    return dibRowBytes(width, bits) * static_cast<uint64_t>(std::llabs(height));
}

std::vector<uint8_t> initDibHeader(int32_t width, int32_t height, int32_t depth) {
    // The depth is rounded up to a supported one, 5 becoming 8, and anything above 8 becomes 24.
    int32_t bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    // The colour count stays 0, so dibColorCount goes by the depth. The caller has to add the
    // colour table and the bits.
    std::vector<uint8_t> header(InfoHeaderBytes, 0);
    put32(header, 0, InfoHeaderBytes);
    put32(header, 4, static_cast<uint32_t>(width));
    put32(header, 8, static_cast<uint32_t>(height));
    put16(header, 12, 1);
    put16(header, 14, static_cast<uint32_t>(bits));
    put32(header, 20, static_cast<uint32_t>(dibImageBytes(width, height, bits)));
    return header;
}

bool isWholePackedDib(ByteSpan dib) {
    uint32_t headerSize = dibHeaderSize(dib);
    // Width, height and bit count of an info header end at byte 16, so a shorter one cannot hold
    // them. Later fields may be left out and then read as 0.
    if (headerSize != CoreHeaderBytes && (headerSize < 16 || headerSize > dib.size()))
        return false;
    if (headerSize > dib.size())
        return false;
    int64_t width = dibFullWidth(dib);
    // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
    int64_t height = std::llabs(static_cast<int64_t>(dibFullHeight(dib)));
    int32_t bits = dibBitCount(dib);
    if (width <= 0 || height <= 0 || width > MaxDibSide || height > MaxDibSide || width * height > MaxDibPixels ||
        !isKnownDepth(bits))
        return false;
    uint32_t compression = dibCompression(dib);
    // A pixel of at most 8 bits can address no more than 256 colours.
    if (dibColorCount(dib) > 256 && bits <= 8)
        return false;
    uint64_t offset = dibBitsOffset(dib);
    // This must come before the subtraction, which is unsigned and would wrap to a huge room.
    if (offset > dib.size())
        return false;
    uint64_t room = dib.size() - offset;
    switch (compression) {
    case DibRgb:
    case DibBitFields: return dibImageBytes(width, height, bits) <= room;
    case DibRle8:
    case DibRle4: {
        // The length of run-length data does not follow from width and height, so the header has
        // to state it; a missing or zero size is refused.
        uint32_t imageSize = infoField(dib, 20);
        return imageSize > 0 && imageSize <= room && bits == (compression == DibRle8 ? 8 : 4);
    }
    default: return false;
    }
}

std::vector<uint8_t> packedDibFromBmpFile(ByteSpan file) {
    if (file.size() < BmpFileHeaderBytes || file[0] != 'B' || file[1] != 'M')
        return {};
    // The size stated in the file decides, not the block's length, so bytes after it are dropped,
    // and a file cut short of it is refused.
    uint64_t fileSize = read32(file, 2);
    if (fileSize <= BmpFileHeaderBytes || fileSize > file.size())
        return {};
    return std::vector<uint8_t>(file.begin() + BmpFileHeaderBytes, file.begin() + static_cast<ptrdiff_t>(fileSize));
}

std::vector<uint8_t> bmpFileFromPackedDib(ByteSpan dib) {
    std::vector<uint8_t> file(BmpFileHeaderBytes + dib.size(), 0);
    std::copy(dib.begin(), dib.end(), file.begin() + BmpFileHeaderBytes);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<uint32_t>(BmpFileHeaderBytes + dib.size()));
    // The offset is held to the end of the block, since an oversized colour count in the header
    // could place the bits beyond it.
    put32(file, 10, static_cast<uint32_t>(BmpFileHeaderBytes + std::min<uint64_t>(dibBitsOffset(dib), dib.size())));
    return file;
}

}  // namespace scrivan
