// The rows of a list field until the list display formats come: each item's name on the left and
// its total cost and level right-aligned in two columns, sublists' open contents indented.
#pragma once

#include <QStyledItemDelegate>

class QListWidget;

namespace scrivan {

struct ListWindow;

// The row text of each shown item: name, cost and level separated by tabs.
void fillListRows(QListWidget* widget, const ListWindow& list);

class ListRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace scrivan
