// The drawn controls of dialog fields: a button with up and down images, the bitmap display that
// shows one of its bitmaps by its variable.
#pragma once

#include <QFrame>
#include <QPushButton>
#include <functional>

namespace scrivan {

struct Skin;

// A push button that draws its up image (its down image while pressed), centred and scaled down
// to fit, in a raised frame; without images it is a plain push button.
class ImageButton final : public QPushButton {
    Q_OBJECT
public:
    ImageButton(const QString& label, Skin* up, Skin* down, QWidget* parent);
    bool hasImages() const { return up_ || down_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Skin* up_;
    Skin* down_;
};

// Shows the picture its source gives (a skin, or none) centred and scaled down to fit, on the
// button face colour; without one the variable's name at the top.
class BitmapDisplay final : public QWidget {
    Q_OBJECT
public:
    using PictureSource = std::function<const QPixmap*()>;
    BitmapDisplay(const QString& name, PictureSource source, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    PictureSource source_;
};

// Draws the picture centred in the box at its own size, scaled down by the smaller ratio when larger.
void drawCenteredPicture(QPainter& painter, const QPixmap& picture, const QRect& box);

}  // namespace scrivan
