// The item and sublist edit dialogs over the core's edit sessions.
#include "gui/dialogs/item_edit_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "base/list_box.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "files/help_files.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gui/dialogs/item_notes_dialog.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/options_area.h"
#include "gui/platform/edit_limits.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/run_dialog.h"
#include "items/adjustments.h"
#include "items/item_values.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "rules/item_edit_session.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Edits one item or sublist of a sheet list. runItemEditDialog picks the dialog by the item's kind
// and template name, builds it over an edit session and runs it modally. Buttons mostly arrive in
// onCommand by their numeric id; the session then changes the item at once, the fields are read
// back from the item, and its row is redrawn while the dialog is still open. OK therefore commits
// what is already there together with the name, and Cancel has the session take it back. valid()
// must be checked before a dialog is run, because a constructor can stop early and leave widgets
// unmade.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

template <class Widget>
Widget* withId(Widget* widget, int id) {
    // The id is kept as a property, which updateEnabling and the button connections read back.
    // Returning the widget in its own type lets a new expression be wrapped in place.
    widget->setProperty("ctlId", id);
    return widget;
}

QPushButton* button(QWidget* parent, const char* text, int id) {
    auto* b = withId(new QPushButton(QString::fromUtf8(text), parent), id);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press the
    // focused one. With this off, Enter goes to OK, the button made default.
    b->setAutoDefault(false);
    return b;
}

// Help (99): the game system's keyword help on "List" and the list's name when the sheet has a help
// file, else (and on 98) the program's help at the dialog's context.
void editDialogHelp(const ItemEditContext& context, int id, int programContext) {
    if (id == 99 && context.sheet && !context.sheet->help.empty() && context.list) {
        showKeywordHelp(context.sheet->help.str(), "List", context.list->name.str());
        return;
    }
    openProgramHelp(programContext);
}

// The program's help pages of the edit dialogs.
constexpr int ItemHelpContext = 115;            // name, level, points and options
constexpr int OptionsOnlyHelpContext = 174;     // "itemEditOptOnly"
constexpr int LevelOnlyHelpContext = 175;       // "itemEditLevOnly"
constexpr int PointsOnlyHelpContext = 176;      // "itemEditCostOnly"
constexpr int NameOnlyHelpContext = 172;        // "editNameOnly"
constexpr int SublistHelpContext = 114;         // "SublistDlg" and "SublistCostDlg"

// Type 3 shows the level without points and type 4 the points without a level; type 2 opens with
// the options area. Other types share the general page.
int editTypeHelpContext(int editType) {
    switch (editType) {
    case 2: return OptionsOnlyHelpContext;
    case 3: return LevelOnlyHelpContext;
    case 4: return PointsOnlyHelpContext;
    default: return ItemHelpContext;
    }
}

QToolButton* spinButton(QWidget* parent, Qt::ArrowType arrow, int id) {
    auto* b = withId(new QToolButton(parent), id);
    b->setArrowType(arrow);
    b->setAutoRaise(false);
    return b;
}

// Ctrl+Up and Ctrl+Down in the level edit step the level (levelEditProc).
class LevelKeys final : public QObject {
public:
    // The callers pass the watched edit as parent, so the filter is deleted with it. step receives
    // 1 or -1; the factor for Shift is added later by stepAmount.
    LevelKeys(QObject* parent, std::function<void(int)> step) : QObject(parent), step_(std::move(step)) {}

protected:
    // True swallows the key, false leaves it to the edit. Shift is not tested, so Ctrl+Shift+Up
    // passes too and becomes a step of 5.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier) || (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down))
            return false;
        step_(key->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }

private:
    std::function<void(int)> step_;
};

// Reads Shift at the time of the step, so it works for clicks on the arrows as well as for keys:
// direction -1 gives -1, or -5 with Shift held.
int stepAmount(int direction) {
    return direction * ((QApplication::keyboardModifiers() & Qt::ShiftModifier) ? 5 : 1);
}

// The name edit's text; a stored name longer than the edit holds stays whole unless it was edited.
std::string editedName(const QLineEdit* edit, const std::string& stored) {
    // With a limit of 5000 and a stored name of 6000 characters, the edit shows the first 5000. If
    // these are unchanged they equal the cut stored name and all 6000 are returned; after an edit
    // the typed text replaces the whole name.
    std::string typed = edit->text().toStdString();
    return typed == qText(stored).left(edit->maxLength()).toStdString() ? stored : typed;
}

