// The Select Option dialog over the outline model.
#include "gui/dialogs/select_option_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/dialogs/edit_dialog_support.h"

namespace scrivan {
namespace {

// The window rectangle of the last run, kept for the rest of the program's run.
QRect theLastGeometry;

// Outline lines as wide as the list and no wider: a long line is cut with an ellipsis.
class OutlineLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width hint of 1 keeps a long line from making the list's contents wider than its
    // viewport, so the text is elided instead of scrolled. The height is still the one the style
    // asks for.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {1, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

}  // namespace

void showOutlineLines(QListWidget* list, const OptionOutline& outline, int current) {
    // The delegate's type tells whether this list was set up before: the first call installs the
    // delegate and its modes, later calls only refill the rows. The list is made its parent
    // because a view doesn't own its delegate.
    if (!dynamic_cast<OutlineLineDelegate*>(list->itemDelegate())) {
        list->setItemDelegate(new OutlineLineDelegate(list));
        list->setTextElideMode(Qt::ElideRight);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    list->clear();
    // Rows go in exactly in the order of the outline's lines, so a row number can be passed to the
    // outline as a line number. Other code here relies on that.
    for (const OptionListNode* node : outline.lines()) {
        // A folder at depth 2 gets 8 spaces and its mark. An option at that depth gets 8 spaces
        // and two more, which stand in for the mark.
        QString indent(node->depth() * 4, QLatin1Char(' '));
        QString mark = node->isFolder() ? ((node->nodeFlags & OptionNodeOpen) ? QStringLiteral("▾ ") : QStringLiteral("▸ "))
                                        : QStringLiteral("  ");
        list->addItem(indent + mark + qs(outlineLineText(*node)));
    }
    list->setCurrentRow(current);
}

void openOutlineFolderAt(QListWidget* list, OptionOutline& outline, int line) {
    const OptionListNode* node = outline.at(line);
    // Read before the toggle, which changes the open flag this looks at.
    bool opening = node && node->isFolder() && !(node->nodeFlags & OptionNodeOpen);
    if (!outline.toggle(line))
        return;
    showOutlineLines(list, outline, line);
    if (!opening)
        return;
    // Measured once the list has laid out its new lines.
    QTimer::singleShot(0, list, [list, line] {
        // The list may have been filled again with fewer lines before this runs, so the row is
        // looked up anew and may be missing.
        QListWidgetItem* item = list->item(line);
        if (!item)
            return;
        QRect rect = list->visualItemRect(item);
        // With rows 20 high in a viewport of 100, a folder at top 60 has its bottom at 79, and 79
        // + 40 is more than 100, so it scrolls. At top 40 the sum is 99 and the list stays. A row
        // already at the top has nowhere to go.
        if (rect.top() > 0 && rect.bottom() + 2 * rect.height() > list->viewport()->height())
            list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    });
}

SelectOptionDialog::SelectOptionDialog(QWidget* parent, OptionListNode** tree, const ListItem* item, Target target)
    : DialogObject("SelectOption", parent, 118), outline_(tree), item_(item), target_(std::move(target)) {
    setWindowTitle(QStringLiteral("Select Option"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    setControlId(list_, 101);
    // The list has the focus and gets the keys first, so the dialog must filter them to search by
    // letter.
    list_->installEventFilter(this);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    buttons->addStretch();
    buttons->addWidget(addButton(1, QStringLiteral("&Select")));
    buttons->addWidget(addButton(2, QStringLiteral("Close")));
    layout->addLayout(buttons);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { select(); });
    resize(360, 420);
    // The dialog grows but never shrinks below the size it opens with.
    setMinimumSize(size().expandedTo(minimumSizeHint()));
}

SelectOptionDialog::~SelectOptionDialog() { theLastGeometry = geometry(); }

bool SelectOptionDialog::OnInitDialog() {
    // Before the first run has ended the rectangle is invalid, and the constructor's size stands.
    if (theLastGeometry.isValid())
        setGeometry(theLastGeometry);
    // Without an item the outline starts at its first line. The rows must be filled before the
    // scroll, which needs the row to exist.
    int line = item_ ? outline_.openFor(*item_) : 0;
    showLines(line);
    list_->scrollToItem(list_->item(line), QAbstractItemView::PositionAtTop);
    list_->setFocus();
    return true;
}

void SelectOptionDialog::showLines(int current) { showOutlineLines(list_, outline_, current); }

void SelectOptionDialog::select() {
    int line = currentRow(list_);
    const OptionListNode* node = outline_.at(line);
    if (!node)
        return;
    if (node->isFolder()) {
        openOutlineFolderAt(list_, outline_, line);
        return;
    }
    // Without a target the first option picked ends the dialog, and the caller gets a pointer into
    // the tree, not a copy.
    if (!target_) {
        picked_ = node;
        endDialog(1);
        return;
    }
    // The target is called first on purpose: with changed_ on the left, the first change would
    // keep every later option from reaching it.
    changed_ = target_(*node) || changed_;
}

bool SelectOptionDialog::OnCommand(int id) {
    if (id == 1) {
        select();
        return true;
    }
    if (id == 2) {
        outline_.closeAll();
        // With a target, closing reports whether any pick changed the item (1 or 0). Without one,
        // it means that nothing was picked (2).
        endDialog(target_ ? (changed_ ? 1 : 0) : 2);
        return true;
    }
    return DialogObject::OnCommand(id);
}

bool SelectOptionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        // Zero means that the key is no letter to search by, and the list handles it as usual. A
        // letter is consumed, so the list's own keyboard search doesn't move the row a second
        // time.
        if (char32_t letter = typedLetter(static_cast<QKeyEvent*>(event))) {
            list_->setCurrentRow(outline_.findByLetter(currentRow(list_), letter));
            return true;
        }
    }
    return DialogObject::eventFilter(watched, event);
}

}  // namespace scrivan
