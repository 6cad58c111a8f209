// List-field rows and their painting in columns.
#include "gui/windows/list_rows.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>

#include "base/numbers.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Walks the chain depth first, so an open sublist's children land directly below its own row. Each
// level indents the name by three spaces, six at depth 2; the tabs are what ListRowDelegate::paint
// splits the text at again.
void addRows(QListWidget* widget, const ListItem* chain, int depth) {
    for (const ListItem* item = chain; item; item = item->next) {
        std::string text(static_cast<size_t>(depth) * 3, ' ');
        text += itemDisplayName(item);
        text += '\t';
        text += formatNumber(item->totalCost);
        text += '\t';
        text += valueToText(item->levelVariable ? item->levelVariable->value : item->level);
        auto* row = new QListWidgetItem(QString::fromStdString(text), widget);
        // The row holds the bare address of the item and owns nothing, so the rows must be filled
        // again before an item they name is freed.
        row->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(reinterpret_cast<intptr_t>(item)));
        if (item->isSublist() && (item->flags & ItemOpen))
            addRows(widget, item->children, depth + 1);
    }
}

}  // namespace

void fillListRows(QListWidget* widget, const ListWindow& list) {
    widget->clear();
    addRows(widget, list.items, 0);
}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    QStringList columns = row.text.split(QLatin1Char('\t'));
    // The style draws the background, selection and focus only; with the text left in, the raw
    // tabbed line would show beneath the columns.
    row.text.clear();
    QStyle* style = row.widget ? row.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, row.widget);
    painter->save();
    painter->setPen(row.palette.color(row.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    QRect area = row.rect.adjusted(2, 0, -2, 0);
    // With a row 304 wide the area is 2 to 301, a column 50 and the name 200; cost starts at 202
    // and level at 252, each 46 wide to leave a gap.
    int column = area.width() / 6;
    QRect name(area.left(), area.top(), area.width() - 2 * column, area.height());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, columns.value(0));
    for (int i = 1; i < columns.size() && i <= 2; ++i) {
        QRect cell(area.right() - (3 - i) * column + 1, area.top(), column - 4, area.height());
        painter->drawText(cell, Qt::AlignRight | Qt::AlignVCenter, columns[i]);
    }
    painter->restore();
}

}  // namespace scrivan
