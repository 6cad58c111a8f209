// The item property sheet, its pages, the alternate format and kind dialogs, Edit Properties.
#include "gui/dialogs/item_property_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/messages.h"
#include "gui/dialogs/edit_dialog_support.h"
#include "gui/dialogs/item_notes_dialog.h"
#include "gui/dialogs/option_editor_dialog.h"
#include "gui/dialogs/requirement_editor_dialog.h"
#include "gui/dialogs/select_option_dialog.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/list_row_painter.h"
#include "items/adjustments.h"
#include "items/item_values.h"
#include "items/option_outline.h"
#include "rules/list_item_edit.h"
#include "rules/option_edit_session.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Edits an item through a copy of it and, on OK, puts the copy in the item's place. The enum gives
// the positions of the tabs, and readPage and writePage switch on them: a page is filled from the
// copy when it is shown and written back when it is left, so OK has only the page in view still to
// write. Options and alternate formats are changed on the copy directly by their commands.
// editItemProperties runs the sheet, compares copy and item, and hands the old item's place,
// children and effects over in a fixed order.
enum Page { PageBasic, PageFlags, PageExpressions, PageAutomation, PageRequirements, PageAdjustments, PageOptions,
            PageCategories, PageAutoItems };

QLineEdit* edit(const DialogObject* d, int id) { return qobject_cast<QLineEdit*>(d->getItem(id)); }
QString text(const DialogObject* d, int id) { return d->getItemText(id); }

// The plain text edit is tried when the control is no line edit; an id that belongs to neither
// kind is passed over without an error.
void setText(DialogObject* d, int id, const std::string& value) {
    if (auto* line = edit(d, id))
        line->setText(qs(value));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(d->getItem(id)))
        plain->setPlainText(qs(value));
}
// Multi-line edits are read with toPlainText; other controls go through getItemText.
std::string getText(const DialogObject* d, int id) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(d->getItem(id)))
        return ss(plain->toPlainText());
    return ss(text(d, id));
}

// Meant for the three string-list pages alone: any other page number comes out as AutomaticItems.
StringListPage stringPageOf(int page) {
    return page == PageAdjustments ? StringListPage::Adjustments
           : page == PageCategories ? StringListPage::Categories
                                    : StringListPage::AutomaticItems;
}
// The ids of a string-list page's controls: the page's base + 104 edit, 101 list, 102 Add, 103
// Clear, 105 Change, 106 Up, 107 Down.
int stringId(int page, int id) { return page * 1000 + id; }

}  // namespace

// ---- alternate formats

