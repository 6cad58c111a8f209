// Painting the drawing commands of printed pages on a QPainter.
#include "gui/print/paint/painter_canvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>

#include "files/paths.h"
#include "gui/print/paint/font_matching.h"
#include "gui/platform/picture_decoding.h"

namespace scrivan {
namespace {

// Names come from data files: only a picture inside the source directory (or the current
// folder, where a filter run writes its pictures) is drawn.
QImage pictureByName(const std::string& name) {
    std::optional<std::string> found = dataFilePath(name, {sourceDirectory(), std::string(".")}, true);
    // A name that is not found gives a null image, which drawPicture reports as false.
    return found ? decodePictureFile(QString::fromStdString(*found)) : QImage();
}

QRectF rectOf(const DeviceRect& rect) { return QRectF(rect.left, rect.top, rect.width(), rect.height()); }

}  // namespace

// The lowest byte is red and the bits above the third byte are ignored: 0x336699 gives red 0x99,
// green 0x66, blue 0x33.
QColor colorOfRgb(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

PainterCanvas::PainterCanvas(QPainter* painter, int32_t resolutionX, int32_t resolutionY,
                             std::function<bool()> newPage)
    : painter_(painter), resolutionX_(resolutionX), resolutionY_(resolutionY), newPage_(std::move(newPage)) {}

// Looks the request up in the cache and matches a font only on a miss. The reference points into
// fonts_, so a later call that misses can move or erase what it refers to: copy the font to keep
// it, as drawText does.
const QFont& PainterCanvas::font(const FontRequest& request) {
    for (const CachedFont& cached : fonts_)
        if (cached.request == request)
            return cached.font;
    CachedFont made{request, fontOfRequest(request, resolutionY_), {}};
    QFontMetricsF metrics(made.font);
    // Ascent and descent are rounded first and the height is their sum, so the three always agree:
    // 10.4 and 3.4 give 10, 3 and 13, where rounding the sum 13.8 would give 14.
    made.metrics.ascent = static_cast<int32_t>(std::lround(metrics.ascent()));
    made.metrics.descent = static_cast<int32_t>(std::lround(metrics.descent()));
    made.metrics.height = made.metrics.ascent + made.metrics.descent;
    // The entry made first goes, however recently it was used. The check runs before the new one
    // is added, so the cache holds at most 65 fonts.
    if (fonts_.size() > 64)
        fonts_.erase(fonts_.begin());
    fonts_.push_back(std::move(made));
    return fonts_.back().font;
}

FontMetrics PainterCanvas::fontMetrics(const FontRequest& request) {
    // Called for its effect on the cache: afterwards the entry is there for the loop below to
    // find, and its metrics are returned by value.
    font(request);
    for (const CachedFont& cached : fonts_)
        if (cached.request == request)
            return cached.metrics;
    return {};
}

// The natural width of the UTF-8 text in device units, rounded to a whole one. The word spacing
// drawText adds for justified runs is not part of it.
int32_t PainterCanvas::textWidth(const FontRequest& request, std::string_view text) {
    QFontMetricsF metrics(font(request));
    return static_cast<int32_t>(std::lround(
        metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))));
}

void PainterCanvas::drawText(const CanvasText& run) {
    if (!painter_)
        return;
    // A copy, as the word spacing set below belongs to this run alone and must not reach the
    // cached font, which textWidth measures with.
    QFont shown = font(run.font);
    // The extra width is shared evenly among the breaks and may be fractional: 30 units over 4
    // breaks widen each by 7.5. Testing the breaks first also keeps the division from a zero
    // divisor.
    if (run.justifyBreaks > 0 && run.justifyExtra != 0)
        shown.setWordSpacing(static_cast<qreal>(run.justifyExtra) / run.justifyBreaks);
    FontMetrics metrics = fontMetrics(run.font);
    painter_->save();
    // Moving to the run's origin before rotating makes the text turn about that point; the other
    // way round it would swing about the page's corner.
    painter_->translate(run.origin.x + offset_.x(), run.origin.y + offset_.y());
    // The escapement is in tenths of a degree counterclockwise, while QPainter turns clockwise for
    // positive angles: 900 becomes a rotation by -90, text running upwards.
    if (run.font.escapement != 0)
        painter_->rotate(-run.font.escapement / 10.0);
    painter_->setFont(shown);
    painter_->setPen(colorOfRgb(run.color));
    // QPainter places text by its baseline, so going down by the ascent makes the run's origin the
    // top left of the text.
    painter_->drawText(QPointF(0, metrics.ascent), QString::fromStdString(run.text));
    painter_->restore();
}

