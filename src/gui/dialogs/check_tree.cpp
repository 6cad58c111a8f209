// The check tree control: images drawn by the style, click and Space handling, sorted children.
#include "gui/dialogs/check_tree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "base/text.h"

namespace scrivan {
namespace {

// Shows a tree of CheckTreeNode objects and lets a click or Space check them. Each item made by
// insertNode keeps its node under NodeRole, and the node points back through treeItem; nodeOf and
// itemOf follow these links. The view owns the items but not the nodes, so forgetItems must clear
// the back pointers before items are freed. Mouse and keyboard both end in toggleNode, which opens
// or closes a folder and flips the check of any other node.
constexpr int NodeRole = Qt::UserRole + 1;

// Children compare by their text without case, as the tree shows them.
class SortedItem final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // sortChildren and sortItems order the items through this operator, so it decides the order at
    // every level.
    bool operator<(const QTreeWidgetItem& other) const override {
        return compareNoCaseText(text(0).toStdString(), other.text(0).toStdString()) < 0;
    }
};

QIcon checkImage(QWidget* widget, bool on) {
    QPixmap picture(18, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QStyleOptionButton option;
    option.initFrom(widget);
    // The box covers x 2 to 16 of a picture 18 wide, which leaves a margin of 2 on either side.
    option.rect = QRect(2, 0, 14, 14);
    option.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    return QIcon(picture);
}

}  // namespace

CheckTreeView::CheckTreeView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("SysTreeView32"));
    setHeaderHidden(true);
    setColumnCount(1);
    // The same size as the pictures from checkImage, so they are drawn unscaled.
    setIconSize(QSize(18, 14));
    checked_ = checkImage(this, true);
    unchecked_ = checkImage(this, false);
    openFolder_ = style()->standardIcon(QStyle::SP_DirOpenIcon);
    closedFolder_ = style()->standardIcon(QStyle::SP_DirClosedIcon);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { item->setIcon(0, openFolder_); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { item->setIcon(0, closedFolder_); });
}

// The nodes may outlive the view, so their pointers are cleared before the base class frees the
// items. The nodes must still exist at this point, as each one is written to.
CheckTreeView::~CheckTreeView() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        forgetItems(topLevelItem(i));
}

void CheckTreeView::forgetItems(QTreeWidgetItem* item) {
    if (CheckTreeNode* node = nodeOf(item))
        node->treeItem = nullptr;
    for (int i = 0; i < item->childCount(); ++i)
        forgetItems(item->child(i));
}

CheckTreeNode* CheckTreeView::nodeOf(const QTreeWidgetItem* item) {
    return item ? static_cast<CheckTreeNode*>(item->data(0, NodeRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* CheckTreeView::itemOf(const CheckTreeNode* node) {
    return node ? static_cast<QTreeWidgetItem*>(node->treeItem) : nullptr;
}

// A top-level item has no parent item, so the tree itself has to do the sorting.
void CheckTreeView::sortSiblings(QTreeWidgetItem* item) {
    if (QTreeWidgetItem* parent = item->parent())
        parent->sortChildren(0, Qt::AscendingOrder);
    else
        sortItems(0, Qt::AscendingOrder);
}

QTreeWidgetItem* CheckTreeView::insertNode(CheckTreeNode* node, CheckTreeNode* parent) {
    auto* item = new SortedItem;
    // The text has to be set before sortSiblings runs, as it is the sort key.
    item->setText(0, QString::fromStdString(node->getText()));
    item->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(node)));
    item->setIcon(0, node->isFolder() ? closedFolder_ : node->isChecked() ? checked_ : unchecked_);
    // A null parent, or one without an item in the tree, puts the node at the top level.
    if (QTreeWidgetItem* under = itemOf(parent))
        under->addChild(item);
    else
        addTopLevelItem(item);
    node->treeItem = item;
    sortSiblings(item);
    return item;
}

CheckTreeNode* CheckTreeView::deleteNode(CheckTreeNode* node) {
    QTreeWidgetItem* item = itemOf(node);
    if (!item)
        return nullptr;
    // The whole branch is unlinked first, because deleting the item deletes its children too. The
    // nodes themselves stay alive, and the returned one is the caller's to deal with.
    forgetItems(item);
    delete item;
    return node;
}

// Changes only the picture; the node's own state is set in toggleNode.
void CheckTreeView::showChecked(CheckTreeNode* node, bool state) {
    if (QTreeWidgetItem* item = itemOf(node))
        item->setIcon(0, state ? checked_ : unchecked_);
}

void CheckTreeView::expandNode(CheckTreeNode* node, Expand action) {
    QTreeWidgetItem* item = itemOf(node);
    if (!item)
        return;
    // Toggle on an open item gives false and closes it. An action that is neither Open nor Toggle
    // also closes.
    bool open = action == Expand::Open || (action == Expand::Toggle && !item->isExpanded());
    item->setExpanded(open);
}

CheckTreeNode* CheckTreeView::selectedNode() const { return nodeOf(currentItem()); }

void CheckTreeView::selectNode(CheckTreeNode* node) {
    if (QTreeWidgetItem* item = itemOf(node))
        setCurrentItem(item);
}

void CheckTreeView::refreshNode(CheckTreeNode* node) {
    QTreeWidgetItem* item = itemOf(node);
    if (!item)
        return;
    item->setText(0, QString::fromStdString(node->getText()));
    sortSiblings(item);
}

void CheckTreeView::toggleNode(CheckTreeNode* node) {
    if (!node)
        return;
    if (node->isFolder()) {
        expandNode(node, Expand::Toggle);
        return;
    }
    // The picture follows the state that setChecked returns, not the one asked for.
    bool state = node->setChecked(!node->isChecked());
    showChecked(node, state);
}

QRect CheckTreeView::imageRect(const QTreeWidgetItem* item) const {
    QRect row = visualItemRect(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = row;
    // The style sets aside room for the picture only when the option says there is one; the text
    // is given too, so that the layout matches the drawn row.
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = iconSize();
    option.text = item->text(0);
    option.icon = item->icon(0);
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void CheckTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        CheckTreeNode* node = nodeOf(item);
        // The node test comes first, so imageRect is never called with a null item when the click
        // lands on empty space.
        if (node && !node->isFolder() && imageRect(item).contains(event->position().toPoint()))
            toggleNode(node);
    }
    // The base class still gets the press, so a click on the box also selects the row.
    QTreeWidget::mousePressEvent(event);
}

void CheckTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // With nothing selected the node is null and toggleNode does nothing. The key is used up
        // either way, so the base class does not act on it as well.
        toggleNode(selectedNode());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace scrivan
