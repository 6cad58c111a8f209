// The requirement editor and the Requirements page.
#include "gui/dialogs/requirement_editor_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/messages.h"
#include "gui/dialogs/edit_dialog_support.h"
#include "gui/platform/filter_clipboard.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Edits an item's requirement text in two layers, a page of lines and a dialog for one element.
// The page splits the text in activate(), changes the lines in runCommand() and joins them back in
// leave(), so the item's text stays untouched until then. New and Edit run the dialog on a
// separate element, which enters the lines only after OK. The dialog holds the chosen kind in
// form_, and chooseForm() brings radio buttons, fields and the OK button into line with it.
// Controls are looked up by number, so an id must agree wherever it is created and used.
QLineEdit* edit(const DialogObject* d, int id) { return qobject_cast<QLineEdit*>(d->getItem(id)); }
QComboBox* combo(const DialogObject* d, int id) { return qobject_cast<QComboBox*>(d->getItem(id)); }

// Copy, Paste and the test that enables Paste all take the type from here; they must agree, or a
// copied element could not be pasted.
QString blockMimeType() { return clipboardFormatMimeType("SCRPrereq"); }

}  // namespace

RequirementsPageContext requirementsContext(FileInfo* sheet, const ListWindow* list, std::string* text) {
    RequirementsPageContext context;
    context.sheet = sheet;
    context.text = text;
    // Without a sheet the context offers no windows and current stays -1; only the text is passed
    // on.
    if (!sheet)
        return context;
    for (int i = 0; i < sheet->listCount; ++i) {
        // Taken before the push, the size is the index this list is about to get: for the third
        // list it is 2. Dialogs are appended later, so current can only point to a list.
        if (&sheet->lists[static_cast<size_t>(i)] == list)
            context.current = static_cast<int>(context.windows.size());
        context.windows.push_back(sheet->lists[static_cast<size_t>(i)].name.str());
    }
    for (int i = 0; i < sheet->dialogCount; ++i)
        context.windows.push_back(sheet->dialogs[static_cast<size_t>(i)].name.str());
    return context;
}

RequirementEditorDialog::RequirementEditorDialog(QWidget* parent, PrereqElement& element,
                                                 const RequirementsPageContext& context)
    : DialogObject("EditRequirement", parent, 132), element_(element), context_(context) {
    setWindowTitle(QStringLiteral("Edit Requirement"));
    auto* layout = new QGridLayout(this);
    auto addRadio = [&](int id, const char* text, int row, int column) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), this);
        setControlId(radio, id);
        // clicked comes from the user's press and not from setChecked(), so marking a radio button
        // in code does not lead back into OnCommand().
        connect(radio, &QRadioButton::clicked, this, [this, id] { OnCommand(id); });
        layout->addWidget(radio, row, column);
        return radio;
    };
    auto addEdit = [&](int id, int row, int column) {
        auto* e = new QLineEdit(this);
        setControlId(e, id);
        e->setMaxLength(511);
        connect(e, &QLineEdit::textChanged, this, [this] { update(); });
        layout->addWidget(e, row, column, 1, 2);
        return e;
    };
    // Radio buttons with the same parent exclude each other by default. Two groups keep the choice
    // of kind apart from the choice of what is counted, so one of each can be marked.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(addRadio(120, "E&xpression:", 0, 0));
    addEdit(102, 0, 1);
    kinds->addButton(addRadio(121, "&Item:", 1, 0));
    addEdit(104, 1, 1);
    kinds->addButton(addRadio(122, "&Number of Items:", 2, 0));
    addEdit(107, 2, 1);
    auto* counts = new QButtonGroup(this);
    counts->addButton(addRadio(130, "Nu&mber of Items in List", 3, 1));
    counts->addButton(addRadio(131, "In &Category:", 4, 1));
    addEdit(111, 4, 2)->setMaxLength(63);
    counts->addButton(addRadio(132, "Num&ber of Categories:", 5, 1));
    addEdit(112, 5, 2);
    auto* windowLabel = new QLabel(QStringLiteral("&Window:"), this);
    setControlId(windowLabel, 113);
    layout->addWidget(windowLabel, 6, 0);
    auto* window = new QComboBox(this);
    window->setEditable(true);
    setControlId(window, 105);
    connect(window, &QComboBox::currentTextChanged, this, [this] { update(); });
    layout->addWidget(window, 6, 1, 1, 2);
    windowLabel->setBuddy(window);  // shows its mnemonic, and Alt+W reaches the combo box
    auto* value = new QCheckBox(QStringLiteral("&Value"), this);
    setControlId(value, 150);
    connect(value, &QCheckBox::clicked, this, [this] { OnCommand(150); });
    layout->addWidget(value, 7, 0);
    auto* op = new QComboBox(this);
    setControlId(op, 148);
    // The entries follow the order of the operator values. OnInitDialog() subtracts 1 to get the
    // index and fields() adds it again, so the first operator has to be 1 and the values must have
    // no gaps.
    for (int i = CompareLess; i <= CompareGreater; ++i)
        op->addItem(qs(compareOpText(i)));
    connect(op, &QComboBox::currentIndexChanged, this, [this] { update(); });
    layout->addWidget(op, 7, 1);
    addEdit(149, 7, 2);
    layout->addWidget(new QLabel(QStringLiteral("Message:"), this), 8, 0);
    auto* message = new QLineEdit(this);
    setControlId(message, 103);
    message->setMaxLength(511);
    layout->addWidget(message, 8, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(text)));
    layout->addLayout(buttons, 9, 0, 1, 3);
}

