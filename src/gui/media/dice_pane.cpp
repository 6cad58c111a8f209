// The results pane: laying the set out once per roll (again after a resize or a new die font),
// drawing the dice that fit above the line, and the line.
#include "gui/media/dice_pane.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace scrivan {
namespace {

// The font of the roll's line under the dice, in pixels.
constexpr int LineFontSize = 24;

}  // namespace

DiceResultsPane::DiceResultsPane(DiceSet* set, const DieDrawOptions& options, QWidget* parent)
    : QWidget(parent), set_(set), renderer_(std::make_unique<DieFaceRenderer>(options)) {
    setObjectName(QStringLiteral("diceResults"));
    lineFont_ = QFont(QStringLiteral("Arial"));
    lineFont_.setStyleHint(QFont::SansSerif);
    lineFont_.setPixelSize(LineFontSize);
    lineFont_.setBold(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DiceResultsPane::~DiceResultsPane() = default;

void DiceResultsPane::setLine(const QString& line) {
    line_ = line;
    update();
}

void DiceResultsPane::setDrawOptions(const DieDrawOptions& options) {
    renderer_ = std::make_unique<DieFaceRenderer>(options);
    set_->laidOut = false;
    update();
}

void DiceResultsPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    set_->laidOut = false;
}

// Rows from the top left, a new row after a separator or where a die would cross the right
// edge; then the block centred in the width and in the height above the line's band.
void DiceResultsPane::layOut(int bandTop) {
    int x = Margin, y = Margin, rowHeight = 0;
    int right = Margin, bottom = Margin;
    for (DieRoll& roll : set_->rolls) {
        QSize size = renderer_->measure(roll);
        roll.width = size.width();
        roll.height = size.height();
        bool separator = roll.width == 0 || roll.height == 0;
        if (separator || (x > Margin && x + roll.width > width())) {
            x = Margin;
            y += rowHeight + Margin;
            rowHeight = 0;
        }
        roll.x = x;
        roll.y = y;
        right = std::max(right, x + roll.width);
        bottom = std::max(bottom, y + roll.height);
        if (roll.width > 0)
            x += roll.width + Margin;
        rowHeight = std::max(rowHeight, roll.height);
    }
    int dx = (width() - (right - Margin)) / 2 - Margin;
    int top = (bandTop - (bottom - Margin)) / 2;
    int dy = top < 0 ? 0 : top - Margin;
    for (DieRoll& roll : set_->rolls) {
        roll.x += dx;
        roll.y += dy;
    }
    set_->laidOut = true;
}

void DiceResultsPane::drawLine(QPainter& painter, const QRect& band) {
    painter.setFont(lineFont_);
    painter.setPen(Qt::black);
    QFontMetrics metrics(lineFont_);
    if (hidden_ > 0) {
        QRect strip(Margin, 0, band.width() - Margin, band.top() + metrics.height() / 3);
        painter.drawText(strip, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, QStringLiteral("..."));
    }
    painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(line_, Qt::ElideRight, band.width()));
}

void DiceResultsPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    int bandHeight = QFontMetrics(lineFont_).height();
    QRect band(0, height() - bandHeight, width(), bandHeight);
    if (!set_->laidOut)
        layOut(band.top());
    hidden_ = 0;
    for (const DieRoll& roll : set_->rolls) {
        if (roll.width <= 0)
            continue;
        if (roll.y + roll.height <= band.top())
            renderer_->draw(painter, roll);
        else
            ++hidden_;
    }
    drawLine(painter, band);
}

}  // namespace scrivan
