// Decoding pictures for the screen and the page, with the orientation a camera records applied.
#include "gui/platform/picture_decoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QImageReader>
#include <list>
#include <vector>

#include "media/packed_dib.h"
#include "media/picture_headers.h"

namespace scrivan {
namespace {

// Decoded pictures, most recently used first; the key is the bytes' size and hash.
struct CachedImage {
    size_t size;
    size_t hash;
    QImage image;
};
constexpr size_t MaxCachedImages = 24;
// Room for the largest picture decoded at eight bytes a pixel (16-bit colour with alpha), in MB.
constexpr int AllocationLimitMb = static_cast<int>(MaxDecodedPixels * 8 / (1024 * 1024)) + 16;

std::list<CachedImage>& imageCache() {
    static std::list<CachedImage> cache;
    return cache;
}

const char* readerFormat(int kind) {
    switch (kind) {
    case PictureBmp: return "BMP";
    case PictureJpeg: return "JPEG";
    case PictureGif: return "GIF";
    case PicturePng: return "PNG";
    default: return nullptr;
    }
}

bool tooManyPixels(QSize size) {
    return size.isValid() && int64_t{size.width()} * size.height() > MaxDecodedPixels;
}

// The size the reader's header gives, as the picture is seen.
QSize shownSize(QImageReader& reader) {
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QImage readOriented(QImageReader& reader, int& code) {
    reader.setAutoTransform(true);
    if (tooManyPixels(reader.size())) {
        code = ImagingTooLarge;
        return QImage();
    }
    reader.setAllocationLimit(AllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull())
        code = reader.error() == QImageReader::UnsupportedFormatError ? ImagingUnsupported : ImagingCorrupt;
    return image;
}

// Runs the action on a reader over the picture's bytes (a bitmap given its file header); false
// when the bytes cannot be a picture of their kind.
template <class Action>
bool withReader(const Picture& picture, Action action) {
    if (!picture.holdsPicture() || !readerFormat(picture.kind))
        return false;
    std::vector<uint8_t> file;
    if (picture.kind == PictureBmp) {
        if (!isWholePackedDib(picture.raw))
            return false;
        file = bmpFileFromPackedDib(picture.raw);
    }
    const std::vector<uint8_t>& bytes = picture.kind == PictureBmp ? file : picture.raw;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, readerFormat(picture.kind));
    action(reader);
    return true;
}

}  // namespace

QImage decodePicture(const Picture& picture, int* code) {
    if (!picture.holdsPicture() || !readerFormat(picture.kind)) {
        if (code)
            *code = ImagingCorrupt;
        return QImage();
    }
    size_t hash = qHashBits(picture.raw.data(), picture.raw.size());
    std::list<CachedImage>& cache = imageCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->size == picture.raw.size() && it->hash == hash) {
            cache.splice(cache.begin(), cache, it);
            if (code)
                *code = ImagingOk;
            return cache.front().image;
        }
    }
    int failure = ImagingCorrupt;
    QImage image;
    withReader(picture, [&](QImageReader& reader) { image = readOriented(reader, failure); });
    if (image.isNull()) {
        if (code)
            *code = failure;
        return image;
    }
    cache.push_front({picture.raw.size(), hash, image});
    if (cache.size() > MaxCachedImages)
        cache.pop_back();
    if (code)
        *code = ImagingOk;
    return image;
}

QImage decodePictureFile(const QString& path) {
    QImageReader reader(path);
    int code = ImagingOk;
    return readOriented(reader, code);
}

QSize shownPictureSize(const Picture& picture) {
    QSize size;
    withReader(picture, [&](QImageReader& reader) { size = shownSize(reader); });
    return size;
}

QSize shownPictureFileSize(const QString& path) {
    QImageReader reader(path);
    return shownSize(reader);
}

}  // namespace scrivan
