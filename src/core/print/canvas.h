// Canvas: the device that printed pages are drawn on, as drawing commands (text runs in fonts,
// lines, rectangles, ellipses, pictures, metafiles, page breaks) with its font metrics. Page
// production and text layout only ever draw through it; the program paints the commands with
// Qt, tests record them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/device_geometry.h"
#include "sheet/picture.h"

namespace scrivan {

// A font as a text format asks for it.
struct FontRequest {
    std::string face;
    int32_t height = 0;      // device pixels; negative: the height of the characters, positive: of the cell
    int32_t weight = 400;    // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int32_t escapement = 0;  // tenths of a degree, counter-clockwise; the glyphs turn with it
    uint8_t charset = 0;
    uint8_t pitchAndFamily = 0;
    friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

struct FontMetrics {
    int32_t height = 0;  // of the cell: ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
};

// A solid pen; width in device pixels (0 draws one pixel wide).
struct Pen {
    int32_t width = 0;
    uint32_t color = 0;  // RGB, red in the low byte
    friend bool operator==(const Pen&, const Pen&) = default;
};

// One piece of text. The origin is the top left corner of its cell before the escapement turns
// it; the background stays as it is. Justification spreads `justifyExtra` pixels over the
// `justifyBreaks` blanks of the text.
struct CanvasText {
    FontRequest font;
    uint32_t color = 0;
    DevicePoint origin;
    std::string text;
    int32_t justifyExtra = 0;
    int32_t justifyBreaks = 0;
};

// A picture drawn into a box: the bytes when the core holds them, else a picture the canvas finds
// by its name (a file of the source directory, a skin). With fit, or when the picture is larger
// than the box, it is scaled to fit keeping its proportions (fitPictureRect).
struct PictureDraw {
    std::string name;
    const Picture* picture = nullptr;
    DeviceRect box;
    bool fit = false;
    bool centre = false;
};

// A Windows metafile played with a mapping mode: its origin at the viewport origin, its extents
// stretched over the viewport extent in the isotropic and anisotropic modes (7, 8).
struct MetafileDraw {
    const std::vector<uint8_t>* bits = nullptr;
    int32_t mapMode = 0;
    DevicePoint viewportOrigin;
    std::optional<DevicePoint> viewportExtent;
    int32_t extentX = 0;
    int32_t extentY = 0;
};

// The metrics of fonts on a device, which layout measures with.
class FontMetricsSource {
public:
    virtual ~FontMetricsSource() = default;
    virtual FontMetrics fontMetrics(const FontRequest& font) = 0;
    // The advance of the text in the font, without justification.
    virtual int32_t textWidth(const FontRequest& font, std::string_view text) = 0;
};

class Canvas : public FontMetricsSource {
public:
    // Pixels per inch.
    virtual int32_t resolutionX() const = 0;
    virtual int32_t resolutionY() const = 0;

    virtual void drawText(const CanvasText& run) = 0;
    virtual void drawLine(const Pen& pen, DevicePoint from, DevicePoint to) = 0;
    // Outlines are drawn with the pen centred on the edges; a fill covers the inside up to, not
    // including, the right and bottom edges. No pen: no outline; no fill colour: no fill.
    virtual void drawRectangle(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) = 0;
    virtual void drawRoundRect(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect,
                               int32_t cornerWidth, int32_t cornerHeight) = 0;
    virtual void drawEllipse(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) = 0;
    // Fills the rectangle, right and bottom edges excluded.
    virtual void fillRectangle(const DeviceRect& rect, uint32_t color) = 0;
    // A picture that cannot be found or decoded draws nothing (false), so that the caller can draw
    // what stands in for it.
    virtual bool drawPicture(const PictureDraw& picture) = 0;
    virtual void playMetafile(const MetafileDraw& metafile) = 0;

    // A printed page starts and ends.
    virtual void beginPage() = 0;
    virtual void endPage() = 0;
};

// Where a picture of the given size lands in the box: scaled by the smaller of box / size (with
// fit, or when it is larger than the box), rounded; centred in the box when asked.
DeviceRect fitPictureRect(int32_t width, int32_t height, const DeviceRect& box, bool fit, bool centre);

}  // namespace scrivan
