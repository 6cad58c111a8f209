// Decoding a Picture record into the pixels shown and printed: a bitmap from its packed form, the
// other kinds with QImageReader, a camera's orientation tag applied so that a photo stands as it was
// taken. Every road that shows or prints a picture decodes through here.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

#include "sheet/picture.h"

namespace scrivan {

// The most pixels a picture may have to be decoded (8192 x 8192): larger ones are refused with
// ImagingTooLarge before their pixels are read.
inline constexpr int64_t MaxDecodedPixels = int64_t{8192} * 8192;

// The picture's pixels as they are meant to be seen; a null image after a failure, with the imaging
// code in code when given. The stored bytes stay as they are. Decoded images are kept in a small
// cache keyed by the picture's bytes, so a picture drawn again is not decoded again.
QImage decodePicture(const Picture& picture, int* code = nullptr);
// A picture file (one a template names) decoded the same way.
QImage decodePictureFile(const QString& path);

// The picture's width and height as it is seen (a photo turned a quarter by its orientation tag
// swaps them), or an invalid size when its header does not read.
QSize shownPictureSize(const Picture& picture);
// The size a picture file's header gives, turned the same way; an invalid size when it does not read.
QSize shownPictureFileSize(const QString& path);

}  // namespace scrivan
