// The script dialog's widgets: made from the core controls, read back into them at every press.
#include "gui/dialogs/script_dialog_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/dialogs/match_controls.h"
#include "gui/platform/run_dialog.h"
#include "script/match_controls.h"
#include "script/script_dialog.h"
#include "script/script_keywords.h"

namespace scrivan {
namespace {

// Builds Qt widgets for the controls of a core script dialog, runs the window modally and hands
// back the core's result. The constructor lays the controls out in their order and keeps one
// widgets_ entry per control, so both sides share an index. A press copies the widgets' values
// into the controls and then asks the core whether the dialog ends. Widgets are filled from the
// core once, when they are made; afterwards values flow from the widgets to the core.
constexpr int MaxShownRows = 10;
constexpr int MaxEntryWidth = 600;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Counts between 1 and 10 rows and adds one spare. With a font height of 16, 3 rows give 4 * 18 +
// 4 = 76 pixels, an empty list is as high as one row at 40, and 25 rows stop at 202.
int listHeight(const QWidget* widget, int rows) {
    return (std::min(std::max(rows, 1), MaxShownRows) + 1) * (widget->fontMetrics().height() + 2) + 4;
}

// Measures the longest row, with 20 pixels per level of depth. A text of 100 pixels at depth 2
// with extra 24 gives 164, and 194 with the final 30. The result lies between 80 and 630.
int widestRow(const QWidget* widget, const ScriptControl& control, int extra) {
    int widest = 50;
    for (const ScriptControlRow& row : control.rows)
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(qt(row.text)) + extra + row.depth * 20);
    return std::min(widest, MaxEntryWidth) + 30;
}

QWidget* makeCombo(const ScriptControl& control, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(control.kind == ScEditCombo);
    for (const ScriptControlRow& row : control.rows)
        combo->addItem(qt(row.text), row.value);
    combo->setMaxVisibleItems(MaxShownRows + 2);
    // Set after the rows are in, because Qt makes the first row current by itself when it is added
    // to an empty combo box. With no selected row, -1 leaves the box blank.
    combo->setCurrentIndex(control.selectedRows.empty() ? -1 : control.selectedRows.front());
    // Has to follow setCurrentIndex, which writes the row's own text into the edit.
    if (control.kind == ScEditCombo)
        combo->setEditText(qt(control.editText));
    combo->setMinimumWidth(widestRow(combo, control, 8));
    return combo;
}

QWidget* makeList(const ScriptControl& control, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode((control.flags & ControlMultipleSelection) ? QAbstractItemView::MultiSelection
                                                                       : QAbstractItemView::SingleSelection);
    for (const ScriptControlRow& row : control.rows)
        list->addItem(qt(row.text));
    // item() gives null for a row that the list does not have, and such a selection is skipped.
    for (int row : control.selectedRows)
        if (QListWidgetItem* item = list->item(row))
            item->setSelected(true);
    // NoUpdate moves the keyboard position alone. Without it, making the row current could change
    // the selection just set.
    if (!control.selectedRows.empty())
        list->setCurrentRow(control.selectedRows.front(), QItemSelectionModel::NoUpdate);
    list->setFixedSize(widestRow(list, control, 8), listHeight(list, static_cast<int>(control.rows.size())));
    return list;
}

// Turns the flat rows into a tree. parents holds the open ancestors of the row in hand, so the
// rows have to come parent first, with a depth no greater than the number of ancestors marked
// hasChildren.
QWidget* makeTree(const ScriptControl& control, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    std::vector<QTreeWidgetItem*> parents;
    for (size_t row = 0; row < control.rows.size(); ++row) {
        const ScriptControlRow& entry = control.rows[row];
        // Cuts the ancestors back to the row's depth. For depths 0, 1, 1, 0 the two middle rows go
        // under the first, and the last one finds no ancestor left and becomes a top-level row.
        parents.resize(static_cast<size_t>(entry.depth));
        QTreeWidgetItem* item = parents.empty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parents.back());
        item->setText(0, qt(entry.text));
        // The index into control.rows travels with the item, since a tree item's position says
        // nothing about it. copyValuesIn reads it back.
        item->setData(0, Qt::UserRole, static_cast<int>(row));
        if (entry.hasChildren)
            parents.push_back(item);
        if (!control.selectedRows.empty() && control.selectedRows.front() == static_cast<int>(row))
            tree->setCurrentItem(item);
    }
    tree->expandAll();
    tree->setFixedSize(widestRow(tree, control, 24), listHeight(tree, static_cast<int>(control.rows.size())));
    return tree;
}

