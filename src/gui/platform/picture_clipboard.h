// Pictures on the clipboard: the file bytes of a JPEG, PNG or GIF picture under the private types
// "QRJPEG", "QRPNG" and "QRGIF", beside the standard image types every program reads.
#pragma once

#include <QString>
#include <string>

#include "sheet/picture.h"

class QMimeData;

namespace scrivan {

// The MIME type of a private picture format ("QRJPEG", "QRPNG", "QRGIF"): the form that Qt maps
// to the clipboard format registered under that name on Windows.
QString pictureMimeType(const char* formatName);
inline const char* const PictureFormatNames[] = {"QRJPEG", "QRPNG", "QRGIF"};

// A picture from the clipboard: the first of "QRJPEG", "QRPNG", "QRGIF", a picture file's own bytes
// ("image/jpeg", "image/png", "image/gif"), a packed bitmap ("image/bmp"), or else the standard
// image turned into a packed bitmap. The kind follows the bytes. False, with the record empty, when
// the clipboard holds none or the bytes are no picture; when a picture there is refused for its
// size, tooLarge (when given) receives the text that says so.
bool pastePicture(Picture& picture, std::string* tooLarge = nullptr);
bool pastePictureFrom(const QMimeData* data, Picture& picture, std::string* tooLarge = nullptr);
// Puts the picture on the clipboard: the standard image, and also its own bytes: a JPEG, PNG or
// GIF file under the private type of the kind, a bitmap as "image/bmp". False when it cannot be
// decoded.
bool copyPictureToClipboard(const Picture& picture);
// The same formats added to data that carries others beside them (a template object's copy).
bool addPictureFormats(QMimeData& data, const Picture& picture);
// Whether the data holds a picture pastePictureFrom reads: a private type, a picture file's type,
// "image/bmp" or an image (what the template editor's Paste takes).
bool holdsPictureData(const QMimeData* data);
// Whether the clipboard holds a picture in a standard type (an image, "image/bmp" or a picture
// file's type), which enables a picture pane's Paste; the private types alone do not.
bool clipboardHasBitmap();

}  // namespace scrivan
