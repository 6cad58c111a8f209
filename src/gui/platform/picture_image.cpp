// Decoding, drawing, writing and encoding pictures with Qt's image readers and writers, GIF
// written through giflib; and the services the core calls for pictures.
#include "gui/platform/picture_image.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <utility>

#include "base/messages.h"
#include "files/files.h"
#include "filters/filter_pictures.h"
#include "gui/platform/gif_writer.h"
#include "media/packed_dib.h"
#include "media/picture_headers.h"
#include "media/pictures.h"
#include "sheet/sheet_read_support.h"

namespace scrivan {
namespace {

// A 1-bit image is widened to 8 bits (its two colours kept) before JPEG takes it.
QImage imageForFormat(const QImage& image, int format) {
    if (format == PictureJpeg && image.depth() == 1)
        return image.convertToFormat(QImage::Format_Indexed8);
    return image;
}

// Writes into a memory buffer first, so bytes is replaced only after the writer succeeds; a failed
// write leaves it as it was.
int writeWithQt(const QImage& image, const char* format, int quality, std::vector<uint8_t>& bytes) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's own default in place, which is how BMP and PNG are
    // written.
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return writer.error() == QImageWriter::UnsupportedFormatError ? ImagingUnsupported : ImagingWriteFailed;
    bytes.assign(data.begin(), data.end());
    return ImagingOk;
}

// The hook's result is an int, 1 for a picture whose header reads and 0 otherwise. The header must
// be read first, because orientPictureSize compares the seen size with the record's width and
// height.
int storedPictureInfo(Picture& picture) {
    if (!readPictureInfo(picture))
        return 0;
    orientPictureSize(picture);
    return 1;
}

// A picture asked for in its own format keeps its bytes; others are converted.
bool encodeForFilter(const Picture& picture, int format, std::vector<uint8_t>& bytes, std::string& error) {
    // Going through the stored bytes here avoids decoding and encoding again, which would cost a
    // JPEG some quality each time.
    if (storedPictureKind(picture) == format)
        return encodePictureAsStored(picture, format, bytes, error);
    return encodePicture(picture, format, bytes, error);
}

}  // namespace

bool loadDecodedPictureFile(const std::string& path, Picture& picture, std::string* tooLarge) {
    Picture read;
    // Everything happens on a local record that is moved out only at the end, so a failure at
    // either step leaves the caller's picture alone. The decode result itself is dropped; it
    // serves as the test that the pixel data is whole.
    if (loadPictureFile(path, read) && !decodePicture(read).isNull()) {
        orientPictureSize(read);
        picture = std::move(read);
        return true;
    }
    // Any failure arrives here, so the size is read again from the file's header to tell an
    // oversized picture from a damaged one. A header that does not read gives an invalid size,
    // which is not counted as refused, and tooLarge stays untouched.
    if (tooLarge) {
        QSize size = shownPictureFileSize(QString::fromStdString(path));
        if (pictureSizeRefused(size))
            *tooLarge = pictureTooLargeText(path, size);
    }
    return false;
}

bool pictureSizeRefused(QSize size) {
    // The product is taken in 64 bits because two int sides can overflow: 65535 x 65535 is
    // 4,294,836,225. Both limits are inclusive, so 8192 x 8192 passes, while 70000 x 10 has only
    // 700,000 pixels and is refused for its width.
    return size.isValid() && (int64_t{size.width()} * size.height() > MaxDecodedPixels ||
                              size.width() > MaxPictureSide || size.height() > MaxPictureSide);
}

namespace {

std::string tooLargeText(const std::string& picture, QSize size) {
    // The limits are written out as words in the text below, so changing either constant stops the
    // build here until the text is changed too.
    static_assert(MaxDecodedPixels == 67'108'864 && MaxPictureSide == 65535, "the text names the limits");
    return formatText("%s is too large to read: %d x %d pixels. A picture may have at most "
                      "67,108,864 pixels (8192 x 8192) and 65535 on a side.",
                      picture.c_str(), size.width(), size.height());
}

}  // namespace

std::string pictureTooLargeText(const std::string& path, QSize size) {
    return tooLargeText("The picture '" + path + "'", size);
}

std::string pastedPictureTooLargeText(QSize size) { return tooLargeText("The picture on the clipboard", size); }

