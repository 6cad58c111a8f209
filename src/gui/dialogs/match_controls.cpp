// The match box draws each row as a name cell and a value cell, marked cells in the highlight
// colours; the match list draws its sorted names. Both hand the mouse to the core models.
#include "gui/dialogs/match_controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "script/match_controls.h"

namespace scrivan {
namespace {

// Puts the rows of two core models on screen and feeds mouse presses and releases back to them.
// The widgets hold only row texts and sizes; which cell or row is marked stays in the model, and
// the delegates ask for it at each paint. A press therefore needs only a repaint, while a release
// rebuilds the rows from the model. A MatchList may also be tied to a MatchBox: attach stores the
// box, a separate call to layout aligns the two, and a release on the list refreshes both.
constexpr int ShownRows = 10;

void drawCell(QPainter* painter, const QStyleOptionViewItem& option, QRect cell, const QString& text, bool marked) {
    const QPalette& palette = option.palette;
    painter->fillRect(cell, marked ? palette.highlight() : palette.base());
    painter->setPen(marked ? palette.highlightedText().color() : palette.text().color());
    QRect inside = cell.adjusted(2, 0, -2, 0);
    painter->drawText(inside, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, inside.width()));
}

class MatchBoxDelegate : public QStyledItemDelegate {
public:
    explicit MatchBoxDelegate(MatchBox* box) : QStyledItemDelegate(box), box_(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        MatchBoxModel* model = box_->model();
        int row = index.row();
        // The widget's rows date from the last refresh, so the model may have fewer by now; such a
        // row is left unpainted rather than asked for.
        if (!model || row >= model->rowCount())
            return;
        QRect rect = option.rect;
        // The name cell takes the column width plus 4, the 2 pixels of padding drawCell leaves on
        // each side. With rect.left() 0 and a name width of 25 it covers x 0 to 28, the dividing
        // line is at 29 and the value cell starts at 30. inNameColumn uses the same 4, so the two
        // must change together.
        QRect name(rect.left(), rect.top(), box_->nameColumnWidth() + 4, rect.height() - 1);
        QRect value(name.right() + 2, rect.top(), rect.right() - name.right() - 1, rect.height() - 1);
        drawCell(painter, option, name, QString::fromStdString(model->nameText(row)), model->markedName() == row);
        drawCell(painter, option, value, QString::fromStdString(model->valueText(row)), model->markedValue() == row);
        painter->setPen(option.palette.mid().color());
        painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        painter->drawLine(name.right() + 1, rect.top(), name.right() + 1, rect.bottom());
    }

private:
    MatchBox* box_;
};

class MatchListDelegate : public QStyledItemDelegate {
public:
    MatchListDelegate(QObject* parent, MatchListModel* model) : QStyledItemDelegate(parent), model_(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The text is what the last refresh stored in the item, but the mark is read from the
        // model now.
        drawCell(painter, option, option.rect, index.data().toString(), model_->marked() == index.row());
    }

private:
    MatchListModel* model_;
};

}  // namespace

MatchBox::MatchBox(MatchBoxModel* model, QWidget* parent) : QListWidget(parent), model_(model) {
    setObjectName("matchbox");
    setItemDelegate(new MatchBoxDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    refresh();
}

void MatchBox::refresh() {
    clear();
    const QFontMetrics metrics = fontMetrics();
    for (int row = 0; model_ && row < model_->rowCount(); ++row) {
        auto* item = new QListWidgetItem(QString::fromStdString(model_->nameText(row)), this);
        item->setData(Qt::UserRole, row);
        // The maximum includes the width so far, so a column never shrinks when the longer texts
        // are gone and the control does not narrow between refreshes.
        nameWidth_ = std::max(nameWidth_, metrics.horizontalAdvance(QString::fromStdString(model_->nameText(row))));
        valueWidth_ = std::max(valueWidth_, metrics.horizontalAdvance(QString::fromStdString(model_->valueText(row))));
    }
    // With -1 neither width changes, but the control is sized again for the new number of rows.
    setColumnWidths(-1, -1);
}

void MatchBox::setColumnWidths(int nameWidth, int valueWidth) {
    nameWidth_ = std::max(nameWidth_, nameWidth);
    valueWidth_ = std::max(valueWidth_, valueWidth);
    int rows = std::min(count(), ShownRows);
    // The 9 is 4 for padding in each cell and 1 for the dividing line: widths of 25 and 25 give 29
    // + 1 + 29 = 59, plus the frame.
    int width = nameWidth_ + valueWidth_ + 9 + 2 * frameWidth();
    if (count() > ShownRows)
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // An empty box still gets the height of one row. With a font height of 16, three rows give 3 *
    // 18 + 6 = 60, and any count above ten gives 186.
    setFixedSize(width, std::max(1, rows) * (fontMetrics().height() + 2) + 6);
    viewport()->update();
}

int MatchBox::rowAt(const QPoint& point) const {
    QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

void MatchBox::mousePressEvent(QMouseEvent* event) {
    model_->press(rowAt(event->position().toPoint()), inNameColumn(event->position().toPoint()));
    viewport()->update();
}

void MatchBox::mouseReleaseEvent(QMouseEvent* event) {
    QPoint point = event->position().toPoint();
    model_->release(rowAt(point), inNameColumn(point));
    refresh();
}

MatchList::MatchList(MatchListModel* model, QWidget* parent) : QListWidget(parent), model_(model) {
    setObjectName("matchlist");
    setItemDelegate(new MatchListDelegate(this, model));
    setSelectionMode(QAbstractItemView::NoSelection);
    refresh();
}

void MatchList::refresh() {
    // Read before clear() empties the list, so that the rebuilt rows can be scrolled back to where
    // the user was.
    int scroll = verticalScrollBar()->value();
    clear();
    for (int row = 0; model_ && row < model_->rowCount(); ++row)
        addItem(QString::fromStdString(model_->row(row)));
    verticalScrollBar()->setValue(scroll);
    viewport()->update();
}

bool MatchList::attach(MatchBox* box) {
    // Only remembers the box; layout does nothing until one is attached and has to be called
    // separately.
    box_ = box;
    return box_ != nullptr;
}

void MatchList::layout() {
    if (!box_)
        return;
    // Widens the name column to the list's width less 30, then gives the list the box's resulting
    // width. A list 200 wide asks for 170; with a value column of 25 and a frame of 1 both end up
    // 170 + 25 + 9 + 2 = 206 wide.
    box_->setColumnWidths(width() - 30, -1);
    int left = std::min(x(), box_->x());
    box_->move(left, box_->y());
    setGeometry(left, y(), box_->width(), height());
}

void MatchList::mousePressEvent(QMouseEvent* event) {
    QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    model_->press(index.row());
    viewport()->update();
}

void MatchList::mouseReleaseEvent(QMouseEvent* event) {
    QModelIndex index = indexAt(event->position().toPoint());
    // Unlike a press, a release off the rows still reaches the model, as row -1, so that it hears
    // the end of a press that began on a row.
    model_->release(index.isValid() ? index.row() : -1);
    refresh();
    if (box_)
        box_->refresh();
}

}  // namespace scrivan