// A context without a box, or with a negative row, skips the first step; the item and the sheet's
// list views are redrawn in either case.
void repaintRow(const ItemEditContext& context) {
    if (context.box && context.row >= 0)
        context.box->invalidateItem(context.row);
    redrawItem(context.item);
    refreshListViews(context.sheet);
}

}  // namespace

// ---- plain items

ItemEditDialog::ItemEditDialog(ItemEditContext& context, const std::string& templateName, QWidget* parent)
    : QDialog(parent), context_(context),
      session_(std::make_unique<ItemEditSession>(context.sheet, context.list, context.item)) {
    setObjectName(qText(templateName));
    ListItem* item = context.item;
    // Type 0 shows level and points, 3 the level, 4 the points, and other types neither. level_
    // and points_ are therefore tested for null throughout the class.
    editType_ = itemEditType(*item, context.list);
    showLevel_ = editType_ == 0 || editType_ == 3;
    showPoints_ = editType_ == 0 || editType_ == 4;
    setWindowTitle(qText(item->name));
    // Leaves before any field is made; the runner drops such a dialog after asking valid().
    if (!session_->valid())
        return;

    name_ = withId(new QLineEdit(qText(item->name), this), 101);
    name_->setMaxLength(5000);
    auto* form = new QGridLayout;
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(name_);
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(name_, 0, 1, 1, 4);
    int row = 1;
    bool hasValue = session_->hasValue();
    if (showLevel_) {
        // A list can name the field itself: a levelPrompt of "Rank" gives "Rank:", an empty one
        // "Level:".
        std::string prompt = context.list && !context.list->levelPrompt.empty() ? context.list->levelPrompt.str() : "Level";
        form->addWidget(withId(new QLabel(qText(prompt + ":"), this), 108), row, 0);
        level_ = withId(new QLineEdit(qText(session_->openingLevelText()), this), 102);
        level_->installEventFilter(new LevelKeys(level_, [this](int direction) { step(direction); }));
        form->addWidget(level_, row, 1);
        if (!item->lookupArray.empty()) {
            // The combo box takes the grid cell of the level edit, which stays as a hidden holder
            // of the value, since applyLevelOrCost reads its text. Arrows and Try It are left out
            // in this case.
            lookup_ = withId(new QComboBox(this), 199);
            form->addWidget(lookup_, row, 1);
            level_->hide();
            loadLookup();
        } else {
            auto* up = spinButton(this, Qt::UpArrow, 113);
            auto* down = spinButton(this, Qt::DownArrow, 114);
            form->addWidget(up, row, 2);
            form->addWidget(down, row, 3);
            connect(up, &QToolButton::clicked, this, [this] { step(1); });
            connect(down, &QToolButton::clicked, this, [this] { step(-1); });
            tryIt_ = button(this, "&Try It", 118);
            form->addWidget(tryIt_, row, 4);
            connect(tryIt_, &QPushButton::clicked, this, [this] { onCommand(118); });
        }
        ++row;
    }
    if (showPoints_) {
        std::string prompt = context.list && !context.list->costPrompt.empty() ? context.list->costPrompt.str() : "Points";
        form->addWidget(withId(new QLabel(qText(prompt + ":"), this), 109), row, 0);
        points_ = withId(new QLineEdit(qText(formatNumber(item->cost)), this), 103);
        form->addWidget(points_, row, 1);
        ++row;
    }
    form->addWidget(new QLabel("Total:", this), row, 0);
    total_ = withId(new QLabel(this), 110);
    form->addWidget(total_, row, 1);
    ++row;
    default_ = withId(new QCheckBox("&Default", this), 105);
    exclude_ = withId(new QCheckBox("E&xclude from total", this), 1006);
    // The box can be ticked only when the item has a default text or a default formula to go back
    // to.
    default_->setEnabled(!item->defaultText.empty() || !item->defaultFormula.empty());
    // Two flags can mean "on default": an item with ItemDefBaseable is judged by ItemDefBased,
    // others by ItemUseDefault.
    default_->setChecked((item->flags2 & ItemDefBaseable) ? (item->flags2 & ItemDefBased) : (item->flags & ItemUseDefault));
    exclude_->setChecked(item->flags & ItemNotInTotal);
    form->addWidget(default_, row, 0, 1, 2);
    form->addWidget(exclude_, row, 2, 1, 3);
    // clicked comes from the user, not from setChecked, so setting the boxes above runs no
    // command.
    connect(default_, &QCheckBox::clicked, this, [this] { onCommand(105); });
    connect(exclude_, &QCheckBox::clicked, this, [this] { onCommand(1006); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The options area is always there; an item without options shows it on Options (112).
    optionsShown_ = item->options || editType_ == 2;
    // optionsShown_ can turn true later; this keeps the state at the start, which reject needs.
    openedWithOptions_ = optionsShown_;
    // Made even when hidden, so accept, reject and showOptionsArea can use options_ without a
    // test.
    options_ = withId(new OptionsArea(this, context.sheet, item), 200);
    options_->setLevelField(level_);
    options_->setVisible(optionsShown_);
    layout->addWidget(options_, 1);
    // An option can alter the item's cost and total, so both are shown anew and the row is
    // redrawn.
    connect(options_, &OptionsArea::itemChanged, this, [this] {
        context_.changed = true;
        refreshFields();
        repaintRow(context_);
    });
    connect(options_, &OptionsArea::closeRequested, this, &ItemEditDialog::accept);
    auto* buttons = new QHBoxLayout;
    // Created in the order Tab visits them.
    ok_ = button(this, "OK", 1);
    ok_->setDefault(true);
    QPushButton* footer[] = {ok_, button(this, "Cancel", 2), button(this, "Note&s...", 197), button(this, "Help", 99)};
    for (QPushButton* b : footer)
        buttons->addWidget(b);
    showOptions_ = button(this, "&Options >>", 112);
    showOptions_->setVisible(!optionsShown_);
    buttons->addWidget(showOptions_);
    // findChildren also returns Try It, which has its own connection above. The test of ids keeps
    // it out, as it would otherwise run its command twice for one click.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        int id = b->property("ctlId").toInt();
        if (id == 1 || id == 2 || id == 197 || id == 99 || id == 112)
            connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id); });
    }
    layout->addLayout(buttons);
    auto enable = [this] { updateEnabling(); };
    if (level_) {
        connect(level_, &QLineEdit::textEdited, this, enable);
        // Placing the cursor in the level edit is enough to make the level the field that the next
        // apply works from; the cost takes over when it is typed in.
        connect(level_, &QLineEdit::cursorPositionChanged, this, [this] { defaultControl_ = LevelField; });
    }
    if (points_) {
        connect(points_, &QLineEdit::textEdited, this, [this] {
            defaultControl_ = CostField;
            updateEnabling();
        });
    }
    if (lookup_)
        connect(lookup_, &QComboBox::activated, this, [this](int index) {
            // loadLookup can stop at a bad entry, so the index is checked against the values
            // actually loaded.
            if (index < 0 || index >= static_cast<int>(lookupValues_.size())) {
                showMessage("Bad selection in combo box");
                return;
            }
            // setText does not emit textEdited, so the field to work from is set by hand before
            // the picked value is applied like a typed level.
            level_->setText(qText(lookupValues_[static_cast<size_t>(index)]));
            defaultControl_ = LevelField;
            applyLevelOrCost();
        });
    // The name gets the focus when the level is no use for typing: no formula, the default in
    // force, or no level shown. A lookup box goes before both, and a dialog with points but no
    // level starts in the points.
    bool focusName = item->formula.empty() || (item->flags & ItemUseDefault) || !showLevel_;
    QWidget* focus = lookup_ ? static_cast<QWidget*>(lookup_) : focusName || !level_ ? static_cast<QWidget*>(name_) : level_;
    if (!showLevel_ && points_)
        focus = points_;
    focus->setFocus();
    // A combo box fails this cast, so text is selected just in the edits.
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        edit->selectAll();
    defaultControl_ = showLevel_ ? LevelField : CostField;
    // On default the level and points are not the user's to set, so they are locked until the box
    // is cleared. The level also needs an item that has a value.
    if (level_)
        level_->setEnabled(hasValue && !(item->flags & ItemUseDefault));
    if (lookup_)
        lookup_->setEnabled(hasValue && !(item->flags & ItemUseDefault));
    if (points_)
        points_->setEnabled(!(item->flags & ItemUseDefault));
    // The totals must be current before refreshFields reads totalCost, and rememberApplied must
    // follow refreshFields, because accept later compares the edits with the texts remembered
    // here.
    updateItemTotals(item);
    refreshFields();
    updateEnabling();
    rememberApplied();
    // A stored size belongs to the dialog with its options showing, as accept saves it in that
    // state; zero in width or height means that none is stored.
    if (item->size.width > 0 && item->size.height > 0 && optionsShown_)
        resize(item->size.width, item->size.height);
}

