// Packed device-independent bitmaps: one block of a header (a 12-byte core header or an info
// header of 40 bytes or more), the colour table and the bottom-up pixel rows padded to 4 bytes, as
// the clipboard's DIB format and a ".bmp" file after its 14-byte file header carry them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace scrivan {

using ByteSpan = std::span<const uint8_t>;

constexpr size_t BmpFileHeaderBytes = 14;
constexpr uint32_t CoreHeaderBytes = 12;
constexpr uint32_t InfoHeaderBytes = 40;
// The compressions of an info header that this layout names.
constexpr uint32_t DibRgb = 0, DibRle8 = 1, DibRle4 = 2, DibBitFields = 3;

// Fields of the header. Each reads 0 where the block is too short to hold the field.
uint32_t dibHeaderSize(ByteSpan dib);
// 16-bit width and height: a core header's own fields, the low 16 bits of an info header's.
int32_t dibWidth(ByteSpan dib);
int32_t dibHeight(ByteSpan dib);
// The full 32-bit fields of an info header (a core header's 16-bit ones); a top-down bitmap's
// height is negative.
int32_t dibFullWidth(ByteSpan dib);
int32_t dibFullHeight(ByteSpan dib);
int32_t dibBitCount(ByteSpan dib);
uint32_t dibCompression(ByteSpan dib);
// Entries of the colour table: the used-colours count of an info header when not 0, else 2, 16
// or 256 for 1, 4 and 8 bits per pixel, and none for other depths.
uint32_t dibColorCount(ByteSpan dib);
// Bytes of the colour table: 3 per entry after a core header, 4 after an info header.
size_t dibPaletteSize(ByteSpan dib);
// Where the pixel bits begin: header, the three colour masks of a 40-byte bit-field header, the
// colour table.
size_t dibBitsOffset(ByteSpan dib);
// Bytes of one row of the bits and of all rows, rows padded to 4 bytes.
uint64_t dibRowBytes(int64_t width, int32_t bits);
uint64_t dibImageBytes(int64_t width, int64_t height, int32_t bits);

// A 40-byte info header for a bitmap of the size and depth: 1, 4, 8 bits for depths up to 1, 4,
// 8, else 24; no compression; the image size of padded rows.
std::vector<uint8_t> initDibHeader(int32_t width, int32_t height, int32_t depth);

// Whether the block is a whole packed bitmap: a header size of 12 or at least 16 that fits the
// block, a known depth, a positive size, and a colour table and bits that lie inside the block
// (for compressed bits, the image-size field).
bool isWholePackedDib(ByteSpan dib);

// A ".bmp" file's packed bitmap: the bytes after the 14-byte file header, as many as its file-size
// field says. Empty when the file does not begin "BM" or its size field is below the header or
// beyond the bytes.
std::vector<uint8_t> packedDibFromBmpFile(ByteSpan file);
// The packed bitmap as a ".bmp" file: the file header, then the block.
std::vector<uint8_t> bmpFileFromPackedDib(ByteSpan dib);

}  // namespace scrivan
