// The two requirement dialogs over the core's rows, and what satisfying changes on screen.
#include "gui/dialogs/requirements_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <set>

#include "base/messages.h"
#include "base/record_notice.h"
#include "base/registry_settings.h"
#include "files/help_files.h"
#include "gui/dialogs/host_dialogs.h"
#include "gui/dialogs/list_summary_dialog.h"
#include "gui/platform/run_dialog.h"
#include "items/dialog_field_values.h"
#include "rules/list_view.h"
#include "rules/requirement_check.h"
#include "rules/satisfy_requirements.h"
#include "script/script_host.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The tab stop of the rows: the mark, then the description from 8 dialog units on.
constexpr int TabStopPixels = 16;

QString toQ(const std::string& text) { return QString::fromStdString(text); }

// Draws "mark\ttext" rows with the text at the tab stop.
class TabStopDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style draws the row with its text cleared, so background, selection and focus look as
    // usual. The text is then painted by hand in two pieces, because the mark and the description
    // start at different places.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        QString text = base.text;
        base.text.clear();
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        // For "*\tText" the mark is drawn 4 pixels in from the row's left edge and "Text" 16
        // pixels further, at 20. A row without a tab is drawn whole from the first position.
        qsizetype tab = text.indexOf(QLatin1Char('\t'));
        painter->save();
        // The style no longer draws the text, so the colour for a selected row has to be picked
        // here.
        painter->setPen(base.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
        QRect area = option.rect.adjusted(4, 0, -2, 0);
        int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
        if (tab < 0) {
            painter->drawText(area, flags, text);
        } else {
            painter->drawText(area, flags, text.left(tab));
            painter->drawText(area.adjusted(TabStopPixels, 0, 0, 0), flags, text.mid(tab + 1));
        }
        painter->restore();
    }
};

// Adds the buttons in the order given and keeps them at the left, as the stretch takes the
// remaining width. The returned row has no parent until the caller puts it into a layout with
// addLayout.
QHBoxLayout* buttonRow(DialogObject* dialog, std::initializer_list<std::pair<int, const char*>> buttons) {
    auto* row = new QHBoxLayout;
    for (const auto& [id, text] : buttons)
        row->addWidget(dialog->addButton(id, QString::fromUtf8(text)));
    row->addStretch(1);
    return row;
}

// The text shown for a row in the edit under the list: without the mark and the tab.
QString shownText(const std::string& row) {
    // Both "*\tText" and "\tText" become "Text". The mark has to go first, since the tab is looked
    // for at the start of what remains, and at most one of each is removed.
    QString text = toQ(row);
    if (text.startsWith(QLatin1Char('*')))
        text.remove(0, 1);
    if (text.startsWith(QLatin1Char('\t')))
        text.remove(0, 1);
    return text;
}

// Holds the dialog that refreshCheckAllDialog reaches. OnInitDialog sets it; closing and the
// destructor clear it. It is null while no such dialog is open.
QPointer<UnsatisfiedRequirementsDialog>& openCheckAllDialog() {
    static QPointer<UnsatisfiedRequirementsDialog> dialog;
    return dialog;
}

// Returns 1 when the field took the value and 0 for a null field or a refused value. In the two
// refused cases the sheet is not marked as modified and no script hook runs.
int setFieldFromSatisfy(FileInfo* sheet, DialogField* field, const std::string& text) {
    if (!field)
        return 0;
    FieldValueResult result = setFieldValue(sheet, *field, text, true, false);
    if (!result.taken)
        return 0;
    markModified(sheet, 1);
    // The sheet is already marked as modified when the script hook hears of the change. A hook
    // that is not set is passed over.
    if (auto changed = scriptHostHooks().dialogFieldChanged)
        changed(sheet, field);
    return 1;
}

}  // namespace

// Both dialogs call this once their satisfying is done and before they collect or evaluate their
// rows again, so that whatever the hooks change is already in place by then.
void showSatisfiedChanges(FileInfo* sheet) {
    if (!sheet)
        return;
    ScriptHostHooks& hooks = scriptHostHooks();
    if (hooks.listChanged)
        for (int i = 0; i < sheet->listCount; ++i)
            hooks.listChanged(&sheet->lists[i], nullptr);
    // Satisfying adds to any list of the sheet, a dialog's list field as well: every list box of
    // the sheet shows its rows again.
    refreshListViews(sheet);
    // Comes last, when the lists have been reported and their views refreshed.
    if (hooks.sheetModified)
        hooks.sheetModified(sheet);
}

// ---- "Requirements"