AltFormatDialog::AltFormatDialog(QWidget* parent, AltFormat& format, const AltFormatArray& formats, int index)
    : DialogObject("EditAltFormat", parent, 220), format_(format), formats_(formats), index_(index) {
    // index is the format's place in formats, or -1 for one that is not in the array yet, as
    // addAltFormat passes it.
    setWindowTitle(QStringLiteral("Alternate Format"));
    auto* layout = new QFormLayout(this);
    addIdEdit(this, layout, 101, QStringLiteral("&Name:"), 255);
    for (auto [id, label] : {std::pair{102, "H&eader:"}, {103, "&Format:"}}) {
        auto* plain = new QPlainTextEdit(this);
        setControlId(plain, id);
        plain->setMinimumHeight(60);
        layout->addRow(QString::fromLatin1(label), plain);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [id, label] : {std::pair{1, "OK"}, {2, "Cancel"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(label)));
    layout->addRow(buttons);
}

bool AltFormatDialog::OnInitDialog() {
    setText(this, 101, format_.name);
    setText(this, 102, format_.header);
    setText(this, 103, format_.format);
    return true;
}

// format_ is written only after validateAltFormat has accepted the name and format. On a refusal
// the dialog stays open, and the true returned says just that the command was handled. changed_
// later tells editAltFormat whether there is anything to refresh.
bool AltFormatDialog::OnCommand(int id) {
    if (id != 1)
        return DialogObject::OnCommand(id);
    std::string name = getText(this, 101), header = getText(this, 102), format = getText(this, 103);
    if (!validateAltFormat(formats_, index_, name, format))
        return true;
    changed_ = storeAltFormat(format_, name, header, format);
    endDialog(1);
    return true;
}

// selection counts from 1: 3 selects row 2, 0 falls back to the first row, and 0 with no formats
// selects nothing (-1). Row i of the combo stands for formats.at(i); the add, remove and edit
// functions below rely on that match.
void fillAltFormatCombo(QComboBox* combo, const AltFormatArray& formats, int selection) {
    combo->clear();
    for (int i = 0; i < formats.count(); ++i)
        combo->addItem(qs(altFormatLabel(*formats.at(i))));
    combo->setCurrentIndex(selection > 0 ? selection - 1 : (combo->count() > 0 ? 0 : -1));
}

bool addAltFormat(QWidget* owner, QComboBox* combo, AltFormatArray& formats) {
    auto format = std::make_unique<AltFormat>();
    AltFormatDialog dialog(owner, *format, formats, -1);
    if (dialog.doModal() != 1)
        return false;
    // The new format goes after the selected one: with row 1 selected it is asked for at 2, with
    // nothing selected at 0. The combo row then uses the place insertAt returns, so combo and
    // array stay in step.
    int at = combo->currentIndex() < 0 ? 0 : combo->currentIndex() + 1;
    // Taken before the move below, which leaves format empty.
    std::string label = altFormatLabel(*format);
    at = formats.insertAt(at, std::move(format));
    combo->insertItem(at, qs(label));
    combo->setCurrentIndex(at);
    return true;
}

bool removeAltFormat(QComboBox* combo, AltFormatArray& formats) {
    int at = combo->currentIndex();
    if (at < 0)
        return false;
    formats.removeAt(at);
    combo->removeItem(at);
    // Removing the last of three rows (at 2) selects row 1; removing the only row gives -1, no
    // selection.
    combo->setCurrentIndex(std::min(at, combo->count() - 1));
    return true;
}

bool editAltFormat(QWidget* owner, QComboBox* combo, AltFormatArray& formats) {
    int at = combo->currentIndex();
    AltFormat* format = formats.at(at);
    if (!format)
        return false;
    // The dialog stores straight into the array's own format, so only the row's label has to be
    // renewed afterwards.
    AltFormatDialog dialog(owner, *format, formats, at);
    if (dialog.doModal() != 1 || !dialog.changed())
        return false;
    combo->setItemText(at, qs(altFormatLabel(*format)));
    combo->setCurrentIndex(at);
    return true;
}

// ---- the kind chooser

KindChooserDialog::KindChooserDialog(QWidget* parent, OptionEditBuffer& buffer, bool folderChooser)
    : DialogObject(folderChooser ? "newOption" : "EditOptionNew", parent, 129), buffer_(buffer),
      state_(openKindChooser(buffer, folderChooser)) {
    setWindowTitle(QStringLiteral("New Option"));
    auto* layout = new QVBoxLayout(this);
    for (const KindChoice& choice : kindChoices()) {
        const char* label = folderChooser ? choice.folderText : choice.itemText;
        // A kind with no label for this chooser gets no button, and the folder kind is left out of
        // the item chooser, so code that looks up a kind's button must expect null.
        if (!label || (choice.kind == OptionFolderKind && !folderChooser))
            continue;
        auto* radio = new QRadioButton(QString::fromLatin1(label), this);
        setControlId(radio, choice.control);
        int32_t kind = choice.kind;
        connect(radio, &QRadioButton::clicked, this, [this, kind] { choose(kind); });
        layout->addWidget(radio);
    }
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    setControlId(nameLabel, 110);
    auto* name = new QLineEdit(this);
    setControlId(name, 109);
    name->setMaxLength(127);
    // okEnabled works from state_, not from the edit box, so the name is copied there before OK is
    // enabled or disabled.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& t) {
        state_.folderName = ss(t);
        getItem(1)->setEnabled(state_.okEnabled());
    });
    layout->addWidget(nameLabel);
    layout->addWidget(name);
    auto* buttons = new QHBoxLayout;
    for (auto [id, label] : {std::pair{1, "OK"}, {2, "Cancel"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(label)));
    layout->addLayout(buttons);
}

