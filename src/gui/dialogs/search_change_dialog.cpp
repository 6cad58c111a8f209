// The Search and Change dialog and the Search commands.
#include "gui/dialogs/search_change_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/option_editor_dialog.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/dialogs/select_option_dialog.h"
#include "items/option_application.h"
#include "base/messages.h"
#include "gui/platform/run_dialog.h"
#include "rules/search_change.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Edits a shared SearchState through a dialog, and runs the search commands over it with or
// without that dialog. User edits are stored in the state, and applyEnabling derives from it which
// controls can be used. Each search or change first reads the text fields back and compiles the
// find text, then calls the core, then shows the find and selects it in the list. Closing the
// dialog stores its texts again, so the direct command can search with them.
constexpr int SearchHelpContext = 144;
// The action radio buttons use the core's Action constants as their ids, so those values and these
// must stay distinct; OnCommand switches over both.
enum SearchControl : int {
    FindNextId = 1,
    CloseId = 2,
    SearchFieldId = 101,
    CurrentListId = 103,
    FindTextId = 105,
    MatchAnythingId = 106,
    ChangeId = 113,
    ChangeAllId = 114,
    RegexId = 115,
    TargetFieldId = 117,
    NewValueId = 118,
    FieldFoundId = 119,
    ItemNameId = 120,
    TextFoundId = 121,
    IgnoreCaseId = 122,
    OptionNewId = 126,
    OptionEditId = 127,
    OptionSelectId = 128,
    OptionLabelId = 129,
};
constexpr const char* NoneFound = "(None found)";

// The length is passed along because a string_view need not end in a null character.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Makes the label a sibling of its field, so the field must already have its parent. The buddy
// link serves the shortcut key, and applyEnabling finds the label by it.
QLabel* labelFor(const QString& text, QWidget* field, int id, DialogObject* dialog) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    dialog->setControlId(label, id);
    return label;
}

void showInformation(const char* text) { showMessageBox(captionForStyle(MsgIconInformation), MsgIconInformation, "%s", text); }

// The find: its sublists opened and its line selected.
void revealFind(const SearchState& state, const ListToolView& view) {
    if (!state.item)
        return;
    // Ancestors are opened first and the rows rebuilt before the selection, because a line inside
    // a closed sublist has no row to select. If all ancestors were open already, the rebuild is
    // skipped.
    bool opened = false;
    for (ListItem* parent = state.item->parent; parent; parent = parent->parent)
        if (!(parent->flags & ItemOpen)) {
            parent->flags |= ItemOpen;
            opened = true;
        }
    if (opened && view.refreshRows)
        view.refreshRows();
    if (view.selectOnly)
        view.selectOnly(state.item);
}

}  // namespace