// Defined here, where the session type is complete, as unique_ptr needs it to delete the session.
ItemEditDialog::~ItemEditDialog() = default;

bool ItemEditDialog::valid() const { return session_->valid(); }

// Fills lookup_ with labels and lookupValues_ with the level texts behind them, index for index.
// The source is either the name of an array symbol or, after a leading '$', pairs written as
// label;expression;. A bad entry shows a message and ends the loading, with the entries before it
// kept.
void ItemEditDialog::loadLookup() {
    ListItem* item = context_.item;
    std::string text = item->lookupArray;
    SymbolTable* table = context_.sheet ? context_.sheet->symbolTable : nullptr;
    std::string current = valueToText(item->level);
    int selected = 0;
    if (!text.starts_with('$')) {
        Symbol* symbol = table ? findSymbol(table, text) : nullptr;
        if (!symbol) {
            showMessage("Cannot find lookup array '%s'", text.c_str());
            return;
        }
        if (symbol->kind != KindArray) {
            showMessage("Lookup array '%s' is not an array", text.c_str());
            return;
        }
        // The array alternates label and value, so an odd count would leave a label without its
        // value.
        if (symbol->elements.size() % 2 != 0) {
            showMessage("Must have even number of elements in lookup array");
            return;
        }
        // Elements {"Low", 1, "High", 5} give the labels Low and High with the values 1 and 5. For
        // an item at level 5 the match is at i = 2, so entry 2 / 2 = 1 is selected.
        for (size_t i = 0; i + 1 < symbol->elements.size(); i += 2) {
            if (symbol->elements[i].type != TypeString) {
                showMessage("Element %d is not a string in combo box", static_cast<int>(i));
                return;
            }
            lookup_->addItem(qText(valueToText(symbol->elements[i])));
            lookupValues_.push_back(valueToText(symbol->elements[i + 1]));
            if (compareValues(symbol->elements[i + 1], item->level) == 0)
                selected = static_cast<int>(i / 2);
        }
    } else {
        std::string_view rest = std::string_view(text).substr(1);
        // For "$Low;1;High;2+3;" the first round takes the label Low and the expression 1, the
        // second High and 2+3. The last semicolon is required: "$Low;1" stops with the message on
        // an empty expression.
        while (!rest.empty()) {
            size_t end = rest.find(';');
            if (end == std::string_view::npos) {
                showMessage("Poorly formatted lookup string: %s.", text.c_str());
                return;
            }
            // A label is read to 128 characters at most.
            std::string label = utf8Cut(rest.substr(0, end), 128);
            rest.remove_prefix(end + 1);
            size_t valueEnd = rest.find(';');
            std::string expression(rest.substr(0, valueEnd));
            if (valueEnd == std::string_view::npos || expression.empty()) {
                showMessage("Empty expression for lookup entry: %s", label.c_str());
                return;
            }
            rest.remove_prefix(valueEnd + 1);
            TypedValue value;
            // The expression is worked out for this item, so the value of an entry can change with
            // the item; a negative result means failure.
            if (evaluateForItem(table, item, item, expression, &value) < 0) {
                reportExpressionError(expression);
                return;
            }
            std::string valueText = valueToText(value);
            // A label with its own '$' is an expression as well, and the text of its result is
            // shown.
            if (label.starts_with('$')) {
                TypedValue shown;
                if (evaluateForItem(table, item, item, label.substr(1), &shown) < 0) {
                    reportExpressionError(label.substr(1));
                    return;
                }
                label = valueToText(shown);
            }
            // Compared as texts here, while the array form compares the values. count() is read
            // before addItem, so it is the index of the entry about to be added; of several
            // matches the last one wins.
            if (valueText == current)
                selected = lookup_->count();
            lookup_->addItem(qText(label));
            lookupValues_.push_back(valueText);
        }
    }
    // Without a match this is 0, the first entry.
    lookup_->setCurrentIndex(selected);
}