RequirementsDialog::RequirementsDialog(QWidget* parent, FileInfo* sheet, ListWindow* list, ListItem* item,
                                       bool addMode, const SatisfyChain* chain)
    : DialogObject("showPrereqDlg", parent, RequirementsHelpContext), sheet_(sheet), list_(list), item_(item),
      addMode_(addMode), chain_(chain) {
    // The constructor only makes the widgets. The rows come from fill() and reach the list box in
    // OnInitDialog.
    setWindowTitle(QStringLiteral("Requirements"));
    auto* name = new QLabel(item ? toQ(item->name) : QString(), this);
    setControlId(name, ItemNameId);
    listBox_ = new QListWidget(this);
    // setItemDelegate does not take ownership, so the list box is given as parent to delete the
    // delegate with itself.
    listBox_->setItemDelegate(new TabStopDelegate(listBox_));
    setControlId(listBox_, ListId);
    legend_ = new QLabel(QStringLiteral("*Unsatisfied Requirement"), this);
    setControlId(legend_, LegendId);
    rowText_ = new QLineEdit(this);
    rowText_->setReadOnly(true);
    setControlId(rowText_, RowTextId);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(listBox_, 1);
    layout->addWidget(rowText_);
    layout->addWidget(legend_);
    // OnCommand handles 1 and 2 itself, while 99 falls through to DialogObject.
    layout->addLayout(buttonRow(this, {{1, "OK"}, {2, "Cancel"}, {99, "&Help"}}));
    layout->addLayout(buttonRow(this, {{SatisfyId, "&Satisfy"}, {SummaryId, "S&ummary"}, {SatisfyAllId, "Satisfy &All"}}));
    resize(440, 320);

    // Follows the user's moves in the list. showRows blocks this signal while it rebuilds, so code
    // that calls showRows has to bring the row's controls up to date itself.
    connect(listBox_, &QListWidget::currentRowChanged, this, [this] { rowChanged(); });
    // A double click acts as Satisfy, on the same condition that enables the button.
    connect(listBox_, &QListWidget::itemDoubleClicked, this, [this] {
        if (rows_.canSatisfy(listBox_->currentRow()))
            satisfy();
    });
}

// Has to run before the dialog is shown, because OnInitDialog reads rows_ without filling it.
// showRequirements keeps that order.
bool RequirementsDialog::fill() { return rows_.fill(sheet_, list_, item_, addMode_); }

bool RequirementsDialog::disallowed() const { return settingOn(setting::DisallowIfNotSatisfied); }

// The list box is filled before a row is selected, since selectRow ignores a row that the list box
// does not have.
bool RequirementsDialog::OnInitDialog() {
    showRows();
    selectRow(0);
    updateButtons();
    // With no rows selectRow(0) returns early and rowChanged does not run, so Satisfy has to be
    // disabled here.
    if (rows_.rows().empty())
        getItem(SatisfyId)->setEnabled(false);
    // The opening size becomes the smallest one: the user can enlarge the dialog but not shrink it
    // below this.
    setMinimumSize(size());
    center();
    return true;
}

void RequirementsDialog::showRows() {
    // clear() and setCurrentRow would otherwise call rowChanged in the middle of the rebuild. The
    // blocker ends with the method.
    QSignalBlocker quiet(listBox_);
    // Read before clear(), which leaves no current row. The index is restored only if it still
    // exists: row 4 is dropped when just 4 rows remain.
    int current = listBox_->currentRow();
    listBox_->clear();
    for (const PrereqRow& row : rows_.rows())
        listBox_->addItem(toQ(row.text()));
    legend_->setVisible(rows_.anyMarked());
    if (current >= 0 && current < listBox_->count())
        listBox_->setCurrentRow(current);
}

// rowChanged is called explicitly because setCurrentRow emits nothing when the row is already
// current, as it may be after showRows restored it silently. When the row does change, rowChanged
// runs twice with the same result.
void RequirementsDialog::selectRow(int row) {
    if (row < 0 || row >= listBox_->count())
        return;
    listBox_->setCurrentRow(row);
    rowChanged();
}

void RequirementsDialog::rowChanged() {
    // With no current row this is -1, and the edit under the list is emptied.
    int row = listBox_->currentRow();
    getItem(SatisfyId)->setEnabled(rows_.canSatisfy(row));
    rowText_->setText(row >= 0 && row < static_cast<int>(rows_.rows().size())
                          ? shownText(rows_.rows()[static_cast<size_t>(row)].text())
                          : QString());
}

// These two buttons depend on the state of all rows, not on the selected one, so this has to
// follow reevaluate().
void RequirementsDialog::updateButtons() {
    getItem(SatisfyAllId)->setEnabled(!rows_.allSatisfied());
    getItem(1)->setEnabled(rows_.okAllowed(disallowed()));
}