SearchChangeDialog::SearchChangeDialog(QWidget* parent, SearchState& state, const ListToolView& view)
    : DialogObject("SearchDlg", parent, SearchHelpContext), state_(state), view_(view) {
    setWindowTitle(QStringLiteral("Search and Change"));
    auto* layout = new QGridLayout(this);

    auto* flags = new QGroupBox(QStringLiteral("Flags"), this);
    auto* flagColumn = new QVBoxLayout(flags);
    const std::pair<int, const char*> switches[] = {{MatchAnythingId, "&Match Anything"},
                                                    {IgnoreCaseId, "&Ignore Case"},
                                                    {CurrentListId, "C&urrent List Only"},
                                                    {RegexId, "Regular E&xpress."}};
    for (auto [id, text] : switches) {
        auto* box = new QCheckBox(QString::fromUtf8(text), flags);
        setControlId(box, id);
        // clicked comes from the user and not from setChecked, so loading the switches in
        // OnInitDialog does not send commands back.
        connect(box, &QCheckBox::clicked, this, [this, id = id] { dispatchCommand(id); });
        flagColumn->addWidget(box);
    }
    layout->addWidget(flags, 0, 0, 3, 1);

    searchField_ = new QComboBox(this);
    setControlId(searchField_, SearchFieldId);
    // The state keeps the row of this box, not the number stored with it: 0 is All Fields and 1
    // the first entry of searchFields.
    searchField_->addItem(QStringLiteral("All Fields"), 0);
    targetField_ = new QComboBox(this);
    setControlId(targetField_, TargetFieldId);
    // Here the state keeps the row minus one, so Same Field is -1 and the first entry of
    // searchFields is 0. TargetSameField and TargetOption have to agree with this order of rows.
    targetField_->addItem(QStringLiteral("Same Field"), 129);
    for (const SearchField& field : searchFields) {
        searchField_->addItem(qText(field.label), field.id);
        targetField_->addItem(qText(field.label), field.id);
    }
    targetField_->addItem(QStringLiteral("Option"), 145);
    find_ = new QLineEdit(this);
    // The limit counts for text set by the program as well, so a longer stored text is cut when it
    // is shown.
    find_->setMaxLength(255);
    setControlId(find_, FindTextId);
    auto* fields = new QGridLayout;
    fields->addWidget(labelFor(QStringLiteral("Sear&ch Field:"), searchField_, 0, this), 0, 0);
    fields->addWidget(searchField_, 0, 1);
    fields->addWidget(labelFor(QStringLiteral("Find &What:"), find_, 0, this), 1, 0);
    fields->addWidget(find_, 1, 1);
    layout->addLayout(fields, 0, 1);

    auto* found = new QGroupBox(QStringLiteral("Found"), this);
    auto* foundColumn = new QVBoxLayout(found);
    foundItem_ = new QLabel(QStringLiteral("(Item Name)"), found);
    foundField_ = new QLabel(QStringLiteral("(Field Found)"), found);
    foundText_ = new QLabel(QStringLiteral("(Text Found)"), found);
    for (auto [label, id] : {std::pair{foundItem_, ItemNameId}, {foundField_, FieldFoundId}, {foundText_, TextFoundId}}) {
        // Names and texts from the sheet are shown literally, even if they contain markup.
        label->setTextFormat(Qt::PlainText);
        setControlId(label, id);
        foundColumn->addWidget(label);
    }
    layout->addWidget(found, 1, 1);

    newValue_ = new QLineEdit(this);
    newValue_->setMaxLength(255);
    setControlId(newValue_, NewValueId);
    auto* change = new QGridLayout;
    change->addWidget(labelFor(QStringLiteral("&Target Field:"), targetField_, 0, this), 0, 0);
    change->addWidget(targetField_, 0, 1, 1, 3);
    change->addWidget(labelFor(QStringLiteral("&New Value:"), newValue_, 0, this), 1, 0);
    change->addWidget(newValue_, 1, 1, 1, 3);
    auto* optionLabel = new QLabel(QStringLiteral("Option:"), this);
    setControlId(optionLabel, OptionLabelId);
    change->addWidget(optionLabel, 2, 0);
    change->addWidget(addButton(OptionSelectId, QStringLiteral("Select")), 2, 1);
    change->addWidget(addButton(OptionNewId, QStringLiteral("New")), 2, 2);
    change->addWidget(addButton(OptionEditId, QStringLiteral("Edit")), 2, 3);
    layout->addLayout(change, 2, 1);

    auto* action = new QGroupBox(QStringLiteral("Action"), this);
    auto* actionRow = new QHBoxLayout(action);
    const std::pair<int, const char*> actions[] = {
        {ActionReplace, "R&eplace"}, {ActionSet, "&Set"}, {ActionAdd, "A&dd"}, {ActionDelete, "De&lete"}};
    for (auto [id, text] : actions) {
        // Radio buttons with the same parent exclude one another, so checking one in OnInitDialog
        // is enough.
        auto* button = new QRadioButton(QString::fromUtf8(text), action);
        setControlId(button, id);
        connect(button, &QRadioButton::clicked, this, [this, id = id] { dispatchCommand(id); });
        actionRow->addWidget(button);
    }
    layout->addWidget(action, 3, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    QPushButton* next = addButton(FindNextId, QStringLiteral("&Find Next"));
    next->setDefault(true);
    buttons->addWidget(next);
    buttons->addWidget(addButton(ChangeId, QStringLiteral("Chan&ge")));
    buttons->addWidget(addButton(ChangeAllId, QStringLiteral("Change &All")));
    buttons->addWidget(addButton(CloseId, QStringLiteral("Close")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2, 4, 1);

    connect(searchField_, &QComboBox::activated, this, [this](int row) { state_.searchField = row; });
    connect(targetField_, &QComboBox::activated, this, [this](int row) {
        // While the target is Option, the value field shows the option's name. On leaving it, the
        // text typed earlier is brought back from the state.
        bool wasOption = state_.targetField == TargetOption;
        state_.targetField = row - 1;
        if (wasOption && state_.targetField != TargetOption)
            newValue_->setText(qText(state_.newValue));
        applyEnabling();
    });
    connect(newValue_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Keeps the option's name from replacing the typed value. textEdited reports typing only,
        // so setText does not come through here.
        if (state_.targetField != TargetOption)
            state_.newValue = text.toStdString();
    });
    connect(find_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.findText = text.toStdString(); });
}

