// The value form dialog and the check expression dialog.
#include "gui/dialogs/option_value_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/dialogs/edit_dialog_support.h"

namespace scrivan {
namespace {

// Edits two texts of an option buffer, the value and the check expression, by splitting them into
// fields and joining them again on OK. The value dialog parses the value into a draft when it
// opens. The chosen form, the list entries and the selected row are kept up to date in that draft
// while the user works, whereas the other fields are read only when OK is pressed. If the joined
// text is refused, the dialog stays open and the buffer keeps its old text. Controls are found by
// number, so the ids given in the constructors must match those used in the handlers.
QLineEdit* edit(DialogObject* d, int id) { return qobject_cast<QLineEdit*>(d->getItem(id)); }

}  // namespace

OptionValueDialog::OptionValueDialog(QWidget* parent, OptionEditBuffer& buffer, SymbolTable* table)
    : DialogObject("editOptionValue", parent, 178), buffer_(buffer), table_(table) {
    setWindowTitle(QStringLiteral("Change Option Value Type"));
    auto* layout = new QVBoxLayout(this);
    auto* radios = new QHBoxLayout;
    const char* names[] = {"&Plain Text", "&List", "&Item Ref.", "&Toggle", "&Expression"};
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(names[i]), this);
        // One number serves as the radio button's id and as the draft's form, so the names above
        // must stay in the order of the form constants, which have to be consecutive.
        setControlId(radio, ValueFormPlain + i);
        connect(radio, &QRadioButton::clicked, this, [this, i] { chooseForm(ValueFormPlain + i); });
        radios->addWidget(radio);
    }
    layout->addLayout(radios);
    auto* form = new QFormLayout;
    addIdEdit(this, form, 120, QStringLiteral("Text:"), 511);
    addIdEdit(this, form, 124, QStringLiteral("Item Reference:"), 509);
    auto* toggle = new QCheckBox(QStringLiteral("On"), this);
    setControlId(toggle, 127);
    form->addRow(QStringLiteral("Toggle:"), toggle);
    addIdEdit(this, form, 126, QStringLiteral("Toggle Text:"), 507);
    layout->addLayout(form);

    auto* listGrid = new QGridLayout;
    auto* labelCaption = new QLabel(QStringLiteral("Label:"), this);
    auto* valueCaption = new QLabel(QStringLiteral("Value:"), this);
    // The captions get ids of their own so that chooseForm can grey them out along with their
    // fields.
    setControlId(labelCaption, 115);
    setControlId(valueCaption, 114);
    auto* label = new QLineEdit(this);
    auto* value = new QLineEdit(this);
    setControlId(label, 110);
    setControlId(value, 109);
    entries_ = new QListWidget(this);
    setControlId(entries_, 119);
    listGrid->addWidget(labelCaption, 0, 0);
    listGrid->addWidget(label, 0, 1);
    listGrid->addWidget(valueCaption, 1, 0);
    listGrid->addWidget(value, 1, 1);
    listGrid->addWidget(entries_, 2, 0, 1, 2);
    auto* listButtons = new QVBoxLayout;
    for (auto [id, text] : {std::pair{123, "&Add"}, {108, "&Change"}, {125, "&Delete"}, {106, "&Up"}, {107, "Do&wn"}})
        listButtons->addWidget(addButton(id, QString::fromLatin1(text)));
    listGrid->addLayout(listButtons, 0, 2, 3, 1);
    layout->addLayout(listGrid);
    connect(label, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(value, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(entries_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The draft follows the selection, since change, delete and move work on the draft's
        // selected entry. With no row selected, -1, the two fields keep their text, ready to be
        // added as a new entry.
        draft_.selected = row;
        if (row >= 0) {
            auto [l, v] = splitListEntry(ss(entries_->item(row)->text()));
            edit(this, 110)->setText(qs(l));
            edit(this, 109)->setText(qs(v));
        }
        updateButtons();
    });

    auto* expression = new QFormLayout;
    auto* cost = addIdEdit(this, expression, 111, QStringLiteral("Cost Expression:"), 511);
    addIdEdit(this, expression, 112, QStringLiteral("Check Expression:"), 255);
    addIdEdit(this, expression, 113, QStringLiteral("Check Message:"), 255);
    // As with the list captions, the form's labels need ids to be enabled and disabled together
    // with their fields.
    setControlId(expression->labelForField(cost), 116);
    setControlId(expression->labelForField(getItem(112)), 117);
    setControlId(expression->labelForField(getItem(113)), 118);
    layout->addLayout(expression);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(122, QStringLiteral("Chec&k Exp...")));
    buttons->addStretch();
    for (auto [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(text)));
    layout->addLayout(buttons);
}

bool OptionValueDialog::OnInitDialog() {
    // The draft has to be read before any field is filled: setting the label or value text calls
    // updateButtons, which looks at the draft.
    draft_ = readValueDraft(buffer_.value.view());
    edit(this, 120)->setText(qs(draft_.plain));
    edit(this, 124)->setText(qs(draft_.itemRef));
    setCheck(127, draft_.toggleOn);
    edit(this, 126)->setText(qs(draft_.toggleText));
    edit(this, 111)->setText(qs(draft_.costExpression));
    edit(this, 112)->setText(qs(draft_.checkExpression));
    edit(this, 113)->setText(qs(draft_.checkMessage));
    showEntries();
    // Comes last because it ends in updateButtons, which needs the entries and the label and value
    // fields in place.
    chooseForm(draft_.form);
    return true;
}