// Satisfies the selected row, lets the sheet's windows and the "Unsatisfied Requirements" dialog
// catch up, then evaluates and lists the rows again. On success the selection moves to the first
// row still unsatisfied; otherwise it stays for another try.
void RequirementsDialog::satisfy() {
    int row = listBox_->currentRow();
    if (!rows_.canSatisfy(row))
        return;
    bool done = rows_.satisfyRow(row, chain_);
    showSatisfiedChanges(sheet_);
    // This dialog may have been opened from "Unsatisfied Requirements", whose list would otherwise
    // still show the old state underneath.
    refreshCheckAllDialog();
    // Evaluated after the hooks in showSatisfiedChanges have run, so the marks reflect what they
    // changed too.
    rows_.reevaluate();
    showRows();
    if (done) {
        std::optional<int> next = rows_.firstUnsatisfiedRow();
        if (next) {
            selectRow(*next);
        } else {
            // Nothing is left to satisfy, so the button goes off and the keyboard focus moves to
            // the list.
            getItem(SatisfyId)->setEnabled(false);
            listBox_->setFocus();
        }
    } else {
        // showRows restored the row with signals blocked, so Satisfy and the row's text are
        // brought up to date here.
        rowChanged();
    }
    updateButtons();
}

void RequirementsDialog::satisfyAll() {
    // Remembered as an index. selectRow ignores it if the list has become shorter than that.
    int row = listBox_->currentRow();
    rows_.satisfyEverything(chain_);
    showSatisfiedChanges(sheet_);
    refreshCheckAllDialog();
    rows_.reevaluate();
    showRows();
    selectRow(row);
    updateButtons();
    listBox_->setFocus();
}

bool RequirementsDialog::OnCommand(int id) {
    switch (id) {
    case 1:
        // Checked here as well as in updateButtons, so command 1 is refused however it arrives.
        // Returning true counts it as handled and leaves the dialog open.
        if (!rows_.okAllowed(disallowed()))
            return true;
        done(1);
        return true;
    case 2: done(2); return true;
    case SatisfyId: satisfy(); return true;
    case SatisfyAllId: satisfyAll(); return true;
    case SummaryId:
        if (list_)
            showListSummary(this, sheet_, list_);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

// False stands for a failed fill() as well as for any closing other than OK, so a caller cannot
// tell these apart.
bool showRequirements(QWidget* owner, FileInfo* sheet, ListWindow* list, ListItem* item, bool addMode,
                      const SatisfyChain* chain) {
    RequirementsDialog dialog(owner, sheet, list, item, addMode, chain);
    if (!dialog.fill())
        return false;
    return dialog.doModal() == 1;
}

// ---- "Unsatisfied Requirements"

UnsatisfiedRequirementsDialog::UnsatisfiedRequirementsDialog(QWidget* parent, FileInfo* sheet)
    : DialogObject("checkAllPrereqDlg", parent, UnsatisfiedRequirementsHelpContext), sheet_(sheet) {
    setWindowTitle(QStringLiteral("Unsatisfied Requirements"));
    count_ = new QLabel(this);
    setControlId(count_, CountId);
    listBox_ = new QListWidget(this);
    setControlId(listBox_, ListId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(count_);
    layout->addWidget(listBox_, 1);
    // ShowId is 1, the id that OK has in the other dialog. Command 1 therefore opens the selected
    // row here and does not close anything.
    layout->addLayout(buttonRow(this, {{ShowId, "&Show"}, {SatisfyId, "S&atisfy"}, {SatisfyAllId, "Satisfy A&ll"},
                                       {SummaryId, "S&ummary"}, {2, "Close"}, {99, "&Help"}}));
    resize(460, 320);
    connect(listBox_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(ShowId); });
}

// A QPointer turns null only once the base destructors run, so the entry is cleared earlier by
// hand. The comparison leaves an entry alone that belongs to another instance.
UnsatisfiedRequirementsDialog::~UnsatisfiedRequirementsDialog() {
    if (openCheckAllDialog() == this)
        openCheckAllDialog() = nullptr;
}

// The dialog registers itself after its first fill, so refreshCheckAllDialog does not find it
// before then.
bool UnsatisfiedRequirementsDialog::OnInitDialog() {
    refresh();
    openCheckAllDialog() = this;
    center();
    return true;
}

void UnsatisfiedRequirementsDialog::refresh() {
    showBusyCursor(true);
    // Replaces the vector, so a pointer obtained from selectedRow() is no longer valid after a
    // refresh.
    rows_ = unsatisfiedRows(checkAllRequirements(sheet_));
    showBusyCursor(false);
    int current = listBox_->currentRow();
    listBox_->clear();
    for (const UnsatisfiedRow& row : rows_)
        listBox_->addItem(toQ(row.text));
    count_->setText(toQ(unsatisfiedCountText(rows_.size())));
    bool any = !rows_.empty();
    for (int id : {static_cast<int>(ShowId), static_cast<int>(SatisfyId), static_cast<int>(SatisfyAllId),
                   static_cast<int>(SummaryId)})
        getItem(id)->setEnabled(any);
    // Keeps the selection near its old place: row 5 becomes 2 when 3 rows are left, and -1 becomes
    // 0. The check for rows is needed because clamp may not be called with an upper bound of -1
    // below the lower bound 0.
    if (any)
        listBox_->setCurrentRow(std::clamp(current, 0, listBox_->count() - 1));
}

// The pointer leads into rows_ and holds until the next refresh(). It is null when no row is
// current.
const UnsatisfiedRow* UnsatisfiedRequirementsDialog::selectedRow() const {
    int row = listBox_->currentRow();
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row)] : nullptr;
}

