// The list summary dialog ("listSummaryDlg"): the items of a list per category with their costs,
// the items in no category and the totals, with "&Lists:" to show any other list of the sheet.
#pragma once

#include "gui/platform/dialog_object.h"

class QComboBox;
class QLabel;
class QTreeWidget;

namespace scrivan {

struct FileInfo;
struct ListWindow;

class ListSummaryDialog final : public DialogObject {
    Q_OBJECT
public:
    ListSummaryDialog(QWidget* parent, FileInfo* sheet, ListWindow* list);
    // The lines shown (the list box rows, columns joined by a tab) and the count line.
    QStringList lines() const;
    QString countLine() const;

protected:
    bool OnInitDialog() override;

private:
    void showList(ListWindow* list);

    FileInfo* sheet_;
    ListWindow* list_;
    QTreeWidget* rows_ = nullptr;
    QLabel* count_ = nullptr;
    QComboBox* lists_ = nullptr;
};

// Runs the summary of the list modally.
void showListSummary(QWidget* owner, FileInfo* sheet, ListWindow* list);

}  // namespace scrivan
