// The focus-aware row drawing of plain lists and tables.
#include "gui/platform/focus_rows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace scrivan {
namespace {

class FocusRowDelegate final : public QStyledItemDelegate {
public:
    explicit FocusRowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
        view->installEventFilter(this);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem row(option);
        initStyleOption(&row, index);
        bool focused = view_->hasFocus();
        if (!focused) {
            // Selected without the focus: the inactive border colour, the text as it is.
            const QPalette& palette = option.palette;
            row.palette.setBrush(QPalette::Highlight, palette.brush(QPalette::Inactive, QPalette::Midlight));
            row.palette.setBrush(QPalette::HighlightedText, palette.brush(QPalette::Active, QPalette::Text));
        }
        row.state &= ~QStyle::State_HasFocus;  // the frame is drawn below, whatever the style does
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
        QModelIndex current = view_->currentIndex();
        if (!focused || !current.isValid() || current.row() != index.row() || current.parent() != index.parent())
            return;
        // Around the whole row: each cell draws its top and bottom, the first and last cells the ends.
        QRect cell = option.rect.adjusted(0, 0, -1, -1);
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        painter->drawLine(cell.topLeft(), cell.topRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        const QAbstractItemModel* model = index.model();
        if (index.column() == 0)
            painter->drawLine(cell.topLeft(), cell.bottomLeft());
        if (!model || index.column() == model->columnCount(index.parent()) - 1)
            painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->restore();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every selected row changes its look with the focus, not only the current one.
        // (A view that is going is a view no more: its last focus change is not drawn.)
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view == view_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            view->viewport()->update();
        return false;  // (the base filter serves an editor, which these rows do not have)
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void showFocusedRows(QAbstractItemView* view) {
    if (!view)
        return;
    if (auto* tree = qobject_cast<QTreeView*>(view))
        tree->setAllColumnsShowFocus(true);
    view->setItemDelegate(new FocusRowDelegate(view));
}

}  // namespace scrivan