void ItemEditDialog::updateEnabling() {
    // A level text counts only if the item has a formula. Text in the points, a lookup box, or a
    // dialog with neither field is enough by itself.
    bool filled = (level_ && !level_->text().isEmpty() && !context_.item->formula.empty()) ||
                  (points_ && !points_->text().isEmpty()) || (!level_ && !points_) || lookup_;
    // A dialog without a level edit keeps OK enabled. With level "3", no formula and no points
    // text, OK is disabled.
    ok_->setEnabled(filled || !level_);
    // The spin buttons and Try It act on the level, so they follow the level edit.
    bool levelOn = level_ && level_->isEnabled();
    if (tryIt_)
        tryIt_->setEnabled(filled && levelOn);
    // The arrows are not kept as members, so they are found by id, which leaves other tool buttons
    // alone.
    for (QToolButton* spin : findChildren<QToolButton*>())
        if (int id = spin->property("ctlId").toInt(); id == 113 || id == 114)
            spin->setEnabled(levelOn);
}

// Overwrites the points edit with the stored cost but leaves the level edit alone; callers that
// change the level set its text themselves.
void ItemEditDialog::refreshFields() {
    ListItem* item = context_.item;
    if (points_)
        points_->setText(qText(formatNumber(item->cost)));
    total_->setText(qText(formatNumber(item->totalCost)));
}

