// The clipboard side of pictures: putting a picture there in its own bytes and as an image, and
// taking one back, preferring the private types so the same file bytes come back unchanged.
#include "gui/platform/picture_clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QClipboard>
#include <QMimeData>
#include <memory>

#include "gui/platform/picture_image.h"
#include "media/packed_dib.h"
#include "media/pictures.h"

namespace scrivan {
namespace {

const QString BmpMimeType = QStringLiteral("image/bmp");
// The standard types under which programs offer a picture file's own bytes.
const QString FileMimeTypes[] = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/gif")};

bool holdsPictureFile(const QMimeData* data) {
    for (const QString& type : FileMimeTypes)
        if (data->hasFormat(type))
            return true;
    return false;
}

const char* privateFormatOf(int kind) {
    switch (kind) {
    case PictureJpeg: return "QRJPEG";
    case PicturePng: return "QRPNG";
    case PictureGif: return "QRGIF";
    default: return nullptr;
    }
}

std::vector<uint8_t> bytesOf(const QByteArray& data) { return std::vector<uint8_t>(data.begin(), data.end()); }

// The size a picture's header gives, as it is seen; invalid when the header does not read.
QSize shownSizeOf(const std::vector<uint8_t>& bytes) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

}  // namespace

QString pictureMimeType(const char* formatName) {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(formatName));
}

bool pastePictureFrom(const QMimeData* data, Picture& picture, std::string* tooLarge) {
    picture = Picture{};
    if (!data)
        return false;
    // Bytes whose header reads but whose pixels do not decode are no picture to paste; one refused
    // for its size is said so, unless another type beside it pastes.
    auto decodable = [&picture, tooLarge](const std::vector<uint8_t>& bytes) {
        if (readPictureBody(bytes, picture) && !decodePicture(picture).isNull()) {
            orientPictureSize(picture);
            return true;
        }
        picture = Picture{};
        if (QSize size = shownSizeOf(bytes); tooLarge && pictureSizeRefused(size))
            *tooLarge = pastedPictureTooLargeText(size);
        return false;
    };
    for (const char* name : PictureFormatNames)
        if (QString type = pictureMimeType(name); data->hasFormat(type))
            return decodable(bytesOf(data->data(type)));
    // Another program's picture offered as a file of its own kind keeps those bytes; when they are
    // no picture, the image beside them is taken as for any other program.
    for (const QString& type : FileMimeTypes)
        if (data->hasFormat(type) && decodable(bytesOf(data->data(type))))
            return true;
    if (data->hasFormat(BmpMimeType))
        return decodable(packedDibFromBmpFile(bytesOf(data->data(BmpMimeType))));
    if (data->hasImage()) {
        QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return false;
        if (pictureSizeRefused(image.size())) {
            if (tooLarge)
                *tooLarge = pastedPictureTooLargeText(image.size());
            return false;
        }
        picture = pictureOfImage(image);
        if (picture.holdsPicture() && tooLarge)
            tooLarge->clear();
        return picture.holdsPicture();
    }
    return false;
}

bool pastePicture(Picture& picture, std::string* tooLarge) {
    return pastePictureFrom(QApplication::clipboard()->mimeData(), picture, tooLarge);
}

bool addPictureFormats(QMimeData& data, const Picture& picture) {
    QImage image = decodePicture(picture);
    if (image.isNull())
        return false;
    data.setImageData(image);
    if (const char* name = privateFormatOf(picture.kind))
        data.setData(pictureMimeType(name), QByteArray(reinterpret_cast<const char*>(picture.raw.data()),
                                                       static_cast<qsizetype>(picture.raw.size())));
    if (picture.kind == PictureBmp) {
        std::vector<uint8_t> file = bmpFileFromPackedDib(picture.raw);
        data.setData(BmpMimeType, QByteArray(reinterpret_cast<const char*>(file.data()),
                                             static_cast<qsizetype>(file.size())));
    }
    return true;
}

bool copyPictureToClipboard(const Picture& picture) {
    auto data = std::make_unique<QMimeData>();
    if (!addPictureFormats(*data, picture))
        return false;
    QApplication::clipboard()->setMimeData(data.release());
    return true;
}

bool holdsPictureData(const QMimeData* data) {
    if (!data)
        return false;
    for (const char* name : PictureFormatNames)
        if (data->hasFormat(pictureMimeType(name)))
            return true;
    return data->hasImage() || data->hasFormat(BmpMimeType) || holdsPictureFile(data);
}

bool clipboardHasBitmap() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && (data->hasImage() || data->hasFormat(BmpMimeType) || holdsPictureFile(data));
}

}  // namespace scrivan
