// The Select Item window, the SelectCategory and FindDialog dialogs.
#include "gui/dialogs/select_item_dialog.h"

#include "files/help_files.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/selection_rules_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <vector>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/record_notice.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/selection_rules_dialog.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/run_dialog.h"
#include "items/adjustments.h"
#include "rules/auto_items.h"
#include "rules/list_item_edit.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "rules/random_pick.h"
#include "rules/requirement_eval.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Shows the items of a master list in a tool window and hands the chosen one on to be added to the
// sheet's list in the shared selectItemContext(). Buttons, menu entries, double clicks and Enter
// turn into command ids that meet in onCommand(). fill() rebuilds the rows from the master list,
// the active rules, the category and the alphabetical switch. This pointer holds the window in use
// and turns null by itself when that window is destroyed; the free functions below open, place and
// close the window through it.
QPointer<SelectItemDialog> theWindow;
// The window the selection context counts as open (a window closed for covering another goes
// later, when a new one may stand already). Compared only, never reached through.
const QObject* countedWindow = nullptr;
// The text of the last search, kept for the program's run.
std::string lastFindText;

// The length is passed along because a string_view need not end in a null byte.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The id travels in the ctlId property, which the dialog reads back to know the command. Auto
// default is off because a QDialog would otherwise let a focused button take over Enter from the
// button set as default.
QPushButton* button(QWidget* parent, const char* text, int id) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setProperty("ctlId", id);
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* text, int id) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setProperty("ctlId", id);
    return c;
}

// The items of the tree in depth-first order.
std::vector<ListItem*> treeOrder(ListItem* chain) {
    std::vector<ListItem*> nodes;
    walkItemTree(chain, [&](ListItem* node) {
        nodes.push_back(node);
        return ItemWalk::Continue;
    });
    return nodes;
}

// The search box of the window. It does no searching itself: it stores the text in lastFindText,
// which Find Next reads later, and calls findItem() on the owner. It closes itself after a hit and
// stays open after a miss, so the text can be corrected.
class FindDialog final : public QDialog {
public:
    explicit FindDialog(SelectItemDialog* owner) : QDialog(owner), owner_(owner) {
        setObjectName("FindDialog");
        setWindowTitle("Find Item");
        text_ = new QLineEdit(this);
        text_->setProperty("ctlId", 103);
        text_->setMaxLength(255);
        text_->setText(qText(lastFindText));
        // The previous text is selected whole, so typing replaces it and Find alone repeats it.
        text_->selectAll();
        auto* find = button(this, "&Find", 1);
        find->setDefault(true);
        auto* close = button(this, "Close", 2);
        auto* layout = new QGridLayout(this);
        layout->addWidget(new QLabel("Find items whose name contains:", this), 0, 0, 1, 2);
        layout->addWidget(text_, 1, 0, 1, 2);
        layout->addWidget(find, 2, 0);
        layout->addWidget(close, 2, 1);
        connect(find, &QPushButton::clicked, this, [this] {
            // Stored before the search, so Find Next uses the text even when nothing was found. An
            // empty text is stored too but starts no search; Find Next then opens this dialog
            // again.
            lastFindText = text_->text().toStdString();
            if (!lastFindText.empty() && owner_->findItem(lastFindText))
                accept();
        });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    }

private:
    SelectItemDialog* owner_;
    QLineEdit* text_;
};

}  // namespace