// One run of consecutive script buttons and the row that holds it.
struct ButtonRun {
    QHBoxLayout* row = nullptr;
    std::vector<QPushButton*> buttons;
};

constexpr int ButtonGap = 4;
constexpr int RunSpacing = 8;  // between a run of buttons and the controls around it

// Buttons 60, 80 and 70 wide need 210 plus two gaps of 4, so 218.
int naturalWidth(const ButtonRun& run) {
    int width = ButtonGap * (static_cast<int>(run.buttons.size()) - 1);
    for (const QPushButton* button : run.buttons)
        width += button->sizeHint().width();
    return width;
}

// Each run gets one common width, its widest caption's, when the run fits the dialog's width at it,
// and is spread over that width: one button centred, several from edge to edge with equal gaps. A
// run that does not fit keeps each button's own width, 4 pixels apart from the left.
void spreadButtonRuns(const std::vector<ButtonRun>& runs, int controlsWidth) {
    // The width to fill is the largest of the controls' and all runs' natural widths, so a run at
    // its own widths has room.
    int width = controlsWidth;
    for (const ButtonRun& run : runs)
        width = std::max(width, naturalWidth(run));
    for (const ButtonRun& run : runs) {
        int common = 0;
        for (const QPushButton* button : run.buttons)
            common = std::max(common, button->sizeHint().width());
        int count = static_cast<int>(run.buttons.size());
        // Buttons of 60, 80 and 70 share 80 and need 248. With controls 300 wide they fit and are
        // spread; with controls 200 wide the dialog's width is 218 and they keep their own widths.
        bool fits = count * common + ButtonGap * (count - 1) <= width;
        // A single button gets this stretch and the one after the loop, which centres it.
        if (fits && count == 1)
            run.row->addStretch();
        for (int i = 0; i < count; ++i) {
            QPushButton* button = run.buttons[static_cast<size_t>(i)];
            button->setFixedWidth(fits ? common : button->sizeHint().width());
            if (fits && i > 0)
                run.row->addStretch();
            run.row->addWidget(button);
        }
        // For a run that does not fit, this takes the spare room at the right and keeps the
        // buttons at the left. Several fitting buttons get no stretch here, so the last one ends
        // at the edge.
        if (!fits || count == 1)
            run.row->addStretch();
    }
}

}  // namespace

// The window keeps a reference to the core dialog and writes into it, so the dialog has to outlive
// the window.
ScriptDialogWindow::ScriptDialogWindow(ScriptDialog& dialog, QWidget* parent)
    : DialogObject("scriptDialog", parent, 0), dialog_(dialog) {
    setObjectName("scriptDialog");
    setWindowTitle(qt(dialog.title));
    buildControls();
}

// Null for an index past the end, for a control that got no widget and for a widget that has been
// destroyed.
QWidget* ScriptDialogWindow::controlWidget(size_t index) const {
    return index < widgets_.size() ? widgets_[index].data() : nullptr;
}

