// The Qt dialogs of the host's choice calls: "ChooseItems", "GetItemRef", "SetValue" and the
// satisfy-category dialog "Items in %s for %s".
#pragma once

#include <optional>
#include <vector>

#include "base/host.h"
#include "gui/platform/dialog_object.h"

class QLabel;
class QListWidget;

namespace scrivan {

class ChooseItemsDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { ListId = 100, PromptId = 101, CountsId = 102 };
    ChooseItemsDialog(QWidget* parent, const ChooseItemsRequest& request);
    // The request's indexes of the selected rows.
    std::vector<int> chosen() const;

protected:
    bool OnCommand(int id) override;

private:
    void selectionChanged();
    bool withinLimits() const;

    const ChooseItemsRequest& request_;
    QListWidget* list_;
    QLabel* counts_;
};

// A single choice from a sorted list: "GetItemRef" and "SetValue".
class PickOneDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { ListId = 100, PromptId = 101 };
    // The row of index initial (in the rows given) starts selected.
    PickOneDialog(QWidget* parent, const char* templateName, int helpContext, const std::string& title,
                  const std::string& prompt, const std::vector<std::string>& rows, int initial = -1);
    // The index (in the rows given) of the selected row, -1 for none.
    int chosen() const;

protected:
    bool OnCommand(int id) override;

private:
    QListWidget* list_;
};

class SatisfyCategoryWindow final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { AddId = 1, ListId = 101, CountId = 102, ShowId = 104 };
    SatisfyCategoryWindow(QWidget* parent, SatisfyCategoryDialog& session);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void showRows(int selected);

    SatisfyCategoryDialog& session_;
    QListWidget* list_;
    QLabel* count_;
};

std::optional<std::vector<int>> runChooseItems(QWidget* owner, const ChooseItemsRequest& request);
int runGetItemRef(QWidget* owner, const ItemRefRequest& request);
int runSetValue(QWidget* owner, const SetValueRequest& request);
bool runSatisfyCategoryWindow(QWidget* owner, SatisfyCategoryDialog& session);

// Makes the Qt host answer the choice calls with these dialogs.
void installHostDialogs();

}  // namespace scrivan