// Gives the texts of both edits to the session and shows what came of it. False means that the
// session did not take them, and accept then keeps the dialog open.
bool ItemEditDialog::applyLevelOrCost() {
    // With nothing to apply this counts as success, so that OK can go on to commit.
    if (!level_ && !points_)
        return true;
    LevelCostEdit edit;
    // Level and cost depend on each other, so the session is told which of the two texts to work
    // from.
    edit.editedControl = defaultControl_;
    edit.levelField = level_ ? level_->text().toStdString() : std::string();
    edit.costField = points_ ? points_->text().toStdString() : std::string();
    edit.refillLookupCombo = [this] { loadLookup(); };
    int applied = session_->apply(edit);
    // The session can hand back another level text than it was given. If it is empty after a
    // successful apply, the text on screen stays.
    if (level_)
        level_->setText(qText(edit.levelField.empty() && applied ? level_->text().toStdString() : edit.levelField));
    if (applied) {
        context_.changed = true;
        // Entries can depend on the item, so they are built again after a change. Box and values
        // are cleared together, or their indexes would no longer match.
        if (lookup_) {
            lookup_->clear();
            lookupValues_.clear();
            loadLookup();
        }
    }
    // Done after a failure too, which puts the stored cost back in place of a refused one.
    refreshFields();
    repaintRow(context_);
    rememberApplied();
    return applied != 0;
}

void ItemEditDialog::rememberApplied() {
    appliedLevel_ = level_ ? level_->text() : QString();
    appliedCost_ = points_ ? points_->text() : QString();
}

void ItemEditDialog::step(int direction) {
    if (!level_ || !level_->isEnabled())
        return;
    defaultControl_ = LevelField;
    // Steps from the text in the edit, so a level typed but not yet applied counts as the start.
    // No result leaves edit and item as they were.
    std::optional<std::string> next = session_->stepLevel(level_->text().toStdString(), stepAmount(direction));
    if (!next)
        return;
    level_->setText(qText(*next));
    applyLevelOrCost();
    // Selected so that the next typing replaces the level.
    level_->selectAll();
}

void ItemEditDialog::onCommand(int id) {
    AdjustmentReportCommand ownReports;  // each button and key of the dialog is a command of its own
    ListItem* item = context_.item;
    switch (id) {
    case 1: accept(); break;
    case 2: reject(); break;
    case 113: case 114: step(id == 113 ? 1 : -1); break;
    case 118:
        // Tries the values without closing the dialog; the accepted values are reset first, as
        // they are when a dialog opens.
        resetAcceptedValues();
        applyLevelOrCost();
        break;
    case 105: {
        LevelCostEdit edit;
        edit.levelField = level_ ? level_->text().toStdString() : std::string();
        edit.costField = points_ ? points_->text().toStdString() : std::string();
        // Must come before the enabling below, which reads the flag that this call changes. The
        // returned text is what the level edit shows from now on.
        std::string shown = session_->setDefault(default_->isChecked(), edit);
        if (level_) {
            level_->setText(qText(shown));
            level_->setEnabled(session_->hasValue() && !(item->flags & ItemUseDefault));
        }
        if (lookup_)
            lookup_->setEnabled(session_->hasValue() && !(item->flags & ItemUseDefault));
        if (points_)
            points_->setEnabled(!(item->flags & ItemUseDefault));
        updateEnabling();
        context_.changed = true;
        refreshFields();
        repaintRow(context_);
        break;
    }
    case 1006:
        session_->setExcluded(exclude_->isChecked());
        context_.changed = true;
        refreshFields();
        repaintRow(context_);
        break;
    case 112: showOptionsArea(); break;
    case 197: runItemNotesDialog(this, item); break;
    case 98: case 99: editDialogHelp(context_, id, editTypeHelpContext(editType_)); break;
    default: showCommandNotImplemented(); break;
    }
}