bool KindChooserDialog::OnInitDialog() {
    if (QWidget* folder = getItem(108))
        folder->setEnabled(state_.offerFolder);
    setCheck(100, true);
    // Checking a radio button from code does not send clicked, so choose is called by hand to
    // bring state_ and the enabling in line with the button checked above.
    choose(OptionExp);
    return true;
}

// The kind has to be stored first: the enabling of the name box, its label and OK is worked out
// from state_.
void KindChooserDialog::choose(int32_t kind) {
    state_.kind = kind;
    getItem(109)->setEnabled(state_.nameEnabled());
    getItem(110)->setEnabled(state_.nameEnabled());
    getItem(1)->setEnabled(state_.okEnabled());
    if (state_.nameEnabled())
        getItem(109)->setFocus();
}

bool KindChooserDialog::OnCommand(int id) {
    if (id == 1) {
        // choose and the name box touch state_ alone; the caller's buffer gets the choice here, on
        // OK.
        commitKindChooser(state_, buffer_);
        endDialog(1);
        return true;
    }
    return DialogObject::OnCommand(id);
}

// ---- the property sheet

ItemPropertySheet::ItemPropertySheet(QWidget* parent, ListItem* item, FileInfo* sheet, ListWindow* list,
                                     bool originalDisabled)
    : DialogObject("EditProperties", parent, 102), copy_(copyItem(item, item->name, item->levelText)), sheet_(sheet),
      tabs_(new QTabWidget(this)), originalDisabled_(originalDisabled) {
    setWindowTitle(QStringLiteral("Edit Properties: ") + qs(item->name.substr(0, 256)));
    if (copy_) {
        // The copy holds no variables while it is being edited. The item's own symbols stay in
        // place until editItemProperties releases them for the swap.
        copy_->levelVariable = nullptr;
        copy_->costVariable = nullptr;
        copy_->sheet = sheet;
    }
    build();
    requirements_ = new RequirementsPage(tabs_, requirementsContext(sheet, list, copy_ ? &copy_->requirements : nullptr));
    // build has put Automation at 3 and Adjustments at 4. Inserting at 4 moves Adjustments and the
    // tabs after it up by one, and only then does each tab's index equal its Page value.
    tabs_->insertTab(PageRequirements, requirements_, QStringLiteral("Requirements"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [id, label] : {std::pair{1, "OK"}, {2, "Cancel"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(label)));
    layout->addLayout(buttons);
    readPage(0);
    // Connected after all tabs are in, so that building them sets off no page writes. If the page
    // being left refuses, active_ keeps its value and the old tab is shown again with signals
    // blocked; otherwise the page is written before active_ moves on and the new one is read.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == active_)
            return;
        if (!writePage(active_)) {
            QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(active_);
            return;
        }
        active_ = index;
        readPage(index);
    });
}

// The sheet owns the copy until takeCopy is called; from then on the caller has to free it or link
// it into a list.
ItemPropertySheet::~ItemPropertySheet() {
    if (!taken_ && copy_)
        freeItem(copy_, false);
}

ListItem* ItemPropertySheet::takeCopy() {
    taken_ = true;
    return copy_;
}

void ItemPropertySheet::showPage(int index) { tabs_->setCurrentIndex(index); }

