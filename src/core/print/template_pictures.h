// Pictures of print templates read from files: the bytes of a picture file as a Picture, kind by
// kind, without decoding it (the canvas decodes what it draws).
#pragma once

#include <string>

#include "sheet/picture.h"

namespace scrivan {

// The largest picture file read.
constexpr long long MaxPictureFileBytes = 64ll << 20;

// A BMP file (its packed bitmap after the 14-byte file header), or a whole JPEG, GIF or PNG file.
// False, with the picture untouched, when the file cannot be read or is none of these.
bool readPictureFile(const std::string& path, Picture& picture);

}  // namespace scrivan
