// Picture: a picture held as the bytes it was read from, with its kind and size.
#pragma once

#include <cstdint>
#include <vector>

namespace scrivan {

enum PictureKind : int32_t {
    PictureNone = 0,  // only in an empty record
    PictureBmp = 1,   // a packed device-independent bitmap
    PictureJpeg = 2,
    PictureGif = 3,
    PicturePng = 4,
};

// Holds a picture exactly when raw is not empty. Decoded pixels belong to whoever draws it.
struct Picture {
    int32_t kind = PictureNone;
    int32_t width = 0;
    int32_t bitsPerPixel = 0;
    int32_t height = 0;
    std::vector<uint8_t> raw;  // a BMP without its 14-byte file header; other kinds the whole file

    bool holdsPicture() const { return !raw.empty(); }
    int32_t rawSize() const { return static_cast<int32_t>(raw.size()); }
};

}  // namespace scrivan