void ItemPropertySheet::build() {
    auto* basic = new QWidget(tabs_);
    auto* form = new QFormLayout(basic);
    for (auto [id, label] : {std::pair{101, "Name:"}, {115, "Value:"}, {114, "Cost:"}, {102, "Class:"}, {141, "Alias:"},
                             {105, "Var. Name:"}, {103, "Format:"}, {104, "Sel Fmt:"}, {119, "Original Name:"},
                             {116, "Lookup Array:"}, {146, "Datasheet ID:"}, {136, "Random Pips:"}, {139, "Auto ID:"},
                             {140, "Parent:"}, {148, "Priority:"}})
        addIdEdit(this, form, id, QString::fromLatin1(label), id == 146 ? 4 : id == 114 ? 31 : 32767);
    // The label gets an id of its own (121) so that the loop below can grey it together with its
    // edit box.
    setControlId(form->labelForField(getItem(119)), 121);
    for (int id : {119, 121})
        getItem(id)->setEnabled(!originalDisabled_);
    auto* dialogType = new QComboBox(basic);
    setControlId(dialogType, 125);
    form->addRow(QStringLiteral("Dialog:"), dialogType);
    auto* alt = new QHBoxLayout;
    auto* altCombo = new QComboBox(basic);
    setControlId(altCombo, 149);
    alt->addWidget(altCombo, 1);
    for (auto [id, label] : {std::pair{150, "Add"}, {151, "Delete"}, {152, "Edit"}})
        alt->addWidget(addButton(id, QString::fromLatin1(label)));
    form->addRow(QStringLiteral("Alt Fmts:"), alt);
    auto* notes = new QHBoxLayout;
    notes->addStretch();
    notes->addWidget(addButton(126, QStringLiteral("Notes...")));
    form->addRow(notes);
    if (copy_)
        fillAltFormatCombo(altCombo, copy_->altFormats, 0);
    tabs_->addTab(basic, QStringLiteral("Basic"));

    auto* flags = new QWidget(tabs_);
    auto* grid = new QGridLayout(flags);
    int n = 0;
    for (const ItemFlagEntry& entry : itemFlagTable()) {
        auto* box = new QCheckBox(QString::fromLatin1(entry.label), flags);
        setControlId(box, entry.control);
        // Fills columns of 11 from the top: entry 10 lands in row 10 of column 0, entry 11 in row
        // 0 of column 1.
        grid->addWidget(box, n % 11, n / 11);
        ++n;
    }
    tabs_->addTab(flags, QStringLiteral("Flags"));

    auto* expressions = new QWidget(tabs_);
    auto* exprForm = new QFormLayout(expressions);
    for (auto [id, label] : {std::pair{106, "Cost Expression:"}, {107, "Check Expression:"}, {124, "Check Message:"},
                             {108, "Default Value:"}, {109, "Default Formula:"}, {122, "Total Cost Formula:"}})
        addIdEdit(this, exprForm, id, QString::fromLatin1(label), 32767);
    tabs_->addTab(expressions, QStringLiteral("Expressions"));

    auto* automation = new QWidget(tabs_);
    auto* script = new QPlainTextEdit(automation);
    setControlId(script, 154);
    (new QVBoxLayout(automation))->addWidget(script);
    tabs_->addTab(automation, QStringLiteral("Automation"));

    auto addStringPage = [&](int page, const char* title) {
        auto* widget = new QWidget(tabs_);
        auto* g = new QGridLayout(widget);
        auto* entry = new QLineEdit(widget);
        entry->setMaxLength(255);
        setControlId(entry, stringId(page, 104));
        auto* list = new QListWidget(widget);
        setControlId(list, stringId(page, 101));
        g->addWidget(entry, 0, 0);
        g->addWidget(list, 1, 0, 6, 1);
        int row = 0;
        for (auto [id, label] : {std::pair{102, "&Add"}, {103, "C&lear"}, {105, "C&hange"}, {106, "&Up"}, {107, "&Down"}})
            g->addWidget(addButton(stringId(page, id), QString::fromLatin1(label)), row++, 1);
        // Selecting a row loads its text for Change. With no row selected (r is -1) the typed text
        // is left alone, but the buttons are still brought up to date.
        connect(list, &QListWidget::currentRowChanged, this, [this, page, entry, list](int r) {
            if (r >= 0)
                entry->setText(list->item(r)->text());
            updateStringPage(page);
        });
        connect(entry, &QLineEdit::textChanged, this, [this, page](const QString& typed) {
            updateStringPage(page);
            // While the edit box holds text, Enter adds it; once it is empty, Enter is OK again.
            setDefaultButton(defaultButton_, typed.isEmpty() ? 1 : stringId(page, 102));
        });
        tabs_->addTab(widget, QString::fromLatin1(title));
    };
    addStringPage(PageAdjustments, "Adjustments");

    auto* options = new QWidget(tabs_);
    auto* og = new QHBoxLayout(options);
    auto* optionList = new QListWidget(options);
    setControlId(optionList, 201);
    // A double click does what the Edit button does.
    connect(optionList, &QListWidget::itemDoubleClicked, this, [this] { OnCommand(207); });
    og->addWidget(optionList, 1);
    auto* ob = new QVBoxLayout;
    for (auto [id, label] : {std::pair{202, "&New"}, {208, "&Select"}, {207, "&Edit"}, {203, "&Delete"}, {204, "&Cut"},
                             {206, "Cop&y"}, {205, "&Paste"}})
        ob->addWidget(addButton(id, QString::fromLatin1(label)));
    ob->addStretch();
    og->addLayout(ob);
    tabs_->addTab(options, QStringLiteral("Options"));
    addStringPage(PageCategories, "Categories");
    addStringPage(PageAutoItems, "Automatic Items");
}

