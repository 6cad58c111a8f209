// The option editor: the full editor of an option ("Edit Option") and the small editor of its
// value and qualifier, both on an OptionEditBuffer; runOptionEditor picks the editor an option
// gets, including the character-sheet file chooser, whose change of the sheet's associated files
// waits for the enclosing edit to commit.
#pragma once

#include <optional>
#include <string>

#include "gui/platform/dialog_object.h"
#include "items/option_editing.h"

class QComboBox;

namespace scrivan {

struct FileInfo;
struct ListItem;

class OptionEditorDialog : public DialogObject {
    Q_OBJECT
public:
    // The item and its sheet give item references, evaluation and fill-ins (either may be null).
    OptionEditorDialog(QWidget* parent, OptionEditBuffer& buffer, FileInfo* sheet, ListItem* item, bool fullEditor);
    void step(int amount);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnDestroy() override;
    void showEvent(QShowEvent* event) override;

private:
    void showValue();
    void showAuxiliaryCost();
    bool commit();

    OptionEditBuffer& buffer_;
    FileInfo* sheet_;
    ListItem* item_;
    bool full_;
    OptionValueForm form_ = OptionValueForm::Plain;
    bool expressionShown_ = false;  // the full editor's Expr field holds the option's text
    bool shownOnce_ = false;
};

// The sheet's associated files losing one file and gaining another, made when an option's file is
// chosen and applied when the edit around it commits.
struct AssociatedFileChange {
    std::string oldFile;
    std::string newFile;
    void apply(FileInfo* sheet) const;
};

// 1 the buffer was changed and accepted, 2 cancelled, 0 the option has no editor. A chosen
// character sheet leaves its associated-file change in `fileChange`.
int runOptionEditor(QWidget* owner, FileInfo* sheet, ListItem* item, OptionEditBuffer& buffer, bool byEditMode,
                    std::optional<AssociatedFileChange>* fileChange = nullptr);

// Adds each item of the chain (and of its sublists) that has a variable name and belongs to the
// category (every item for an empty one): its name, the item as data. The number added.
int fillItemCombo(QComboBox* combo, ListItem* chain, std::string_view category);
// Selects the first entry whose item's variable name is the text, without case.
void selectComboItem(QComboBox* combo, std::string_view variableName);

}  // namespace scrivan
