// List rows, headers and totals painted from the core's layout.
#include "gui/platform/list_row_painter.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyle>

#include "base/messages.h"
#include "base/numbers.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Paints one list row at a time: background, tree lines, "+" mark, folder picture, then the
// columns that the core formats and places. The delegate's paint moves a left edge rightwards past
// each decoration and hands the remaining rectangle to drawListLine, which total lines with a
// format use too. Rows carry their ListItem as a pointer in the widget's user data, and
// widgetRowItem is the way back from a row to its item. Text is UTF-8 in the core and converted
// here for Qt.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool shownInWidget(const QListWidget* widget, const ListItem* item) {
    // The item's stored row counts only if that row of this widget holds the item, so a row number
    // that is out of date or belongs to another list does not match.
    return item && item->listBoxRow >= 0 && widgetRowItem(widget, item->listBoxRow) == item;
}

// A later sibling of the item stands in the widget.
bool hasLaterShownSibling(const QListWidget* widget, const ListItem* item) {
    for (const ListItem* next = item->next; next; next = next->next)
        if (shownInWidget(widget, next))
            return true;
    return false;
}

const QIcon& folderIcon(bool open, bool whole) {
    // The icons are fetched once, at the first call, and kept for the program's life; a later
    // change of style does not replace them.
    static const QIcon openIcon = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    static const QIcon closedIcon = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    static const QIcon wholeIcon = QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon);
    return whole ? wholeIcon : open ? openIcon : closedIcon;
}

}  // namespace

int QtTextMeasurer::textWidth(std::string_view text) const { return metrics_.horizontalAdvance(qText(text)); }

ListItem* widgetRowItem(const QListWidget* widget, int row) {
    // The delegate check is what makes the cast below valid: another list may keep anything in its
    // user data. A row of -1, as for a list without a current row, also ends here.
    if (!widget || row < 0 || row >= widget->count() || !qobject_cast<ListRowDelegate*>(widget->itemDelegate()))
        return nullptr;
    // The pointer is stored as a 64-bit integer; a row without data reads as 0 and gives null.
    return reinterpret_cast<ListItem*>(static_cast<intptr_t>(widget->item(row)->data(Qt::UserRole).toLongLong()));
}

ListItem* focusedRowItem(const QWidget* window) {
    QWidget* focus = window ? window->focusWidget() : nullptr;
    if (!focus)
        focus = QApplication::focusWidget();
    auto* list = qobject_cast<QListWidget*>(focus);
    return list ? widgetRowItem(list, list->currentRow()) : nullptr;
}

void drawListLine(QPainter& painter, const QRect& rect, FileInfo* sheet, GameSystem* system, ListItem* item,
                  std::string_view format) {
    QFontMetrics metrics = painter.fontMetrics();
    QtTextMeasurer measure(metrics);
    // QRect::right() is the last pixel inside, so the layout gets one more as its end: a rectangle
    // at 10 of width 100 gives 10 and 110.
    std::vector<ListColumn> columns =
        formatListLine(sheet, system, item, format, rect.left(), rect.right() + 1, metrics.averageCharWidth());
    // Centres the font's height, then the ascent is added below because drawText takes the
    // baseline: a row 20 high with a 14 high font starts its text 3 pixels down.
    int top = rect.top() + (rect.height() - metrics.height()) / 2;
    for (const PlacedText& placed : placeListLine(measure, columns))
        if (!placed.text.empty())
            painter.drawText(placed.x, top + metrics.ascent(), qText(placed.text));
}

void drawListTotal(QPainter& painter, const QRect& rect, FileInfo* sheet, GameSystem* system,
                   std::string_view prompt, float total) {
    // The total is not passed on here; the format is laid out with a null item.
    if (prompt.find('%') != std::string_view::npos) {
        drawListLine(painter, rect, sheet, system, nullptr, prompt);
        return;
    }
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignBottom, qText(prompt));
    painter.drawText(rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignBottom, qText(formatNumber(total)));
}