void PainterCanvas::drawLine(const Pen& pen, DevicePoint from, DevicePoint to) {
    if (!painter_)
        return;
    setPenAndBrush(pen, std::nullopt);
    painter_->drawLine(QPointF(from.x, from.y) + offset_, QPointF(to.x, to.y) + offset_);
}

// Sets both pen and brush every time, an absent one as none, because the painter keeps them from
// one shape to the next and nothing here restores them.
void PainterCanvas::setPenAndBrush(const std::optional<Pen>& pen, std::optional<uint32_t> fill) {
    if (pen) {
        QPen shown(colorOfRgb(pen->color));
        shown.setWidth(pen->width);  // 0: one device pixel
        // Qt's default square cap would lengthen a line by half its width at each end: 5 units
        // each for a pen 10 wide.
        shown.setCapStyle(Qt::FlatCap);
        shown.setJoinStyle(Qt::MiterJoin);
        painter_->setPen(shown);
    } else {
        painter_->setPen(Qt::NoPen);
    }
    painter_->setBrush(fill ? QBrush(colorOfRgb(*fill)) : QBrush(Qt::NoBrush));
}

void PainterCanvas::drawRectangle(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) {
    if (!painter_)
        return;
    QRectF shown = rectOf(rect).translated(offset_);
    // The fill goes first, so that the outline, which straddles the edge, is not half covered by
    // it. The outline is then drawn without a brush.
    if (fill)
        painter_->fillRect(shown, colorOfRgb(*fill));
    if (pen) {
        setPenAndBrush(pen, std::nullopt);
        painter_->drawRect(shown);
    }
}

void PainterCanvas::drawRoundRect(const std::optional<Pen>& pen, std::optional<uint32_t> fill,
                                  const DeviceRect& rect, int32_t cornerWidth, int32_t cornerHeight) {
    if (!painter_)
        return;
    setPenAndBrush(pen, fill);
    // The corner sizes are the full width and height of the corner's ellipse, where Qt takes
    // radii: 40 by 20 becomes 20 and 10.
    painter_->drawRoundedRect(rectOf(rect).translated(offset_), cornerWidth / 2.0, cornerHeight / 2.0);
}

void PainterCanvas::drawEllipse(const std::optional<Pen>& pen, std::optional<uint32_t> fill, const DeviceRect& rect) {
    if (!painter_)
        return;
    setPenAndBrush(pen, fill);
    painter_->drawEllipse(rectOf(rect).translated(offset_));
}

void PainterCanvas::fillRectangle(const DeviceRect& rect, uint32_t color) {
    if (painter_)
        painter_->fillRect(rectOf(rect).translated(offset_), colorOfRgb(color));
}

bool PainterCanvas::drawPicture(const PictureDraw& picture) {
    // A picture carried by the command itself comes before one found by name.
    QImage image = picture.picture && picture.picture->holdsPicture() ? decodePicture(*picture.picture)
                                                                       : pictureByName(picture.name);
    if (image.isNull())
        return false;
    // Tested only after decoding, so that a measuring run gives the same answer as a drawing one
    // about whether the picture can be shown.
    if (!painter_)
        return true;
    DeviceRect target = fitPictureRect(image.width(), image.height(), picture.box, picture.fit, picture.centre);
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
    painter_->drawImage(rectOf(target).translated(offset_), image);
    painter_->restore();
    return true;
}

void PainterCanvas::playMetafile(const MetafileDraw&) {
    // Windows metafiles have no player here: the box stays empty, as for a picture that does not decode.
}

void PainterCanvas::beginPage() {
    // The device's first page is already open when painting starts, so only later calls ask for a
    // new one: three pages call newPage_ twice. The count rises even when the new page fails, and
    // pagesOk_ then stays false for good.
    if (pagesBegun_++ > 0 && newPage_ && !newPage_())
        pagesOk_ = false;
}

}  // namespace scrivan
