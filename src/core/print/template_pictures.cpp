// Reading picture files into Picture records: the kind from the first bytes, a BMP without its
// file header, every size bounded by the file.
#include "print/template_pictures.h"

#include <cstring>
#include <fstream>

#include "files/paths.h"

namespace scrivan {
namespace {

// Loads a picture file by looking at its first 14 bytes: a BMP keeps what follows its file header,
// other known kinds are kept whole. The bytes go into a local Picture that replaces the caller's
// only after the last read succeeded.
constexpr size_t BmpFileHeaderBytes = 14;

// Needs at least 10 readable bytes. PictureBmp here means that no signature matched, since the
// caller has already tested for "BM".
int detectPictureKind(const uint8_t* bytes) {
    if (std::memcmp(bytes + 6, "JFIF", 4) == 0)
        return PictureJpeg;
    if (std::memcmp(bytes, "GIF", 3) == 0)
        return PictureGif;
    if (std::memcmp(bytes + 1, "PNG", 3) == 0)
        return PicturePng;
    return PictureBmp;
}

}  // namespace

bool readPictureFile(const std::string& path, Picture& picture) {
    std::ifstream file(locateFile(path), std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    long long size = static_cast<long long>(file.tellg());
    file.seekg(0);
    uint8_t head[BmpFileHeaderBytes];
    if (size < static_cast<long long>(BmpFileHeaderBytes) || size > MaxPictureFileBytes ||
        !file.read(reinterpret_cast<char*>(head), BmpFileHeaderBytes))
        return false;
    Picture read;
    long long count = 0;
    if (head[0] == 'B' && head[1] == 'M') {
        // The size is little-endian; the top byte is widened first so its shift cannot reach a
        // sign bit.
        uint32_t fileSize = head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<uint32_t>(head[5]) << 24);
        // A stated size of 1000 leaves 986 bytes to read.
        count = static_cast<long long>(fileSize) - static_cast<long long>(BmpFileHeaderBytes);
        read.kind = PictureBmp;
    } else {
        read.kind = detectPictureKind(head);
        if (read.kind == PictureBmp)
            return false;
        count = size;
        file.seekg(0);
    }
    // Checked before the resize, so a false size cannot allocate more than the file's length.
    if (count <= 0 || count > size)
        return false;
    read.raw.resize(static_cast<size_t>(count));
    if (!file.read(reinterpret_cast<char*>(read.raw.data()), static_cast<std::streamsize>(count)))
        return false;
    picture = std::move(read);
    return true;
}

}  // namespace scrivan