// Row i of the list is the i-th option of the copy's chain, and the option commands find their
// option by that row, so the list is refilled after each change to the chain. A select past the
// end falls back to the last row, and an empty chain gives -1. New, Select and Paste are not
// touched here, since they work on an empty list too.
void ItemPropertySheet::fillOptions(int select) {
    auto* list = qobject_cast<QListWidget*>(getItem(201));
    list->clear();
    for (const ItemOption* o = copy_->options; o; o = o->next)
        list->addItem(qs(optionShortText(*o).value_or(o->name)));
    list->setCurrentRow(std::min(select, list->count() - 1));
    bool any = copy_->options != nullptr;
    for (int id : {203, 204, 206, 207})
        getItem(id)->setEnabled(any);
}

// Add needs typed text, Clear a selected row, Change both. Up and Down also need room to move:
// with three entries and row 0 selected Up is off and Down is on; at row 2 it is the other way
// round.
void ItemPropertySheet::updateStringPage(int page) {
    auto* list = qobject_cast<QListWidget*>(getItem(stringId(page, 101)));
    bool typed = !edit(this, stringId(page, 104))->text().isEmpty();
    int row = currentRow(list);
    getItem(stringId(page, 102))->setEnabled(typed);
    getItem(stringId(page, 105))->setEnabled(typed && row >= 0);
    getItem(stringId(page, 103))->setEnabled(row >= 0);
    getItem(stringId(page, 106))->setEnabled(row > 0);
    getItem(stringId(page, 107))->setEnabled(row >= 0 && row < list->count() - 1);
}

void ItemPropertySheet::readPage(int index) {
    // copyItem may have given no copy, and the constructor reads the first page all the same.
    if (!copy_)
        return;
    switch (index) {
    case PageBasic: {
        BasicPageFields f = readBasicPage(*copy_);
        for (auto [id, value] : {std::pair{101, &f.name}, {115, &f.levelText}, {114, &f.cost}, {102, &f.itemClass},
                                 {141, &f.alias}, {105, &f.variableName}, {103, &f.format}, {104, &f.selectionFormat},
                                 {116, &f.lookupArray}, {146, &f.dataSheetId}, {136, &f.randomPips},
                                 {139, &f.autoId}, {140, &f.autoParentId}, {148, &f.priority}})
            setText(this, id, *value);
        // A disabled original name is left blank; writePage passes the same flag on to
        // writeBasicPage.
        if (!originalDisabled_)
            setText(this, 119, f.original);
        auto* type = qobject_cast<QComboBox*>(getItem(125));
        type->clear();
        for (const std::string& name : editTypeNames())
            type->addItem(qs(name));
        type->setCurrentIndex(f.editType);
        break;
    }
    case PageFlags:
        for (const ItemFlagEntry& entry : itemFlagTable())
            setCheck(entry.control, itemFlagShown(*copy_, entry));
        break;
    case PageExpressions: {
        ExpressionPageFields f = readExpressionPage(*copy_);
        for (auto [id, value] : {std::pair{106, &f.formula}, {107, &f.checkExpression}, {124, &f.checkMessage},
                                 {108, &f.defaultText}, {109, &f.defaultFormula}, {122, &f.totalCostFormula}})
            setText(this, id, *value);
        break;
    }
    case PageAutomation: setText(this, 154, copy_->script); break;
    case PageRequirements: requirements_->activate(); break;
    case PageOptions: fillOptions(0); break;
    default: {
        auto* list = qobject_cast<QListWidget*>(getItem(stringId(index, 101)));
        list->clear();
        for (const std::string& part : splitStringList(stringListText(*copy_, stringPageOf(index))))
            list->addItem(qs(part));
        edit(this, stringId(index, 104))->clear();
        list->setCurrentRow(list->count() > 0 ? 0 : -1);
        // Has to come after setCurrentRow: selecting the first row puts its text in the edit box,
        // and that change makes Add the default button.
        setDefaultButton(defaultButton_, 1);
        updateStringPage(index);
        break;
    }
    }
}

