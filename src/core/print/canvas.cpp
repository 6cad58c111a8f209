// The placement of a picture in its box, shared by every canvas that draws pictures.
#include "print/canvas.h"

namespace scrivan {

DeviceRect fitPictureRect(int32_t width, int32_t height, const DeviceRect& box, bool fit, bool centre) {
    if (width <= 0 || height <= 0)
        return {box.left, box.top, box.left, box.top};
    int32_t drawnWidth = width;
    int32_t drawnHeight = height;
    if (fit || width > box.width() || height > box.height()) {
        double rx = static_cast<double>(box.width()) / width;
        double ry = static_cast<double>(box.height()) / height;
        double ratio = ry < rx ? ry : rx;
        drawnWidth = static_cast<int32_t>(width * ratio + 0.5);
        drawnHeight = static_cast<int32_t>(height * ratio + 0.5);
    }
    int32_t x = box.left;
    int32_t y = box.top;
    if (centre) {
        x += (box.width() - drawnWidth) / 2;
        y += (box.height() - drawnHeight) / 2;
    }
    return {x, y, x + drawnWidth, y + drawnHeight};
}

}  // namespace scrivan
