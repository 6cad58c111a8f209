// The die roller's results pane: every die and card of the current roll laid out in rows, and the
// roll's line underneath.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "gui/media/die_faces.h"
#include "media/dice_set.h"

namespace scrivan {

class DiceResultsPane : public QWidget {
    Q_OBJECT
public:
    // The pane draws the set it is given (owned by the die roller) with a renderer of its own.
    DiceResultsPane(DiceSet* set, const DieDrawOptions& options, QWidget* parent);
    ~DiceResultsPane() override;

    // The line under the dice; setting it repaints the pane.
    void setLine(const QString& line);
    const QString& line() const { return line_; }
    // A new renderer for changed options (a new die font): the set is laid out again.
    void setDrawOptions(const DieDrawOptions& options);
    // The dice the last paint left out because they would reach into the line's band.
    int hiddenDice() const { return hidden_; }

    // The margin around the block of dice and between them, in pixels.
    static constexpr int Margin = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut(int bandTop);
    void drawLine(QPainter& painter, const QRect& band);

    DiceSet* set_;
    std::unique_ptr<DieFaceRenderer> renderer_;
    QFont lineFont_;
    QString line_;
    int hidden_ = 0;
};

}  // namespace scrivan
