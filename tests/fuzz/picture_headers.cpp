// Fuzz target of the picture header readers and the packed-bitmap checks. Input: any bytes, read
// as a JPEG, a GIF, a PNG and a packed bitmap. A header that reads gives a size inside the limits;
// a block taken as a whole packed bitmap holds its colour table and bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/packed_dib.h"
#include "media/picture_headers.h"
#include "media/pictures.h"

namespace {

using namespace scrivan;

void checkHeader(int code, const PictureHeader& header) {
    if (code > 0)
        std::abort();
    if (code == ImagingOk && (header.width <= 0 || header.height <= 0 || header.width > MaxPictureSide ||
                              header.height > MaxPictureSide ||
                              static_cast<int64_t>(header.width) * header.height > MaxPicturePixels ||
                              header.bitsPerPixel <= 0 || header.bitsPerPixel > 64))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSpan bytes(data, size);
    PictureHeader header;
    checkHeader(readJpegHeader(bytes, header), header);
    checkHeader(readGifHeader(bytes, header), header);
    checkHeader(readPngHeader(bytes, header), header);
    if (isWholePackedDib(bytes)) {
        uint64_t bits = dibBitsOffset(bytes);
        if (bits > size || dibFullWidth(bytes) <= 0 || dibFullHeight(bytes) == 0)
            std::abort();
        uint32_t compression = dibCompression(bytes);
        if ((compression == DibRgb || compression == DibBitFields) &&
            bits + dibImageBytes(dibFullWidth(bytes), dibFullHeight(bytes), dibBitCount(bytes)) > size)
            std::abort();
    }
    PictureBox box = fitPictureBox(size > 0 ? data[0] + 1 : 1, size > 1 ? data[1] + 1 : 1, size > 2 ? data[2] : 0,
                                   size > 3 ? data[3] : 0, size > 4 && (data[4] & 1), size > 4 && (data[4] & 2));
    if (box.width < 0 || box.height < 0)
        std::abort();
    return 0;
}
