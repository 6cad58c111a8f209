// The drawn field controls.
#include "gui/windows/field_controls.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "gui/windows/skins.h"

namespace scrivan {

// Paints pictures for two kinds of dialog control, both through drawCenteredPicture, which centres
// a picture in a box and shrinks it when it is too large. ImageButton picks a picture by its
// pressed state, and BitmapDisplay asks a callback for one at each paint, so a changed variable
// shows after a repaint.
void drawCenteredPicture(QPainter& painter, const QPixmap& picture, const QRect& box) {
    if (picture.isNull() || box.isEmpty())
        return;
    QSize size = picture.deviceIndependentSize().toSize();
    // Smaller pictures are never enlarged. A 200x100 picture in a 50x50 box becomes 50x25.
    if (size.width() > box.width() || size.height() > box.height())
        size = size.scaled(box.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(box.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture);
}

ImageButton::ImageButton(const QString& label, Skin* up, Skin* down, QWidget* parent)
    : QPushButton(label, parent), up_(up), down_(down) {}

void ImageButton::paintEvent(QPaintEvent* event) {
    if (!hasImages()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    bool pressed = isDown();
    // Either image stands in for the other; hasImages has made sure that one of them exists.
    Skin* shown = pressed && down_ ? down_ : (up_ ? up_ : down_);
    QRect item = rect();
    QSize image = shown->picture.deviceIndependentSize().toSize();
    // A 40x40 button with a 30x30 image leaves 10 each way, so it is tight: the margin of 2 gives
    // a 36x36 box, where a margin of 6 would leave 28 and shrink the image.
    bool tight = item.width() - image.width() < 12 && item.height() - image.height() < 12;
    QRect box = item.adjusted(tight ? 2 : 6, tight ? 2 : 6, tight ? -2 : -6, tight ? -2 : -6);
    if (pressed)
        box.translate(1, 1);
    drawCenteredPicture(painter, shown->picture, box);
    if (hasFocus() && !tight) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = item.adjusted(4, 4, -4, -4);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

BitmapDisplay::BitmapDisplay(const QString& name, PictureSource source, QWidget* parent)
    : QWidget(parent), name_(name), source_(std::move(source)) {}

void BitmapDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QPixmap* picture = source_ ? source_() : nullptr;
    if (picture && !picture->isNull())
        drawCenteredPicture(painter, *picture, rect());
    else
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, name_);
}

}  // namespace scrivan
