// The check tree control: a tree of check boxes over the caller's nodes. Leaves toggle when their
// image is clicked or Space is pressed; folders open and close instead. Children stay sorted by
// their text without case.
#pragma once

#include <QTreeWidget>

#include "rules/check_tree_node.h"

namespace scrivan {

class CheckTreeView final : public QTreeWidget, public CheckTree {
    Q_OBJECT
public:
    enum class Expand { Open, Close, Toggle };

    explicit CheckTreeView(QWidget* parent = nullptr);
    // The nodes stay with their owner and forget their items.
    ~CheckTreeView() override;

    // Inserts the node under the parent's item (at the root without one), in sorted order.
    QTreeWidgetItem* insertNode(CheckTreeNode* node, CheckTreeNode* parent = nullptr);
    // Deletes the node's item (and those below it); the node, or null when it was not shown.
    CheckTreeNode* deleteNode(CheckTreeNode* node);
    void showChecked(CheckTreeNode* node, bool state) override;
    void expandNode(CheckTreeNode* node, Expand action);
    CheckTreeNode* selectedNode() const;
    void selectNode(CheckTreeNode* node);
    // Shows the node's text anew and sorts it among its siblings.
    void refreshNode(CheckTreeNode* node);
    // Toggles a leaf like a click on its image (opens or closes a folder).
    void toggleNode(CheckTreeNode* node);

    static CheckTreeNode* nodeOf(const QTreeWidgetItem* item);
    // Where the item's image is drawn, in viewport coordinates.
    QRect imageRect(const QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QTreeWidgetItem* itemOf(const CheckTreeNode* node);
    void forgetItems(QTreeWidgetItem* item);
    void sortSiblings(QTreeWidgetItem* item);

    QIcon checked_, unchecked_, openFolder_, closedFolder_;
};

}  // namespace scrivan