// Loads the widgets from the state. setCurrentIndex, setCheck and setText do not set off the
// handlers for user input, so the state is not written back while it is being read.
bool SearchChangeDialog::OnInitDialog() {
    searchField_->setCurrentIndex(state_.searchField);
    targetField_->setCurrentIndex(state_.targetField + 1);
    setCheck(state_.action, true);
    setCheck(MatchAnythingId, state_.matchAnything);
    setCheck(IgnoreCaseId, state_.ignoreCase);
    setCheck(CurrentListId, state_.currentListOnly);
    setCheck(RegexId, state_.regularExpressions);
    find_->setText(qText(state_.findText));
    newValue_->setText(qText(state_.newValue));
    // Changing needs a find, so both buttons stay off until showFind reports one in this dialog.
    getItem(ChangeId)->setEnabled(false);
    getItem(ChangeAllId)->setEnabled(false);
    applyEnabling();
    center();
    // Match Anything disables the find text, so the focus starts at the new value.
    if (state_.matchAnything) {
        newValue_->setFocus();
    } else {
        find_->setFocus();
        find_->selectAll();
    }
    return true;
}

// Works from the state and not from the widgets, so a clicked switch has to be stored with
// storeSwitches before this is called.
void SearchChangeDialog::applyEnabling() {
    bool replace = state_.action == ActionReplace;
    // Replace works on the text that was found, so the target goes back to Same Field. This comes
    // before the option test below, which must see the corrected target.
    if (replace && state_.targetField != TargetSameField) {
        state_.targetField = TargetSameField;
        targetField_->setCurrentIndex(0);
    }
    bool option = state_.targetField == TargetOption;
    find_->setEnabled(!state_.matchAnything);
    getItem(IgnoreCaseId)->setEnabled(!state_.regularExpressions);
    targetField_->setEnabled(!replace);
    newValue_->setEnabled(state_.action != ActionDelete && !option);
    // The labels are not kept as members. They are found through their buddy and follow its
    // enabled state.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->buddy() == find_) label->setEnabled(find_->isEnabled());
        if (label->buddy() == targetField_) label->setEnabled(targetField_->isEnabled());
        if (label->buddy() == newValue_) label->setEnabled(newValue_->isEnabled());
    }
    for (int id : {OptionLabelId, OptionSelectId, OptionNewId})
        getItem(id)->setEnabled(option);
    // Edit needs an option to start from, while Select and New can supply the first one.
    getItem(OptionEditId)->setEnabled(option && state_.option);
    if (option)
        newValue_->setText(state_.option ? qText(state_.option->name) : QString());
}

void SearchChangeDialog::storeSwitches() {
    state_.matchAnything = isChecked(MatchAnythingId);
    state_.ignoreCase = isChecked(IgnoreCaseId);
    state_.currentListOnly = isChecked(CurrentListId);
    state_.regularExpressions = isChecked(RegexId);
    // If no action button is checked, the stored action stays as it is.
    for (int id : {ActionReplace, ActionAdd, ActionSet, ActionDelete})
        if (isChecked(id))
            state_.action = id;
}

// Every search and change starts here, so the compiled find text matches the current field and
// switches. On false the callers stop before touching the sheet.
bool SearchChangeDialog::readFindText() {
    state_.findText = find_->text().toStdString();
    if (state_.targetField != TargetOption)
        state_.newValue = newValue_->text().toStdString();
    return compileFindText(state_);
}

// With found true, the state must hold an item and a field that is a valid index into
// searchFields, since both are used without a check.
void SearchChangeDialog::showFind(bool found) {
    getItem(ChangeId)->setEnabled(found);
    getItem(ChangeAllId)->setEnabled(found);
    if (!found) {
        foundItem_->setText(QString::fromUtf8(NoneFound));
        foundField_->clear();
        foundText_->clear();
        return;
    }
    foundItem_->setText(qText(state_.item->name));
    foundField_->setText(qText(searchFields[static_cast<size_t>(state_.field)].label));
    foundText_->setText(qText(foundFieldText(state_)));
    // Also opens the sublists around the find and moves the list's selection to it.
    revealFind(state_, view_);
}

void SearchChangeDialog::selectOption() {
    FileInfo* sheet = state_.sheet;
    // The options to choose from belong to the game system, so without one there is nothing to
    // show.
    if (!sheet || !sheet->gameSystem)
        return;
    SelectOptionDialog dialog(this, &sheet->gameSystem->optionLists, state_.item);
    if (dialog.doModal() != 1 || !dialog.picked())
        return;
    auto* copy = new ItemOption;
    // Copies the OptionFields part of the picked option, and the rest of the new ItemOption keeps
    // its initial values. The state thus has its own option, and editing it leaves the game
    // system's list alone.
    static_cast<OptionFields&>(*copy) = *dialog.picked();
    state_.option.reset(copy);
    applyEnabling();
}

// The kind chooser and the editor work on the same buffer, one after the other. Cancelling either,
// or a failed conversion, leaves the previous option in place.
void SearchChangeDialog::newOption() {
    OptionEditBuffer buffer;
    KindChooserDialog kinds(this, buffer, false);
    if (kinds.doModal() != 1)
        return;
    if (runOptionEditor(this, state_.sheet, state_.item, buffer, false) != 1)
        return;
    auto* made = new ItemOption;
    // Until the reset below, the new option belongs to this method, so a failed conversion has to
    // delete it.
    if (!editBufferToOption(buffer, *made)) {
        delete made;
        return;
    }
    state_.option.reset(made);
    applyEnabling();
}

