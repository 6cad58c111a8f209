// The modeless Select Item window ("SelectItem", "Available %s"): a game system's master list as a
// folder tree or an alphabetical list, filtered by a display category and the selection rules, from
// which the chosen items go one after another into the list of the selection context; and the
// "SelectCategory" and "FindDialog" dialogs it uses.
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>

#include "gui/platform/dialog_object.h"
#include "gui/platform/qt_list_box.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace scrivan {

class ActiveRuleSet;
class ListRowDelegate;
class RecordWatch;
struct FileInfo;
struct ListItem;
struct MasterList;

class SelectItemDialog final : public QDialog, public DialogCommands {
    Q_OBJECT
public:
    SelectItemDialog(QWidget* owner, MasterList* master);
    ~SelectItemDialog() override;

    MasterList* master() const { return master_; }
    // The rule set built again after the selection rules changed, the categories and rows refilled.
    void rulesChanged();
    QWidget* owner() const { return owner_; }
    QListWidget* itemList() const { return items_; }
    QComboBox* categories() const { return categories_; }
    // The display category (empty: all).
    const std::string& category() const { return category_; }
    void setCategory(const std::string& category);
    void setShowNamesOnly(bool on);

    // Inside the work area and beside its list window, on the side that has room.
    void placeOnScreen();
    // The commands of the window's buttons (ids as the template has them).
    void onCommand(int id);
    void dialogCommand(int id) override { onCommand(id); }
    // Searches the master list for the text from the highlighted row on; true when found.
    bool findItem(const std::string& text);

    // Closing: the window it was opened from has the keyboard focus again, on the control that had
    // it (whatever menu was opened in between).
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void fillCategories();
    void updateButtons();
    void selectHighlighted(int id);
    void addChosen(ListItem* chosen);
    bool isListed(const ListItem* item) const;
    void showRandom();
    void runFind();
    void persistRect();
    // The master list or the sheet is going: the window lets go of both and closes.
    void masterGoing();
    // True when a row shows the item.
    bool showsItem(const ListItem* item) const;

    QPointer<QWidget> owner_;
    QPointer<QWidget> focusBack_;  // the owner's control that had the focus when the window opened
    MasterList* master_;  // none once it went
    FileInfo* sheet_ = nullptr;
    std::unique_ptr<RecordWatch> watch_;
    QListWidget* items_;
    std::unique_ptr<QtListBox> box_;
    ListRowDelegate* delegate_;
    QComboBox* categories_;
    QCheckBox* alphabetical_;
    QCheckBox* checkReq_;
    QCheckBox* applyRules_;
    QPushButton* openButton_;
    QPushButton* reqButton_;
    std::unique_ptr<ActiveRuleSet> rules_;
    std::string category_;
    std::string typeAhead_;
};

// Opens the window on the master list for the selection context (owned by the window that asked),
// or activates it when it already shows that list; reopen makes it anew.
void openSelectItemWindow(QWidget* owner, MasterList* master, bool reopen);
// The window when it is open.
SelectItemDialog* selectItemWindow();
void closeSelectItem();
// Closes the window without freeing it at once: hidden now, it goes once the event loop has it
// back (what closes it may run inside its own code, in a dialog it asked for).
void letGoOfSelectItem();
// Closes the window when that window owns it.
void closeSelectItemFor(QWidget* owner);
// Moves the window beside the other (an MDI child opened, raised or activated) when it covers that
// one's upper-left quarter.
void keepSelectItemVisible(const QWidget* window);
// Closes the window when it overlaps the other (a notes, details, text or template window).
void closeSelectItemIfCovering(const QWidget* window);
// The "SelectCategory" dialog: one of the game system's master lists that hold items, or null.
MasterList* runSelectCategoryDialog(QWidget* owner, FileInfo* sheet);

}  // namespace scrivan
