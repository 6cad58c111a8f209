// Drawing one die, coin or card of a roll: its face picture from the "dice" folder when there is
// one, else an outline shaped after its number of sides with its face text, pips on six-sided dice
// and red or black suits on cards.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "media/dice_set.h"

class QPainter;

namespace scrivan {

// The die roller's options that steer the drawing.
struct DieDrawOptions {
    bool drawDice = true;    // die shapes; else the faces as plain numbers
    bool drawPips = true;    // six-sided dice with pips
    bool useBitmaps = true;  // face pictures "dice/<name>.jpg" where present
    int fontSize = 16;       // height of the face font, in pixels
};

// One renderer per dice set: the face and suit fonts, the face pictures looked up so far (a missing
// or unreadable file is remembered and not looked for again while the renderer lives) and the
// vertex directions of the polygons drawn so far.
class DieFaceRenderer {
public:
    explicit DieFaceRenderer(const DieDrawOptions& options);

    const DieDrawOptions& options() const { return options_; }
    // The size of the die: a separator is 0 x 0; a face picture its own size; else the face text's
    // box, grown for the outline when dice are drawn.
    QSize measure(const DieRoll& roll);
    // Draws the die with its top-left corner at its place (roll.x, roll.y), measured beforehand.
    void draw(QPainter& painter, const DieRoll& roll);

private:
    const QImage* faceImage(const DieRoll& roll);
    const std::vector<QPointF>& directions(int vertices);
    std::vector<QPoint> polygon(const QRect& box, int vertices);
    void drawOutline(QPainter& painter, const DieRoll& roll, const QRect& box);
    void drawPips(QPainter& painter, int value, const QRect& box);
    void drawFaceText(QPainter& painter, const DieRoll& roll, const QRect& box);
    void drawCardFace(QPainter& painter, const std::string& name, const QRect& box);

    DieDrawOptions options_;
    QFont faceFont_;
    QFont suitFont_;
    std::map<std::string, std::optional<QImage>> images_;  // by image name
    std::map<int, std::vector<QPointF>> directions_;       // by vertex count
};

}  // namespace scrivan
