// The choice dialogs the core asks the host for, and their installation in the Qt host.
#include "gui/dialogs/host_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/messages.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/platform/active_window_keeper.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/qt_host.h"
#include "rules/satisfy_requirements.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Answers the core's choice calls with modal Qt dialogs. installHostDialogs hands the core one
// callback for each call; a callback finds an owner window, runs a dialog over the request and
// returns indexes into the request's rows, or a value that stands for Cancel. The two request
// dialogs sort their rows, so an item keeps its request index under IndexRole and answers are read
// from there, not from the row position. The satisfy-category window instead works on a live
// session in the session's own order, and its runner sees to it that the session has ended.
constexpr int IndexRole = Qt::UserRole + 1;

QString toQ(const std::string& text) { return QString::fromStdString(text); }

// The ids given here are the ones getItem and OnCommand use later. The row has no parent yet; the
// layout it is added to takes it over.
QHBoxLayout* buttonRow(DialogObject* dialog, std::initializer_list<std::pair<int, const char*>> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& [id, text] : buttons)
        row->addWidget(dialog->addButton(id, QString::fromUtf8(text)));
    return row;
}

// Fills a sorted list with the rows, each remembering its index in the request.
void fillSorted(QListWidget* list, const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QListWidgetItem(toQ(rows[i]));
        // For rows {"Sword", "Axe"} the list shows Axe, Sword, while the items keep 1 and 0, so
        // picking the first line answers 1.
        item->setData(IndexRole, static_cast<int>(i));
        list->addItem(item);
    }
    list->sortItems();
}

// Looked up at the moment of a call, since the window that should own the dialog changes while the
// program runs.
QWidget* askingWindow() { return activeOrReturningWindow(); }

}  // namespace

// ---- "ChooseItems"

ChooseItemsDialog::ChooseItemsDialog(QWidget* parent, const ChooseItemsRequest& request)
    : DialogObject("ChooseItems", parent, request.helpContext), request_(request) {
    setWindowTitle(toQ(request.title));
    auto* prompt = new QLabel(toQ(request.prompt), this);
    prompt->setWordWrap(true);
    setControlId(prompt, PromptId);
    list_ = new QListWidget(this);
    // A plain click toggles a row in this mode, so several can be picked without holding Ctrl.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    setControlId(list_, ListId);
    fillSorted(list_, request.choices);
    counts_ = new QLabel(this);
    setControlId(counts_, CountsId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(list_, 1);
    layout->addWidget(counts_);
    layout->addLayout(buttonRow(this, {{1, "OK"}, {2, "Cancel"}, {99, "&Help"}}));
    resize(360, 320);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // No signal comes for the empty selection at the start, so the count line and the OK button
    // are set by hand. This needs counts_ and button 1 to exist, hence its place at the end.
    selectionChanged();
}

// A negative limit means no limit. With minimum -1 and maximum 2, selections of 0 to 2 rows pass
// and 3 fail; with both at 1, exactly one row is needed.
bool ChooseItemsDialog::withinLimits() const {
    int selected = static_cast<int>(list_->selectedItems().size());
    return (request_.minimum < 0 || selected >= request_.minimum) &&
           (request_.maximum < 0 || selected <= request_.maximum);
}

void ChooseItemsDialog::selectionChanged() {
    counts_->setText(QStringLiteral("%1 of %2 items selected.").arg(list_->selectedItems().size()).arg(list_->count()));
    getItem(1)->setEnabled(withinLimits());
}

// The indexes come in the order shown, not in ascending order: with Sword (0) and Axe (1) both
// selected the result is {1, 0}.
std::vector<int> ChooseItemsDialog::chosen() const {
    std::vector<int> indexes;
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->isSelected())
            indexes.push_back(list_->item(row)->data(IndexRole).toInt());
    return indexes;
}

// Checks the limits again for an OK that does not come from the button; returning true here leaves
// the dialog open.
bool ChooseItemsDialog::OnCommand(int id) {
    if (id == 1 && !withinLimits())
        return true;
    return DialogObject::OnCommand(id);
}

// ---- "GetItemRef" and "SetValue"

PickOneDialog::PickOneDialog(QWidget* parent, const char* templateName, int helpContext, const std::string& title,
                             const std::string& prompt, const std::vector<std::string>& rows, int initial)
    : DialogObject(templateName, parent, helpContext) {
    setWindowTitle(toQ(title));
    auto* layout = new QVBoxLayout(this);
    // GetItemRef passes no prompt, and then no empty label takes up space above the list.
    if (!prompt.empty()) {
        auto* label = new QLabel(toQ(prompt), this);
        label->setWordWrap(true);
        setControlId(label, PromptId);
        layout->addWidget(label);
    }
    list_ = new QListWidget(this);
    setControlId(list_, ListId);
    fillSorted(list_, rows);
    layout->addWidget(list_, 1);
    layout->addLayout(buttonRow(this, {{1, "OK"}, {2, "Cancel"}, {99, "&Help"}}));
    resize(320, 300);
    // OK starts disabled and is enabled by a row change. The connection must therefore precede the
    // loop below, whose setCurrentRow enables it for an initial choice.
    getItem(1)->setEnabled(false);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { getItem(1)->setEnabled(row >= 0); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(1); });
    // After sorting, the wanted index can sit in a different row, so the row is searched by its
    // stored index. With initial at -1 the loop does not run and nothing is preselected.
    for (int row = 0; initial >= 0 && row < list_->count(); ++row)
        if (list_->item(row)->data(IndexRole).toInt() == initial)
            list_->setCurrentRow(row);
}

int PickOneDialog::chosen() const {
    QListWidgetItem* item = list_->currentItem();
    return item ? item->data(IndexRole).toInt() : -1;
}