// False comes only from the requirements page's leave(); the caller must then stay on that page.
// The other pages are written without a check here.
bool ItemPropertySheet::writePage(int index) {
    if (!copy_)
        return true;
    switch (index) {
    case PageBasic: {
        BasicPageFields f;
        for (auto [id, value] : {std::pair{101, &f.name}, {115, &f.levelText}, {114, &f.cost}, {102, &f.itemClass},
                                 {141, &f.alias}, {105, &f.variableName}, {103, &f.format}, {104, &f.selectionFormat},
                                 {119, &f.original}, {116, &f.lookupArray}, {146, &f.dataSheetId}, {136, &f.randomPips},
                                 {139, &f.autoId}, {140, &f.autoParentId}, {148, &f.priority}})
            *value = getText(this, id);
        f.editType = qobject_cast<QComboBox*>(getItem(125))->currentIndex();
        writeBasicPage(f, *copy_, !originalDisabled_);
        return true;
    }
    case PageFlags:
        for (const ItemFlagEntry& entry : itemFlagTable())
            setItemFlag(*copy_, entry, isChecked(entry.control));
        return true;
    case PageExpressions: {
        ExpressionPageFields f;
        for (auto [id, value] : {std::pair{106, &f.formula}, {107, &f.checkExpression}, {124, &f.checkMessage},
                                 {108, &f.defaultText}, {109, &f.defaultFormula}, {122, &f.totalCostFormula}})
            *value = getText(this, id);
        writeExpressionPage(f, *copy_);
        return true;
    }
    case PageAutomation: copy_->script = getText(this, 154); return true;
    case PageRequirements: return requirements_->leave();
    // The option commands have already changed the copy's chain, so there is nothing left to
    // write.
    case PageOptions: return true;
    default: {
        auto* list = qobject_cast<QListWidget*>(getItem(stringId(index, 101)));
        std::vector<std::string> entries;
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(ss(list->item(i)->text()));
        // Adds, changes and moves on a string-list page live in the list widget until this line
        // joins its rows, in their order, into the copy's one text.
        stringListText(*copy_, stringPageOf(index)) = joinStringList(entries);
        return true;
    }
    }
}

