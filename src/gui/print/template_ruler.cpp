// The tab and indent ruler of the print-template editor.
#include "gui/print/template_ruler.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <algorithm>

#include "base/registry_settings.h"
#include "gui/print/template_view.h"
#include "print/device_geometry.h"
#include "print/template_editing.h"

namespace scrivan {
namespace {

// Tab pictures stand on y 23 and, being 7 pixels high, reach up to y 17 (23 - 7 + 1). The scale
// and the indent markers end at y 15, so the two rows do not overlap.
constexpr int TabBottom = 23;
constexpr int ScaleBottom = 15;

}  // namespace

// The ruler is a child of the view's viewport and edits the object's text format directly, without
// a copy. A press starts a drag, moves change only last_ and displacement_ (in pixels), and the
// release writes the result into the format and reports it through changed(). Positions are stored
// in twips and converted to pixels for drawing and hit tests.
TemplateRuler::TemplateRuler(TemplateView& view, TemplateObject& object)
    : QWidget(view.viewport()), view_(view), tmpl_(view.printTemplate()), object_(&object) {
    setObjectName(QStringLiteral("rulerWndClass"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    object.flags |= ObjectOwnsRuler;
    // The object leaving its page (a page deleted, the object cut or deleted) takes the ruler with it.
    watch_ = std::make_unique<RecordWatch>([this](RecordKind kind, const void* record) {
        if (kind == RecordKind::TemplateObject && record == object_) {
            // With object_ null, placing, painting, presses and edits return at once until Qt
            // deletes the widget. A direct delete would destroy watch_ while its own callback is
            // still running, hence deleteLater().
            object_ = nullptr;
            drag_ = Drag::None;
            hide();
            deleteLater();
        }
    });
    place();
    show();
}

TemplateRuler::~TemplateRuler() = default;

// Clears the flag set by the constructor. The destructor does not do this, so
// TemplateView::updateRuler() calls it before deleting the ruler of an object that is still on the
// page.
void TemplateRuler::release() {
    if (object_)
        object_->flags &= ~ObjectOwnsRuler;
}

void TemplateRuler::place() {
    if (!object_)
        return;
    const DeviceRect& b = object_->bounds;
    int pen = object_->lineFill.penPixels;
    // Ruler x Inset (19) falls on the inner side of the object's left frame line. With left 100,
    // pen 1 and no scrolling the widget starts at 82, and 82 + 19 = 101. Subtracting the origins
    // turns page pixels into viewport pixels.
    setGeometry(b.left + pen - Inset - tmpl_.originX, b.top - tmpl_.originY - Height, b.width() + Inset - 2 * pen,
                Height);
    update();
}

int TemplateRuler::tabKind() const { return tmpl_.rulerTabKind; }
// At 96 dpi, 720 twips (half an inch) are 48 pixels, so the ruler x is 19 + 48 = 67.
int TemplateRuler::toRulerX(int twips) const { return Inset + twipsToDevice(twips, tmpl_.resolutionX); }
int TemplateRuler::toTwips(int rulerX) const { return deviceToTwips(rulerX - Inset, tmpl_.resolutionX); }
int TemplateRuler::rightLimit() const {
    if (!object_)
        return 0;
    return object_->bounds.right - object_->bounds.left - 2 * object_->lineFill.penPixels;
}

QRect TemplateRuler::kindBox() const {
    // Gives a box of 13 by 11 pixels at (2, 7), which ends left of Inset and so cannot be confused
    // with the tab area.
    int top = (Height - PictureHeight) / 2 - 2;
    return QRect(2, top, PictureWidth + 4, PictureHeight + 4);
}

void TemplateRuler::changed() {
    markModified(tmpl_);
    update();
    if (onChanged)
        onChanged();
}

// upper_bound finds the first stop beyond the new position: adding 720 to stops at 720 and 1440
// returns index 1. The index is taken before insert(), which invalidates the iterator. Without an
// object the result is -1.
int TemplateRuler::addTab(int twips, int kind) {
    if (!object_)
        return -1;
    std::vector<TabStop>& tabs = object_->textFormat.tabs;
    auto at = std::upper_bound(tabs.begin(), tabs.end(), twips,
                               [](int position, const TabStop& stop) { return position < stop.position; });
    int index = static_cast<int>(at - tabs.begin());
    tabs.insert(at, TabStop{static_cast<int16_t>(std::clamp(twips, 0, MaxTwips)), static_cast<int16_t>(kind)});
    changed();
    return index;
}

void TemplateRuler::removeTab(int index) {
    if (!object_)
        return;
    std::vector<TabStop>& tabs = object_->textFormat.tabs;
    // An index out of range is ignored and does not mark the template as modified.
    if (index < 0 || index >= static_cast<int>(tabs.size()))
        return;
    tabs.erase(tabs.begin() + index);
    changed();
}

// ---- painting

void TemplateRuler::drawTabPicture(QPainter& painter, int kind, int centreX) const {
    // The foot shows the kind: to the right of the stem for 0, to the left for 1, both ways for
    // the others. Kind 3 also gets a dot beside the stem.
    int bottom = TabBottom, top = TabBottom - PictureHeight + 1, half = PictureWidth / 2;
    painter.drawLine(centreX, top, centreX, bottom);
    if (kind == 0)
        painter.drawLine(centreX, bottom, centreX + half, bottom);
    else if (kind == 1)
        painter.drawLine(centreX - half, bottom, centreX, bottom);
    else
        painter.drawLine(centreX - half, bottom, centreX + half, bottom);
    if (kind == 3)
        painter.drawPoint(centreX + 2, bottom - 3);
}

// leftX is the triangle's left corner, not its tip, which lies 4 pixels further right. The
// first-line marker hangs from y 2 down to 8 and the left one rises from 15 to 9, so both can be
// seen and grabbed at the same indent.
void TemplateRuler::drawIndentPicture(QPainter& painter, int leftX, bool firstLine) const {
    int half = PictureWidth / 2;
    QPolygon triangle;
    if (firstLine)
        triangle << QPoint(leftX, 2) << QPoint(leftX + 2 * half, 2) << QPoint(leftX + half, 8);
    else
        triangle << QPoint(leftX, ScaleBottom) << QPoint(leftX + 2 * half, ScaleBottom) << QPoint(leftX + half, 9);
    painter.drawPolygon(triangle);
}

void TemplateRuler::paintEvent(QPaintEvent*) {
    if (!object_)
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(Inset, 3, Inset, ScaleBottom);
    painter.setBrush(Qt::white);
    painter.drawRect(kindBox().adjusted(0, 0, -1, -1));
    painter.save();
    // drawTabPicture() uses fixed heights starting at y 17. The shift of 7 + 2 - 17 = -8 brings
    // the picture into the kind box, at y 9 to 15.
    painter.translate(0, kindBox().top() + 2 - (TabBottom - PictureHeight + 1));
    drawTabPicture(painter, tabKind(), kindBox().left() + 2 + PictureWidth / 2);
    painter.restore();
    bool english = measureUnit() == 1;
    // Twips per numbered unit: 1440 for an inch, 567 for a centimetre.
    int unit = english ? 1440 : 567, divisions = english ? 8 : 4;
    int res = tmpl_.resolutionX;
    auto tick = [&](int x, int length) {
        painter.drawLine(x, 14 - length - (11 - length) / 2, x, 15 - (11 - length) / 2);
    };
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    int previous = 0;
    for (int n = 1; object_->bounds.width() >= previous; ++n) {
        // Computed from n rather than by adding a rounded step, so errors do not build up.
        // Centimetres at 96 dpi fall on 37, 75 and 113 pixels; adding 37 each time would give 111
        // for the third.
        int p = n * unit * res / 1440;
        tick(Inset + previous + (unit / 2) * res / 1440, 4);
        for (int j = 1; j < divisions; ++j)
            if (j * 2 != divisions)
                tick(Inset + previous + unit * j / divisions * res / 1440, 2);
        QString number = QString::number(n);
        int w = painter.fontMetrics().horizontalAdvance(number);
        painter.drawText(Inset + p - w / 2, 14, number);
        previous = p;
    }
    const std::vector<TabStop>& tabs = object_->textFormat.tabs;
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        int x = toRulerX(std::abs(tabs[static_cast<size_t>(i)].position));
        if (drag_ == Drag::Tab && i == dragIndex_) {
            // A stop held off the ruler is not drawn, using the same test by which
            // mouseReleaseEvent() drops it.
            if (last_.x() <= Inset || last_.y() < 0 || last_.y() > Height)
                continue;
            x += displacement_;
        }
        drawTabPicture(painter, tabs[static_cast<size_t>(i)].kind, x);
    }
    painter.setBrush(Qt::lightGray);
    int left = toRulerX(object_->textFormat.leftIndent) + (drag_ == Drag::LeftIndent ? displacement_ : 0);
    int first = toRulerX(object_->textFormat.firstIndent) + (drag_ == Drag::FirstIndent ? displacement_ : 0);
    drawIndentPicture(painter, left, false);
    drawIndentPicture(painter, first, true);
}

// ---- the mouse

void TemplateRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !object_)
        return;
    QPoint at = event->position().toPoint();
    last_ = at;
    dragStartX_ = at.x();
    displacement_ = 0;
    // The order of the tests matters: the kind box comes first, then the markers, which are told
    // apart by y (3 to 8 first line, 9 to 14 left), then the tab area from y 17.
    int left = toRulerX(object_->textFormat.leftIndent), first = toRulerX(object_->textFormat.firstIndent);
    if (kindBox().contains(at)) {
        // The kind is kept in the template, so it outlives this ruler when the selection changes.
        tmpl_.rulerTabKind = (tmpl_.rulerTabKind + 1) % 4;
        update();
    } else if (at.x() >= first && at.x() <= first + PictureWidth && at.y() >= 3 && at.y() < 9) {
        drag_ = Drag::FirstIndent;
    } else if (at.x() >= left && at.x() <= left + PictureWidth && at.y() >= 9 && at.y() <= 14) {
        drag_ = Drag::LeftIndent;
    } else if (at.y() > TabBottom - PictureHeight && at.x() > Inset) {
        const std::vector<TabStop>& tabs = object_->textFormat.tabs;
        dragIndex_ = -1;
        for (int i = 0; i < static_cast<int>(tabs.size()) && dragIndex_ < 0; ++i) {
            // Accepts 4 pixels on either side of the stem: a stop at 48 pixels is drawn at x 67
            // and is hit from 63 to 71.
            int offset = at.x() - Inset + PictureWidth / 2 - twipsToDevice(std::abs(tabs[size_t(i)].position),
                                                                         tmpl_.resolutionX);
            if (offset >= 0 && offset < PictureWidth)
                dragIndex_ = i;
        }
        // On an empty place the new stop goes into the format at the press and is then dragged
        // like an existing one.
        if (dragIndex_ < 0)
            dragIndex_ = addTab(toTwips(at.x()), tabKind());
        drag_ = Drag::Tab;
    }
}

