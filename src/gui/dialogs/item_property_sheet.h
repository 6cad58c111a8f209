// The item property sheet ("Edit Properties: %s") over a copy of an item, its pages, the
// alternate format dialog, the "New Option" kind chooser and the Options page; and the list
// command Edit Properties, which puts the edited copy in the item's place.
#pragma once

#include <QDialog>
#include <vector>

#include "gui/platform/dialog_object.h"
#include "items/item_properties.h"
#include "items/option_editing.h"

class QComboBox;
class QListWidget;
class QTabWidget;

namespace scrivan {

class RequirementsPage;

class AltFormatDialog : public DialogObject {
    Q_OBJECT
public:
    AltFormatDialog(QWidget* parent, AltFormat& format, const AltFormatArray& formats, int index);
    bool changed() const { return changed_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    AltFormat& format_;
    const AltFormatArray& formats_;
    int index_;
    bool changed_ = false;
};

// Add, Delete and Edit of the Alt Fmts combo over the array; each true when it changed anything.
bool addAltFormat(QWidget* owner, QComboBox* combo, AltFormatArray& formats);
bool removeAltFormat(QComboBox* combo, AltFormatArray& formats);
bool editAltFormat(QWidget* owner, QComboBox* combo, AltFormatArray& formats);
void fillAltFormatCombo(QComboBox* combo, const AltFormatArray& formats, int selection);

class KindChooserDialog : public DialogObject {
    Q_OBJECT
public:
    // folderChooser: "newOption" (offers a folder); otherwise "EditOptionNew".
    KindChooserDialog(QWidget* parent, OptionEditBuffer& buffer, bool folderChooser);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void choose(int32_t kind);
    OptionEditBuffer& buffer_;
    KindChooserState state_;
};

class ItemPropertySheet : public DialogObject {
    Q_OBJECT
public:
    // The sheet edits a copy of the item; `list` is the item's list (its name is offered in the
    // requirement editor). With originalDisabled the Original Name field is neither shown nor taken.
    ItemPropertySheet(QWidget* parent, ListItem* item, FileInfo* sheet, ListWindow* list,
                      bool originalDisabled = false);
    ~ItemPropertySheet() override;
    ListItem* copy() const { return copy_; }
    // Takes the copy (the caller owns it); null after Cancel.
    ListItem* takeCopy();
    QTabWidget* tabs() const { return tabs_; }
    void showPage(int index);

protected:
    bool OnCommand(int id) override;

private:
    void build();
    void readPage(int index);
    bool writePage(int index);
    void fillOptions(int select);
    // The enabled buttons of a string-list page for its entry and selection.
    void updateStringPage(int page);

    ListItem* copy_;
    FileInfo* sheet_;
    QTabWidget* tabs_;
    RequirementsPage* requirements_ = nullptr;
    int active_ = 0;
    bool taken_ = false;
    bool originalDisabled_;
    int defaultButton_ = -1;
};

// Runs the property sheet on the item and, after OK with a change, puts the edited copy in its place
// (variables bound again, the sheet marked modified). True when the item was replaced.
bool editItemProperties(QWidget* owner, FileInfo* sheet, ListWindow* list, ListItem* item);

// Registers the list command Edit Properties.
void installItemPropertyCommands();

}  // namespace scrivan
