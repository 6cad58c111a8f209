// The sort dialog and the Sort command.
#include "gui/dialogs/list_sort_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/platform/run_dialog.h"
#include "rules/list_sort.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Asks for a sort key and a direction, then sorts one chain of list items by them. sortListCommand
// finds the chain that holds the caret item, runs ListSortDialog and reads key() and reverse()
// only after doModal has returned 1. The dialog itself sorts nothing: a click on a key or on
// Reverse Order is dispatched to OnCommand as the control's id, which records the choice.
constexpr int SortHelpContext = 148;
constexpr int ReverseId = 106;

}  // namespace

ListSortDialog::ListSortDialog(QWidget* parent) : DialogObject("sortDlg", parent, SortHelpContext), key_(SortKeyName) {
    setWindowTitle(QStringLiteral("Sort"));
    auto* keys = new QGroupBox(QStringLiteral("Sort By"), this);
    auto* keyColumn = new QVBoxLayout(keys);
    const std::pair<int, const char*> labels[] = {{SortKeyName, "&Name"},   {SortKeyClass, "Cl&ass"},
                                                  {SortKeyCost, "C&ost"},   {SortKeyLevel, "&Level"},
                                                  {SortKeyCategory, "&Category"}};
    for (auto [id, text] : labels) {
        auto* button = new QRadioButton(QString::fromUtf8(text), keys);
        setControlId(button, id);
        // The button's id is the key value itself, so OnCommand can store it as it comes. The
        // lambda keeps its own copy of id because the loop variable is gone by the time of a
        // click.
        connect(button, &QRadioButton::clicked, this, [this, id = id] { dispatchCommand(id); });
        keyColumn->addWidget(button);
    }
    auto* reverse = new QCheckBox(QStringLiteral("&Reverse Order"), this);
    setControlId(reverse, ReverseId);
    connect(reverse, &QCheckBox::clicked, this, [this] { dispatchCommand(ReverseId); });

    auto* left = new QVBoxLayout;
    left->addWidget(keys);
    left->addWidget(reverse);
    auto* buttons = new QVBoxLayout;
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

bool ListSortDialog::OnInitDialog() {
    key_ = SortKeyName;
    reverse_ = false;
    setCheck(SortKeyName, true);
    setCheck(ReverseId, false);
    center();
    return true;
}

bool ListSortDialog::OnCommand(int id) {
    // Relies on the key ids lying between SortKeyName and SortKeyCategory with no other control's
    // id among them; an id that is neither a key nor ReverseId goes on to the base class.
    if (id >= SortKeyName && id <= SortKeyCategory) {
        key_ = id;
        return true;
    }
    if (id == ReverseId) {
        reverse_ = isChecked(ReverseId);
        return true;
    }
    return DialogObject::OnCommand(id);
}

bool sortListCommand(QWidget* owner, FileInfo* sheet, ListWindow* list, const ListToolView& view) {
    ListItem* caret = view.caretItem ? view.caretItem() : nullptr;
    if (!caret || !list)
        return false;
    ListSortDialog dialog(owner);
    if (dialog.doModal() != 1)
        return false;
    // A reference to the head pointer, not a copy: the sort may put another item first, and the
    // parent or the list must then start from it. selectOnly below also gets the head as it stands
    // after the sort.
    ListItem*& chain = caret->parent ? caret->parent->children : list->items;
    if (sortItems(sheet, chain, dialog.key(), dialog.reverse(), true) == 0)
        return false;
    if (view.refreshRows)
        view.refreshRows();
    if (view.selectOnly)
        view.selectOnly(chain);
    return true;
}

}  // namespace scrivan
