// The option editor dialogs, the choice of editor, and the character-sheet file chooser.
#include "gui/dialogs/option_editor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/host.h"
#include "base/messages.h"
#include "base/text.h"
#include "gui/dialogs/edit_dialog_support.h"
#include "gui/dialogs/option_value_dialogs.h"
#include "rules/list_item_edit.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The result is null when no control has the id or when it isn't a line edit. Callers use it
// without a check, so ask only for ids the current editor has built: 102 and 128 exist in both
// forms, 101, 103, 117, 121, 125 and 126 in the full one alone.
QLineEdit* edit(DialogObject* d, int id) { return qobject_cast<QLineEdit*>(d->getItem(id)); }
QComboBox* combo(DialogObject* d, int id) { return qobject_cast<QComboBox*>(d->getItem(id)); }

// An id that the current editor didn't build is skipped, so one list can serve both forms.
void showControls(DialogObject* d, std::initializer_list<int> ids, bool on) {
    for (int id : ids)
        if (QWidget* w = d->getItem(id))
            w->setVisible(on);
}

// The items an item reference may name: those of the edited item's list (inside its sublists too),
// or, with no item (an option of the game system's option lists), those of every list of the sheet.
void fillItemReferences(QComboBox* combo, FileInfo* sheet, ListItem* item, std::string_view category) {
    // The item takes precedence over the sheet; with neither, nothing is added and the combo keeps
    // only what the caller put there.
    if (item) {
        ListItem* chain = listItemsOf(item);
        // When no list is found for the item, the walk starts at the item itself.
        fillItemCombo(combo, chain ? chain : item, category);
    } else if (sheet) {
        for (int i = 0; i < sheet->listCount; ++i)
            fillItemCombo(combo, sheet->lists[static_cast<size_t>(i)].items, category);
    }
}

}  // namespace

