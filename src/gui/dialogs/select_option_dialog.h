// "Select Option": the game system's option-list tree as an outline. Without a target it returns
// the option picked; with one it hands every option picked to the target and stays open.
#pragma once

#include <functional>

#include "gui/platform/dialog_object.h"
#include "items/option_outline.h"

class QListWidget;

namespace scrivan {

struct ListItem;

// Fills the list with the outline's lines (indented by depth, folders marked open or closed) and
// selects the current line.
void showOutlineLines(QListWidget* list, const OptionOutline& outline, int current);
// Opens or closes the folder at the line and shows the lines again; a folder opened with fewer than
// two lines of room below it becomes the first visible line.
void openOutlineFolderAt(QListWidget* list, OptionOutline& outline, int line);

class SelectOptionDialog : public DialogObject {
    Q_OBJECT
public:
    // The target inserts an option and says whether that changed the item.
    using Target = std::function<bool(const OptionFields&)>;
    SelectOptionDialog(QWidget* parent, OptionListNode** tree, const ListItem* item, Target target = {});
    ~SelectOptionDialog() override;
    // The option picked (a node of the tree; copy it at once), or null.
    const OptionListNode* picked() const { return picked_; }
    bool changed() const { return changed_; }
    QListWidget* outlineList() const { return list_; }
    void select();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLines(int current);

    OptionOutline outline_;
    const ListItem* item_;
    Target target_;
    QListWidget* list_;
    const OptionListNode* picked_ = nullptr;
    bool changed_ = false;
};

}  // namespace scrivan
