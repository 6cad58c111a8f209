// Device geometry of printed and edited pages: rectangles and points in device pixels, and the
// conversions between twips (1/1440 inch) and pixels of a device of a given resolution.
#pragma once

#include <cstdint>

namespace scrivan {

constexpr int32_t TwipsPerInch = 1440;
// Lengths of templates and text properties are stored as 16-bit twips.
constexpr int32_t MinTwips = -32768;
constexpr int32_t MaxTwips = 32767;

struct DevicePoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

struct DeviceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

// True when the two rectangles share an area.
inline bool rectsMeet(const DeviceRect& a, const DeviceRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// twips × resolution / 1440 and back, truncating toward zero (resolutions in pixels per inch).
inline int32_t twipsToDevice(int64_t twips, int32_t resolution) {
    return static_cast<int32_t>(twips * resolution / TwipsPerInch);
}
inline int32_t deviceToTwips(int64_t device, int32_t resolution) {
    return resolution > 0 ? static_cast<int32_t>(device * TwipsPerInch / resolution) : 0;
}

inline bool fitsTwips(int64_t twips) { return twips >= MinTwips && twips <= MaxTwips; }

}  // namespace scrivan
