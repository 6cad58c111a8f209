// The list summary dialog.
#include "gui/dialogs/list_summary_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "base/text.h"
#include "rules/list_summary.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Shows the summary of one list in a modal dialog and lets the user switch to another list of the
// sheet. Both the opening and a choice in the combo go through showList, which has the items
// summarised, turns each tab-separated line into a row and records the list in list_. OnInitDialog
// gathers the combo's entries, each carrying its ListWindow pointer, so a choice leads straight to
// its list without a search by name.
constexpr int SummaryHelpContext = 158;

QString qText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ListSummaryDialog::ListSummaryDialog(QWidget* parent, FileInfo* sheet, ListWindow* list)
    : DialogObject("listSummaryDlg", parent, SummaryHelpContext), sheet_(sheet), list_(list) {
    setWindowTitle(QStringLiteral("List Summary"));
    rows_ = new QTreeWidget(this);
    rows_->setColumnCount(2);
    rows_->setHeaderHidden(true);
    rows_->setRootIsDecorated(false);
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setControlId(rows_, 101);
    count_ = new QLabel(this);
    setControlId(count_, 102);
    lists_ = new QComboBox(this);
    setControlId(lists_, 103);
    auto* listsLabel = new QLabel(QStringLiteral("&Lists:"), this);
    listsLabel->setBuddy(lists_);
    auto* layout = new QGridLayout(this);
    layout->addWidget(rows_, 0, 0, 1, 3);
    layout->addWidget(count_, 1, 0, 1, 3);
    layout->addWidget(listsLabel, 2, 0);
    layout->addWidget(lists_, 2, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    layout->addLayout(buttons, 2, 2);
    resize(360, 320);
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex in
    // OnInitDialog does not summarise the list a second time.
    connect(lists_, &QComboBox::activated, this, [this](int row) {
        showList(static_cast<ListWindow*>(lists_->itemData(row).value<void*>()));
    });
}

bool ListSummaryDialog::OnInitDialog() {
    showList(list_);
    // The sheet's lists, then the lists of its dialogs' list fields, in sorted order.
    std::vector<std::pair<QString, ListWindow*>> entries;
    if (sheet_) {
        for (int i = 0; i < sheet_->listCount; ++i)
            entries.emplace_back(qText(sheet_->lists[static_cast<size_t>(i)].name.str()),
                                 &sheet_->lists[static_cast<size_t>(i)]);
        // A field counts only when it is of kind FieldList and has a list; without the second test
        // a null pointer would be read for its name.
        for (int d = 0; d < sheet_->dialogCount; ++d)
            for (DialogField* field = sheet_->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
                if (field->kind == FieldList && field->list)
                    entries.emplace_back(qText(field->list->name.str()), field->list);
    }
    // Being stable, the sort keeps the order of gathering for names that differ only in case: a
    // sheet list "gear" stays ahead of a dialog field's "Gear".
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return compareNoCaseText(a.first.toStdString(), b.first.toStdString()) < 0;
    });
    // The pointer is stored as void* because the activated handler reads it back as exactly that
    // type. The entries point into the sheet's own records, which must not move while the dialog
    // is open.
    for (const auto& [name, list] : entries)
        lists_->addItem(name, QVariant::fromValue<void*>(list));
    if (list_)
        for (int row = 0; row < lists_->count(); ++row)
            if (equalsNoCase(lists_->itemText(row).toStdString(), list_->name.view())) {
                lists_->setCurrentIndex(row);
                break;
            }
    center();
    return true;
}

void ListSummaryDialog::showList(ListWindow* list) {
    if (!list)
        return;
    // Nothing has been touched yet, so when there is no summary the dialog keeps its earlier rows,
    // count, title and list_ together.
    std::optional<ListSummary> summary = summariseList(list->items);
    if (!summary)
        return;
    list_ = list;
    rows_->clear();
    for (const std::string& line : summaryLines(*summary)) {
        QStringList columns = qText(line).split(QLatin1Char('\t'));
        auto* row = new QTreeWidgetItem(rows_, columns);
        row->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    }
    count_->setText(qText(summaryStatus(*summary)));
    setWindowTitle(qText(list->name.str()));
}

QStringList ListSummaryDialog::lines() const {
    QStringList out;
    // Puts back the tab that showList split on, so a line with a single tab comes out as
    // summaryLines gave it.
    for (int i = 0; i < rows_->topLevelItemCount(); ++i)
        out << rows_->topLevelItem(i)->text(0) + QLatin1Char('\t') + rows_->topLevelItem(i)->text(1);
    return out;
}

QString ListSummaryDialog::countLine() const { return count_->text(); }

void showListSummary(QWidget* owner, FileInfo* sheet, ListWindow* list) {
    ListSummaryDialog dialog(owner, sheet, list);
    dialog.doModal();
}

}  // namespace scrivan