// Builds the controls, loads the stored switches, fills the rows and connects the signals last.
// The parent is the owner's top-level window, while owner_ keeps the list window itself, which
// placement and the return of focus need.
SelectItemDialog::SelectItemDialog(QWidget* owner, MasterList* master)
    : QDialog(owner ? owner->window() : nullptr, Qt::Tool), owner_(owner), master_(master) {
    setObjectName("SelectItem");
    setAttribute(Qt::WA_DeleteOnClose);
    // Remembers where focus goes back to in done(): the focused widget if it is the owner or lies
    // inside it, otherwise the owner itself.
    if (QWidget* focus = QApplication::focusWidget(); owner && (focus == owner || owner->isAncestorOf(focus)))
        focusBack_ = focus;
    else
        focusBack_ = owner;
    setModal(false);
    setWindowTitle(qText(formatText("Available %s", master->name.str().c_str())));
    SelectItemContext& context = selectItemContext();
    // Kept apart from the context, whose sheet can change while this window stands; the watch
    // below compares against the sheet the window was opened for.
    sheet_ = context.sheet;
    // The window closes as its master list, its sheet or an item it shows goes (a data sheet
    // loaded or unloaded prunes the master lists).
    watch_ = std::make_unique<RecordWatch>([this](RecordKind kind, const void* record) {
        if ((kind == RecordKind::MasterList && record == master_) || (kind == RecordKind::Sheet && record == sheet_))
            masterGoing();
        else if (kind == RecordKind::Item && master_ && showsItem(static_cast<const ListItem*>(record)))
            masterGoing();
    });

    items_ = new QListWidget(this);
    items_->setProperty("ctlId", 101);
    items_->setObjectName("selectItemList");
    items_->setUniformItemSizes(true);
    delegate_ = new ListRowDelegate(items_);
    delegate_->setSelectMode(true);
    delegate_->setGameSystem(context.sheet ? context.sheet->gameSystem : nullptr);
    items_->setItemDelegate(delegate_);
    // Sends the list's keys through eventFilter() first, which handles Enter and type-ahead before
    // the list widget sees them.
    items_->installEventFilter(this);
    items_->setContextMenuPolicy(Qt::CustomContextMenu);
    box_ = std::make_unique<QtListBox>(items_, ListBox::NoSelectOnAdd);

    categories_ = new QComboBox(this);
    categories_->setProperty("ctlId", 113);
    alphabetical_ = checkBox(this, "Show Alp&habetically", 104);
    checkReq_ = checkBox(this, "Check Re&q.", 105);
    applyRules_ = checkBox(this, "Apply Selection R&ules", 112);
    auto* select = button(this, "&Select", 1);
    select->setDefault(true);
    openButton_ = button(this, "&Open", 108);
    reqButton_ = button(this, "&Req.", 102);
    // The order here is the order in the column. The Open and Req. buttons are also kept as
    // members because updateButtons() switches them with the current row.
    QPushButton* buttons[] = {select,
                              openButton_,
                              button(this, "Close", 2),
                              button(this, "&Info", 106),
                              button(this, "&Find...", 109),
                              button(this, "&Next", 110),
                              reqButton_,
                              button(this, "Check &All", 103),
                              button(this, "Rando&m", 107),
                              button(this, "Ru&les...", 111),
                              button(this, "Help", 99)};
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons) {
        column->addWidget(b);
        int id = b->property("ctlId").toInt();
        connect(b, &QPushButton::clicked, this, [this, id] { onCommand(id); });
    }
    column->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(items_, 0, 0);
    layout->addLayout(column, 0, 1, 3, 1);
    auto* categoryRow = new QHBoxLayout;
    auto* categoryLabel = new QLabel("Display &Category:", this);
    categoryLabel->setBuddy(categories_);
    categoryRow->addWidget(categoryLabel);
    categoryRow->addWidget(categories_, 1);
    layout->addLayout(categoryRow, 1, 0);
    auto* checks = new QHBoxLayout;
    checks->addWidget(alphabetical_);
    checks->addWidget(checkReq_);
    checks->addWidget(applyRules_);
    layout->addLayout(checks, 2, 0);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);

    // Built before the two fills, which both read it. It may be null; updateButtons() then
    // disables the Apply Selection Rules box.
    rules_ = buildActiveRules(context.sheet, master->name.view());
    // The three boxes are set before their toggled signals are connected, so loading the stored
    // values neither writes them back nor refills the list.
    applyRules_->setChecked(settingOn(setting::ApplyRules));
    alphabetical_->setChecked(settingOn(setting::ShowNamesOnly));
    checkReq_->setChecked(settingOn(setting::CheckReq));
    fillCategories();
    fill();

    connect(items_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(items_, &QListWidget::itemDoubleClicked, this, [this] { onCommand(1); });
    // A right click on a row makes it current first, so the menu acts on the row under the
    // pointer; a click on empty space keeps the current row. The entries carry the same ids as the
    // buttons and end in onCommand().
    connect(items_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* row = items_->itemAt(at))
            items_->setCurrentItem(row);
        QMenu menu(this);
        const std::pair<int, const char*> entries[] = {
            {1, "Select Item"}, {108, "Open Sublist"}, {115, "Show All Items Alphabetically"},
            {116, "Show Folder Hierarchy"}, {109, "Find..."}, {110, "Find Next"},
            {102, "Show Requirements..."}, {103, "Check All Requirements..."}, {106, "Item Info"},
            {107, "Select Random Item"}, {111, "Item Selection Rules..."}};
        ListItem* item = rowItem(*box_, items_->currentRow());
        for (const auto& [id, text] : entries) {
            QAction* action = menu.addAction(text);
            action->setData(id);
            if (id == 108) {
                action->setEnabled(item && item->isSublist());
                action->setCheckable(true);
                action->setChecked(item && item->isSublist() && (item->flags & ItemOpen));
            } else if (id == 102) {
                action->setEnabled(item && !item->requirements.empty());
            } else if (id == 106) {
                action->setEnabled(item && !item->isSublist());
            } else if ((id == 115 || id == 116) && category_.empty()) {
                action->setCheckable(true);
                // One comparison serves both entries: with the box on, 115 gives true == true and
                // is checked, while 116 gives true == false and is not.
                action->setChecked(alphabetical_->isChecked() == (id == 115));
            }
        }
        if (QAction* chosen = menu.exec(items_->viewport()->mapToGlobal(at)))
            onCommand(chosen->data().toInt());
    });
    // The activated signal comes from the user's choice alone, so the setCurrentIndex() calls in
    // this class do not come back here. Index 0 is the "(All)" entry and stands for the empty
    // category.
    connect(categories_, &QComboBox::activated, this, [this](int index) {
        setCategory(index <= 0 ? std::string() : categories_->itemText(index).toStdString());
    });
    connect(alphabetical_, &QCheckBox::toggled, this, [this](bool on) { setShowNamesOnly(on); });
    // Nothing is refilled, since the switch does not change which rows are shown; addChosen()
    // reads it when an item is added.
    connect(checkReq_, &QCheckBox::toggled, this, [this](bool on) {
        auto key = openProgramKey();
        writeSetting(key.get(), setting::CheckReq, on ? 1 : 0);
        items_->setFocus();
    });
    // The rows are refilled before the category names are gathered again, because the rules can
    // change both. Without a rule set nothing is stored and the rows stay as they are.
    connect(applyRules_, &QCheckBox::toggled, this, [this](bool on) {
        if (rules_) {
            auto key = openProgramKey();
            writeSetting(key.get(), setting::ApplyRules, on ? 1 : 0);
            fill();
        }
        fillCategories();
        updateButtons();
    });

    // The default size, which holds unless a usable rectangle was stored.
    resize(420, 360);
    std::string rect = [] {
        auto key = openProgramKey();
        return readSetting(key.get(), setting::SelectItemDlgRect);
    }();
    int left = 0, top = 0, right = 0, bottom = 0;
    // The stored text must give four numbers and a rectangle with positive width and height. "0 0
    // 0 0" fails the test, as does an empty or partial text, and the window then starts at the
    // owner's corner.
    if (std::sscanf(rect.c_str(), "%d %d %d %d", &left, &top, &right, &bottom) == 4 && (left != 0 || right != 0) &&
        right > left && bottom > top) {
        setGeometry(left, top, right - left, bottom - top);
    } else if (owner) {
        QRect frame = owner->frameGeometry();
        // The frame of an owner that is not a window, such as an MDI child, is in its parent's
        // coordinates and has to be mapped to the screen; a top-level owner's frame is in screen
        // coordinates already.
        move(owner->parentWidget() && !owner->isWindow() ? owner->parentWidget()->mapToGlobal(frame.topLeft())
                                                         : frame.topLeft());
    }
    // The first fill ran before currentRowChanged was connected, so the button states are set here
    // by hand.
    updateButtons();
}