// Gives null for a kind without a widget and for a match control whose core object is absent.
// buildControls accepts null and makes the buttons itself.
QWidget* ScriptDialogWindow::makeControl(ScriptControl& control, QWidget* parent) {
    switch (control.kind) {
    case ScText: {
        auto* label = new QLabel(qt(control.label), parent);
        // Keeps markup in a script's text from being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    }
    case ScCheckbox: {
        auto* box = new QCheckBox(qt(control.label), parent);
        // The third state is offered only when the box starts in it. A checkState of 2 is partial,
        // any other nonzero value is checked and 0 is unchecked.
        box->setTristate(control.checkState == 2);
        box->setCheckState(control.checkState == 2 ? Qt::PartiallyChecked : control.checkState ? Qt::Checked : Qt::Unchecked);
        return box;
    }
    case ScEditText: case ScNumber: {
        auto* edit = new QLineEdit(qt(control.editText), parent);
        edit->setFixedWidth(control.kind == ScEditText ? 200 : 50);
        return edit;
    }
    case ScCombobox: case ScDropdown: case ScEditCombo: return makeCombo(control, parent);
    case ScListbox: {
        auto* list = static_cast<QListWidget*>(makeList(control, parent));
        // A double click on a row counts as pressing OK and goes through press, so the values are
        // copied first.
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { press(DialogOkId); });
        return list;
    }
    case ScTreeList: {
        auto* tree = static_cast<QTreeWidget*>(makeTree(control, parent));
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            // Only a row without children acts as OK; on a parent, a double click does not end the
            // dialog.
            if (item && item->childCount() == 0)
                press(DialogOkId);
        });
        return tree;
    }
    case ScMatchbox: return dialog_.matchBox ? new MatchBox(dialog_.matchBox.get(), parent) : nullptr;
    case ScMatchlist: {
        auto* list = dialog_.matchList ? new MatchList(dialog_.matchList.get(), parent) : nullptr;
        if (list)
            list->setFixedHeight(listHeight(list, dialog_.matchList->rowCount()));
        return list;
    }
    default: return nullptr;
    }
}

// Places the controls in the grid from top to bottom. Labelled ones use two columns, others span
// both, and consecutive buttons share one row that is filled after the loop.
void ScriptDialogWindow::buildControls() {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    outer->addLayout(grid);
    std::vector<ButtonRun> runs;
    // inRun says that the previous control was a button. afterRun says that a run still needs its
    // gap below, which is added once a widget follows, so a run at the end gets none.
    bool inRun = false;
    bool afterRun = false;
    MatchBox* matchBox = nullptr;
    MatchList* matchList = nullptr;
    QWidget* firstFocus = nullptr;
    int gridRow = 0;
    for (ScriptControl& control : dialog_.controls) {
        QWidget* widget = nullptr;
        if (control.kind == ScButton) {
            if (!inRun) {
                // A run of buttons takes the next row of the grid, across both columns, so the
                // controls that follow it stand below it, in the script's order.
                inRun = true;
                runs.push_back({new QHBoxLayout, {}});
                runs.back().row->setSpacing(ButtonGap);
                grid->addItem(new QSpacerItem(0, RunSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed), gridRow++, 0, 1, 2);
                grid->addLayout(runs.back().row, gridRow++, 0, 1, 2);
                afterRun = true;
            }
            auto* button = new QPushButton(qt(control.label), this);
            // Copied so that the handler holds the id itself and not the loop's reference.
            int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] { press(id); });
            button->setProperty("ctlId", id);
            button->setDefault(control.flags & ControlDefaultButton);
            runs.back().buttons.push_back(button);
            widget = button;
        } else {
            // Any other control ends the run, even a keyword that shows nothing, so a button after
            // it starts a new row.
            inRun = false;
            widget = control.kind == ScKeyword ? nullptr : makeControl(control, this);
            if (widget && afterRun) {
                grid->addItem(new QSpacerItem(0, RunSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed), gridRow++, 0, 1, 2);
                afterRun = false;
            }
            if (widget && isLabelledControl(control.kind)) {
                auto* label = new QLabel(qt(control.label), this);
                label->setBuddy(widget);
                // The row number is advanced by the next statement, so the label and its widget
                // share a row.
                grid->addWidget(label, gridRow, 0, Qt::AlignLeft | Qt::AlignTop);
                grid->addWidget(widget, gridRow++, 1, Qt::AlignLeft);
            } else if (widget) {
                grid->addWidget(widget, gridRow++, 0, 1, 2);
            }
            if (widget)
                widget->setProperty("ctlId", control.id);
        }
        if (auto* box = qobject_cast<MatchBox*>(widget))
            matchBox = box;
        if (auto* list = qobject_cast<MatchList*>(widget))
            matchList = list;
        if (widget && !firstFocus && control.kind != ScText)
            firstFocus = widget;
        // Null is stored too. Without it, later entries would shift and copyValuesIn would write
        // values into the wrong controls.
        widgets_.emplace_back(widget);
    }
    // Linked after the loop, as the box and the list may come in either order.
    if (matchList && matchList->attach(matchBox))
        connect(matchList, &QListWidget::itemChanged, matchBox, &MatchBox::refresh);
    // The runs' rows are still empty here, so the grid's width is that of the controls alone.
    spreadButtonRuns(runs, grid->sizeHint().width());
    // OK, Cancel and Help are supplied only when the script defines no button of its own.
    if (runs.empty()) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        QPushButton* ok = addButton(DialogOkId, tr("OK"));
        ok->setDefault(true);
        row->addWidget(ok);
        row->addWidget(addButton(DialogCancelId, tr("Cancel")));
        auto* help = new QPushButton(tr("&Help"), this);
        help->setProperty("ctlId", DialogHelpId);
        connect(help, &QPushButton::clicked, this, [this] { press(DialogHelpId); });
        row->addWidget(help);
        row->addStretch();
        outer->addSpacing(8);
        outer->addLayout(row);
    }
    // The first widget that is not plain text starts with the focus; that may be a button.
    if (firstFocus)
        firstFocus->setFocus(Qt::OtherFocusReason);
}

