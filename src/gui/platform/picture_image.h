// Pictures through Qt's imaging: decoding a Picture record into a QImage (picture_decoding.h's decoder,
// shared with printing), drawing it into a box on a QPainter, and writing or encoding it as BMP,
// JPEG, PNG (QImageWriter) or GIF (giflib).
#pragma once

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

#include "gui/platform/picture_decoding.h"
#include "sheet/picture.h"

class QPainter;

namespace scrivan {

// A picture file read (loadPictureFile) whose pixels also decode: a file whose header reads but
// whose data is cut short or damaged is refused, and the record is left untouched. The record's
// width and height are those of the picture as seen. When the picture is refused for its size,
// tooLarge (when given) receives the text that says so.
bool loadDecodedPictureFile(const std::string& path, Picture& picture, std::string* tooLarge = nullptr);
// Whether a picture of the size (as seen) is larger than the program reads.
bool pictureSizeRefused(QSize size);
// The text for a picture file of the size that is larger than the program reads, and the same
// for a picture pasted from the clipboard.
std::string pictureTooLargeText(const std::string& path, QSize size);
std::string pastedPictureTooLargeText(QSize size);
// Swaps the record's width and height when its orientation tag turns it a quarter.
void orientPictureSize(Picture& picture);

// Draws the picture into the box: at its own size, or scaled by the smaller ratio when it is larger
// than the box or fit is set; with centre, in the middle of the box. A picture that cannot be
// decoded draws nothing (false). Print pages and picture panes draw through it.
bool drawPicture(QPainter& painter, const Picture& picture, const QRect& box, bool fit, bool centre);

// The picture as a file of the format (a PictureKind: 1 BMP, 2 JPEG, 3 GIF, 4 PNG), written
// through a temporary file beside the path. False with the user's text in error.
bool savePictureFile(const std::string& path, const Picture& picture, int format, std::string& error);
// The same bytes in memory.
bool encodePicture(const Picture& picture, int format, std::vector<uint8_t>& bytes, std::string& error);
// The writer step on a decoded image: ImagingOk with the bytes, or the failure code.
int encodePictureMemory(const QImage& image, int format, std::vector<uint8_t>& bytes);

// A picture record of the image: a packed 24-bit bitmap (32-bit when the image has alpha).
Picture pictureOfImage(const QImage& image);

// Connects the pictures to the rest of the program: the sheet reader's picture check and the
// encoder of the filters' "writepicture". Called once at start-up.
void installPictureServices();

}  // namespace scrivan