void ListRowDelegate::paintTreeLines(QPainter& painter, const QRect& row, const ListItem& item,
                                     const QListWidget* widget) const {
    painter.save();
    painter.setPen(QPen(QColor(192, 192, 192), 1));
    int left = row.left();
    // Walks up from the parent and stops at depth 0, which has no line of its own.
    for (const ListItem* ancestor = item.parent; ancestor && ancestor->depth >= 1; ancestor = ancestor->parent)
        if (hasLaterShownSibling(widget, ancestor)) {
            int x = left + ancestor->depth * ListTreeIndent - 4;
            painter.drawLine(x, row.top(), x, row.bottom());
        }
    int x = left + item.depth * ListTreeIndent - 4;
    int middle = row.top() + row.height() / 2;
    // The last shown sibling gets only the upper half of the line, which makes a corner with the
    // short horizontal stroke. At depth 1 the stroke runs from 12 to 20 pixels, just where paint
    // starts the row's content.
    painter.drawLine(x, row.top(), x, hasLaterShownSibling(widget, &item) ? row.bottom() : middle);
    painter.drawLine(x, middle, x + 8, middle);
    painter.restore();
}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    auto* widget = qobject_cast<const QListWidget*>(option.widget);
    ListItem* item = widget ? widgetRowItem(widget, index.row()) : nullptr;
    const QPalette& palette = option.palette;
    bool focused = option.state & QStyle::State_HasFocus;
    // With a maximum of 1, a selected row that lacks the focus is painted as unselected.
    bool selected = (option.state & QStyle::State_Selected) && (maximum_ != 1 || focused);
    bool active = widget && widget->hasFocus();
    QColor background = palette.color(QPalette::Base);
    QColor text = textColour_.isValid() ? textColour_ : palette.color(QPalette::Text);
    if (selected) {
        background = active ? palette.color(QPalette::Highlight) : palette.color(QPalette::Inactive, QPalette::Midlight);
        text = active ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    } else if (item && (item->flags & ItemNotInTotal)) {
        QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
        // A palette whose disabled text equals the background would make the row invisible, so the
        // normal text colour is used then. The grey also overrides a colour set by setTextColour.
        text = grey == background ? palette.color(QPalette::Text) : grey;
    }
    painter->save();
    // Filled before the item is checked, so a row without an item is still blanked.
    painter->fillRect(option.rect, background);
    if (!item) {
        painter->restore();
        return;
    }
    // A counter that is lowered again at the end of the row; a return added in between must lower
    // it too and restore the painter.
    ++suppressMessages;
    QRect row = option.rect;
    if (treeLines_ && item->depth > 0)
        paintTreeLines(*painter, row, *item, widget);
    // With tree lines, an item of depth 2 starts at 2 * 16 + 4 = 36 pixels from the row's left.
    int left = row.left() + (treeLines_ ? item->depth * ListTreeIndent : 0) + 4;
    painter->setPen(text);
    if (item->flags & ItemAutoAdded) {
        painter->drawText(QRect(left + 8, row.top(), 8, row.height()), Qt::AlignLeft | Qt::AlignVCenter, "+");
        left += 8 + painter->fontMetrics().horizontalAdvance('+') + 2;
    }
    if (item->isSublist()) {
        // The whole-list picture appears only in select mode and then wins over open and closed.
        bool whole = selectMode_ && (item->flags2 & ItemAddWholeList);
        QRect box(left, row.top() + (row.height() - ListBitmapWidth) / 2, ListBitmapWidth, ListBitmapWidth);
        folderIcon(item->flags & ItemOpen, whole).paint(painter, box);
        left += ListBitmapWidth + 4;
    }
    // Keeps the right edge of the row whatever the decorations took: with a last pixel of 199 and
    // left at 56, the width is 144.
    QRect line(left, row.top(), row.right() - left + 1, row.height());
    // A system set on the delegate goes before that of the item's sheet; without either, null is
    // passed.
    drawListLine(*painter, line, item->sheet, system_ ? system_ : (item->sheet ? item->sheet->gameSystem : nullptr),
                 item, itemRowFormat(item, selectMode_));
    if (focused && (maximum_ != 1 || selected)) {
        painter->setPen(QPen(text, 1, Qt::DotLine));
        // The outline of a 1 pixel pen reaches one pixel past the rectangle's size, so it is
        // shrunk by one to stay inside the row.
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
    --suppressMessages;
    painter->restore();
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Leaves a pixel above and below the folder picture: a 14 pixel font gives rows of 18, a 22
    // pixel font rows of 22.
    int height = std::max(option.fontMetrics.height(), ListBitmapWidth + 2);
    return {option.rect.width() > 0 ? option.rect.width() : 100, height};
}

}  // namespace scrivan
