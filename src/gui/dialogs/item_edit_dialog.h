// The item edit dialogs, one kind per edit type ("UnivarDlg", "editNameOnly", "itemEditOptOnly",
// "itemEditLevOnly", "itemEditCostOnly") and the sublist dialogs ("SublistDlg", "SublistCostDlg"):
// name, level (typed, stepped or chosen from a lookup list), points, Try It, Default, Exclude, Notes
// and the item's options; what they apply reaches the sheet at once and Cancel puts it all back.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "gui/platform/dialog_object.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace scrivan {

class OptionsArea;

struct ItemEditContext;
struct ListItem;
class ItemEditSession;
class SublistEditSession;

// Runs the edit dialog the context's item asks for; the core's item edit runner.
int runItemEditDialog(ItemEditContext& context);

// The dialog of the plain item edit types (all but name only).
class ItemEditDialog final : public QDialog, public DialogCommands {
    Q_OBJECT
public:
    ItemEditDialog(ItemEditContext& context, const std::string& templateName, QWidget* parent);
    ~ItemEditDialog() override;

    bool valid() const;
    // Carries out a control's command (ids as the templates have them).
    void onCommand(int id);
    void dialogCommand(int id) override { onCommand(id); }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool applyLevelOrCost();
    void rememberApplied();
    void step(int direction);
    void refreshFields();
    void loadLookup();
    void updateEnabling();
    void showOptionsArea();

    ItemEditContext& context_;
    std::unique_ptr<ItemEditSession> session_;
    int editType_ = 0;
    bool showLevel_ = true;
    bool showPoints_ = true;
    int defaultControl_ = 102;
    bool optionsShown_ = false;
    bool openedWithOptions_ = false;
    bool firstShow_ = true;
    QSize shownSize_;
    OptionsArea* options_ = nullptr;
    std::vector<std::string> lookupValues_;
    QLineEdit* name_ = nullptr;
    QLineEdit* level_ = nullptr;
    QString appliedLevel_, appliedCost_;  // the fields as they stood when last applied (or shown)
    QComboBox* lookup_ = nullptr;
    QLineEdit* points_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* tryIt_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* showOptions_ = nullptr;
    QCheckBox* default_ = nullptr;
    QCheckBox* exclude_ = nullptr;
};

// The name-only dialog ("editNameOnly").
class NameOnlyDialog final : public QDialog {
    Q_OBJECT
public:
    NameOnlyDialog(ItemEditContext& context, QWidget* parent);
    ~NameOnlyDialog() override;
    bool valid() const;
    void accept() override;
    void reject() override;

private:
    ItemEditContext& context_;
    std::unique_ptr<ItemEditSession> session_;
    QPlainTextEdit* name_;
};

// The sublist dialogs.
class SublistEditDialog final : public QDialog, public DialogCommands {
    Q_OBJECT
public:
    SublistEditDialog(ItemEditContext& context, bool costEdit, QWidget* parent);
    ~SublistEditDialog() override;
    bool valid() const;
    void onCommand(int id);
    void dialogCommand(int id) override { onCommand(id); }
    void accept() override;
    void reject() override;

private:
    void refreshFields();

    ItemEditContext& context_;
    std::unique_ptr<SublistEditSession> session_;
    bool costEdit_;
    QLineEdit* name_ = nullptr;
    QLineEdit* cost_ = nullptr;
    QLabel* costShown_ = nullptr;
    QLabel* total_ = nullptr;
    QCheckBox* open_ = nullptr;
    OptionsArea* options_ = nullptr;
};

}  // namespace scrivan