bool RequirementEditorDialog::OnInitDialog() {
    QComboBox* window = combo(this, 105);
    for (const std::string& name : context_.windows)
        window->addItem(qs(name));
    window->addItem(qs(CurrentWindowText));
    // An item outside the offered lists has current at -1 and passes an empty name.
    std::string current = context_.current >= 0 ? context_.windows[static_cast<size_t>(context_.current)] : "";
    RequirementEditorFields f = requirementEditorFields(element_, current);
    int match = -1;
    // The first entry beginning with the stored name is chosen, in any letter case, so "sk" would
    // find "Skills". An empty name skips the search, because every entry starts with an empty
    // string.
    for (int i = 0; i < window->count() && !f.window.empty(); ++i)
        if (window->itemText(i).startsWith(qs(f.window), Qt::CaseInsensitive)) {
            match = i;
            break;
        }
    // A name that matches no entry is kept as typed text, which the editable box allows; otherwise
    // opening and confirming the dialog would lose it.
    if (match >= 0)
        window->setCurrentIndex(match);
    else
        window->setEditText(qs(f.window));
    edit(this, 102)->setText(qs(f.expression));
    edit(this, 104)->setText(qs(f.itemName));
    edit(this, 107)->setText(qs(f.n));
    edit(this, 111)->setText(qs(f.category));
    edit(this, 112)->setText(qs(f.m));
    edit(this, 149)->setText(qs(f.valueText));
    edit(this, 103)->setText(qs(f.message));
    combo(this, 148)->setCurrentIndex(f.op - 1);
    int form = requirementFormOf(element_);
    // chooseForm() does not touch the Value box, so it is set here. OnCommand() reads it later to
    // choose between a form with a value and one without.
    setCheck(150, hasValueComparison(form));
    // Remembers which counting form the element has, for a return to radio button 122 after trying
    // another kind. For an expression or item element the starting value FormListCount stands.
    if (form != FormExpression && form != FormItem && form != FormItemValue)
        lastCountForm_ = form;
    chooseForm(form);
    return true;
}

