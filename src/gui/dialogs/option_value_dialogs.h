// The option value dialogs: "Change Option Value Type" chooses a value form and edits its parts;
// "optionCheckExpression" edits the check expression and its message. Both work on the option
// editor's buffer.
#pragma once

#include "gui/platform/dialog_object.h"
#include "items/option_editing.h"

class QListWidget;

namespace scrivan {

class OptionValueDialog : public DialogObject {
    Q_OBJECT
public:
    // The table evaluates a fill-in's cost (null: not evaluated).
    OptionValueDialog(QWidget* parent, OptionEditBuffer& buffer, SymbolTable* table);
    void chooseForm(int form);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void showEntries();
    void updateButtons();
    void readDraft();

    OptionEditBuffer& buffer_;
    SymbolTable* table_;
    OptionValueDraft draft_;
    QListWidget* entries_ = nullptr;
};

class CheckExpressionDialog : public DialogObject {
    Q_OBJECT
public:
    CheckExpressionDialog(QWidget* parent, OptionEditBuffer& buffer);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    OptionEditBuffer& buffer_;
};

}  // namespace scrivan