void OptionValueDialog::showEntries() {
    // Without the block, clearing the list would report row -1 and wipe the draft's selection
    // before it could be restored below.
    QSignalBlocker block(entries_);
    entries_->clear();
    for (const std::string& entry : draft_.entries)
        entries_->addItem(qs(entry));
    entries_->setCurrentRow(draft_.selected);
    // The blocked list can't report the restored row, so the entry's label and value are filled in
    // here. The selected index must lie within the entries.
    if (draft_.selected >= 0) {
        auto [label, value] = splitListEntry(draft_.entries[draft_.selected]);
        edit(this, 110)->setText(qs(label));
        edit(this, 109)->setText(qs(value));
    }
}

// Switching the form only changes what is enabled. The texts of the other forms stay in their
// fields, so a user who switches back finds them again.
void OptionValueDialog::chooseForm(int form) {
    draft_.form = form;
    setCheck(form, true);
    // Everything that belongs to some form is disabled first, then the chosen form's controls are
    // enabled. A new control of a form must be added to this list, or it stays enabled in the
    // other forms. Button 122 isn't in it, so the check expression can be reached from each form.
    for (int id : {120, 124, 126, 127, 119, 123, 125, 106, 107, 108, 109, 110, 114, 115, 111, 112, 113, 116, 117, 118})
        if (QWidget* w = getItem(id))
            w->setEnabled(false);
    for (int id : valueFormControls(form))
        if (QWidget* w = getItem(id))
            w->setEnabled(true);
    if (QWidget* focus = getItem(valueFormFocus(form)))
        focus->setFocus();
    updateButtons();
}

void OptionValueDialog::updateButtons() {
    ValueDialogButtons b = valueDialogButtons(draft_, ss(edit(this, 110)->text()), ss(edit(this, 109)->text()));
    // Only the list form can hold back OK. The other forms must enable it again, in case the list
    // form had just disabled it, and they leave the list buttons as chooseForm set them.
    if (draft_.form != ValueFormList) {
        getItem(1)->setEnabled(true);
        return;
    }
    for (auto [id, on] : {std::pair{1, b.ok}, {123, b.add}, {108, b.change}, {125, b.remove}, {106, b.up}, {107, b.down}})
        getItem(id)->setEnabled(on);
}

// Form, entries and selected row are not read here because the handlers have already put them in
// the draft.
void OptionValueDialog::readDraft() {
    draft_.plain = ss(edit(this, 120)->text());
    draft_.itemRef = ss(edit(this, 124)->text());
    draft_.toggleOn = isChecked(127);
    draft_.toggleText = ss(edit(this, 126)->text());
    draft_.costExpression = ss(edit(this, 111)->text());
    draft_.checkExpression = ss(edit(this, 112)->text());
    draft_.checkMessage = ss(edit(this, 113)->text());
}

bool OptionValueDialog::OnCommand(int id) {
    std::string label = ss(edit(this, 110)->text()), value = ss(edit(this, 109)->text());
    switch (id) {
    case 123:
    case 108:
        // Add and Change share this test; a refused label or value leaves the list and both fields
        // as they are.
        if (!listEntryAllowed(label, value))
            return true;
        id == 123 ? addListEntry(draft_, listEntryText(label, value)) : changeListEntry(draft_, listEntryText(label, value));
        showEntries();
        break;
    case 125: deleteListEntry(draft_); showEntries(); break;
    case 106: moveListEntry(draft_, -1); showEntries(); break;
    case 107: moveListEntry(draft_, 1); showEntries(); break;
    case 122: {
        // Works on the same buffer, and its OK stores the check expression at once, without
        // waiting for this dialog's OK. That text is separate from the check expression in field
        // 112, which is part of the value.
        CheckExpressionDialog check(this, buffer_);
        check.doModal();
        return true;
    }
    case 1: {
        readDraft();
        // The buffer's present value goes in beside the draft and is replaced only after a result
        // came back, so a refused draft can be corrected and tried again.
        std::optional<std::string> written = writeValueDraft(draft_, buffer_.value.view(), table_);
        if (!written)
            return true;
        buffer_.value = *written;
        endDialog(1);
        return true;
    }
    default: return DialogObject::OnCommand(id);
    }
    // Reached after changes to the list. showEntries silences the list's signals, so the state of
    // Up, Down and the other buttons must be worked out again here.
    updateButtons();
    return true;
}

CheckExpressionDialog::CheckExpressionDialog(QWidget* parent, OptionEditBuffer& buffer)
    : DialogObject("optionCheckExpression", parent, 182), buffer_(buffer) {
    setWindowTitle(QStringLiteral("Option Check Expression"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    addIdEdit(this, form, 111, QStringLiteral("Check &Expression:"), 510);
    auto* reference = new QCheckBox(QStringLiteral("&Reference Item"), this);
    // Ids count per dialog: 115 is the check box here but a caption in the value dialog.
    setControlId(reference, 115);
    form->addRow(QString(), reference);
    addIdEdit(this, form, 113, QStringLiteral("Check &Message:"), 510);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(text)));
    layout->addLayout(buttons);
}

bool CheckExpressionDialog::OnInitDialog() {
    // The stored text packs the expression, the reference mark and the message together; OnCommand
    // joins the same three parts again, so both sides must agree on them.
    CheckExpressionParts parts = splitCheckExpression(buffer_.checkExpression.view());
    edit(this, 111)->setText(qs(parts.expression));
    setCheck(115, parts.referenceItem);
    edit(this, 113)->setText(qs(parts.message));
    return true;
}

bool CheckExpressionDialog::OnCommand(int id) {
    if (id != 1)
        return DialogObject::OnCommand(id);
    std::optional<std::string> text =
        joinCheckExpression({ss(edit(this, 111)->text()), isChecked(115), ss(edit(this, 113)->text())});
    // No text means that the parts could not be joined. The dialog then stays open with the user's
    // input, and the buffer keeps its old expression.
    if (text) {
        buffer_.checkExpression = *text;
        endDialog(1);
    }
    return true;
}

}  // namespace scrivan