void SelectItemDialog::placeOnScreen() {
    // A screen that shrank since the place was stored keeps the window on it all the same; then
    // beside the list window on the side that has room.
    fitIntoWorkArea(this);
    if (owner_)
        placeDialogBeside(owner_, this);
}

// Tells whether a row of the box stands for the item. The item's own row number is tried first but
// believed only if that row still holds this item, as the number may come from another box or an
// earlier fill; otherwise the rows are searched one by one.
bool SelectItemDialog::showsItem(const ListItem* item) const {
    if (!box_)
        return false;
    const intptr_t datum = reinterpret_cast<intptr_t>(item);
    const int count = box_->count();
    if (item->listBoxRow >= 0 && item->listBoxRow < count && box_->itemData(item->listBoxRow) == datum)
        return true;
    // An item of a sheet's list is never shown here; a master list's item has no sheet.
    if (item->sheet)
        return false;
    for (int row = 0; row < count; ++row)
        if (box_->itemData(row) == datum)
            return true;
    return false;
}

// Cuts the window off from records that are about to go. The null master_ also works as the closed
// mark: onCommand(), fill(), findItem() and others return at once on it, and a second call ends at
// the first test. openSelectItemWindow() sees a null master as a mismatch and replaces the window.
void SelectItemDialog::masterGoing() {
    if (!master_)
        return;
    // Nothing reads the list from here on; the window goes once the event loop has it back.
    master_ = nullptr;
    sheet_ = nullptr;
    if (box_)
        box_->reset();
    hide();
    deleteLater();
}

