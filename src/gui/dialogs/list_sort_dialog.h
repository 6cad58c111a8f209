// The list sort dialog ("sortDlg": the key and Reverse Order) and the Sort command of a list.
#pragma once

#include "gui/dialogs/list_tool_view.h"
#include "gui/platform/dialog_object.h"

namespace scrivan {

struct FileInfo;
struct ListWindow;

class ListSortDialog final : public DialogObject {
    Q_OBJECT
public:
    explicit ListSortDialog(QWidget* parent);
    int key() const { return key_; }
    bool reverse() const { return reverse_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    int key_;
    bool reverse_ = false;
};

// Sorts the chain that holds the caret item (the list's own items, or the children of its
// sublist) by the key the dialog asks for; false when there is no caret item or on Cancel.
bool sortListCommand(QWidget* owner, FileInfo* sheet, ListWindow* list, const ListToolView& view);

}  // namespace scrivan
