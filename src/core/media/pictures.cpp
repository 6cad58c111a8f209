// Picture records: kind detection, header info, reading bytes and files with every count checked
// against what is there, and the fit arithmetic of drawing.
#include "media/pictures.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/numbers.h"
#include "files/files.h"
#include "media/picture_headers.h"

namespace scrivan {

namespace {

// A JPEG starts with its start-of-image marker and a segment's marker: an application segment
// (JFIF, Exif, Adobe's), tables, a comment or a frame header.
bool startsLikeJpeg(ByteSpan bytes) {
    // Reads four bytes unchecked; detectPictureKind tests the length first.
    if (bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return false;
    uint8_t marker = bytes[3];
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB || marker == 0xC4 || marker == 0xDD ||
           marker == 0xFE || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC);
}

}  // namespace

// Looks at the opening bytes only, so a kind is a guess that the header readers must confirm.
// PictureBmp is the answer for anything unrecognised, because a packed bitmap has no signature of
// its own.
int detectPictureKind(ByteSpan bytes) {
    if (bytes.size() < PictureKindBytes)
        return PictureNone;
    if (std::memcmp(bytes.data() + 6, "JFIF", 4) == 0 || startsLikeJpeg(bytes))
        return PictureJpeg;
    if (std::memcmp(bytes.data(), "GIF", 3) == 0)
        return PictureGif;
    if (std::memcmp(bytes.data() + 1, "PNG", 3) == 0)
        return PicturePng;
    return PictureBmp;
}

// Sets the kind even on failure, but the size and depth only on success. PictureNone matches no
// reader and keeps the corrupt code.
int readPictureInfoCode(Picture& picture) {
    ByteSpan raw(picture.raw);
    picture.kind = detectPictureKind(raw);
    PictureHeader header;
    int code = ImagingCorrupt;
    switch (picture.kind) {
    case PictureBmp:
        if (isWholePackedDib(raw)) {
            // A top-down bitmap stores a negative height; the picture record holds its size
            // without the sign.
            header = {dibFullWidth(raw), std::abs(dibFullHeight(raw)), dibBitCount(raw)};
            code = ImagingOk;
        }
        break;
    case PictureJpeg: code = readJpegHeader(raw, header); break;
    case PictureGif: code = readGifHeader(raw, header); break;
    case PicturePng: code = readPngHeader(raw, header); break;
    default: break;
    }
    if (code == ImagingOk) {
        picture.width = header.width;
        picture.height = header.height;
        picture.bitsPerPixel = header.bitsPerPixel;
    }
    return code;
}

bool readPictureInfo(Picture& picture) { return readPictureInfoCode(picture) == ImagingOk; }

// Takes over the bytes and checks them as a picture. The caller's picture is reset first, so its
// former content is lost on failure too.
bool readPictureBody(std::vector<uint8_t> bytes, Picture& picture) {
    picture = Picture{};
    if (bytes.size() < PictureKindBytes || bytes.size() > static_cast<size_t>(MaxPictureBytes))
        return false;
    picture.raw = std::move(bytes);
    if (readPictureInfo(picture))
        return true;
    freePicture(picture);
    return false;
}

// Reads count bytes from the file's current position, which loadPictureFile sets: after the file
// header for a bitmap, at the start for other kinds.
bool readPictureBody(std::FILE* file, Picture& picture, long long count) {
    picture = Picture{};
    if (!file || count < static_cast<long long>(PictureKindBytes) || count > MaxPictureBytes)
        return false;
    // A count the file cannot hold fails before a buffer of that size is made: a bitmap's header
    // can claim megabytes in a file of a few hundred bytes.
    long position = std::ftell(file);
    long long size = getFileSize(file);
    // When the position or size cannot be told, this test is passed over and the short read below
    // catches a count that is too large.
    if (position >= 0 && size >= 0 && count > size - position)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    return readPictureBody(std::move(bytes), picture);
}

bool loadPictureFile(std::string_view path, Picture& picture) {
    FileHandle file = openFile(path, FileAccess::Read);
    if (!file)
        return false;
    uint8_t head[BmpFileHeaderBytes];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return false;
    long long count = 0;
    if (head[0] == 'B' && head[1] == 'M') {
        uint32_t fileSize = head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<uint32_t>(head[5]) << 24);
        // A size field of 1000 gives a count of 986 bytes after the header. One below 14 makes the
        // count negative, and readPictureBody refuses it.
        count = static_cast<long long>(fileSize) - static_cast<long long>(BmpFileHeaderBytes);
    } else {
        // Without "BM", the bitmap kind means only that no signature was recognised, so the file
        // is refused.
        if (detectPictureKind(ByteSpan(head, sizeof head)) == PictureBmp)
            return false;
        count = getFileSize(file.get());
        // The other kinds keep their whole file in raw, so the bytes already taken for the head
        // must be read again.
        if (std::fseek(file.get(), 0, SEEK_SET) != 0)
            return false;
    }
    // Reads into a local record, because readPictureBody resets its target; the caller's picture
    // changes only once the load has succeeded.
    Picture read;
    if (!readPictureBody(file.get(), read, count))
        return false;
    picture = std::move(read);
    return true;
}