void SearchChangeDialog::editOption() {
    if (!state_.option)
        return;
    OptionEditBuffer buffer;
    // The editor works on a buffer. The stored option is replaced only after the edit was accepted
    // and converted, so cancelling leaves it unchanged.
    optionToEditBuffer(*state_.option, buffer);
    if (runOptionEditor(this, state_.sheet, state_.item, buffer, false) != 1)
        return;
    auto* edited = new ItemOption;
    if (!editBufferToOption(buffer, *edited)) {
        delete edited;
        return;
    }
    state_.option.reset(edited);
    applyEnabling();
}

void SearchChangeDialog::findNext() {
    if (!readFindText())
        return;
    // Moves the state on to the next match. Both outcomes go through showFind, which turns the
    // change buttons on or off.
    bool found = findNextMatch(state_);
    showFind(found);
    if (!found)
        showInformation("No match found.");
}

void SearchChangeDialog::change() {
    if (!readFindText())
        return;
    // If the change is not applied, the dialog stays on the current find and does not move on.
    if (!applySearchChange(state_))
        return;
    // Goes straight to the next match, so repeated presses of Change work through the finds one by
    // one.
    bool found = findNextMatch(state_);
    showFind(found);
    if (!found)
        showInformation("No more matches found.");
}

void SearchChangeDialog::changeAll() {
    if (!readFindText())
        return;
    // A long run shows the progress window, whose Cancel or Esc stops it after the change in hand.
    int count = 0;
    {
        // The block ends the progress window before the message with the total is shown.
        LongRunProgress progress(this, QStringLiteral("Change All"));
        // The callback's true means go on, hence the negation of stopRequested. The count returned
        // also covers a run that was stopped early.
        count = changeAllMatches(state_, [&progress](int changes) {
            return !progress.stopRequested([changes] { return formatText("%d change(s) made...", changes); });
        });
    }
    // Clears the find and disables both change buttons until the next Find Next. Nothing is
    // revealed, so the list's rows are refreshed directly.
    showFind(false);
    if (view_.refreshRows)
        view_.refreshRows();
    showMessageBox(captionForStyle(MsgIconInformation), MsgIconInformation, "%d change(s) made.", count);
}

bool SearchChangeDialog::OnCommand(int id) {
    switch (id) {
    case MatchAnythingId:
    case IgnoreCaseId:
    case CurrentListId:
    case RegexId:
    case ActionReplace:
    case ActionAdd:
    case ActionSet:
    case ActionDelete:
        // Stored first, because applyEnabling reads the state.
        storeSwitches();
        applyEnabling();
        return true;
    case FindNextId: findNext(); return true;
    case ChangeId: change(); return true;
    case ChangeAllId: changeAll(); return true;
    case OptionSelectId: selectOption(); return true;
    case OptionNewId: newOption(); return true;
    case OptionEditId: editOption(); return true;
    case CloseId:
        // Closing keeps the texts without compiling them, so a faulty expression does not stop the
        // dialog from closing. An option's name is not stored as the typed value.
        if (state_.targetField != TargetOption)
            state_.newValue = newValue_->text().toStdString();
        state_.findText = find_->text().toStdString();
        // The compiled expression is dropped here; readFindText and the direct search compile the
        // text again before they use it.
        state_.regex.reset();
        endDialog(CloseId);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

QStringList SearchChangeDialog::foundTexts() const { return {foundItem_->text(), foundField_->text(), foundText_->text()}; }

void searchAndChange(QWidget* owner, FileInfo* sheet, ListWindow* list, const ListToolView& view, bool openDialog) {
    SearchState& state = searchState();
    ListItem* caret = view.caretItem ? view.caretItem() : nullptr;
    // If the search cannot start, neither the dialog nor a message appears.
    if (!startSearch(state, sheet, list, caret))
        return;
    // The dialog also opens unasked when there is no find text and Match Anything is off, since
    // there would be nothing to search for.
    if (openDialog || (state.findText.empty() && !state.matchAnything)) {
        SearchChangeDialog dialog(owner, state, view);
        dialog.doModal();
        return;
    }
    // Starts past the item at the caret, so repeating the command does not stop at the item found
    // last. A sublist at the caret is not skipped.
    if (caret && !caret->isSublist())
        skipCurrentItem(state);
    // Needed on this path too, because closing the dialog discards the compiled expression.
    if (!compileFindText(state))
        return;
    if (!findNextMatch(state)) {
        showInformation("No match found.");
        return;
    }
    // The direct command selects the find and changes nothing in the sheet's values.
    revealFind(state, view);
}

}  // namespace scrivan
