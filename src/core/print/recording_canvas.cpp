// The recording canvas: fixed metrics, and one line of text a drawing command.
#include "print/recording_canvas.h"

#include <cstdlib>

#include "base/messages.h"
#include "base/text.h"

namespace scrivan {
namespace {

std::string describePen(const std::optional<Pen>& pen) {
    return pen ? formatText("pen %d #%06x", pen->width, pen->color) : std::string("nopen");
}
// The optional is tested, not the colour, so a fill of colour 0 still reads "fill #000000" and
// differs from "nofill".
std::string describeFill(std::optional<uint32_t> fill) {
    return fill ? formatText("fill #%06x", *fill) : std::string("nofill");
}

}  // namespace

std::string describeRect(const DeviceRect& rect) {
    return formatText("%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
}

// Face, height and weight are written for every font and the rest only when set, so a bold italic
// font may read "Arial/-13/700/i" and a plain one ends at its weight.
std::string describeFont(const FontRequest& font) {
    std::string text = formatText("%s/%d/%d", font.face.c_str(), font.height, font.weight);
    if (font.italic)
        text += "/i";
    if (font.underline)
        text += "/u";
    if (font.strikeout)
        text += "/s";
    if (font.escapement)
        text += formatText("/esc%d", font.escapement);
    return text;
}

int32_t FixedFontMetrics::charHeight(const FontRequest& font) { return font.height == 0 ? 16 : std::abs(font.height); }
// Halving rounds down, so a height of -13 gives 6; the lower limit of 1 matters for a height of 1
// or -1, where it would give 0.
int32_t FixedFontMetrics::charWidth(const FontRequest& font) { return std::max(1, charHeight(font) / 2); }
// For a height of -13 this gives 16, 13 and 3.
FontMetrics FixedFontMetrics::metrics(const FontRequest& font) {
    int32_t h = charHeight(font);
    return {h + h / 4, h, h / 4};
}
// Counts characters, not bytes: a five-letter word with two two-byte letters at height 16 is 5 * 8
// = 40 wide, not 56.
int32_t FixedFontMetrics::width(const FontRequest& font, std::string_view text) {
    return static_cast<int32_t>(utf8Length(text)) * charWidth(font);
}

// Measured texts go into one list for the whole canvas, not to a page, and repeated measurements
// of the same text are kept as repeats.
int32_t RecordingCanvas::textWidth(const FontRequest& font, std::string_view text) {
    if (keepMeasured)
        measured.emplace_back(text);
    return FixedFontMetrics::width(font, text);
}

// The flag decides, not whether pages exist: after endPage commands go to `loose` again. The
// reference points into `pages`, so it must not be held across beginPage, which may move the
// pages.
RecordingCanvas::Page& RecordingCanvas::current() { return inPage_ ? pages.back() : loose; }

void RecordingCanvas::drawText(const CanvasText& run) {
    std::string command = formatText("text %d,%d \"%s\" %s #%06x", run.origin.x, run.origin.y, run.text.c_str(),
                                     describeFont(run.font).c_str(), run.color);
    // A run without breaks to stretch gets no suffix; otherwise the extra comes first, so "justify
    // 12/4" is an extra of 12 with 4 breaks.
    if (run.justifyBreaks)
        command += formatText(" justify %d/%d", run.justifyExtra, run.justifyBreaks);
    record(std::move(command));
    // The run is kept as a record next to its text line, on the same page, because pageText reads
    // the records and not the commands.
    current().texts.push_back(run);
}

void RecordingCanvas::drawLine(const Pen& pen, DevicePoint from, DevicePoint to) {
    record(formatText("line %d,%d-%d,%d %s", from.x, from.y, to.x, to.y, describePen(pen).c_str()));
}

void RecordingCanvas::drawRectangle(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) {
    record("rect " + describeRect(rect) + " " + describePen(pen) + " " + describeFill(fill));
}

void RecordingCanvas::drawRoundRect(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect,
                                    int32_t cornerWidth, int32_t cornerHeight) {
    record("roundrect " + describeRect(rect) + formatText(" corner %d,%d ", cornerWidth, cornerHeight) +
           describePen(pen) + " " + describeFill(fill));
}

void RecordingCanvas::drawEllipse(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) {
    record("ellipse " + describeRect(rect) + " " + describePen(pen) + " " + describeFill(fill));
}

void RecordingCanvas::fillRectangle(const DeviceRect& rect, uint32_t color) {
    record("fillrect " + describeRect(rect) + formatText(" #%06x", color));
}

// Reports success whatever the picture holds, so callers that fall back to a default file or an
// outline take it as drawn.
bool RecordingCanvas::drawPicture(const PictureDraw& picture) {
    std::string command = "picture \"" + picture.name + "\" " + describeRect(picture.box);
    if (picture.fit)
        command += " fit";
    if (picture.centre)
        command += " centre";
    // A picture may be given by name alone, as for the skins of a bitmap field; the line then
    // carries no byte count.
    if (picture.picture)
        command += formatText(" bytes %d", picture.picture->rawSize());
    record(std::move(command));
    return true;
}

void RecordingCanvas::playMetafile(const MetafileDraw& metafile) {
    std::string command = formatText("metafile mode %d origin %d,%d", metafile.mapMode, metafile.viewportOrigin.x,
                                     metafile.viewportOrigin.y);
    if (metafile.viewportExtent)
        command += formatText(" extent %d,%d", metafile.viewportExtent->x, metafile.viewportExtent->y);
    // Missing bits are written as 0 bytes, so the line has the same shape with or without them.
    command += formatText(" bytes %d", metafile.bits ? static_cast<int>(metafile.bits->size()) : 0);
    record(std::move(command));
}

// The page is appended before the flag is set, since current() takes the last page whenever the
// flag is on. A page on which nothing is drawn still counts and keeps its number.
void RecordingCanvas::beginPage() {
    pages.emplace_back();
    inPage_ = true;
}

void RecordingCanvas::endPage() { inPage_ = false; }

std::vector<std::string> RecordingCanvas::allCommands() const {
    // Loose commands come first even when they were drawn between or after pages, so this list is
    // not strictly in drawing order.
    std::vector<std::string> all = loose.commands;
    for (size_t i = 0; i < pages.size(); ++i) {
        all.push_back(formatText("page %d", static_cast<int>(i) + 1));
        all.insert(all.end(), pages[i].commands.begin(), pages[i].commands.end());
    }
    return all;
}

// The index counts from 0, while allCommands numbers from 1. An index past the end gives the same
// empty string as a page without texts.
std::string RecordingCanvas::pageText(size_t page) const {
    std::string joined;
    if (page >= pages.size())
        return joined;
    for (const CanvasText& run : pages[page].texts) {
        // The test is on the joined text, not on the position, so empty runs at the start leave no
        // separator: "" and "a" give "a", but "a" and "" give "a|".
        if (!joined.empty())
            joined += "|";
        joined += run.text;
    }
    return joined;
}

}  // namespace scrivan