SelectItemDialog::~SelectItemDialog() {
    // The place is stored here and not in done(), so it is kept also when the window is deleted
    // without being closed by the user.
    persistRect();
    // The rows go with the window; nothing may reach this window while they do.
    items_->removeEventFilter(this);
    // A change of the current row during the teardown would otherwise call updateButtons(), which
    // reads box_.
    disconnect(items_, nullptr, this, nullptr);
    box_->detach();
    box_.reset();
}

bool SelectItemDialog::eventFilter(QObject* watched, QEvent* event) {
    // Focus coming back to the list starts a new type-ahead word; the event itself still goes on
    // to the list.
    if (watched == items_ && event->type() == QEvent::FocusIn)
        typeAhead_.clear();
    if (watched != items_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        onCommand(1);
        return true;
    }
    QString text = key->text();
    // Keys with Ctrl or Alt are left to shortcuts. Other printable text is used up here, so the
    // list widget's own keyboard search does not run on the same key as well.
    if (!text.isEmpty() && text[0].isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeAhead(*box_, text.toStdString(), typeAhead_);
        updateButtons();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Closes the window and gives the focus back to where it was when the window opened. Closing by
// the title bar, by Escape or by the Close button comes through here; a plain hide() does not.
void SelectItemDialog::done(int result) {
    // Read before QDialog::done() hides the window, as a hidden window is no longer the active
    // one. The pointers are copied for the same reason of order: below that call the code uses
    // locals and no members.
    bool active = isActiveWindow();
    QPointer<QWidget> back = focusBack_;
    QPointer<QWidget> owner = owner_;
    QDialog::done(result);
    // Only when the user closed it here: a window that closes it as it becomes active keeps that.
    // A window being destroyed is hidden first.
    if (!active || !back || !back->isVisible() || !owner || !owner->isVisible())
        return;
    // From the outside in: the top-level window, then the MDI child, then the widget. Activating a
    // window can move the focus by itself, so setFocus() has to come last.
    back->window()->activateWindow();
    if (auto* child = qobject_cast<QMdiSubWindow*>(owner.data()); child && child->mdiArea())
        child->mdiArea()->setActiveSubWindow(child);
    back->setFocus(Qt::ActiveWindowFocusReason);
}

void SelectItemDialog::persistRect() {
    QRect r = geometry();
    auto key = openProgramKey();
    // QRect::right() is left + width - 1, so 1 is added to store the edge just past the window. A
    // window at 100 that is 420 wide has right() 519 and is stored as 520; the constructor gets
    // 520 - 100 = 420 back.
    writeSetting(key.get(), setting::SelectItemDlgRect,
                 formatText("%d %d %d %d", r.left(), r.top(), r.right() + 1, r.bottom() + 1));
}

// Rebuilds the rows and puts the selection on the first one and the focus in the list, so the
// earlier selection is lost. Callers change rules_, category_ or the switches first and then call
// this.
void SelectItemDialog::fill() {
    if (!master_)
        return;
    box_->reset();
    ActiveRuleSet* rules = applyRules_->isChecked() ? rules_.get() : nullptr;
    // Items of one category can lie in many folders, so a chosen category forces the flat sorted
    // list even with the alphabetical box off.
    bool flat = alphabetical_->isChecked() || !category_.empty();
    delegate_->setTreeLines(!flat);
    if (flat)
        fillListBoxSorted(*box_, master_->items, rules, category_);
    else
        fillListBox(*box_, master_->items, rules, category_);
    if (box_->count() > 0)
        selectOnly(*box_, 0);
    items_->setFocus();
}

// Rebuilds the combo box from the categories in the master list, narrowed by the rules when they
// are applied, and restores the current choice. It does not touch the rows.
void SelectItemDialog::fillCategories() {
    if (!master_)
        return;
    std::vector<std::string> names;
    sortedCategoryNames(master_->items, names, applyRules_->isChecked() ? rules_.get() : nullptr);
    categories_->clear();
    categories_->addItem("(All)");
    bool found = category_.empty();
    for (const std::string& name : names) {
        categories_->addItem(qText(name));
        found = found || name == category_;
    }
    // The rules may have removed the category that is in force. It is added at the end all the
    // same, so the combo box keeps naming the filter that fill() uses.
    if (!found)
        categories_->addItem(qText(category_));
    categories_->setCurrentIndex(category_.empty() ? 0 : categories_->findText(qText(category_)));
}

void SelectItemDialog::setCategory(const std::string& category) {
    category_ = category;
    // findText() gives -1 for a name that is not in the combo box; max() turns that into 0, the
    // "(All)" entry.
    categories_->setCurrentIndex(category_.empty() ? 0 : std::max(0, categories_->findText(qText(category_))));
    fill();
    updateButtons();
}

// Reached from the check box and from menu commands 115 and 116. If the box does not yet agree,
// setting it fires toggled, which calls this again with the box in agreement, and that inner call
// does the fill.
void SelectItemDialog::setShowNamesOnly(bool on) {
    auto key = openProgramKey();
    writeSetting(key.get(), setting::ShowNamesOnly, on ? 1 : 0);
    if (alphabetical_->isChecked() != on) {
        alphabetical_->setChecked(on);  // comes back here through toggled
        return;
    }
    fill();
}

void SelectItemDialog::updateButtons() {
    ListItem* item = rowItem(*box_, items_->currentRow());
    // A category already forces the flat view, so the box would have no effect then.
    alphabetical_->setEnabled(category_.empty());
    reqButton_->setEnabled(item && !item->isSublist() && !item->requirements.empty());
    openButton_->setEnabled(item && item->isSublist());
    applyRules_->setEnabled(rules_ != nullptr);
}

// Looks in the sheet's list being filled, not in the master list; without a list nothing counts as
// listed.
bool SelectItemDialog::isListed(const ListItem* item) const {
    ListWindow* list = selectItemContext().list;
    return list && scrivan::findItem(list->items, item->name, true) != nullptr;
}

// Adds one item after up to two questions: whether a second copy is wanted, unless the item is
// flagged ItemDupExpected, and whether unmet requirements may be dealt with first. A refusal of
// either leaves the item out.
void SelectItemDialog::addChosen(ListItem* chosen) {
    if (!master_)
        return;
    SelectItemContext& context = selectItemContext();
    if (!context.sheet || !context.list)
        return;
    if (!(chosen->flags2 & ItemDupExpected) && isListed(chosen) &&
        showMessageBox("Note", MsgOkCancel | MsgIconInformation, "%s is already listed", chosen->name.c_str()) !=
            ResultOk)
        return;
    SelectionHandOver& handOver = selectionHandOver();
    // Cleared before each add, and again when the requirements dialog does not end in an add, so
    // no parent from one attempt carries over to another.
    handOver.automaticParent = 0;
    if (checkReq_->isChecked() && !requirementsMet(context.sheet, context.list, chosen, true, true)) {
        QPointer<SelectItemDialog> self(this);
        // What satisfying the requirements adds may bring this very item: it is then added once.
        handOver.itemUnderSelection = chosen->name;
        bool accepted = showRequirements(this, context.sheet, context.list, chosen, true, nullptr);
        handOver.itemUnderSelection.clear();
        // The context is a reference, so the sheet and list are read as they stand after the
        // dialog and not as they were before it.
        if (!self || !accepted || !context.sheet || !context.list) {
            handOver.automaticParent = 0;
            return;
        }
    }
    QPointer<SelectItemDialog> self(this);
    bool cancelled = false;
    addMasterItemCopy(chosen, *master_, &cancelled);
    // With the list at its maximum there is nothing more to choose, so the window closes.
    if (self && context.list && listAtMaximum(*context.list))
        close();
}

// Works out what the highlighted row stands for, then opens a sublist or adds an item. Id 1
// selects, 107 picks at random and 108 opens a sublist; a reference item is first followed to its
// target.
void SelectItemDialog::selectHighlighted(int id) {
    if (!master_)
        return;
    int row = items_->currentRow();
    ListItem* item = rowItem(*box_, row);
    if (!item)
        return;
    ActiveRuleSet* rules = applyRules_->isChecked() ? rules_.get() : nullptr;
    ListItem* chosen = item;
    if (id == 107) {
        // An open sublist is entered, so the pick starts from its children; for a closed sublist
        // or a plain item it starts from the row itself.
        ListItem* start = item->isSublist() && (item->flags & ItemOpen) ? item->children : item;
        ListWindow* list = selectItemContext().list;
        chosen = pickRandomItem(master_, start, rules, true, list ? list->items : nullptr);
        if (!chosen) {
            showMessageBox("No More Items Available", MsgOk | MsgIconInformation, "%s",
                           "There are no more unique items available in this list satisfying the current rules.");
            return;
        }
    } else if (item->flags2 & ItemSee) {
        // In a reference item the text fields have another use: requirements holds the name of the
        // item meant, and if that is empty, category holds the name of a sublist to open.
        if (!item->requirements.empty()) {
            ListItem* target = scrivan::findItem(master_->items, item->requirements);
            // With the rules applied, a target they exclude is treated like one that is not
            // loaded.
            if (!target || (rules && !rules->allows(target, nullptr))) {
                showMessageBox("Item Not Found", MsgOk | MsgIconWarning,
                               "This item is actually a reference to another item.\r\n\r\nThe referenced item, %s, is "
                               "not currently loaded or active.",
                               item->requirements.c_str());
                return;
            }
            chosen = target;
        } else {
            if (item->category.empty()) {
                showMessageBox("Error", MsgOk | MsgIconInformation, "%s",
                               "There is no sublist specified for this reference.");
                return;
            }
            ListItem* sublist = findSublistByName(master_->items, item->category);
            if (!sublist) {
                showMessageBox("Error", MsgOk | MsgIconInformation,
                               "The sublist referenced by this item, %s, does not exist and cannot be opened.",
                               item->category.c_str());
                return;
            }
            // Built from the sublist upwards with each parent put in front, so the outermost
            // folder comes first. That order matters, since an inner folder gets a row only once
            // the one around it is open. Folders already open are skipped because toggling would
            // close them.
            std::vector<ListItem*> enclosing;
            for (ListItem* up = sublist; up; up = up->parent)
                enclosing.insert(enclosing.begin(), up);
            for (ListItem* node : enclosing)
                if (isShownIn(*box_, node) && !(node->flags & ItemOpen))
                    toggleSublist(*box_, node->listBoxRow, node, rules, category_);
            if (isShownIn(*box_, sublist)) {
                selectOnly(*box_, sublist->listBoxRow);
                items_->scrollToItem(items_->item(sublist->listBoxRow), QAbstractItemView::PositionAtTop);
            }
            // A reference to a sublist only leads there; nothing is added.
            return;
        }
    }
    // A sublist flagged ItemAddWholeList is added as a whole by Select, so for it only Open (108)
    // toggles the row. Other sublists open or close with Select as well.
    if (chosen->isSublist() && (!(chosen->flags2 & ItemAddWholeList) || id == 108)) {
        if (!isShownIn(*box_, chosen))
            return;
        int at = chosen->listBoxRow;
        bool opening = !(chosen->flags & ItemOpen);
        toggleSublist(*box_, at, chosen, rules, category_);
        // Scrolls a newly opened sublist to the top when fewer than two row heights are left below
        // it, so its contents come into view. With rows 20 high and a viewport of 300, a row
        // ending at 275 leaves 25, less than 40, and scrolls; one ending at 239 leaves 61 and
        // stays.
        QRect shown = items_->visualItemRect(items_->item(at));
        if (opening && at != items_->indexAt(QPoint(0, 0)).row() &&
            items_->viewport()->height() - shown.bottom() < 2 * shown.height())
            items_->scrollToItem(items_->item(at), QAbstractItemView::PositionAtTop);
        updateButtons();
        return;
    }
    addChosen(chosen);
}

// The one entry for buttons, menu, double click and Enter. Ids not listed do nothing.
void SelectItemDialog::onCommand(int id) {
    if (!master_)
        return;
    AdjustmentReportScope oneReport;  // a command reports an item's faulty adjustments once
    switch (id) {
    case 1: case 107: case 108: selectHighlighted(id); break;
    case 2: close(); break;
    case 109: runFind(); break;
    case 110:
        // Find Next without an earlier text asks for one instead.
        if (lastFindText.empty())
            runFind();
        else
            findItem(lastFindText);
        break;
    case 115: case 116:
        category_.clear();
        categories_->setCurrentIndex(0);
        setShowNamesOnly(id == 115);
        fill();
        updateButtons();
        break;
    case 106: {
        ListItem* item = rowItem(*box_, items_->currentRow());
        if (!item || item->name.empty())
            break;
        std::string help;
        // The help file of the data sheet that the item came from, matched by tag, goes before the
        // sheet's own help. If several loaded data sheets match, the last one with a help file
        // counts.
        if (FileInfo* sheet = selectItemContext().sheet) {
            if (sheet->gameSystem)
                for (OpenDataSheet* data = sheet->gameSystem->dataSheets; data; data = data->next)
                    if (data->dataSheetTag == item->dataSheetTag && !data->helpFile.empty())
                        help = data->helpFile.str();
            if (help.empty())
                help = sheet->help;
        }
        if (help.empty())
            showMessageBox("Information Not Available", MsgOk | MsgIconInformation, "%s",
                           "No information is available for this item because no help file is specified.");
        else if (std::string list(master_->name.view()); showItemInfo(help, list, item->name))
            showKeywordHelp(help, list, item->name);
        break;
    }
    case 99: openProgramHelp(113); break;
    case 98:
        if (FileInfo* sheet = selectItemContext().sheet; sheet && selectItemContext().list)
            showKeywordHelp(sheet->help.str(), "List", selectItemContext().list->name.str());
        break;
    case 102: {
        ListItem* item = rowItem(*box_, items_->currentRow());
        SelectItemContext& context = selectItemContext();
        if (item && !item->isSublist() && !item->requirements.empty() && context.sheet)
            showRequirements(this, context.sheet, context.list, item, false, nullptr);
        break;
    }
    case 103:
        if (FileInfo* sheet = selectItemContext().sheet)
            checkAllPrereqDlg(this, sheet);
        break;
    case 111: {
        FileInfo* sheet = selectItemContext().sheet;
        if (!sheet || !sheet->gameSystem)
            break;
        // The rules dialog runs an event loop of its own, during which this window can be
        // destroyed; the pointer then reads null and rulesChanged() is not called.
        QPointer<SelectItemDialog> self(this);
        if (showSelectionRules(this, sheet->gameSystem, std::string(master_->name.view())) && self)
            rulesChanged();
        break;
    }
    default: break;
    }
}

// Builds the rule set anew from the sheet and refreshes whatever depends on it. rules_ has to be
// replaced first, because both fills read it.
void SelectItemDialog::rulesChanged() {
    if (!master_)
        return;
    FileInfo* sheet = selectItemContext().sheet;
    if (!sheet)
        return;
    rules_ = buildActiveRules(sheet, master_->name.view());
    fillCategories();
    fill();
    updateButtons();
}

void SelectItemDialog::runFind() {
    FindDialog dialog(this);
    runDialog(this, dialog);
}

// Searches the whole tree, closed folders included, for the next item whose name contains the text
// in either case, and selects its row. Sublists are passed over, and the category and the applied
// rules limit the hits. Returns false after telling the user that nothing was found.
bool SelectItemDialog::findItem(const std::string& text) {
    if (!master_)
        return false;
    ActiveRuleSet* rules = applyRules_->isChecked() ? rules_.get() : nullptr;
    std::vector<ListItem*> nodes = treeOrder(master_->items);
    ListItem* start = rowItem(*box_, std::max(0, items_->currentRow()));
    size_t startAt = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == start)
            startAt = i;
    ListItem* previous = nullptr;
    ListItem* found = nullptr;
    // Starts behind the current item and wraps around, leaving out the current item itself so that
    // repeated searches move on. With 5 nodes and the current one at index 3, the order is 4, 0,
    // 1, 2.
    for (size_t n = 1; n < nodes.size() && !found; ++n) {
        ListItem* node = nodes[(startAt + n) % nodes.size()];
        if (node->isSublist())
            continue;
        // The rules are asked with the last item passed over without a match, which is null at the
        // start of the search.
        bool matches = (category_.empty() || itemInCategory(node, category_)) &&
                       (!rules || rules->allows(node, previous)) &&
                       findNoCaseText(node->name, text) != std::string::npos;
        if (matches)
            found = node;
        else
            previous = node;
    }
    if (found) {
        // In the tree view the folders around the hit must be opened, outermost first, before it
        // has a row. The flat view has no folders to open.
        bool tree = !alphabetical_->isChecked() && category_.empty();
        if (tree) {
            std::vector<ListItem*> enclosing;
            for (ListItem* up = found->parent; up; up = up->parent)
                enclosing.insert(enclosing.begin(), up);
            for (ListItem* node : enclosing)
                if (isShownIn(*box_, node) && !(node->flags & ItemOpen))
                    toggleSublist(*box_, node->listBoxRow, node, rules, category_);
        }
        if (isShownIn(*box_, found)) {
            selectOnly(*box_, found->listBoxRow);
            items_->setFocus();
            return true;
        }
    }
    // The message names the limits in force, rules, category or both, so the user can tell that a
    // wider search might still find the item.
    const char* message = rules ? (category_.empty() ? "No item with the text '%s' in its name was found with the "
                                                       "selection rules currently active."
                                                     : "No item with the text '%s' in its name was found with the "
                                                       "selection rules and category currently active.")
                                : (category_.empty() ? "No item with the text '%s' in its name was found."
                                                     : "No item with the text '%s' in its name was found in the "
                                                       "selected category.");
    showMessageBox("Not Found", MsgOk | MsgIconInformation, message, text.c_str());
    return false;
}

// Shows the window for this owner and master list. A window that already fits both is just brought
// to the front, with its rows and selection kept; reopen forces a new one. Nothing happens without
// a master list.
void openSelectItemWindow(QWidget* owner, MasterList* master, bool reopen) {
    if (!master)
        return;
    if (theWindow && (reopen || theWindow->master() != master || theWindow->owner() != owner)) {
        // Closing only schedules the deletion, because the window is marked WA_DeleteOnClose. The
        // delete makes it go now, which sets theWindow to null and lets the new window be made
        // below; if the pointer is null already, the delete does nothing.
        theWindow->close();
        delete theWindow.data();
    }
    bool made = false;
    if (!theWindow) {
        theWindow = new SelectItemDialog(owner, master);
        selectItemContext().windowOpen = true;
        selectItemContext().master = master;
        countedWindow = theWindow.data();
        // The handler remembers which window it belongs to. If window A is let go of and B is
        // opened before A is destroyed, countedWindow is B by then, so A's end leaves windowOpen
        // set for B.
        QObject::connect(theWindow.data(), &QObject::destroyed, [made = countedWindow] {
            if (countedWindow == made) {
                countedWindow = nullptr;
                selectItemContext().windowOpen = false;
            }
        });
        made = true;
    }
    theWindow->show();
    // Placed once shown, when the window's own frame is known.
    if (made)
        theWindow->placeOnScreen();
    theWindow->raise();
    theWindow->activateWindow();
}

SelectItemDialog* selectItemWindow() { return theWindow.data(); }

// Destroys the window at once, without done(), so the focus is not handed back. Code running
// inside the window has to use letGoOfSelectItem() instead.
void closeSelectItem() {
    if (theWindow)
        delete theWindow.data();
}

void letGoOfSelectItem() {
    if (!theWindow)
        return;
    // The key or click that made this happen may still be on its way through the window, or the
    // window's own code below on the stack: it is hidden and let go of now, and goes once the
    // event loop has it back.
    SelectItemDialog* going = theWindow.data();
    theWindow.clear();
    countedWindow = nullptr;
    // Reported as closed right away. The destroyed handler will not do it later, since
    // countedWindow no longer names this window.
    selectItemContext().windowOpen = false;
    going->hide();
    going->deleteLater();
}

// A window opened for another owner is left alone.
void closeSelectItemFor(QWidget* owner) {
    if (theWindow && theWindow->owner() == owner)
        closeSelectItem();
}

namespace {

// A window's outer rectangle on the screen (an MDI child's mapped from its parent).
QRect screenRectOf(const QWidget* window) {
    QRect frame = window->frameGeometry();
    if (window->isWindow() || !window->parentWidget())
        return frame;
    // Only the corner needs mapping; the size is the same in both coordinate systems.
    return QRect(window->parentWidget()->mapToGlobal(frame.topLeft()), frame.size());
}

}  // namespace

void keepSelectItemVisible(const QWidget* window) {
    if (theWindow && window && theWindow->isVisible())
        placeDialogBeside(window, theWindow.data());
}

// Both rectangles are in screen coordinates and include the frames, so a single shared pixel is
// enough to close the window. It is let go of, not deleted, as the call may come from within its
// own event handling.
void closeSelectItemIfCovering(const QWidget* window) {
    if (!theWindow || !window || !theWindow->isVisible() ||
        !theWindow->frameGeometry().intersects(screenRectOf(window)))
        return;
    letGoOfSelectItem();
}

// Lets the user pick one of the master lists that hold items. Returns null when there is no such
// list, which is reported, or when the dialog is cancelled; the list returned still belongs to the
// game system.
MasterList* runSelectCategoryDialog(QWidget* owner, FileInfo* sheet) {
    std::vector<MasterList*> masters;
    if (sheet && sheet->gameSystem)
        for (MasterList* master = sheet->gameSystem->masterLists; master; master = master->next)
            if (master->items)
                masters.push_back(master);
    if (masters.empty()) {
        showMessage("No lists defined in data sheet.");
        return nullptr;
    }
    QDialog dialog(owner);
    dialog.setObjectName("SelectCategory");
    dialog.setWindowTitle("Select Category");
    auto* list = new QListWidget(&dialog);
    list->setProperty("ctlId", 101);
    // Rows are added in the order of masters and are not sorted, so a row number is also the index
    // used for the result.
    for (MasterList* master : masters)
        list->addItem(qText(master->name.view()));
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Choose the list to select from:", &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // OK without a current row keeps the dialog open.
        if (list->currentRow() >= 0)
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    list->setFocus();
    if (runDialog(owner, dialog) != QDialog::Accepted || list->currentRow() < 0)
        return nullptr;
    return masters[static_cast<size_t>(list->currentRow())];
}

}  // namespace scrivan
