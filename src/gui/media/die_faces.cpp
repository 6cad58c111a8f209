// The die face renderer: measuring and drawing dice, coins and cards.
#include "gui/media/die_faces.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "files/paths.h"
#include "media/dice.h"

namespace scrivan {
namespace {

// Sizes and paints one roll at a time, as a picture from a data file or as a drawn shape with pips
// or text. A caller first asks measure() for the size, sets the roll's position from it, and then
// calls draw(), which measures again to get the same box. Both try the picture first and fall back
// to the drawn face when there is none. Pictures and polygon directions are kept in the renderer,
// so repeated paints don't load or compute them again.
const QColor OutlineColour(192, 192, 192);
const QColor RedSuitColour(192, 0, 0);
// The corner size of a rounded outline (both axes), in pixels.
constexpr int RoundCorner = 10;

// The offset matters: a two-sided die with any other offset isn't a coin and gets the rounded box
// at the end of drawOutline().
bool isCoin(const DieRoll& roll) { return roll.sides == 2 && roll.offset == -1; }

QFont dieFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Qt rejects a pixel size of zero or less, so the smallest is 1.
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    return font;
}

// The suit of a card's last letter: its symbol and whether it is red.
struct Suit {
    QString symbol;
    bool red = false;
};

std::optional<Suit> suitOf(char letter) {
    switch (letter) {
    case 'C': return Suit{QStringLiteral("\u2663"), false};
    case 'D': return Suit{QStringLiteral("\u2666"), true};
    case 'H': return Suit{QStringLiteral("\u2665"), true};
    case 'S': return Suit{QStringLiteral("\u2660"), false};
    default: return std::nullopt;
    }
}

// The pips of a six-sided face on a 3 x 3 grid (column, row).
const std::vector<QPoint>& pipsOf(int value) {
    static const std::vector<QPoint> faces[7] = {
        {},
        {{1, 1}},
        {{0, 2}, {2, 0}},
        {{0, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
        {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
        {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}},
    };
    // A value outside 1 to 6 takes the empty entry 0, which leaves the face blank instead of
    // reading past the array.
    return faces[value >= 1 && value <= 6 ? value : 0];
}

QRect shrunk(const QRect& box, int dx, int dy) { return box.adjusted(dx, dy, -dx, -dy); }

}  // namespace

DieFaceRenderer::DieFaceRenderer(const DieDrawOptions& options)
    : options_(options), faceFont_(dieFont(options.fontSize, true)), suitFont_(dieFont(options.fontSize, false)) {}

// Looks the picture up by name in images_, loading it on first use. A missing or unreadable file
// is kept as an empty entry, so the disk isn't searched again at each paint. The pointer leads
// into that cache and belongs to the renderer; null means the face must be drawn.
const QImage* DieFaceRenderer::faceImage(const DieRoll& roll) {
    std::string name = dieImageName(roll);
    auto found = images_.find(name);
    if (found == images_.end()) {
        std::optional<QImage> image;
        if (std::optional<std::string> path = findDataFile("dice/" + name + ".jpg")) {
            QImage read(QString::fromStdString(*path));
            if (!read.isNull())
                image = std::move(read);
        }
        found = images_.emplace(name, std::move(image)).first;
    }
    return found->second ? &*found->second : nullptr;
}

QSize DieFaceRenderer::measure(const DieRoll& roll) {
    // A negative side count marks a roll that draws nothing; the results pane takes its zero size
    // as a row break.
    if (roll.sides < 0)
        return {0, 0};
    // The same test as in draw(); if the two differed, the layout would reserve a box of the wrong
    // size.
    if (options_.drawDice && options_.useBitmaps)
        if (const QImage* image = faceImage(roll))
            return image->size();
    QFontMetrics metrics(faceFont_);
    int w = metrics.horizontalAdvance(QString::number(roll.value));
    int h = metrics.height();
    if (!options_.drawDice)
        return {std::max(w, h), h};
    // Room for the outline: text 16 wide and 32 high grows to 30 by 60, and the width is then
    // raised to the height, giving 60 by 60.
    w += 7 * w / 8;
    h += 7 * h / 8;
    return {std::max(w, h), h};
}

const std::vector<QPointF>& DieFaceRenderer::directions(int vertices) {
    std::vector<QPointF>& kept = directions_[vertices];
    if (kept.empty())
        for (int i = 0; i < vertices; ++i) {
            // The quarter turn back puts the first point at the top, and since y grows downwards,
            // rising angles go clockwise. For six vertices the second lies at -30 degrees, to the
            // upper right.
            double angle = i * 2 * std::numbers::pi / vertices - std::numbers::pi / 2;
            kept.emplace_back(std::cos(angle), std::sin(angle));
        }
    return kept;
}

// A regular polygon in the box: radius half the smaller side, around (left + r, top + r), the
// first vertex at the top, going clockwise.
std::vector<QPoint> DieFaceRenderer::polygon(const QRect& box, int vertices) {
    double r = std::min(box.width(), box.height()) / 2.0;
    QPointF centre(box.left() + r, box.top() + r);
    std::vector<QPoint> points;
    for (const QPointF& d : directions(vertices))
        points.push_back((centre + d * r).toPoint());
    return points;
}

void DieFaceRenderer::drawOutline(QPainter& painter, const DieRoll& roll, const QRect& box) {
    QPoint centre = box.center();
    auto spokes = [&](const std::vector<QPoint>& outer, int step) {
        for (size_t i = 0; i < outer.size(); i += static_cast<size_t>(step))
            painter.drawLine(centre, outer[i]);
    };
    if (roll.card) {
        // Qt takes radii here, so the corner size of 10 is halved to 5.
        painter.drawRoundedRect(box, RoundCorner / 2, RoundCorner / 2);
        return;
    }
    if (roll.sides == 1 || isCoin(roll)) {
        painter.drawEllipse(box);
    } else if (roll.sides == 4) {
        // The height of an equilateral triangle for a square box: 60 pixels give 52.
        int height = static_cast<int>(std::lround(0.866 * box.height()));
        std::vector<QPoint> corners = {{box.left() + box.width() / 2, box.top()}, {box.left(), box.top() + height},
                                       {box.left() + box.width(), box.top() + height}};
        painter.drawPolygon(corners.data(), 3);
        // The mean of the corners is the triangle's centre; the lines from it suggest the three
        // faces seen from above.
        QPoint middle((corners[0].x() + corners[1].x() + corners[2].x()) / 3,
                      (corners[0].y() + corners[1].y() + corners[2].y()) / 3);
        for (const QPoint& corner : corners)
            painter.drawLine(middle, corner);
    } else if (roll.sides == 8) {
        std::vector<QPoint> diamond = {{centre.x(), box.top()}, {box.right(), centre.y()}, {centre.x(), box.bottom()},
                                       {box.left(), centre.y()}};
        painter.drawPolygon(diamond.data(), 4);
        painter.drawLine(diamond[0], diamond[2]);
        painter.drawLine(diamond[1], diamond[3]);
    } else if (roll.sides == 10) {
        std::vector<QPoint> outer = polygon(box, 10);
        painter.drawPolygon(outer.data(), 10);
        // Every second of the ten vertices, so five lines.
        spokes(outer, 2);
    } else if (roll.sides == 12) {
        std::vector<QPoint> outer = polygon(box, 10);
        std::vector<QPoint> inner = polygon(shrunk(box, box.width() / 6, box.height() / 6), 5);
        painter.drawPolygon(outer.data(), 10);
        painter.drawPolygon(inner.data(), 5);
        // Outer vertices are 36 degrees apart and inner ones 72, so outer 2k and inner k lie in
        // the same direction and the lines run straight outwards.
        for (size_t k = 0; k < 5; ++k)
            painter.drawLine(outer[2 * k], inner[k]);
    } else if (roll.sides == 20) {
        std::vector<QPoint> outer = polygon(box, 6);
        std::vector<QPoint> inner = polygon(shrunk(box, box.width() / 4, box.height() / 4), 3);
        painter.drawPolygon(outer.data(), 6);
        painter.drawPolygon(inner.data(), 3);
        for (size_t k = 0; k < 3; ++k)
            for (size_t step : {size_t{5}, size_t{0}, size_t{1}})
                painter.drawLine(inner[k], outer[(2 * k + step) % 6]);
    } else {
        painter.drawRoundedRect(box, RoundCorner / 2, RoundCorner / 2);
    }
}

void DieFaceRenderer::drawPips(QPainter& painter, int value, const QRect& box) {
    // a is a pip's radius and the edge margin, b the grid step. A box of 60 gives a = 7 and b =
    // 15, so pips 14 wide start at 8, 23 and 38, leaving 8 pixels free at the right.
    int a = box.height() / 8;
    int b = (box.width() - 2 * a) / 3;
    painter.save();
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    for (const QPoint& pip : pipsOf(value))
        painter.drawEllipse(QRect(box.left() + a + pip.x() * b + 1, box.top() + a + pip.y() * b + 1, 2 * a, 2 * a));
    painter.restore();
}

void DieFaceRenderer::drawFaceText(QPainter& painter, const DieRoll& roll, const QRect& box) {
    std::string name = dieFaceText(roll.sides, roll.offset, roll.value, roll.card);
    if (roll.card) {
        drawCardFace(painter, name, box);
        return;
    }
    painter.setFont(faceFont_);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(name));
}

// The rank in the face font and the suit after it, the pair centred; jokers have no suit.
void DieFaceRenderer::drawCardFace(QPainter& painter, const std::string& name, const QRect& box) {
    std::optional<Suit> suit;
    std::string rank = name;
    // "10H" splits into rank "10" and a red heart, while a single character or a name ending in a
    // digit stays whole. The cast is needed because isalpha is undefined for negative char values.
    if (name.size() > 1 && std::isalpha(static_cast<unsigned char>(name.back()))) {
        suit = suitOf(name.back());
        rank.pop_back();
    }
    QString rankText = QString::fromStdString(rank);
    QFontMetrics rankMetrics(faceFont_);
    QFontMetrics suitMetrics(suitFont_);
    int rankWidth = rankMetrics.horizontalAdvance(rankText);
    int width = rankWidth + (suit ? suitMetrics.horizontalAdvance(suit->symbol) : 0);
    // A rank 20 wide with a suit 18 wide starts 11 pixels into a box of 60.
    int left = box.left() + (box.width() - width) / 2;
    QColor colour = suit && suit->red ? RedSuitColour : QColor(Qt::black);
    painter.setPen(colour);
    painter.setFont(faceFont_);
    painter.drawText(QRect(left, box.top(), rankWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft, rankText);
    if (suit) {
        painter.setFont(suitFont_);
        painter.drawText(QRect(left + rankWidth, box.top(), width - rankWidth, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, suit->symbol);
    }
}

void DieFaceRenderer::draw(QPainter& painter, const DieRoll& roll) {
    if (roll.sides < 0)
        return;
    QPoint at(roll.x, roll.y);
    if (options_.drawDice && options_.useBitmaps)
        if (const QImage* image = faceImage(roll)) {
            painter.drawImage(at, *image);
            return;
        }
    QRect box(at, measure(roll));
    painter.save();
    if (options_.drawDice) {
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the painter's scale.
        painter.setPen(QPen(OutlineColour, 0, Qt::SolidLine));
        painter.setBrush(Qt::white);
        drawOutline(painter, roll, box);
        // Pips replace the number, so this path leaves before the text and has to restore the
        // painter itself.
        if (!roll.card && roll.sides == 6 && options_.drawPips) {
            drawPips(painter, roll.value, box);
            painter.restore();
            return;
        }
    }
    drawFaceText(painter, roll, box);
    painter.restore();
}

}  // namespace scrivan