void ItemEditDialog::showOptionsArea() {
    if (optionsShown_)
        return;
    optionsShown_ = true;
    showOptions_->hide();
    options_->show();
    // The area was made hidden and may be out of date by now, so it is filled again when it
    // appears.
    options_->refresh();
    options_->list()->setFocus();
    adjustSize();
    // Taken after adjustSize, so that accept does not mistake the growth of the window for a
    // resize by the user.
    shownSize_ = size();
}

void ItemEditDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can get several show events, for instance when it is restored; the size and the
    // option check belong to the first.
    if (firstShow_) {
        firstShow_ = false;
        // An invalid size means that there is nothing to compare with yet; showOptionsArea sets it
        // later.
        shownSize_ = optionsShown_ ? size() : QSize();
        // An option that asks for an item reference it does not have opens its editor at once.
        int row = 0;
        // Counts along the options until one has a value beginning with "?!" and no reference: if
        // it is the second, row is 1. If there is none, row ends at the number of options and the
        // test against the list's count fails.
        for (const ItemOption* o = context_.item->options; o; o = o->next, ++row)
            if (o->value.starts_with("?!") && o->itemRef.empty())
                break;
        if (optionsShown_ && row < options_->list()->count()) {
            options_->list()->clearSelection();
            options_->list()->setCurrentRow(row);
            // Waits for the event loop, so the dialog is on screen before the editor opens over
            // it. With options_ as the context object, the call is dropped if the area is
            // destroyed first.
            QTimer::singleShot(0, options_, [options = options_] { options->runCommand(207); });
        }
    }
}

void ItemEditDialog::accept() {
    AdjustmentReportCommand ownReports;  // each button and key of the dialog is a command of its own
    // A level and cost as they were shown (at the start or after the last apply) are applied
    // already: applied again, a level shown for an item without one would be stored.
    bool untouched = (!level_ || level_->text() == appliedLevel_) && (!points_ || points_->text() == appliedCost_);
    // A refused level or cost leaves the dialog open, with nothing committed.
    if (!untouched && !applyLevelOrCost())
        return;
    std::string name = editedName(name_, context_.item->name);
    // Compared before the commit below, since the new name is handed to the session there.
    if (name != context_.item->name)
        context_.changed = true;
    // A dialog resized with its options shown opens at that size the next time.
    if (optionsShown_ && shownSize_.isValid() && size() != shownSize_) {
        context_.item->size.width = static_cast<int16_t>(width());
        context_.item->size.height = static_cast<int16_t>(height());
    }
    options_->commit();
    session_->commit(name);
    QDialog::accept();
}

void ItemEditDialog::reject() {
    AdjustmentReportCommand ownReports;  // each button and key of the dialog is a command of its own
    // An area opened on Options restores only what was done in it.
    if (openedWithOptions_ || options_->changed())
        options_->cancel();
    session_->cancel();
    // The row may have been redrawn with values that were tried, so it is drawn again after they
    // are taken back.
    repaintRow(context_);
    QDialog::reject();
}

// ---- name only

NameOnlyDialog::NameOnlyDialog(ItemEditContext& context, QWidget* parent)
    : QDialog(parent), context_(context),
      session_(std::make_unique<ItemEditSession>(context.sheet, context.list, context.item)) {
    setObjectName("editNameOnly");
    setWindowTitle(qText(context.item->name));
    // A multi-line edit, so the name can hold line breaks; no length limit is set on it here.
    name_ = withId(new QPlainTextEdit(qText(context.item->name), this), 101);
    name_->setTabStopDistance(4 * fontMetrics().averageCharWidth() * 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NameOnlyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NameOnlyDialog::reject);
    // context is captured by reference and must outlive the dialog; the runner destroys the dialog
    // before it returns.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [&context] { editDialogHelp(context, 99, NameOnlyHelpContext); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(buttons);
    name_->setFocus();
    updateItemTotals(context.item);
}

NameOnlyDialog::~NameOnlyDialog() = default;

bool NameOnlyDialog::valid() const { return session_->valid(); }

void NameOnlyDialog::accept() {
    std::string name = name_->toPlainText().toStdString();
    // Keeps a change that was marked earlier, and compares before commit receives the name.
    context_.changed = context_.changed || name != context_.item->name;
    session_->commit(name);
    QDialog::accept();
}

void NameOnlyDialog::reject() {
    session_->cancel();
    QDialog::reject();
}

// ---- sublists

