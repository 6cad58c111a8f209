// The placement of a picture in its box, shared by every canvas that draws pictures.
#include "print/canvas.h"

#include <cstdint>

#include "base/numbers.h"

namespace scrivan {

DeviceRect fitPictureRect(int32_t width, int32_t height, const DeviceRect& box, bool fit, bool centre) {
    if (width <= 0 || height <= 0)
        return {box.left, box.top, box.left, box.top};
    // A box with a negative side gives a negative size, which may pass the integer range: the sizes
    // stop at its limits and the positions are worked out wider.
    int64_t drawnWidth = width;
    int64_t drawnHeight = height;
    if (fit || width > box.width() || height > box.height()) {
        double rx = static_cast<double>(box.width()) / width;
        double ry = static_cast<double>(box.height()) / height;
        double ratio = ry < rx ? ry : rx;
        drawnWidth = truncatedInt(width * ratio + 0.5);
        drawnHeight = truncatedInt(height * ratio + 0.5);
    }
    int64_t x = box.left;
    int64_t y = box.top;
    if (centre) {
        x += (box.width() - drawnWidth) / 2;
        y += (box.height() - drawnHeight) / 2;
    }
    return {clampedInt(x), clampedInt(y), clampedInt(x + drawnWidth), clampedInt(y + drawnHeight)};
}

}  // namespace scrivan