bool ItemPropertySheet::OnCommand(int id) {
    auto* options = qobject_cast<QListWidget*>(getItem(201));
    int row = options ? currentRow(options) : -1;
    // Links the option in behind the selected row and selects it. With row 1 the loop passes two
    // links and stops at the one after the second option; with row -1 it passes none and the
    // option becomes the head. row moves on as well, so that repeated calls keep their order.
    auto insertAfter = [&](ItemOption* option) {
        ItemOption** link = &copy_->options;
        for (int i = 0; i <= row && *link; ++i)
            link = &(*link)->next;
        option->next = *link;
        *link = option;
        fillOptions(row + 1);
        row = row + 1;
    };
    // Returns the link that points at the option, not the option itself, so that the head can be
    // taken out like any other. A negative index also gives the head link, so callers have to test
    // row themselves.
    auto optionAt = [&](int index) {
        ItemOption** link = &copy_->options;
        for (int i = 0; i < index && *link; ++i)
            link = &(*link)->next;
        return link;
    };
    // Undoes stringId: 5102 is page 5 (Adjustments), command 102 (Add). Ids of the other pages are
    // below 1000, give page 0 and go on to the switch further down.
    int page = id / 1000;
    if (page >= PageAdjustments && copy_) {
        auto* list = qobject_cast<QListWidget*>(getItem(stringId(page, 101)));
        QString entry = edit(this, stringId(page, 104))->text();
        int r = currentRow(list);
        // After an entry is taken its text is selected, so typing replaces it, and Enter means OK
        // until the text changes.
        auto entryAgain = [&] {
            QLineEdit* line = edit(this, stringId(page, 104));
            line->selectAll();
            line->setFocus();
            setDefaultButton(defaultButton_, 1);
        };
        switch (id % 1000) {
        case 102:
            if (!entry.isEmpty() && stringListEntryAllowed(ss(entry))) {
                // With no row selected r is -1, so the entry goes in at row 0.
                list->insertItem(r + 1, entry);
                list->setCurrentRow(r + 1);
                entryAgain();
            }
            break;
        case 105:
            if (r >= 0 && !entry.isEmpty() && stringListEntryAllowed(ss(entry))) {
                list->item(r)->setText(entry);
                entryAgain();
            }
            break;
        case 103:
            // Clear takes out the selected row, not the whole list. The row that follows is
            // selected next, or the new last one.
            if (r >= 0) {
                delete list->takeItem(r);
                list->setCurrentRow(std::min(r, list->count() - 1));
            }
            break;
        case 106:
        case 107: {
            int to = r + (id % 1000 == 106 ? -1 : 1);
            // The target is checked before anything is taken out. Moving B down in A, B, C: to is
            // 2, taking B leaves A, C, and inserting at 2 gives A, C, B.
            if (r >= 0 && to >= 0 && to < list->count()) {
                list->insertItem(to, list->takeItem(r));
                list->setCurrentRow(to);
            }
            break;
        }
        default: break;
        }
        updateStringPage(page);
        return true;
    }
    switch (id) {
    case 1:
        // If the page in view cannot be left, the sheet stays open with everything as typed.
        if (writePage(active_)) {
            endDialog(1);
        }
        return true;
    case 126: {
        // The copy's notes change with the copy: the sheet is marked only when OK puts the copy in place.
        FileInfo* bound = copy_->sheet;
        // With no sheet the notes dialog has nothing to mark; the pointer is put back below
        // whether the notes changed or not.
        copy_->sheet = nullptr;
        runItemNotesDialog(this, copy_);
        copy_->sheet = bound;
        return true;
    }
    // These three work on the copy's own array, so Cancel on the sheet drops their changes along
    // with the copy.
    case 150: addAltFormat(this, qobject_cast<QComboBox*>(getItem(149)), copy_->altFormats); return true;
    case 151: removeAltFormat(qobject_cast<QComboBox*>(getItem(149)), copy_->altFormats); return true;
    case 152: editAltFormat(this, qobject_cast<QComboBox*>(getItem(149)), copy_->altFormats); return true;
    case 202: {
        OptionEditBuffer buffer;
        KindChooserDialog kind(this, buffer, false);
        // Both the kind chooser and the option editor have to end with OK; the option is allocated
        // only after that, so a cancel at either step leaves nothing to undo.
        if (kind.doModal() != 1 || runOptionEditor(this, sheet_, copy_, buffer, false) != 1)
            return true;
        auto* option = new ItemOption;
        editBufferToOption(buffer, *option);
        insertAfter(option);
        return true;
    }
    case 208: {
        OptionListNode** tree = sheet_ && sheet_->gameSystem ? &sheet_->gameSystem->optionLists : nullptr;
        if (!tree)
            return true;
        SelectOptionDialog select(this, tree, copy_);
        if (select.doModal() == 1 && select.picked())
            if (ItemOption* option = copyOption(*select.picked()))
                insertAfter(option);
        return true;
    }
    case 207: {
        ItemOption* option = *optionAt(row);
        if (row < 0 || !option)
            return true;
        OptionEditBuffer buffer;
        optionToEditBuffer(*option, buffer);
        // The editor works on the buffer; the option itself is rewritten only after OK.
        if (runOptionEditor(this, sheet_, copy_, buffer, false) == 1) {
            editBufferToOption(buffer, *option);
            fillOptions(row);
        }
        return true;
    }
    case 203:
    case 204: {
        ItemOption** link = optionAt(row);
        if (row < 0 || !*link)
            return true;
        ItemOption* option = *link;
        // Cut is Delete with a copy put on the clipboard first. If the clipboard does not take it,
        // the option stays in the chain. The copy also means that what is freed below is not what
        // the clipboard was given.
        if (id == 204 && !putOptionsOnClipboard(copyOption(*option)))
            return true;
        *link = option->next;
        freeOption(option);
        fillOptions(row);
        return true;
    }
    case 206: {
        // With Shift held, Copy takes the whole chain instead of the selected option.
        bool all = QApplication::keyboardModifiers() & Qt::ShiftModifier;
        if (all)
            putOptionsOnClipboard(copyOptionList(copy_->options));
        else if (row >= 0 && *optionAt(row))
            putOptionsOnClipboard(copyOption(**optionAt(row)));
        return true;
    }
    case 205:
        // insertAfter moves row along, so the pasted options keep their order: with the first of
        // A, B selected, pasting X, Y gives A, X, Y, B with Y selected.
        for (const ItemOption* o = clipboardOptions(); o; o = o->next)
            if (ItemOption* option = copyOption(*o))
                insertAfter(option);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

// ---- Edit Properties

bool editItemProperties(QWidget* owner, FileInfo* sheet, ListWindow* list, ListItem* item) {
    if (!item)
        return false;
    ListItem* children = item->children;
    // The children are detached before the sheet copies the item, so neither the copy nor the
    // comparison below includes them. They have to be back before the function returns or the swap
    // begins.
    item->children = nullptr;
    ListItem* edited = nullptr;
    {
        ItemPropertySheet dialog(owner, item, sheet, list, false);
        if (dialog.copy() && dialog.doModal() == 1)
            edited = dialog.takeCopy();
    }
    // Nothing changed: the item stays, and so does the sheet's state (its undo records too). The
    // copy names the item's own name as its original where the item has none: that is no change.
    if (edited) {
        // Only the comparison sees the original name cleared. If Sword, which has no original
        // name, is renamed to Axe, the copy's original Sword is set aside, the names still differ,
        // and Sword is put back for the swap.
        std::string original = edited->original;
        if (item->original.empty() && edited->original == item->name)
            edited->original.clear();
        bool unchanged = itemsEqual(edited, item);
        edited->original = original;
        if (unchanged) {
            // takeCopy has passed ownership here, so an unchanged copy has to be freed by hand.
            freeItem(edited, false);
            edited = nullptr;
        }
    }
    item->children = children;
    if (!edited)
        return false;
    // The user edits one item: its faulty adjustments are shown once, taken back or applied.
    AdjustmentReportScope oneReport;
    // Runs with the old item's level and cost while it is still linked in, before its symbols are
    // released.
    applyItemAdjustments(sheet, list, item, false, item->level, item->totalCost, true);
    // Read while the item still has its variable; the symbols go in the next step and the item
    // itself further down.
    std::string heldName = item->levelVariable ? itemVariableBindingName(*item) : std::string();
    releaseItemSymbols(sheet, item);
    // link is the pointer that leads to the item: in its parent's children, else in the list's top
    // level. This way a first item and a later one are replaced by the same assignment.
    ListItem** link = item->parent ? &item->parent->children : list ? &list->items : nullptr;
    while (link && *link && *link != item)
        link = &(*link)->next;
    // With neither a parent nor a list, or when the item is not in the chain, the copy has no
    // place to go and is freed.
    if (!link || !*link) {
        freeItem(edited, false);
        return false;
    }
    edited->next = item->next;
    edited->parent = item->parent;
    edited->list = item->list;
    edited->children = item->children;
    // The children now belong to the copy alone; they must be off the old item before it is freed,
    // and each must point to its new parent.
    item->children = nullptr;
    for (ListItem* child = edited->children; child; child = child->next)
        child->parent = edited;
    *link = edited;
    // Both calls still need the old item, so they come before it is freed.
    forgetItemEffects(item);
    passAdjustmentReports(item, edited);
    freeItem(item, false);
    // The level is set only now that the copy stands in the list with its parent and children in
    // place.
    setItemLevelText(sheet, list, edited, edited->levelText, true, false);
    // A variable name the edit gave up passes to the next item that wants it.
    settleVariableName(sheet, heldName);
    markModified(sheet, 1);
    return true;
}

void installItemPropertyCommands() {
    registerCommand(CmdEditProperties, {[](const CommandContext& context) {
                                            // Without a focused item or a sheet the command
                                            // returns false and opens nothing.
                                            ListItem* item = focusedRowItem(nullptr);
                                            if (!item || !context.sheet)
                                                return false;
                                            return editItemProperties(context.window, context.sheet,
                                                                      listOfItem(item), item);
                                        },
                                        {}, true});
}

}  // namespace scrivan