void TemplateRuler::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::None)
        return;
    last_ = event->position().toPoint();
    displacement_ = last_.x() - dragStartX_;
    if (drag_ == Drag::Tab) {
        int position = twipsToDevice(std::abs(object_->textFormat.tabs[size_t(dragIndex_)].position), tmpl_.resolutionX);
        displacement_ = std::max(displacement_, -position);
    } else {
        int base = twipsToDevice(drag_ == Drag::LeftIndent ? object_->textFormat.leftIndent
                                                           : object_->textFormat.firstIndent,
                                 tmpl_.resolutionX);
        // Keeps the marker between 0 and rightLimit(). With base 48 and a limit of 200, the
        // displacement stays within -48 and 152.
        displacement_ = std::clamp(displacement_, -base, rightLimit() - base);
    }
    update();
}

void TemplateRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ == Drag::None || event->button() != Qt::LeftButton)
        return;
    // Takes in the final mouse position; it must run before drag_ is cleared, because it returns
    // at once when no drag is active.
    mouseMoveEvent(event);
    Drag drag = drag_;
    drag_ = Drag::None;
    TextProperties& format = object_->textFormat;
    if (drag == Drag::Tab) {
        // Copied because removeTab() erases the entry. A release off the ruler then returns with
        // the stop already gone.
        TabStop stop = format.tabs[size_t(dragIndex_)];
        removeTab(dragIndex_);
        if (last_.x() <= Inset || last_.y() < 0 || last_.y() > Height)
            return;
        int pixels = std::max(0, twipsToDevice(std::abs(stop.position), tmpl_.resolutionX) + displacement_);
        // A stop within one pixel of the target gives way to the dragged one. Moving a stop from
        // 48 to 95 pixels replaces one at 96 and keeps the dragged stop's kind.
        for (int i = 0; i < static_cast<int>(format.tabs.size()); ++i)
            if (std::abs(twipsToDevice(std::abs(format.tabs[size_t(i)].position), tmpl_.resolutionX) - pixels) <= 1) {
                removeTab(i);
                break;
            }
        addTab(deviceToTwips(pixels, tmpl_.resolutionX), stop.kind);
        return;
    }
    int16_t& indent = drag == Drag::LeftIndent ? format.leftIndent : format.firstIndent;
    // The sum is formed in pixels and converted back: at 96 dpi, 720 twips moved by 10 pixels
    // become 48 + 10 = 58 pixels, or 870 twips.
    indent = static_cast<int16_t>(deviceToTwips(twipsToDevice(indent, tmpl_.resolutionX) + displacement_,
                                                tmpl_.resolutionX));
    displacement_ = 0;
    changed();
}

}  // namespace scrivan
