// PainterCanvas: the canvas of printed pages on a QPainter (a printer, a PDF writer, an image or
// the preview), with the metrics of the matched fonts. Pages after the first start on the device
// through the new-page function it is given; without a painter it only measures.
#pragma once

#include <QFont>
#include <QHash>
#include <QPoint>
#include <functional>
#include <string>

#include "print/canvas.h"

class QPainter;

namespace scrivan {

class PainterCanvas final : public Canvas {
public:
    // newPage starts the next page of the device (false: it could not); null for one-page devices.
    PainterCanvas(QPainter* painter, int32_t resolutionX, int32_t resolutionY, std::function<bool()> newPage = {});

    // Device units added to every position drawn (the preview's insets).
    void setOffset(QPoint offset) { offset_ = offset; }
    QPoint offset() const { return offset_; }
    // The painter drawn on from now on (null: measure only).
    void setPainter(QPainter* painter) { painter_ = painter; }
    // False once a new page could not be started.
    bool pagesOk() const { return pagesOk_; }
    int pagesBegun() const { return pagesBegun_; }

    int32_t resolutionX() const override { return resolutionX_; }
    int32_t resolutionY() const override { return resolutionY_; }
    FontMetrics fontMetrics(const FontRequest& font) override;
    int32_t textWidth(const FontRequest& font, std::string_view text) override;
    void drawText(const CanvasText& run) override;
    void drawLine(const Pen& pen, DevicePoint from, DevicePoint to) override;
    void drawRectangle(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) override;
    void drawRoundRect(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect,
                       int32_t cornerWidth, int32_t cornerHeight) override;
    void drawEllipse(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) override;
    void fillRectangle(const DeviceRect& rect, uint32_t color) override;
    bool drawPicture(const PictureDraw& picture) override;
    void playMetafile(const MetafileDraw& metafile) override;
    void beginPage() override;
    void endPage() override {}

private:
    const QFont& font(const FontRequest& request);
    void setPenAndBrush(const std::optional<Pen>& pen, std::optional<uint32_t> fill);

    QPainter* painter_;
    int32_t resolutionX_;
    int32_t resolutionY_;
    std::function<bool()> newPage_;
    QPoint offset_;
    int pagesBegun_ = 0;
    bool pagesOk_ = true;
    struct CachedFont {
        FontRequest request;
        QFont font;
        FontMetrics metrics;
    };
    std::vector<CachedFont> fonts_;
};

// A colour of the pages (RGB, red in the low byte).
QColor colorOfRgb(uint32_t rgb);

}  // namespace scrivan
