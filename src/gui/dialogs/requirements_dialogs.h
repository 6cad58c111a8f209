// "Requirements" (an item's requirement elements with Satisfy and Satisfy All) and "Unsatisfied
// Requirements" (every failing item and list check of a sheet), and the field setter that
// satisfying a requirement on a dialog field uses.
#pragma once

#include <QPointer>
#include <deque>
#include <vector>

#include "gui/platform/dialog_object.h"
#include "rules/requirement_rows.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;
struct SatisfyChain;

class RequirementsDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { ListId = 101, ItemNameId = 102, LegendId = 103, SatisfyId = 104, SatisfyAllId = 105,
                     SummaryId = 106, RowTextId = 107 };

    RequirementsDialog(QWidget* parent, FileInfo* sheet, ListWindow* list, ListItem* item, bool addMode,
                       const SatisfyChain* chain);
    // Fills the rows; false after a syntax error in the requirement text (the dialog is not run).
    bool fill();
    const RequirementRows& rows() const { return rows_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void showRows();
    void selectRow(int row);
    void rowChanged();
    void satisfy();
    void satisfyAll();
    void updateButtons();
    bool disallowed() const;

    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* item_;
    bool addMode_;
    const SatisfyChain* chain_;
    RequirementRows rows_;
    QListWidget* listBox_ = nullptr;
    QLabel* legend_ = nullptr;
    QLineEdit* rowText_ = nullptr;
};

// Runs "Requirements" for the item; true when the user closed it with OK. In add mode the item is
// being added to the list (not yet in it), and an item that excludes it is shown first.
bool showRequirements(QWidget* owner, FileInfo* sheet, ListWindow* list, ListItem* item, bool addMode,
                      const SatisfyChain* chain);

class UnsatisfiedRequirementsDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { ShowId = 1, ListId = 101, CountId = 102, SatisfyId = 103, SatisfyAllId = 104, SummaryId = 105 };

    UnsatisfiedRequirementsDialog(QWidget* parent, FileInfo* sheet);
    ~UnsatisfiedRequirementsDialog() override;
    // Collects the sheet again and fills the list.
    void refresh();
    const std::vector<UnsatisfiedRow>& rows() const { return rows_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    const UnsatisfiedRow* selectedRow() const;
    void show();
    bool satisfyRecord(const UnsatisfiedRecord& record);

    FileInfo* sheet_;
    std::vector<UnsatisfiedRow> rows_;
    QListWidget* listBox_ = nullptr;
    QLabel* count_ = nullptr;
};

// "Unsatisfied Requirements" for the sheet (also when nothing fails).
int checkAllPrereqDlg(QWidget* owner, FileInfo* sheet);
// Collects again for the open "Unsatisfied Requirements" dialog, when one is open.
void refreshCheckAllDialog();
// The windows of the sheet show what satisfying changed.
void showSatisfiedChanges(FileInfo* sheet);

// Installs the field setter of satisfying and the Qt dialogs of the host's choice calls.
void installRequirementDialogs();

}  // namespace scrivan