void RequirementEditorDialog::chooseForm(int form) {
    form_ = form;
    int radio = form == FormExpression ? 120 : (form == FormItem || form == FormItemValue) ? 121 : 122;
    setCheck(radio, true);
    // The inner choice is marked only for a counting form; for the other kinds its old mark stays
    // as it was.
    if (radio == 122) {
        int count = form == FormListCount || form == FormListCountValue           ? 130
                    : form == FormCategoryCount || form == FormCategoryCountValue ? 131
                                                                                  : 132;
        setCheck(count, true);
    }
    // The kind buttons 120 to 122 and the message 103 are left out, so they stay usable in each
    // form. Every id listed here must exist, since the result of getItem() is used unchecked.
    for (int id : {102, 104, 105, 107, 111, 112, 113, 130, 131, 132, 148, 149, 150})
        getItem(id)->setEnabled(requirementControlEnabled(form, id));
    // Changing the form sends no text signal, so the OK button has to be judged again here, after
    // form_ is set.
    update();
}

// Reads all controls whatever the form is; the form goes separately to the functions that test or
// commit the fields.
RequirementEditorFields RequirementEditorDialog::fields() const {
    RequirementEditorFields f;
    f.expression = ss(edit(this, 102)->text());
    f.itemName = ss(edit(this, 104)->text());
    f.window = ss(combo(this, 105)->currentText());
    f.n = ss(edit(this, 107)->text());
    f.category = ss(edit(this, 111)->text());
    f.m = ss(edit(this, 112)->text());
    f.valueText = ss(edit(this, 149)->text());
    f.message = ss(edit(this, 103)->text());
    f.op = combo(this, 148)->currentIndex() + 1;
    return f;
}

// Hides QWidget::update(): within this class the name means judging the OK button, not asking for
// a repaint.
void RequirementEditorDialog::update() {
    if (QWidget* ok = getItem(1))
        ok->setEnabled(requirementOkEnabled(form_, fields()));
}