SublistEditDialog::SublistEditDialog(ItemEditContext& context, bool costEdit, QWidget* parent)
    : QDialog(parent), context_(context),
      session_(std::make_unique<SublistEditSession>(context.sheet, context.list, context.item)), costEdit_(costEdit) {
    // The two forms differ in the cost: an edit with arrows and Try It, or a plain label under the
    // same id. One of cost_ and costShown_ is made, so users of them test for null.
    setObjectName(costEdit ? "SublistCostDlg" : "SublistDlg");
    ListItem* sublist = context.item;
    setWindowTitle(qText(sublist->name));
    if (!session_->valid())
        return;
    name_ = withId(new QLineEdit(qText(sublist->name), this), 101);
    // A sublist's name is stored with at most this many characters.
    name_->setValidator(new CharacterLimit(MaxSublistNameChars, name_->text(), name_));
    auto* form = new QGridLayout;
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(name_);
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(name_, 0, 1, 1, 4);
    form->addWidget(new QLabel("Cost:", this), 1, 0);
    if (costEdit) {
        cost_ = withId(new QLineEdit(this), 103);
        form->addWidget(cost_, 1, 1);
        auto* up = spinButton(this, Qt::UpArrow, 113);
        auto* down = spinButton(this, Qt::DownArrow, 114);
        auto* tryIt = button(this, "&Try It", 118);
        form->addWidget(up, 1, 2);
        form->addWidget(down, 1, 3);
        form->addWidget(tryIt, 1, 4);
        connect(up, &QToolButton::clicked, this, [this] { onCommand(113); });
        connect(down, &QToolButton::clicked, this, [this] { onCommand(114); });
        connect(tryIt, &QPushButton::clicked, this, [this] { onCommand(118); });
        // The key filter of the level edit serves the cost here; its direction is turned into the
        // ids of the arrow buttons.
        cost_->installEventFilter(new LevelKeys(cost_, [this](int direction) { onCommand(direction > 0 ? 113 : 114); }));
    } else {
        costShown_ = withId(new QLabel(this), 103);
        form->addWidget(costShown_, 1, 1);
    }
    form->addWidget(new QLabel("Total:", this), 2, 0);
    total_ = withId(new QLabel(this), 110);
    form->addWidget(total_, 2, 1);
    open_ = withId(new QCheckBox("&Open List", this), 196);
    open_->setChecked(sublist->flags & ItemOpen);
    auto* exclude = withId(new QCheckBox("E&xclude from total", this), 1006);
    exclude->setChecked(sublist->flags & ItemNotInTotal);
    auto* inherit = withId(new QCheckBox("Children &Inherit Options", this), 115);
    inherit->setChecked(sublist->flags & ItemInheritOpts);
    form->addWidget(open_, 3, 0, 1, 2);
    form->addWidget(exclude, 3, 2, 1, 3);
    form->addWidget(inherit, 4, 0, 1, 3);
    connect(open_, &QCheckBox::clicked, this, [this] { onCommand(196); });
    // This box and the next one are not members, so their handlers capture them and act directly
    // instead of going through onCommand.
    connect(exclude, &QCheckBox::clicked, this, [this, exclude] {
        session_->setExcluded(exclude->isChecked());
        context_.changed = true;
        refreshFields();
        repaintRow(context_);
    });
    connect(inherit, &QCheckBox::clicked, this, [this, inherit] {
        session_->setInheritOptions(inherit->isChecked());
        context_.changed = true;
        refreshFields();
        repaintRow(context_);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    options_ = withId(new OptionsArea(this, context.sheet, sublist), 200);
    layout->addWidget(options_, 1);
    connect(options_, &OptionsArea::itemChanged, this, [this] {
        context_.changed = true;
        refreshFields();
        repaintRow(context_);
    });
    connect(options_, &OptionsArea::closeRequested, this, &SublistEditDialog::accept);
    auto* buttons = new QHBoxLayout;
    QPushButton* row[] = {button(this, "OK", 1), button(this, "Cancel", 2), button(this, "Note&s...", 197),
                          button(this, "Help", 99)};
    row[0]->setDefault(true);
    for (QPushButton* b : row) {
        buttons->addWidget(b);
        int id = b->property("ctlId").toInt();
        connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id); });
    }
    layout->addLayout(buttons);
    // Puts the first text into the cost edit, which was made empty, so it must run before
    // selectAll.
    refreshFields();
    if (cost_) {
        cost_->setFocus();
        cost_->selectAll();
    } else {
        name_->setFocus();
    }
}

SublistEditDialog::~SublistEditDialog() = default;

bool SublistEditDialog::valid() const { return session_->valid(); }