bool PickOneDialog::OnCommand(int id) {
    if (id == 1 && chosen() < 0)
        return true;
    return DialogObject::OnCommand(id);
}

// ---- "Items in %s for %s"

SatisfyCategoryWindow::SatisfyCategoryWindow(QWidget* parent, SatisfyCategoryDialog& session)
    : DialogObject("satisfyItemCat", parent, SatisfyCategoryHelpContext), session_(session) {
    setWindowTitle(toQ(session.title()));
    count_ = new QLabel(this);
    setControlId(count_, CountId);
    list_ = new QListWidget(this);
    setControlId(list_, ListId);
    // Each candidate is drawn as its row in the list is (with the values it has or would be added
    // with), in the core's (name) order.
    auto* rows = new ListRowDelegate(list_);
    rows->setTreeLines(false);
    // Row 0 stands for the whole list here; without a sheet the delegate is left without a game
    // system.
    if (FileInfo* sheet = session.rowContext(0).sheet)
        rows->setGameSystem(sheet->gameSystem);
    list_->setItemDelegate(rows);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(count_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttonRow(this, {{AddId, "&Add"}, {ShowId, "&Show"}, {2, "Close"}, {99, "&Help"}}));
    resize(360, 320);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(AddId); });
}

bool SatisfyCategoryWindow::OnInitDialog() {
    showRows(session_.selectedRow());
    // The opening size becomes the smallest one, so the window can only be enlarged.
    setMinimumSize(size());
    center();
    return true;
}

void SatisfyCategoryWindow::showRows(int selected) {
    // A label without a buddy would show the ampersand itself, so it is taken out.
    count_->setText(toQ(session_.countLine()).remove(QLatin1Char('&')));
    list_->clear();
    const std::vector<std::string> names = session_.rows();
    for (size_t i = 0; i < names.size(); ++i) {
        auto* row = new QListWidgetItem(toQ(names[i]));
        // The item's address is stored as a number under Qt::UserRole. The list is not sorted, so
        // row i stays the session's row i, which add and rowContext rely on.
        row->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(
                                       reinterpret_cast<intptr_t>(session_.shownItem(static_cast<int>(i)))));
        list_->addItem(row);
    }
    // When the last of five rows (4) is gone, 4 is clamped to 3, and -1 becomes 0. The test is
    // needed because clamp requires a lower bound no greater than the upper one, and an empty list
    // would give 0 and -1.
    if (list_->count() > 0)
        list_->setCurrentRow(std::clamp(selected, 0, list_->count() - 1));
    getItem(AddId)->setEnabled(list_->count() > 0);
    getItem(ShowId)->setEnabled(list_->count() > 0);
}

bool SatisfyCategoryWindow::OnCommand(int id) {
    switch (id) {
    case AddId:
        // A false result from add closes the window after the changes are shown; otherwise the
        // rows are read again, also when no row was current.
        if (list_->currentRow() >= 0 && !session_.add(list_->currentRow())) {
            showSatisfiedChanges(session_.rowContext(0).sheet);
            done(1);
            return true;
        }
        showSatisfiedChanges(session_.rowContext(0).sheet);
        showRows(session_.selectedRow());
        return true;
    case ShowId: {
        SatisfyCategoryDialog::RowContext row = session_.rowContext(list_->currentRow());
        if (row.item) {
            showRequirements(this, row.sheet, row.list, row.item, false, row.chain);
            // The session is brought up to date after the requirements dialog, before showRows
            // reads its rows.
            session_.refresh();
            showRows(list_->currentRow());
        }
        return true;
    }
    case 2:
        session_.close();
        done(1);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

// ---- running them

std::optional<std::vector<int>> runChooseItems(QWidget* owner, const ChooseItemsRequest& request) {
    ChooseItemsDialog dialog(owner, request);
    // Cancel gives nullopt, which differs from an empty vector: OK with nothing selected, where
    // the minimum permits it.
    if (dialog.doModal() != 1)
        return std::nullopt;
    return dialog.chosen();
}

int runGetItemRef(QWidget* owner, const ItemRefRequest& request) {
    PickOneDialog dialog(owner, "GetItemRef", request.helpContext, request.title, {}, request.items);
    return dialog.doModal() == 1 ? dialog.chosen() : -1;
}

int runSetValue(QWidget* owner, const SetValueRequest& request) {
    // With the context "Strength" the title is "Set Value: Strength" and the prompt gets
    // "Strength" as its first line.
    std::string title = request.context.empty() ? std::string("Set Value") : "Set Value: " + request.context;
    std::string prompt = request.context.empty() ? request.prompt : request.context + "\n" + request.prompt;
    PickOneDialog dialog(owner, "SetValue", request.helpContext, title, prompt, request.values, request.initial);
    return dialog.doModal() == 1 ? dialog.chosen() : -1;
}

bool runSatisfyCategoryWindow(QWidget* owner, SatisfyCategoryDialog& session) {
    SatisfyCategoryWindow window(owner, session);
    window.doModal();
    // The window can be left in other ways than by its Close command, which ends the session
    // itself, so a session still running is closed here.
    if (!session.ended())
        session.close();
    return true;
}

void installHostDialogs() {
    ChoiceDialogs dialogs;
    dialogs.chooseItems = [](const ChooseItemsRequest& request) { return runChooseItems(askingWindow(), request); };
    dialogs.getItemRef = [](const ItemRefRequest& request) { return runGetItemRef(askingWindow(), request); };
    dialogs.setValue = [](const SetValueRequest& request) { return runSetValue(askingWindow(), request); };
    dialogs.runSatisfyCategory = [](SatisfyCategoryDialog& session) {
        return runSatisfyCategoryWindow(askingWindow(), session);
    };
    setChoiceDialogs(std::move(dialogs));
}

}  // namespace scrivan
