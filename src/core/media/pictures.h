// Picture records and their files: the kind of a picture's bytes, its size and depth from its
// header, reading a picture file or a block of bytes, copying and freeing, and the box a picture
// is drawn into. Decoding and drawing belong to the program (gui/platform).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "media/packed_dib.h"
#include "sheet/picture.h"

namespace scrivan {

// The largest picture file or block read.
constexpr long long MaxPictureBytes = 64ll << 20;
// Bytes detectPictureKind looks at.
constexpr size_t PictureKindBytes = 10;

// 2 when the four bytes at offset 6 are "JFIF" or the file begins with a JPEG's start-of-image
// marker and a segment's marker (a camera's Exif block, Adobe's, tables...), else 3 when the file
// begins "GIF", else 4 when the three bytes at offset 1 are "PNG", else 1 (a bitmap). PictureNone
// for fewer than 10 bytes.
int detectPictureKind(ByteSpan bytes);
// Sets kind, width, height and depth from raw: a bitmap's info header (which must describe a whole
// packed bitmap), else the header reader of the kind. ImagingOk, or the failure code.
int readPictureInfoCode(Picture& picture);
bool readPictureInfo(Picture& picture);
// Takes the bytes as a picture: the record is emptied, filled and its info read; on failure it is
// left empty. Fewer bytes than a header needs, or a block larger than MaxPictureBytes, fail.
bool readPictureBody(std::vector<uint8_t> bytes, Picture& picture);
// Reads count bytes from the file's position as a picture; a count of -1, or a file that ends
// sooner, fails with the record empty.
bool readPictureBody(std::FILE* file, Picture& picture, long long count);
// A picture file: a ".bmp" (its packed bitmap, as many bytes as its file-size field says, which
// must lie inside the file) or a whole JPEG, GIF or PNG file. False leaves the record untouched.
bool loadPictureFile(std::string_view path, Picture& picture);
// The destination (an empty record) gets a copy of the source's bytes and fields. A source
// without a picture leaves it alone. True.
bool copyPicture(const Picture& source, Picture& destination);
// Empties the record's bytes; the other fields keep their values.
void freePicture(Picture& picture);
inline int32_t pictureWidth(const Picture& picture) { return picture.width; }
inline int32_t pictureHeight(const Picture& picture) { return picture.height; }

// Where a picture of the size lands in a box at 0, 0: its own size, or, when it is larger than
// the box or fit is set, scaled by the smaller of the two ratios (rounded); with centre, moved to
// the middle (halves truncated toward zero).
struct PictureBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
PictureBox fitPictureBox(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, bool fit, bool centre);

// The picture as the bytes of a file of its own kind (a bitmap gains its file header).
std::vector<uint8_t> pictureFileBytes(const Picture& picture);
// The usual extension of a kind's files: "bmp", "jpg", "gif", "png"; empty for none.
std::string_view pictureExtension(int kind);

}  // namespace scrivan