// One class builds two layouts. The value row, item reference and qualifier are common to both;
// name, alias, expression, category, check boxes and Change belong to the full editor, and Modify
// (120) to the value-only one. Code that touches a control of one form must test full_ or check
// for null first.
OptionEditorDialog::OptionEditorDialog(QWidget* parent, OptionEditBuffer& buffer, FileInfo* sheet, ListItem* item,
                                       bool fullEditor)
    : DialogObject(fullEditor ? "editAdjDlg" : "EditOption", parent, fullEditor ? 117 : 192),
      buffer_(buffer), sheet_(sheet), item_(item), full_(fullEditor) {
    setWindowTitle(QStringLiteral("Edit Option"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    if (full_) {
        auto* type = new QLabel(this);
        setControlId(type, 105);
        form->addRow(QStringLiteral("Type:"), type);
        addIdEdit(this, form, 101, QStringLiteral("&Name:"), 127);
        addIdEdit(this, form, 121, QStringLiteral("&Alias:"), 255);
    }
    auto* valueRow = new QHBoxLayout;
    auto* value = new QLineEdit(this);
    setControlId(value, 102);
    value->setMaxLength(511);
    // The combo shares the row with the line edit, and showValue never shows both: 109 is visible
    // just for a Choice, a form in which 102 is hidden.
    auto* choices = new QComboBox(this);
    setControlId(choices, 109);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    setControlId(up, 106);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    setControlId(down, 107);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
    auto* side = new QLabel(this);
    setControlId(side, 110);
    auto* itemRef = new QComboBox(this);
    setControlId(itemRef, 112);
    valueRow->addWidget(value, 1);
    valueRow->addWidget(choices, 1);
    valueRow->addWidget(up);
    valueRow->addWidget(down);
    valueRow->addWidget(side);
    auto* valueLabel = new QLabel(QStringLiteral("&Value:"), this);
    // showValue finds this label by its object name instead of an id, so the two strings must stay
    // the same.
    valueLabel->setObjectName(QStringLiteral("valueLabel"));
    valueLabel->setBuddy(value);
    form->addRow(valueLabel, valueRow);
    if (full_)
        form->addRow(QString(), addButton(108, QStringLiteral("Chan&ge")));
    auto* itemRefLabel = new QLabel(QStringLiteral("&Item Ref:"), this);
    itemRefLabel->setBuddy(itemRef);
    setControlId(itemRefLabel, 114);
    form->addRow(itemRefLabel, itemRef);
    addIdEdit(this, form, 128, QStringLiteral("&Qualifier:"), 511);
    if (full_) {
        auto* itemRefCategory = addIdEdit(this, form, 125, QStringLiteral("Item Reference Category:"), 127);
        // The labels get ids of their own so that they can be enabled and disabled with their
        // fields: 127 goes with 125 in showValue, 104 with 103 in OnInitDialog.
        setControlId(form->labelForField(itemRefCategory), 127);
        auto* expression = addIdEdit(this, form, 103, QStringLiteral("&Expr:"), 127);
        setControlId(form->labelForField(expression), 104);
        addIdEdit(this, form, 117, QStringLiteral("Disp. E&xp.:"), 511);
        addIdEdit(this, form, 126, QStringLiteral("Cat:"), 63);
        // The first pair spells out its type because the element type of the list is deduced from
        // it; the bare braces after it then convert to that type.
        for (auto [id, text] : {std::pair{116, "&Display in Output"}, {122, "Edi&t on Insertion"},
                                {123, "Keep Value on Conversion"}}) {
            auto* box = new QCheckBox(QString::fromLatin1(text), this);
            setControlId(box, id);
            form->addRow(QString(), box);
        }
        // OK is available only while the name has text. The button is created further down, which
        // works because the lambda looks it up when the text changes, not when it is connected.
        connect(edit(this, 101), &QLineEdit::textChanged, this,
                [this](const QString& text) { getItem(1)->setEnabled(!text.isEmpty()); });
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addButton(1, QStringLiteral("OK")));
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    if (!full_)
        buttons->addWidget(addButton(120, QStringLiteral("&Modify")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    layout->addLayout(buttons);
}

bool OptionEditorDialog::OnInitDialog() {
    // This comes first because it sets form_, which the choice of focus below reads. At this point
    // Expr is still empty, so an auxiliary cost is worked out from the buffer's expression.
    showValue();
    edit(this, 128)->setText(qs(buffer_.qualifier.view()));
    if (full_) {
        edit(this, 101)->setText(qs(buffer_.name.view()));
        edit(this, 126)->setText(qs(buffer_.category.view()));
        edit(this, 125)->setText(qs(buffer_.itemRefCategory.view()));
        edit(this, 121)->setText(qs(buffer_.alias.view()));
        getItem(105)->setProperty("text", qs(optionKindName(buffer_.kind)));
        // The first two flags are stored negated and the third is not. With flags at 0, Display
        // and Edit on Insertion are checked and Keep Value is unchecked.
        setCheck(116, !(buffer_.flags & BufferNoPrint));
        setCheck(122, !(buffer_.flags & BufferNoEdit));
        setCheck(123, (buffer_.flags & BufferKeepOld) != 0);
        bool hasExpression = optionKindHasExpression(buffer_.kind);
        getItem(103)->setEnabled(hasExpression);
        getItem(104)->setEnabled(hasExpression);
        if (hasExpression)
            edit(this, 103)->setText(qs(buffer_.text.view()));
        // From here on showAuxiliaryCost reads the Expr field, so this must not be set before the
        // field has been filled.
        expressionShown_ = true;
        edit(this, 117)->setText(qs(buffer_.displayExpression.view()));
        getItem(108)->setEnabled(buffer_.kind != OptionExp);
        // Setting an empty name on an empty field emits no textChanged, so the initial state of OK
        // has to be set by hand.
        getItem(1)->setEnabled(!buffer_.name.empty());
    } else {
        setWindowTitle(qs(buffer_.name.view()));
    }
    if (full_ && buffer_.name.empty())
        getItem(101)->setFocus();
    else if (!full_ && form_ == OptionValueForm::ItemReference)
        getItem(112)->setFocus();
    else
        getItem(102)->setFocus();
    return true;
}

// Rebuilds the value rows from the buffer, at the start and again after Change. Text typed in
// Value is replaced, while the name, qualifier and expression fields are left alone.
void OptionEditorDialog::showValue() {
    OptionValueView view = viewOptionValue(buffer_.value.view());
    form_ = view.form;
    bool choice = form_ == OptionValueForm::Choice, fill = form_ == OptionValueForm::FillIn;
    bool ref = form_ == OptionValueForm::ItemReference;
    // The line edit is hidden for a Choice, and for an item reference in the value-only editor.
    // The full editor shows it for a reference too, without the step buttons.
    showControls(this, {102}, !choice && !(ref && !full_));
    showControls(this, {106, 107}, !choice && !ref);
    showControls(this, {109}, choice);
    // The value-only editor of an item reference shows only the list of items.
    findChild<QLabel*>(QStringLiteral("valueLabel"))->setVisible(!(ref && !full_));
    showControls(this, {110}, fill || (form_ == OptionValueForm::Plain && buffer_.kind == OptionAuxCost));
    QComboBox* choices = combo(this, 109);
    choices->clear();
    for (const std::string& entry : view.choices)
        choices->addItem(qs(entry));
    choices->setCurrentIndex(view.selected);
    edit(this, 102)->setText(qs(view.field));
    edit(this, 102)->selectAll();
    getItem(110)->setProperty("text", qs(view.side));
    QComboBox* items = combo(this, 112);
    items->clear();
    // The full editor keeps the reference's rows in every form, usable only for a reference; the
    // value-only editor shows its list for a reference alone.
    if (full_) {
        for (int id : {112, 114, 125, 127})
            if (QWidget* w = getItem(id)) {
                w->setVisible(true);
                w->setEnabled(ref);
            }
    } else {
        showControls(this, {112, 114}, ref);
    }
    if (ref) {
        // The row carries a null pointer as its data. commit turns that into an empty reference,
        // and selectComboItem passes over it.
        items->addItem(QStringLiteral("(None)"), QVariant::fromValue<quintptr>(0));
        // The list is filtered by the category in the buffer, not by what is being typed in field
        // 125.
        fillItemReferences(items, sheet_, item_, buffer_.itemRefCategory.view());
        // A stored reference that is not listed stays selected as nothing, so OK keeps it.
        items->setCurrentIndex(buffer_.itemRef.empty() ? 0 : -1);
        if (!buffer_.itemRef.empty())
            selectComboItem(items, buffer_.itemRef.view());
    }
    // This runs last because it reads field 102, filled above, and replaces the side text set from
    // the view.
    if (form_ == OptionValueForm::Plain && buffer_.kind == OptionAuxCost)
        showAuxiliaryCost();
}

void OptionEditorDialog::showAuxiliaryCost() {
    // The option's own expression until the full editor's Expr field holds it; then the field, as
    // the user may have changed it.
    std::string expression =
        full_ && expressionShown_ ? ss(edit(this, 103)->text()) : std::string(buffer_.text.view());
    // Without a result the side label keeps its present text.
    if (std::optional<std::string> cost = auxiliaryCostText(item_, expression, ss(edit(this, 102)->text())))
        getItem(110)->setProperty("text", qs(*cost));
}

void OptionEditorDialog::showEvent(QShowEvent* event) {
    DialogObject::showEvent(event);
    if (shownOnce_)
        return;
    // Set before the form is tested, so just the first show counts: hiding and showing the dialog
    // again never opens the list.
    shownOnce_ = true;
    if (full_ || form_ != OptionValueForm::ItemReference)
        return;
    // The first show of the value-only editor of an item reference opens the list of items, once
    // the window is up; a dialog gone or hidden by then opens nothing.
    QTimer::singleShot(0, this, [this] {
        QComboBox* items = combo(this, 112);
        if (isVisible() && items->isVisible() && form_ == OptionValueForm::ItemReference)
            items->showPopup();
    });
}

// An open list is a window of its own, so it is closed along with the dialog.
void OptionEditorDialog::OnDestroy() { combo(this, 112)->hidePopup(); }

void OptionEditorDialog::step(int amount) {
    // Steps from the text in the field, including typing not yet committed, and leaves the
    // buffer's storing to commit. With no stepped value, everything stays as it was.
    std::optional<SteppedView> stepped = stepEditorValue(sheet_, item_, buffer_, ss(edit(this, 102)->text()), amount);
    if (!stepped)
        return;
    if (stepped->side)
        getItem(110)->setProperty("text", qs(*stepped->side));
    // The field must hold the new value before showAuxiliaryCost runs, since the cost is computed
    // from its text.
    edit(this, 102)->setText(qs(stepped->field));
    if (buffer_.kind == OptionAuxCost && form_ == OptionValueForm::Plain)
        showAuxiliaryCost();
    getItem(102)->setFocus();
}

// Gathers the controls into one input and lets commitOptionEditor write the buffer. A false result
// keeps the dialog open, as OnCommand ends it only on success.
bool OptionEditorDialog::commit() {
    OptionEditorInput in;
    in.fullEditor = full_;
    in.valueField = ss(edit(this, 102)->text());
    in.choiceSelected = combo(this, 109)->currentIndex();
    // With index -1 no choice is passed on, which differs from choosing (None): that passes an
    // empty string.
    if (form_ == OptionValueForm::ItemReference && combo(this, 112)->currentIndex() >= 0) {
        auto* chosen = reinterpret_cast<ListItem*>(combo(this, 112)->currentData().value<quintptr>());
        in.itemRefChoice = chosen ? utf8Cut(chosen->variableName, 63) : std::string();
    }
    in.qualifier = ss(edit(this, 128)->text());
    if (full_) {
        in.name = ss(edit(this, 101)->text());
        in.alias = ss(edit(this, 121)->text());
        in.expression = ss(edit(this, 103)->text());
        in.displayExpression = ss(edit(this, 117)->text());
        in.category = ss(edit(this, 126)->text());
        in.itemRefCategory = ss(edit(this, 125)->text());
        in.display = isChecked(116);
        in.editOnInsertion = isChecked(122);
        in.keepOnConversion = isChecked(123);
    }
    return commitOptionEditor(sheet_, item_, in, buffer_);
}

bool OptionEditorDialog::OnCommand(int id) {
    switch (id) {
    case 1:
    case 120:
        // OK and Modify both commit, and the id becomes the dialog's result, by which
        // runOptionEditor tells whether to go on to the full editor.
        if (commit())
            endDialog(id);
        return true;
    case 108: {
        OptionValueDialog change(this, buffer_, sheet_ ? sheet_->symbolTable : nullptr);
        if (change.doModal() == 1)
            showValue();
        return true;
    }
    default: return DialogObject::OnCommand(id);
    }
}

void AssociatedFileChange::apply(FileInfo* sheet) const {
    if (!sheet)
        return;
    // Removing comes before adding, so choosing the same file again still leaves it listed.
    if (!oldFile.empty())
        sheet->associatedFiles.remove(oldFile);
    sheet->associatedFiles.add(newFile);
}

namespace {

// Returns 1 when a file was chosen and 2 otherwise, the same codes runOptionEditor gives for its
// dialogs.
int chooseSheetFile(FileInfo* sheet, OptionEditBuffer& buffer, std::optional<AssociatedFileChange>* change) {
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = "Character Sheet File Name";
    request.filters = {{"Character Sheet", "*.chr"}};
    request.fileName = utf8Cut(buffer.value.view(), 260);
    std::string sheetPath = sheet ? sheet->path.str() : std::string();
    bool saved = sheet && !(sheet->flags & SheetNew) && !sheetPath.empty();
    // Only a saved sheet has a folder to start in: "C:/sheets/hero.chr" gives "C:/sheets". Either
    // kind of slash is accepted.
    if (saved)
        request.folder = sheetPath.substr(0, sheetPath.find_last_of("/\\"));
    request.mustExist = true;
    request.helpContext = 201;
    FileChoice choice = host().chooseFile(request);
    // No path with error 0 is a plain cancel and shows no message.
    if (choice.paths.empty()) {
        if (choice.error != 0)
            showMessage("Can't get file name (error %ld)", static_cast<long>(choice.error));
        return 2;
    }
    std::string value = optionFileValue(saved ? sheetPath : std::string(), choice.paths.front());
    // The old value must be recorded before the buffer is overwritten below. The sheet's file list
    // is not touched here; that is left to AssociatedFileChange::apply.
    if (change)
        *change = AssociatedFileChange{std::string(buffer.value.view()), value};
    buffer.value = value;
    return 1;
}

}  // namespace

int runOptionEditor(QWidget* owner, FileInfo* sheet, ListItem* item, OptionEditBuffer& buffer, bool byEditMode,
                    std::optional<AssociatedFileChange>* fileChange) {
    // A negative mode goes straight to the full editor, 0 opens the value-only one, 1 the file
    // chooser, and anything higher returns 0 without a dialog. fileChange is written only by the
    // file chooser.
    int mode = byEditMode ? bufferEditMode(buffer) : -1;
    if (mode == 1)
        return chooseSheetFile(sheet, buffer, fileChange);
    if (mode == 0) {
        OptionEditorDialog small(owner, buffer, sheet, item, false);
        int result = small.doModal();
        // Result 120 falls through to the full editor, which starts from the values the small one
        // has just committed.
        if (result != 120)
            return result == 1 ? 1 : 2;
    } else if (mode > 1) {
        return 0;
    }
    OptionEditorDialog full(owner, buffer, sheet, item, true);
    return full.doModal() == 1 ? 1 : 2;
}

// Items without a variable name are left out, as a reference is stored by that name. An empty
// category admits every named item. Each row keeps a raw pointer to its item, so the items must
// outlive the combo's use of them.
int fillItemCombo(QComboBox* combo, ListItem* chain, std::string_view category) {
    int added = 0;
    walkItemTree(chain, [&](ListItem* item) {
        if (!item->variableName.empty() && (category.empty() || itemInCategory(item, category))) {
            combo->addItem(qs(item->name), QVariant::fromValue(reinterpret_cast<quintptr>(item)));
            ++added;
        }
        return ItemWalk::Continue;
    });
    return added;
}

// The first match wins, ignoring case. Without a match the selection is unchanged, which is why
// showValue sets it to -1 beforehand.
void selectComboItem(QComboBox* combo, std::string_view variableName) {
    for (int i = 0; i < combo->count(); ++i)
        if (auto* item = reinterpret_cast<ListItem*>(combo->itemData(i).value<quintptr>());
            item && equalsNoCase(item->variableName, variableName)) {
            combo->setCurrentIndex(i);
            return;
        }
}

}  // namespace scrivan
