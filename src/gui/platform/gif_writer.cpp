// GIF writing with giflib: the image converted to 8-bit indexed colour (transparent pixels laid on
// white), one screen and one image descriptor, the rows in order.
#include "gui/platform/gif_writer.h"

#include <QPainter>

#include "media/picture_headers.h"

#ifdef SCRIVAN_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace scrivan {

#ifdef SCRIVAN_HAVE_GIFLIB
namespace {

// Encodes a QImage as GIF data in memory through giflib. writeGif flattens the picture to at most
// 256 palette colours, opens an encoder, writes the header and rows, then closes it. giflib hands
// over each finished piece through appendBytes, which finds the output vector in the UserData
// given to EGifOpen, so that vector must outlive the close. Without giflib, writeGif only reports
// ImagingNoGifWriter.
int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

QImage indexedImage(const QImage& image) {
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // An image already in this format keeps its own palette and pixel indices; an empty colour
    // table forces a conversion.
    if (flat.format() == QImage::Format_Indexed8 && flat.colorCount() > 0 && flat.colorCount() <= 256)
        return flat;
    return flat.convertToFormat(QImage::Format_Indexed8);
}

// The colour table, its size a power of two from 2 to 256 as GIF requires.
ColorMapObject* colourMap(const QImage& image) {
    // 5 colours give a table of 8, 200 give 256, and 0 or 1 still give 2; the unused entries stay
    // black.
    int size = 2;
    while (size < image.colorCount())
        size *= 2;
    std::vector<GifColorType> colours(static_cast<size_t>(size), GifColorType{0, 0, 0});
    for (int i = 0; i < image.colorCount(); ++i) {
        QRgb rgb = image.color(i);
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                                           static_cast<GifByteType>(qBlue(rgb))};
    }
    return GifMakeMapObject(size, colours.data());
}

int writeRows(GifFileType* gif, const QImage& image, ColorMapObject* map) {
    // The null map in the image descriptor makes the picture use the screen's colour table.
    if (EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_ERROR)
        return ImagingWriteFailed;
    // Rows go one by one because QImage may pad each scan line beyond the image width.
    for (int y = 0; y < image.height(); ++y)
        if (EGifPutLine(gif, const_cast<GifByteType*>(image.constScanLine(y)), image.width()) == GIF_ERROR)
            return ImagingWriteFailed;
    return ImagingOk;
}

}  // namespace

int writeGif(const QImage& image, std::vector<uint8_t>& bytes) {
    if (image.isNull())
        return ImagingCorrupt;
    QImage indexed = indexedImage(image);
    if (indexed.isNull())
        return ImagingNoMemory;
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &error);
    if (!gif)
        return ImagingWriteFailed;
    ColorMapObject* map = colourMap(indexed);
    int code = map ? writeRows(gif, indexed, map) : ImagingNoMemory;
    // The encoder keeps a copy of its own, so the map is freed here on every path.
    GifFreeMapObject(map);
    // The close writes the trailer and frees the encoder, so it runs after a failure too; the
    // earlier error code then wins.
    if (EGifCloseFile(gif, &error) == GIF_ERROR && code == ImagingOk)
        code = ImagingWriteFailed;
    // The caller's bytes change only on full success.
    if (code == ImagingOk)
        bytes = std::move(out);
    return code;
}

#else

int writeGif(const QImage&, std::vector<uint8_t>&) { return ImagingNoGifWriter; }

#endif

}  // namespace scrivan