void SublistEditDialog::refreshFields() {
    ListItem* sublist = context_.item;
    if (cost_)
        cost_->setText(qText(formatNumber(sublist->cost)));
    if (costShown_)
        costShown_->setText(qText(formatNumber(sublist->cost)));
    total_->setText(qText(formatNumber(sublist->totalCost)));
}

void SublistEditDialog::onCommand(int id) {
    AdjustmentReportCommand ownReports;  // each button and key of the dialog is a command of its own
    ListItem* sublist = context_.item;
    switch (id) {
    case 1: accept(); break;
    case 2: reject(); break;
    case 196:
        // A sublist shown in the box is opened or closed through the box, which has rows to show
        // or hide; elsewhere flipping the flag is enough. Both toggle, and they stay in step with
        // the check box because it was set from the same flag.
        if (context_.box && isShownIn(*context_.box, sublist))
            toggleSublist(*context_.box, sublist->listBoxRow, sublist);
        else
            sublist->flags ^= ItemOpen;
        refreshListViews(context_.sheet);
        break;
    case 118:
    case 104:
        resetAcceptedValues();
        // A refused cost marks no change, and refreshFields then puts the stored one back in the
        // edit.
        if (cost_ && session_->applyCost(cost_->text().toStdString()))
            context_.changed = true;
        refreshFields();
        repaintRow(context_);
        break;
    case 113:
    case 114:
        if (cost_) {
            // stepCost changes the item itself, so the returned text is not needed and
            // refreshFields shows the new cost. The item dialog's step has to apply its result
            // separately.
            std::optional<std::string> next =
                session_->stepCost(cost_->text().toStdString(), stepAmount(id == 113 ? 1 : -1));
            if (next)
                context_.changed = true;
            refreshFields();
            cost_->selectAll();
            repaintRow(context_);
        }
        break;
    case 197: runItemNotesDialog(this, sublist); break;
    case 98: case 99: editDialogHelp(context_, id, SublistHelpContext); break;
    default: showCommandNotImplemented(); break;
    }
}

void SublistEditDialog::accept() {
    AdjustmentReportCommand ownReports;  // each button and key of the dialog is a command of its own
    ListItem* sublist = context_.item;
    // Remembered before applyCost overwrites it: a cost going from 10 to 12 is then seen as a
    // change below, while an OK with the same cost and name marks none.
    float cost = sublist->cost;
    if (cost_ && !session_->applyCost(cost_->text().toStdString())) {
        // A refused cost is replaced by the stored one and the dialog stays open.
        refreshFields();
        return;
    }
    std::string name = editedName(name_, sublist->name);
    if (sublist->cost != cost || name != sublist->name)
        context_.changed = true;
    if (options_)
        options_->commit();
    session_->commit(name);
    QDialog::accept();
}

void SublistEditDialog::reject() {
    AdjustmentReportCommand ownReports;  // each button and key of the dialog is a command of its own
    if (options_)
        options_->cancel();
    session_->cancel();
    // The fields and the row are shown again with the values that the session restored.
    refreshFields();
    repaintRow(context_);
    QDialog::reject();
}

// ---- the runner

int runItemEditDialog(ItemEditContext& context) {
    // No item or no template name counts as a failure, whereas a session that is not valid is
    // reported as Cancel.
    if (!context.item)
        return EditDialogFailed;
    std::string templateName = itemEditTemplate(*context.item, context.list);
    if (templateName.empty())
        return EditDialogFailed;
    resetAcceptedValues();
    // The context holds the owner as a plain handle, so it must really be a QWidget or null.
    QWidget* owner = reinterpret_cast<QWidget*>(context.owner);
    std::unique_ptr<QDialog> dialog;
    // The item itself decides that the sublist dialog is used; the template name then merely
    // chooses between editing and showing the cost.
    if (context.item->isSublist()) {
        auto sublist = std::make_unique<SublistEditDialog>(context, templateName == "SublistCostDlg", owner);
        if (!sublist->valid())
            return EditDialogCancel;
        dialog = std::move(sublist);
    } else if (templateName == "editNameOnly") {
        auto names = std::make_unique<NameOnlyDialog>(context, owner);
        if (!names->valid())
            return EditDialogCancel;
        dialog = std::move(names);
    } else {
        auto item = std::make_unique<ItemEditDialog>(context, templateName, owner);
        if (!item->valid())
            return EditDialogCancel;
        dialog = std::move(item);
    }
    int result = runDialog(owner, *dialog);
    // The edits themselves stay in the item and in context.changed; the result only tells OK from
    // Cancel.
    return result == QDialog::Accepted ? EditDialogOk : EditDialogCancel;
}

}  // namespace scrivan
