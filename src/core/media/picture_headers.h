// The header readers of picture files (JPEG, GIF, PNG): size and depth from the first bytes of
// the file, every read inside the bytes given, and the codes and texts of imaging failures.
#pragma once

#include <cstdint>
#include <string>

#include "media/packed_dib.h"

namespace scrivan {

// What a header gives.
struct PictureHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

// Imaging codes: 0 success, negative failures. pictureErrorText turns them into the user's text.
enum ImagingCode : int {
    ImagingOk = 0,
    ImagingBadFormat = -11,      // a target format that is not one of the four
    ImagingCorrupt = -14,        // the bytes are not a picture of their kind, or are cut short
    ImagingTooLarge = -19,       // larger than the program draws
    ImagingUnsupported = -20,    // a variant of the kind that cannot be decoded
    ImagingNoMemory = -18,
    ImagingMonochrome = -26,     // a conversion that is not supported for this image
    ImagingWriteFailed = -30,    // the file or the memory could not be written
    ImagingNoGifWriter = -31,    // this build cannot write GIF
};

// The largest picture read: 65535 pixels a side and 100 million pixels in all.
constexpr int64_t MaxPictureSide = 65535;
constexpr int64_t MaxPicturePixels = 100'000'000;

// Each reads the whole file's bytes; ImagingOk with the header filled, or the failure.
int readJpegHeader(ByteSpan file, PictureHeader& header);
int readGifHeader(ByteSpan file, PictureHeader& header);
int readPngHeader(ByteSpan file, PictureHeader& header);

// The user's text for an imaging code, cut at size - 1 characters (size 0: no limit).
std::string pictureErrorText(int code, size_t size = 0);

}  // namespace scrivan
