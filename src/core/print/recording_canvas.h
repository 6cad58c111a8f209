// RecordingCanvas: a canvas that keeps every drawing command, page by page, as a line of text and
// the text runs as records, with fixed font metrics, so that layout and page production can be
// checked to the pixel and shown by tools.
#pragma once

#include <string>
#include <vector>

#include "print/canvas.h"

namespace scrivan {

// Metrics that depend on the font's height alone: every character (a UTF-8 sequence, a blank
// too) is |h| / 2 pixels wide, at least 1; the cell is |h| + |h| / 4 high with an ascent of |h|.
// A height of 0 counts as 16.
struct FixedFontMetrics {
    static int32_t charHeight(const FontRequest& font);
    static int32_t charWidth(const FontRequest& font);
    static FontMetrics metrics(const FontRequest& font);
    static int32_t width(const FontRequest& font, std::string_view text);
};

class RecordingCanvas final : public Canvas {
public:
    explicit RecordingCanvas(int32_t resolutionX = 96, int32_t resolutionY = 96)
        : resolutionX_(resolutionX), resolutionY_(resolutionY) {}

    struct Page {
        std::vector<std::string> commands;  // in drawing order
        std::vector<CanvasText> texts;
    };
    std::vector<Page> pages;  // begun with beginPage
    Page loose;               // what was drawn outside beginPage and endPage
    std::vector<std::string> measured; // every text measured, when keepMeasured is set
    bool keepMeasured = false;

    // Every command: the loose ones, then every page's after a line "page N" (from 1).
    std::vector<std::string> allCommands() const;
    // The texts of one page joined by "|", in drawing order.
    std::string pageText(size_t page) const;

    int32_t resolutionX() const override { return resolutionX_; }
    int32_t resolutionY() const override { return resolutionY_; }
    FontMetrics fontMetrics(const FontRequest& font) override { return FixedFontMetrics::metrics(font); }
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
    void endPage() override;

private:
    Page& current();
    void record(std::string command) { current().commands.push_back(std::move(command)); }

    int32_t resolutionX_;
    int32_t resolutionY_;
    bool inPage_ = false;
};

// The text forms of the recorded commands.
std::string describeRect(const DeviceRect& rect);
std::string describeFont(const FontRequest& font);

}  // namespace scrivan
