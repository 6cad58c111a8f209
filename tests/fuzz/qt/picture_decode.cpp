// Fuzz target of decoding a picture as the program does: the bytes taken as a pasted block
// (readPictureBody), then decoded through Qt's readers (a bitmap from its packed form). Whatever
// decodes has the size its header gave, turned as a JPEG's orientation says; nothing that fails
// may crash. Pictures of more than four million pixels are left out.
#include <QCoreApplication>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gui/platform/picture_image.h"
#include "media/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_picture_decode";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    if (size > (1 << 16))
        return 0;
    scrivan::Picture picture;
    if (!scrivan::readPictureBody(std::vector<uint8_t>(data, data + size), picture))
        return 0;
    // Decoding tens of millions of pixels takes seconds under the sanitizers and reaches nothing
    // that four million do not: larger pictures are left to the program's own limits and tests.
    constexpr int64_t MaxDecodedPixels = int64_t(1) << 22;
    if (int64_t(picture.width) * picture.height > MaxDecodedPixels)
        return 0;
    int code = 0;
    QImage image = scrivan::decodePicture(picture, &code);
    if (image.isNull() != (code != 0))
        std::abort();
    // A JPEG's orientation tag may turn it a quarter, swapping the two.
    QSize header(picture.width, picture.height);
    if (!image.isNull() && picture.kind != scrivan::PictureGif && image.size() != header &&
        (picture.kind != scrivan::PictureJpeg || image.size() != header.transposed()))
        std::abort();
    return 0;
}
