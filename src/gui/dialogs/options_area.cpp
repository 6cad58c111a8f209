// The options area: the commands of the options list on a live item.
#include "gui/dialogs/options_area.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/registry_settings.h"
#include "files/paths.h"
#include "gui/dialogs/edit_dialog_support.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/select_option_dialog.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Keeps a list box in step with a live item's options and runs the commands on them. Buttons and
// list signals lead into runCommand(), which works through the edit session and then has note()
// refill the list. List rows and session indexes are the same numbers, so rows are used only
// against a freshly filled list. Changes reach the item at once, which is why cancel() goes back
// to a snapshot, while associated-file changes wait in fileChanges_ until commit().
OptionFileOpener theFileOpener = nullptr;

bool editAddedSetting() { return settingOn(setting::EditAddedOptions); }

}  // namespace

void setOptionFileOpener(OptionFileOpener opener) { theFileOpener = opener; }

// The snapshot is built from the item before any command can run, so cancel() returns to the state
// at opening.
OptionsArea::OptionsArea(QWidget* parent, FileInfo* sheet, ListItem* item)
    : QWidget(parent), session_(sheet, item), snapshot_(sheet, item), list_(new OptionListControl(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    for (auto [id, text] : {std::pair{202, "Ne&w..."}, {207, "&Edit..."}, {203, "De&lete"}, {204, "C&ut"},
                            {206, "&Copy"}, {205, "&Paste"}}) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setProperty("pageCtlId", id);
        button->setAutoDefault(false);
        // The id is copied by an init capture because C++17 lambdas cannot capture a structured
        // binding. Shift is read at the moment of the click.
        connect(button, &QPushButton::clicked, this,
                [this, id = id] { runCommand(id, 0, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(list_, &OptionListControl::stepRequested, this, [this](int step, bool big) { runCommand(209, big ? step * 5 : step); });
    connect(list_, &OptionListControl::commandRequested, this, [this](int id) { runCommand(id); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    refresh();
}

OptionsArea::~OptionsArea() = default;

// Selection and current row are carried over by number, not by option: after a deletion the same
// numbers may mark other options, so callers set the row they want afterwards.
void OptionsArea::refresh() {
    int keep = list_->currentRow();
    std::vector<int> selected = selectedRows();
    // Clearing and reselecting would otherwise run updateButtons() for each selection change; the
    // one call at the end replaces them.
    QSignalBlocker block(list_);
    list_->clear();
    std::vector<std::string> lines = session_.lines();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        auto* line = new QListWidgetItem(qs(lines[i]), list_);
        line->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(session_.at(i))));
    }
    // NoUpdate moves the current row without selecting it; the selection is put back separately
    // below.
    if (keep >= 0 && keep < list_->count())
        list_->setCurrentRow(keep, QItemSelectionModel::NoUpdate);
    for (int row : selected)
        if (row < list_->count())
            list_->item(row)->setSelected(true);
    updateButtons();
}

// A single selected row wins over the current row. With several selected, the current row counts:
// rows 1 and 3 selected with row 3 current gives 3. An empty list gives -1.
int OptionsArea::current() const {
    if (list_->count() == 0)
        return -1;
    std::vector<int> selected = selectedRows();
    if (selected.size() == 1)
        return selected.front();
    return list_->currentRow() >= 0 ? list_->currentRow() : (selected.empty() ? -1 : selected.front());
}

std::vector<int> OptionsArea::selectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void OptionsArea::updateButtons() {
    size_t selected = selectedRows().size();
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Only the area's own buttons: a dialog running over the area is its child too.
        if (!button->property("pageCtlId").isValid())
            continue;
        int id = button->property("pageCtlId").toInt();
        button->setEnabled(id == 202 || (id == 205 && clipboardHasOptions()) || (id == 207 && selected == 1) ||
                           ((id == 203 || id == 204 || id == 206) && selected > 0));
    }
}

// The signal goes out before the refill, so a directly connected slot sees the changed item but
// still the old rows. The refill happens even without a change.
void OptionsArea::note(bool didChange) {
    if (didChange) {
        changed_ = true;
        emit itemChanged();
    }
    refresh();
}

// Inserts one picked option after the given row and, if wanted, opens it for editing. When that
// edit is cancelled or fails, the option is taken out again. A refused insertion leaves *changed
// alone.
void OptionsArea::insertPicked(int after, const OptionFields& option, bool editAdded, bool* changed) {
    int index = session_.insertOption(option, after);
    if (index < 0)
        return;
    *changed = true;
    note(true);
    list_->clearSelection();
    // The new row exists only since note() refilled the list. The New command reads this row back
    // as the place for the next pick.
    list_->setCurrentRow(index);
    const ItemOption* inserted = session_.at(index);
    bool noEdit = (inserted->flags & OptionNoEdit) || inserted->value.starts_with("?+");
    if (editAdded && !noEdit && !editAt(index, 0, false)) {
        session_.deleteOption(index);
        note(true);
    }
}

// False means the editor was not accepted or the edit failed. An index without an option, or a
// step that cannot be made, returns true, so insertPicked() does not delete anything for it.
bool OptionsArea::editAt(int index, int step, bool full) {
    if (!session_.at(index))
        return true;
    OptionEditBuffer buffer;
    if (step != 0) {
        std::optional<OptionEditSession::Stepped> stepped = session_.stepBuffer(index, step);
        if (!stepped)
            return true;
        buffer = stepped->buffer;
        if (stepped->needsEditor && runOptionEditor(this, session_.sheet(), session_.item(), buffer, true) != 1)
            return false;
    } else {
        // The editor works on a buffer, so leaving it without OK returns before the option itself
        // is touched.
        optionToEditBuffer(*session_.at(index), buffer);
        std::optional<AssociatedFileChange> fileChange;
        if (runOptionEditor(this, session_.sheet(), session_.item(), buffer, !full, &fileChange) != 1)
            return false;
        if (fileChange)
            fileChanges_.push_back(*fileChange);
    }
    std::optional<OptionEditSession::LevelField> level;
    // The level field is optional and held by a QPointer, which turns null if the field is
    // destroyed; without it no level is passed on.
    if (levelField_)
        level = OptionEditSession::LevelField{ss(levelField_->text()), false};
    OptionEditSession::Edit edit = session_.applyBuffer(index, buffer, level ? &*level : nullptr);
    if (level && level->moved && levelField_)
        levelField_->setText(qs(level->text));
    note(edit == OptionEditSession::Edit::Changed);
    list_->setCurrentRow(index);
    return edit != OptionEditSession::Edit::Failed;
}

void OptionsArea::runCommand(int id, int step, bool shift) {
    switch (id) {
    case 202: {
        // With nothing selected the option goes after the last row: 4 rows give 3, and an empty
        // list gives -1.
        int after = list_->selectedItems().isEmpty() ? list_->count() - 1 : current();
        FileInfo* sheet = session_.sheet();
        OptionListNode** tree = sheet && sheet->gameSystem ? &sheet->gameSystem->optionLists : nullptr;
        if (!tree)
            break;
        bool editAdded = editAddedSetting();
        // Runs for each option picked while the dialog is open. Moving after to the row just
        // inserted makes successive picks follow one another.
        SelectOptionDialog dialog(this, tree, session_.item(), [&](const OptionFields& option) {
            bool changed = false;
            int at = list_->selectedItems().isEmpty() ? list_->count() - 1 : after;
            insertPicked(at, option, editAdded, &changed);
            after = list_->currentRow();
            return changed;
        });
        dialog.doModal();
        break;
    }
    case 204:
    case 206: {
        if (shift)
            list_->selectAll();
        std::vector<int> rows = selectedRows();
        if (rows.empty())
            break;
        // Cut goes on to the deletion only once the clipboard has taken the options; Copy stops
        // here either way.
        if (!putOptionsOnClipboard(session_.copyOptions(rows)) || id == 206)
            break;
        [[fallthrough]];
    }
    case 203: {
        std::vector<int> rows = selectedRows();
        // Deleting from the highest row down keeps the remaining numbers valid: with rows 1 and 3,
        // deleting 1 first would move the other to 2.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            session_.deleteOption(*row);
        note(!rows.empty());
        // Goes to where the first deleted row was, or to the last row left: deleting rows 2 and 3
        // of 4 gives min(2, 1) = 1.
        if (list_->count() > 0)
            list_->setCurrentRow(std::min(rows.empty() ? 0 : rows.front(), list_->count() - 1));
        break;
    }
    case 205: {
        int after = list_->selectedItems().isEmpty() ? list_->count() - 1 : current();
        std::vector<int> inserted;
        // Each option goes after the one inserted before it, which keeps the clipboard's order; a
        // refused option is skipped and the place stays.
        for (const ItemOption* o = clipboardOptions(); o; o = o->next) {
            int index = session_.insertOption(*o, after);
            if (index >= 0)
                inserted.push_back(after = index);
        }
        note(!inserted.empty());
        // The refill reselected the old row numbers, which may now be other options, so only the
        // pasted rows are marked.
        list_->clearSelection();
        for (int row : inserted)
            list_->item(row)->setSelected(true);
        if (!inserted.empty())
            list_->setCurrentRow(inserted.back(), QItemSelectionModel::NoUpdate);
        break;
    }
    case 207: editAt(current(), 0, shift); break;
    case 209: editAt(current(), step, false); break;
    case 211: {
        const ItemOption* o = session_.at(current());
        FileInfo* sheet = session_.sheet();
        // The value is resolved against the sheet's own path. The dialog is asked to close only if
        // the opener reports that it took the file.
        if (o && !o->value.empty() && sheet && theFileOpener &&
            theFileOpener(this, resolveSheetPath(sheet->path.view(), o->value)))
            emit closeRequested();
        break;
    }
    default: break;
    }
    // Also needed after Copy, which skips note(): Paste may have become possible.
    updateButtons();
}

// Applies the changes in the order they were made. Emptying the list keeps a second call from
// applying them again.
void OptionsArea::commit() {
    for (const AssociatedFileChange& change : fileChanges_)
        change.apply(session_.sheet());
    fileChanges_.clear();
}

// The pending file changes never reached the sheet, so dropping them is enough; the options come
// back from the snapshot.
void OptionsArea::cancel() {
    fileChanges_.clear();
    snapshot_.restore();
    changed_ = false;
    refresh();
    emit itemChanged();
}

}  // namespace scrivan
