// The options area of the item edit dialog: the option list box of a live item with New, Edit,
// Delete, Cut, Copy and Paste, every change recomputing the item and the sheet at once. The item
// edit dialog embeds it, calls commit() on its OK and cancel() on its Cancel, and shows the item's
// level and cost again on itemChanged().
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/dialogs/option_editor_dialog.h"
#include "rules/option_edit_session.h"

namespace scrivan {

class OptionListControl;

// Opens a file named by an option's value (only character sheets and templates); true when a sheet
// window took it. The shell installs it.
using OptionFileOpener = bool (*)(QWidget* asking, const std::string& path);
void setOptionFileOpener(OptionFileOpener opener);

class OptionsArea : public QWidget {
    Q_OBJECT
public:
    OptionsArea(QWidget* parent, FileInfo* sheet, ListItem* item);
    ~OptionsArea() override;

    OptionListControl* list() const { return list_; }
    // Whether any command changed the item (an insertion or paste always does).
    bool changed() const { return changed_; }
    // The enclosing edit's OK: the associated-file changes of the option edits are applied.
    void commit();
    // The enclosing edit's Cancel: the item's options and every effect are restored.
    void cancel();
    // Runs a command of the area (the buttons' ids; 209 steps by `step`; with `shift` as if Shift were held).
    void runCommand(int id, int step = 0, bool shift = false);
    void refresh();
    // The item edit dialog's value field: its level text is checked after an option edit (also the
    // first edit of an option picked in Select Option) and shows the level the item was moved to.
    void setLevelField(QLineEdit* field) { levelField_ = field; }

signals:
    // The item's options changed: its level and cost are to be shown again (command 104).
    void itemChanged();
    // Open File took a sheet: the edit dialog closes with OK.
    void closeRequested();

private:
    int current() const;
    std::vector<int> selectedRows() const;
    void updateButtons();
    void insertPicked(int after, const OptionFields& option, bool editAdded, bool* changed);
    bool editAt(int index, int step, bool full);
    void note(bool didChange);

    OptionEditSession session_;
    OptionSnapshot snapshot_;
    OptionListControl* list_;
    std::vector<AssociatedFileChange> fileChanges_;
    QPointer<QLineEdit> levelField_;
    bool changed_ = false;
};

}  // namespace scrivan