// An empty source counts as success and leaves the destination untouched. The two must be
// different objects, since the destination is reset before the source's bytes are copied.
bool copyPicture(const Picture& source, Picture& destination) {
    if (!source.holdsPicture())
        return true;
    destination = Picture{};
    destination.raw = source.raw;
    destination.kind = source.kind;
    destination.width = source.width;
    destination.bitsPerPixel = source.bitsPerPixel;
    destination.height = source.height;
    return true;
}

// Drops the bytes and asks for their memory back, which clear() alone would not do. The kind, size
// and depth stay as they were.
void freePicture(Picture& picture) {
    picture.raw.clear();
    picture.raw.shrink_to_fit();
}

// Without fit a picture is only ever shrunk, and one that already fits keeps its size; with fit it
// is enlarged as well.
PictureBox fitPictureBox(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, bool fit, bool centre) {
    PictureBox box{0, 0, width, height};
    if (width <= 0 || height <= 0)
        return PictureBox{};
    if (fit || width > boxWidth || height > boxHeight) {
        double rx = static_cast<double>(boxWidth) / width;
        double ry = static_cast<double>(boxHeight) / height;
        // The smaller ratio keeps both sides inside the box. 400 by 200 in a box of 100 by 100 has
        // ratios 0.25 and 0.5, so it becomes 100 by 50 and, when centred, sits at 0, 25.
        double ratio = ry < rx ? ry : rx;
        // A negative box side gives a negative size, which may pass the integer range.
        box.width = truncatedInt(width * ratio + 0.5);
        box.height = truncatedInt(height * ratio + 0.5);
    }
    if (centre) {
        // The subtraction is done in 64 bits because a large negative size taken from the box side
        // could pass the 32-bit range.
        box.x = static_cast<int32_t>((int64_t{boxWidth} - box.width) / 2);
        box.y = static_cast<int32_t>((int64_t{boxHeight} - box.height) / 2);
    }
    return box;
}

// Undoes what loading did: a bitmap's raw bytes lack the 14-byte file header and get one here,
// while the other kinds already are whole files.
std::vector<uint8_t> pictureFileBytes(const Picture& picture) {
    if (picture.kind == PictureBmp)
        return bmpFileFromPackedDib(picture.raw);
    return picture.raw;
}

std::string_view pictureExtension(int kind) {
    switch (kind) {
    case PictureBmp: return "bmp";
    case PictureJpeg: return "jpg";
    case PictureGif: return "gif";
    case PicturePng: return "png";
    default: return {};
    }
}

}  // namespace scrivan
