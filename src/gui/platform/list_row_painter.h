// Painting list rows, headers and totals as the core's list display formats lay them out: the
// tree lines, folder pictures and "+" of automatically added items of a row, then each column's text
// clipped with "..." where the core placed it. Used by list windows, list fields and Select Item.
#pragma once

#include <QFontMetrics>
#include <QStyledItemDelegate>

#include <string>
#include <string_view>

#include "items/list_format.h"

class QListWidget;
class QPainter;

namespace scrivan {

struct FileInfo;
struct GameSystem;
struct ListItem;

// Text widths in a font.
class QtTextMeasurer final : public TextMeasurer {
public:
    explicit QtTextMeasurer(const QFontMetrics& metrics) : metrics_(metrics) {}
    int averageCharWidth() const override { return metrics_.averageCharWidth(); }
    int textWidth(std::string_view text) const override;

private:
    QFontMetrics metrics_;
};

// The width of the folder pictures of sublists and the indent of one tree level.
constexpr int ListBitmapWidth = 16;
constexpr int ListTreeIndent = 16;

// Lays out the format in the rectangle and draws every column, vertically centred, with the
// painter's font and pen.
void drawListLine(QPainter& painter, const QRect& rect, FileInfo* sheet, GameSystem* system, ListItem* item,
                  std::string_view format);
// A list window's total line: a prompt with "%" is a format; any other is drawn at the left with the
// total right-aligned 4 pixels in from the right.
void drawListTotal(QPainter& painter, const QRect& rect, FileInfo* sheet, GameSystem* system,
                   std::string_view prompt, float total);

// The item a row of the widget shows. Only the rows of a widget that this delegate paints are items
// (a list window's, a list field's, Select Item's, a choice of items): for any other list (the
// shortcuts panel's, a dialog's list of names) and a row out of range, null.
ListItem* widgetRowItem(const QListWidget* widget, int row);
// The item of the caret row of the list that has the focus in the window (when null, or without a
// focus of its own, the program's focus), or null.
ListItem* focusedRowItem(const QWidget* window);

// Paints the rows of a list widget whose row data are items.
class ListRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListRowDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Select Item's formats and whole-list folders; tree lines of list windows and fields; a
    // maximum of 1 draws only a focused selection as selected.
    void setSelectMode(bool on) { selectMode_ = on; }
    void setTreeLines(bool on) { treeLines_ = on; }
    void setMaximum(int maximum) { maximum_ = maximum; }
    void setGameSystem(GameSystem* system) { system_ = system; }
    void setTextColour(QColor colour) { textColour_ = colour; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintTreeLines(QPainter& painter, const QRect& row, const ListItem& item, const QListWidget* widget) const;

    bool selectMode_ = false;
    bool treeLines_ = true;
    int maximum_ = 0;
    GameSystem* system_ = nullptr;
    QColor textColour_;
};

}  // namespace scrivan