void UnsatisfiedRequirementsDialog::show() {
    const UnsatisfiedRow* row = selectedRow();
    if (!row)
        return;
    if (row->record.item) {
        // Satisfying in that dialog refreshes this one and replaces rows_, so row must not be used
        // after this call.
        showRequirements(this, sheet_, row->record.list, row->record.item, false, nullptr);
        return;
    }
    std::string caption = row->record.list ? std::string(row->record.list->name.view()) : std::string();
    // The message is passed as an argument to "%s", so a percent sign in it is shown as it is.
    showMessageBox(caption.c_str(), 0, "%s", row->record.message.c_str());
}

// Collects the item's unsatisfied elements and satisfies them; when the collecting fails, the
// second step is skipped. A row without an item, such as a list check, has nothing to satisfy and
// gives false.
bool UnsatisfiedRequirementsDialog::satisfyRecord(const UnsatisfiedRecord& record) {
    if (!record.item)
        return false;
    PrereqElement* elements = nullptr;
    bool all = unsatisfiedPrereqs(sheet_, record.list, record.item, elements) &&
               satisfyAll(sheet_, record.list, record.item, elements, nullptr);
    // Reached on success and failure alike, so the collected elements are released either way.
    freePrereqChain(elements);
    return all;
}

bool UnsatisfiedRequirementsDialog::OnCommand(int id) {
    switch (id) {
    case ShowId: show(); return true;
    case SatisfyId:
        if (const UnsatisfiedRow* row = selectedRow()) {
            // A copy, because the row itself lives in rows_, which refresh() replaces. The result
            // is not needed: a requirement that still fails turns up again in the refreshed list.
            UnsatisfiedRecord record = row->record;
            satisfyRecord(record);
            showSatisfiedChanges(sheet_);
            refresh();
        }
        return true;
    case SatisfyAllId: {
        // Satisfying a row adds items, and an added item's script may delete the item of a row
        // still to come: that row is passed over.
        std::set<const void*> gone;
        // Set up before the first row is satisfied, so that a deletion caused by any of them is
        // noted.
        RecordWatch watch([&gone](RecordKind kind, const void* record) {
            if (kind == RecordKind::Item || kind == RecordKind::ItemUnlinked)
                gone.insert(record);
        });
        // The loop runs over a copy, so replacing rows_ meanwhile does not disturb it. The screen
        // and the list are refreshed once after the loop, not for each row.
        std::vector<UnsatisfiedRow> all = rows_;
        for (const UnsatisfiedRow& row : all)
            if (!gone.count(row.record.item))
                satisfyRecord(row.record);
        showSatisfiedChanges(sheet_);
        refresh();
        return true;
    }
    case SummaryId:
        // A row without an item or a list has no summary to show, and the command then does
        // nothing.
        if (const UnsatisfiedRow* row = selectedRow(); row && row->record.item && row->record.list)
            showListSummary(this, sheet_, row->record.list);
        return true;
    case 2:
        openCheckAllDialog() = nullptr;
        done(2);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

int checkAllPrereqDlg(QWidget* owner, FileInfo* sheet) {
    UnsatisfiedRequirementsDialog dialog(owner, sheet);
    return dialog.doModal();
}

void refreshCheckAllDialog() {
    if (UnsatisfiedRequirementsDialog* dialog = openCheckAllDialog())
        dialog->refresh();
}

// This registration is how the core gets to setFieldFromSatisfy, which is not visible outside this
// source. Until it has run, satisfying does not reach that function.
void installRequirementDialogs() {
    setFieldValueSetter(setFieldFromSatisfy);
    installHostDialogs();
}

}  // namespace scrivan