bool ScriptDialogWindow::OnInitDialog() {
    center();
    return true;
}

// Every command goes to the core through press, so the base class's handling of ids is not used
// here.
bool ScriptDialogWindow::OnCommand(int id) {
    press(id);
    return true;
}

void ScriptDialogWindow::copyValuesIn() {
    // A null widget fails all the casts below and leaves its control as it was. Labels and push
    // buttons match none of them either.
    for (size_t i = 0; i < dialog_.controls.size() && i < widgets_.size(); ++i) {
        ScriptControl& control = dialog_.controls[i];
        QWidget* widget = widgets_[i];
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            control.checkState = box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            control.editText = edit->text().toStdString();
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            control.selectedRows.clear();
            // In an editable box the user may type over a chosen row. The text then differs from
            // that row's, so no row counts as selected and the typed text alone is passed on.
            if (combo->currentIndex() >= 0 && combo->currentText() == combo->itemText(combo->currentIndex()))
                control.selectedRows.push_back(combo->currentIndex());
            control.editText = combo->currentText().toStdString();
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            control.selectedRows.clear();
            if (QTreeWidgetItem* item = tree->currentItem())
                control.selectedRows.push_back(item->data(0, Qt::UserRole).toInt());
        } else if (qobject_cast<MatchBox*>(widget) || qobject_cast<MatchList*>(widget)) {
            // Tested before QListWidget because MatchList derives from it; otherwise its rows
            // would be written into selectedRows.
            continue;
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            control.selectedRows.clear();
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->isSelected())
                    control.selectedRows.push_back(row);
        }
    }
}

void ScriptDialogWindow::press(int id) {
    // The values have to be in the core dialog before it judges the press.
    copyValuesIn();
    DialogPress outcome = pressScriptDialogButton(dialog_, id);
    // When the core does not end the dialog, the window stays open with its widgets unchanged.
    if (!outcome.ended)
        return;
    result_ = outcome.result;
    // The code given to Qt only tells cancelled from accepted. run() returns result_, which is why
    // that is stored first.
    QDialog::done(dialog_.cancelled ? 2 : 1);
}

// The result stays 0 when the window closes without a press that ended the dialog.
int ScriptDialogWindow::run(ScriptDialog& dialog, QWidget* owner) {
    ScriptDialogWindow window(dialog, owner);
    runDialog(owner, window);
    return window.result();
}

}  // namespace scrivan