bool RequirementEditorDialog::OnCommand(int id) {
    bool value = isChecked(150);
    switch (id) {
    case 120: chooseForm(FormExpression); return true;
    case 121: chooseForm(value ? FormItemValue : FormItem); return true;
    case 122: chooseForm(lastCountForm_); return true;
    case 130: case 131: case 132: {
        // The ids run in the order of this table: 131 gives plain[1], FormCategoryCount. With
        // Value checked, toggledValueForm() turns that into its counterpart.
        static const int plain[] = {FormListCount, FormCategoryCount, FormCategories};
        int form = plain[id - 130];
        lastCountForm_ = value ? toggledValueForm(form) : form;
        chooseForm(lastCountForm_);
        return true;
    }
    case 150:
        chooseForm(toggledValueForm(form_));
        // chooseForm() has already set form_, so this tests the new form and remembers it only if
        // it counts something.
        if (form_ != FormItem && form_ != FormItemValue)
            lastCountForm_ = form_;
        return true;
    case 1:
        // The dialog closes only when the commit succeeds; otherwise it stays open with the
        // entries in place. element_ refers to the caller's object, which must outlive the dialog
        // and should be used only after result 1.
        if (commitRequirementEditor(context_.sheet, form_, fields(), element_))
            endDialog(1);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

// ---- the page

RequirementsPage::RequirementsPage(QWidget* parent, RequirementsPageContext context)
    : QWidget(parent), context_(std::move(context)), list_(new QListWidget(this)) {
    auto* layout = new QHBoxLayout(this);
    list_->setProperty("pageCtlId", 100);
    layout->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    for (auto [id, text] : {std::pair{101, "&New"}, {102, "&Edit"}, {103, "&Delete"}, {104, "&Cut"}, {105, "Cop&y"},
                            {106, "&Paste"}, {107, "No&t"}, {108, "&Or"}, {109, "Then"}}) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setProperty("pageCtlId", id);
        button->setAutoDefault(false);
        // The init-capture copies the id, as a structured binding cannot be named in a plain
        // capture before C++20.
        connect(button, &QPushButton::clicked, this, [this, id = id] { runCommand(id); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { runCommand(102); });
}

// Loads the text afresh each time, so lines not yet joined by leave() are replaced. An empty list
// selects -1, meaning no row.
void RequirementsPage::activate() {
    lines_.load(context_.sheet, context_.text ? *context_.text : std::string());
    showLines(lines_.count() > 0 ? 0 : -1);
}

bool RequirementsPage::leave() {
    std::string text;
    int bad = -1;
    // The item's text is written only after join() succeeds, so a refused leave changes nothing in
    // it. If one line is to blame, its row is selected; bad stays -1 when there is none to point
    // at.
    if (!lines_.join(text, bad)) {
        if (bad >= 0)
            list_->setCurrentRow(bad);
        return false;
    }
    if (context_.text)
        *context_.text = text;
    return true;
}

// Clearing the list drops its selection, so each caller says which row to select, after an edit
// the one that lines_ returned. The buttons are updated explicitly because currentRowChanged stays
// silent when the row remains the same, as with -1 in an empty list.
void RequirementsPage::showLines(int select) {
    list_->clear();
    for (const RequirementLine& line : lines_.lines())
        list_->addItem(qs(line.text()));
    list_->setCurrentRow(select);
    updateButtons();
}

void RequirementsPage::updateButtons() {
    int row = currentRow(list_);
    bool element = row >= 0 && row < lines_.count() && lines_.lines()[static_cast<size_t>(row)].isElement();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    bool paste = data && data->hasFormat(blockMimeType());
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Only the page's own buttons: a dialog running over the page is its child too.
        if (!button->property("pageCtlId").isValid())
            continue;
        int id = button->property("pageCtlId").toInt();
        // On an OR line, for example, New, Delete, Or and Then are on while Edit, Cut, Copy and
        // Not are off. Paste depends on the clipboard alone.
        bool on = id == 101 || ((id == 102 || id == 104 || id == 105 || id == 107) && element) || (id == 106 && paste) ||
                  ((id == 103 || id == 108 || id == 109) && lines_.count() > 0);
        button->setEnabled(on);
    }
}

void RequirementsPage::runCommand(int id) {
    int row = currentRow(list_);
    switch (id) {
    case 101: {
        PrereqElement element;
        element.kind = PrereqItemPresent;
        RequirementEditorDialog editor(this, element, context_);
        if (editor.doModal() == 1)
            showLines(lines_.insertElement(row, element));
        break;
    }
    case 102: {
        // A double click comes here without passing the Edit button, so an OR or THEN line has to
        // be turned away again.
        if (row < 0 || !lines_.lines()[static_cast<size_t>(row)].isElement())
            break;
        // The editor works on a copy, so Cancel leaves the line as it was.
        PrereqElement element = lines_.lines()[static_cast<size_t>(row)].element;
        RequirementEditorDialog editor(this, element, context_);
        if (editor.doModal() == 1)
            showLines(lines_.replaceElement(row, element));
        break;
    }
    case 103: showLines(lines_.remove(row)); break;
    case 104:
    case 105: {
        if (row < 0 || !lines_.lines()[static_cast<size_t>(row)].isElement())
            break;
        // The clipboard takes ownership of this object in setMimeData(), so it is not deleted
        // here.
        auto* data = new QMimeData;
        std::string block = encodeRequirementBlock(lines_.lines()[static_cast<size_t>(row)].element);
        data->setData(blockMimeType(), QByteArray(block.data(), static_cast<int>(block.size())));
        QApplication::clipboard()->setMimeData(data);
        // Cut is a copy followed by the removal; the element has to be encoded before its line
        // goes.
        if (id == 104)
            showLines(lines_.remove(row));
        break;
    }
    case 106: {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // Without this format on the clipboard the array is empty. The message below appears for
        // each block that cannot be decoded, not just for an empty clipboard.
        QByteArray bytes = data ? data->data(blockMimeType()) : QByteArray();
        std::optional<PrereqElement> element =
            decodeRequirementBlock(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (!element) {
            showMessage("Nothing in clipboard");
            break;
        }
        showLines(lines_.insertElement(row, *element));
        break;
    }
    case 107: showLines(lines_.toggleNot(row)); break;
    case 108: showLines(lines_.insertSeparator(row, SeparatorOr)); break;
    case 109: showLines(lines_.insertSeparator(row, SeparatorThen)); break;
    default: break;
    }
    // Needed after Copy above all: it changes the clipboard but not the lines, so showLines() has
    // not run and Paste would keep its old state.
    updateButtons();
}

}  // namespace scrivan