void orientPictureSize(Picture& picture) {
    QSize shown = shownPictureSize(picture);
    // Swaps only when the seen size is exactly the record's size turned: a record of 4000 x 3000
    // seen as 3000 x 4000 becomes 3000 x 4000. A second call then finds the sizes equal and does
    // nothing, so calling this repeatedly does not turn the record back.
    if (shown.isValid() && shown != QSize(picture.width, picture.height) && shown == QSize(picture.height, picture.width))
        std::swap(picture.width, picture.height);
}

bool drawPicture(QPainter& painter, const Picture& picture, const QRect& box, bool fit, bool centre) {
    QImage image = decodePicture(picture);
    if (image.isNull())
        return false;
    // The fitted box is relative to the given box, so its offset is added to the box's corner to
    // get painter coordinates.
    PictureBox drawn = fitPictureBox(image.width(), image.height(), box.width(), box.height(), fit, centre);
    QRect target(box.left() + drawn.x, box.top() + drawn.y, drawn.width, drawn.height);
    painter.save();
    // Smoothing is asked for only when the picture is scaled; at its own size the pixels are
    // copied one to one. The save and restore around it keep the hint from leaking into the
    // caller's painter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != image.size());
    if (target.size() == image.size())
        painter.drawImage(target.topLeft(), image);
    else
        painter.drawImage(target, image);
    painter.restore();
    return true;
}

int encodePictureMemory(const QImage& image, int format, std::vector<uint8_t>& bytes) {
    switch (format) {
    case PictureBmp: return writeWithQt(image, "BMP", -1, bytes);
    case PictureJpeg: return writeWithQt(imageForFormat(image, format), "JPEG", 75, bytes);
    case PictureGif: return writeGif(image, bytes);
    case PicturePng: return writeWithQt(image, "PNG", -1, bytes);
    default: return ImagingBadFormat;
    }
}

bool encodePicture(const Picture& picture, int format, std::vector<uint8_t>& bytes, std::string& error) {
    int code = ImagingOk;
    QImage image = decodePicture(picture, &code);
    // A failed decode has already put its reason in code, so the writer is skipped and that reason
    // reaches the error text. On success code takes the writer's result instead.
    if (!image.isNull())
        code = encodePictureMemory(image, format, bytes);
    if (code == ImagingOk)
        return true;
    error = pictureErrorText(code);
    return false;
}

bool savePictureFile(const std::string& path, const Picture& picture, int format, std::string& error) {
    std::vector<uint8_t> bytes;
    // The picture is encoded completely in memory before the path is touched, so a decoding or
    // encoding failure leaves an existing file as it is.
    if (!encodePicture(picture, format, bytes, error))
        return false;
    std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (saveFileReplacing(path, data))
        return true;
    error = "The picture file " + path + " could not be written.";
    return false;
}

Picture pictureOfImage(const QImage& image) {
    QImage rgb = image;
    // The record made here is 24-bit and has no alpha, so transparent parts are painted over white
    // first.
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    }
    rgb = rgb.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> dib = initDibHeader(rgb.width(), rgb.height(), 24);
    size_t rowBytes = static_cast<size_t>(dibRowBytes(rgb.width(), 24));
    // Bitmap rows are padded to a multiple of four bytes: a row 5 pixels wide has 15 bytes of
    // colour and takes 16. Filling with zeros leaves the padding defined, since the loop writes
    // only the colour bytes.
    dib.resize(dib.size() + rowBytes * static_cast<size_t>(rgb.height()), 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(rgb.height() - 1 - y);  // rows run bottom-up
        uint8_t* out = dib.data() + InfoHeaderBytes + rowBytes * static_cast<size_t>(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // RGB888 stores red, green, blue, and a 24-bit bitmap stores blue, green, red, so the
            // outer two bytes change places.
            out[3 * x] = line[3 * x + 2];
            out[3 * x + 1] = line[3 * x + 1];
            out[3 * x + 2] = line[3 * x];
        }
    }
    Picture picture;
    readPictureBody(std::move(dib), picture);
    return picture;
}

void installPictureServices() {
    sheetReadHooks().readPictureInfo = storedPictureInfo;
    // Takes the services already set and replaces only the encoder, so the other entries keep
    // their values.
    FilterPictureServices services = filterPictureServices();
    services.encode = encodeForFilter;
    setFilterPictureServices(services);
}

}  // namespace scrivan
