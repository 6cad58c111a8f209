// The Search and Change dialog ("SearchDlg") over the program's one search state, and the list
// commands Search and Search Again.
#pragma once

#include "gui/dialogs/list_tool_view.h"
#include "gui/platform/dialog_object.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace scrivan {

struct FileInfo;
struct ListWindow;
struct SearchState;

class SearchChangeDialog final : public DialogObject {
    Q_OBJECT
public:
    SearchChangeDialog(QWidget* parent, SearchState& state, const ListToolView& view);

    // The Found fields as shown: item name, field label, field text.
    QStringList foundTexts() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void applyEnabling();
    bool readFindText();
    void showFind(bool found);
    void findNext();
    void change();
    void changeAll();
    void storeSwitches();
    // The remembered option that Add and Set put in: picked, made new or edited.
    void selectOption();
    void newOption();
    void editOption();

    SearchState& state_;
    ListToolView view_;
    QComboBox* searchField_ = nullptr;
    QComboBox* targetField_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLineEdit* newValue_ = nullptr;
    QLabel* foundItem_ = nullptr;
    QLabel* foundField_ = nullptr;
    QLabel* foundText_ = nullptr;
};

// The list's Search (openDialog) and Search Again commands from the caret item of the view.
void searchAndChange(QWidget* owner, FileInfo* sheet, ListWindow* list, const ListToolView& view, bool openDialog);

}  // namespace scrivan
