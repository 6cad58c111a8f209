// The option-list editor: a window over a game system's option-list tree with New (a folder or an
// option), Edit, Cut, Copy, Paste and Delete; the folder-name dialog "EditOptionList"; and the
// Utilities command "Edit Option List..." that opens the editor on the active sheet's game system.
#pragma once

#include "gui/platform/dialog_object.h"
#include "items/option_list_editing.h"

class QListWidget;

namespace scrivan {

struct FileInfo;

// "Option List": the folder's new name into the buffer's name.
class OptionListNameDialog : public DialogObject {
    Q_OBJECT
public:
    OptionListNameDialog(QWidget* parent, OptionEditBuffer& buffer);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    OptionEditBuffer& buffer_;
};

class OptionListEditor : public DialogObject {
    Q_OBJECT
public:
    enum Control { ListId = 101, NewId = 102, EditId = 103, DeleteId = 104, CutId = 105, CopyId = 106, PasteId = 107 };
    // The tree stays the caller's; the sheet is marked modified by every change.
    OptionListEditor(QWidget* parent, FileInfo* sheet, OptionListNode** tree, const QString& systemName);

    QListWidget* outlineList() const { return list_; }
    const OptionListEditing& editing() const { return editing_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTree(int line);
    void updateButtons();
    void newNode();
    void editNode();
    void doubleClicked();

    FileInfo* sheet_;
    OptionListEditing editing_;
    QListWidget* list_;
};

// Registers "Edit Option List...".
void installOptionListEditorCommands();

}  // namespace scrivan
