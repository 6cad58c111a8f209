// The option list box: drawing the left control, stepping requests, the context menu.
#include "gui/dialogs/option_list_control.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include "gui/dialogs/edit_dialog_support.h"
#include "items/option_editing.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Paints option lines with a control box at their left and turns input on them into two signals.
// The delegate asks the list for the option behind each row and draws a check box, a pair of
// arrows or nothing. Mouse and key handlers look the option up in the same way and emit
// stepRequested or commandRequested; no option is changed here, so whoever receives the signals
// does the work. Painting and hit testing both take the box's width from controlWidth(), so a
// change to it moves both together.
constexpr int ArrowWidth = 12;

// Accepts null, so the painter and the click test can pass a row's option unchecked.
bool isToggle(const ItemOption* o) { return o && o->value.starts_with("?+"); }
// Needs an option that passed isToggle. Only the third character counts: "?+0abc" is off, while
// "?+1abc" and a bare "?+" are on.
bool toggleOn(const ItemOption* o) { return o->value.size() < 3 || o->value[2] != '0'; }

class OptionLineDelegate : public QStyledItemDelegate {
public:
    explicit OptionLineDelegate(OptionListControl* box) : QStyledItemDelegate(box), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ItemOption* o = box_->optionAt(index.row());
        bool selected = option.state & QStyle::State_Selected;
        bool focused = box_->currentIndex() == index && box_->hasFocus();
        QRect box(option.rect.left(), option.rect.top(), OptionListControl::controlWidth(), option.rect.height());
        QRect text = option.rect.adjusted(OptionListControl::controlWidth(), 0, 0, 0);
        const QPalette& pal = option.palette;
        // A toggle keeps the plain background even when selected, so that its check box stays
        // readable. The button colour is for a selected line with the focus, where the arrows are
        // drawn; an expression option has no arrows and its box merges with the highlight.
        QColor boxBack = !selected || isToggle(o) ? pal.color(QPalette::Base)
                         : (o && o->kind == OptionExp) || !focused ? pal.color(QPalette::Highlight)
                                                                   : pal.color(QPalette::Button);
        painter->fillRect(box, boxBack);
        painter->fillRect(text, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        if (isToggle(o)) {
            QStyleOptionButton check;
            check.rect = QRect(box.left() + 3, box.center().y() - 6, 13, 13);
            check.state = QStyle::State_Enabled | (toggleOn(o) ? QStyle::State_On : QStyle::State_Off);
            box_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, box_);
        } else if (o && selected && focused && o->kind != OptionExp) {
            painter->setPen(pal.color(QPalette::ButtonText));
            int x = box.left() + 3, mid = box.center().y();
            // The triangles lie on either side of the middle of the line, matching clickOnControl,
            // which steps up or down by the half that was hit.
            QPolygon up({QPoint(x, mid - 1), QPoint(x + ArrowWidth / 2, mid - 6), QPoint(x + ArrowWidth, mid - 1)});
            QPolygon down({QPoint(x, mid + 1), QPoint(x + ArrowWidth / 2, mid + 6), QPoint(x + ArrowWidth, mid + 1)});
            painter->setBrush(pal.color(QPalette::ButtonText));
            painter->drawPolygon(up);
            painter->drawPolygon(down);
        }
        painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        painter->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (focused) {
            QStyleOptionFocusRect rect;
            rect.rect = option.rect;
            box_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &rect, painter, box_);
        }
    }

private:
    OptionListControl* box_;
};

}  // namespace

OptionListControl::OptionListControl(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new OptionLineDelegate(this));
}

// Comes to 20 pixels: the arrows start 3 pixels in and span 12, which leaves 5 before the text.
int OptionListControl::controlWidth() { return ArrowWidth + 5 + 3; }

// The line stores the address as an integer, so the option must outlive its line. A row outside
// the list, such as -1, gives null.
ItemOption* OptionListControl::optionAt(int row) const {
    QListWidgetItem* line = item(row);
    return line ? reinterpret_cast<ItemOption*>(line->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void OptionListControl::keyPressEvent(QKeyEvent* event) {
    bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && (event->modifiers() & Qt::ControlModifier)) {
        const ItemOption* o = optionAt(currentRow());
        if (o && o->kind != OptionExp)
            emit stepRequested(event->key() == Qt::Key_Up ? 1 : -1, event->modifiers() & Qt::ShiftModifier);
        // Taken even when the option can't be stepped; otherwise the list would handle the key
        // itself as a move.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// Tells whether the click was used up as a step. On false the callers let the list handle the
// event as an ordinary click.
bool OptionListControl::clickOnControl(QMouseEvent* event) {
    QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || at.x() < 2 || at.x() > controlWidth())
        return false;
    QListWidgetItem* line = itemAt(at);
    int row = line ? this->row(line) : -1;
    const ItemOption* o = optionAt(row);
    bool big = event->modifiers() & Qt::ShiftModifier;
    if (isToggle(o)) {
        setFocus();
        // The line becomes current before the signal goes out, because a step concerns the current
        // option. A toggle therefore reacts to the first click, wherever in the box it lands.
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        emit stepRequested(1, big);
        return true;
    }
    // Arrows act only on the line that is already current, so the first click on another line just
    // selects it.
    if (!selectedItems().isEmpty() && row == currentRow() && o && o->kind != OptionExp) {
        QRect rect = visualItemRect(line);
        emit stepRequested(at.y() - rect.top() > rect.height() / 2 ? -1 : 1, big);
        setFocus();
        return true;
    }
    return false;
}

void OptionListControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        QListWidgetItem* line = itemAt(event->position().toPoint());
        // A right click outside the selection selects just that line, while one inside keeps the
        // whole selection for the menu's Cut, Copy and Delete. NoUpdate then moves the current
        // line without disturbing either.
        if (line && !line->isSelected()) {
            clearSelection();
            line->setSelected(true);
        }
        if (line)
            setCurrentItem(line, QItemSelectionModel::NoUpdate);
        event->accept();
        return;
    }
    if (!clickOnControl(event))
        QListWidget::mousePressEvent(event);
}

// Qt delivers the second press of a quick pair as a double click, so it has to be tried as a step
// first; rapid clicks on an arrow then keep stepping and don't open the editor.
void OptionListControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!clickOnControl(event)) {
        QListWidget::mouseDoubleClickEvent(event);
        if (itemAt(event->position().toPoint()))
            emit commandRequested(207);
    }
}

void OptionListControl::contextMenuEvent(QContextMenuEvent* event) {
    QListWidgetItem* line = itemAt(event->pos());
    int selected = static_cast<int>(selectedItems().size());
    const ItemOption* o = line ? optionAt(row(line)) : nullptr;
    QMenu menu(this);
    auto add = [&](int id, const char* text, bool enabled) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { emit commandRequested(id); });
    };
    add(202, "&New...", true);
    add(207, "&Edit...", selected == 1);
    // Open File needs a single selected line, a value that isn't empty, and the number 1 in the
    // three flag bits that start at OptionEditDialogShift.
    add(211, "&Open File...", selected == 1 && o && ((o->flags >> OptionEditDialogShift) & 7) == 1 && !o->value.empty());
    menu.addSeparator();
    add(204, "Cu&t", selected > 0);
    add(206, "C&opy", selected > 0);
    add(205, "&Paste", clipboardHasOptions());
    add(203, "&Delete", selected > 0);
    menu.exec(event->globalPos());
}

}  // namespace scrivan
