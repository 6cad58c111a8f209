// The search, replace and goto-line dialogs of the text windows.
#include "gui/dialogs/text_search_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrivan {
namespace {

// Builds the dialogs that ask for a search text or a line number and hands the answers on. A
// search dialog fills its fields from one shared state when it opens and writes them back before
// its callback runs, so the callback finds the current search there; the dialog does no searching
// itself. The line dialog parses its text on OK and keeps the number for its caller to read.
constexpr int SearchHelpContext = 224;

// A label whose mnemonic moves the focus to its field.
QLabel* labelFor(const QString& text, QWidget* field) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}
constexpr int ReplaceHelpContext = 223;

}  // namespace

// Made on the first call and kept until the program ends, so a search dialog opened later starts
// with what the last one stored.
FindState& findState() {
    static FindState state;
    return state;
}

TextSearchDialog::TextSearchDialog(QWidget* parent, bool withReplace, std::function<void(int)> act)
    : DialogObject(withReplace ? "FindReplaceText" : "FindText", parent,
                   withReplace ? ReplaceHelpContext : SearchHelpContext),
      withReplace_(withReplace), act_(std::move(act)) {
    setWindowTitle(withReplace ? QStringLiteral("Search and Replace") : QStringLiteral("Search"));
    auto* fields = new QGridLayout;
    search_ = new QLineEdit(this);
    setControlId(search_, 100);
    fields->addWidget(labelFor(QStringLiteral("Search &for:"), search_), 0, 0);
    fields->addWidget(search_, 0, 1);
    if (withReplace) {
        replacement_ = new QLineEdit(this);
        setControlId(replacement_, 101);
        fields->addWidget(labelFor(QStringLiteral("Replace w&ith:"), replacement_), 1, 0);
        fields->addWidget(replacement_, 1, 1);
    }
    matchCase_ = new QCheckBox(QStringLiteral("&Match Case"), this);
    wholeWord_ = new QCheckBox(QStringLiteral("&Whole Word"), this);
    setControlId(matchCase_, 102);
    setControlId(wholeWord_, 103);
    fields->addWidget(matchCase_, 2, 1);
    fields->addWidget(wholeWord_, 3, 1);

    auto* buttons = new QVBoxLayout;
    QPushButton* find = addButton(SearchFind, QStringLiteral("&Search"));
    find->setDefault(true);
    buttons->addWidget(find);
    if (withReplace) {
        buttons->addWidget(addButton(SearchReplace, QStringLiteral("&Replace")));
        buttons->addWidget(addButton(SearchReplaceAll, QStringLiteral("Replace &All")));
    }
    buttons->addWidget(addButton(SearchClose, QStringLiteral("Close")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    // The height hint is taken last, when the layout holds all its rows and buttons; 420 is only
    // the starting width.
    resize(420, sizeHint().height());
}

bool TextSearchDialog::OnInitDialog() {
    const FindState& state = findState();
    search_->setText(state.text);
    search_->selectAll();
    search_->setFocus();
    if (replacement_) {
        replacement_->setText(state.replacement);
        replacement_->selectAll();
    }
    matchCase_->setChecked(state.flags & FindMatchCase);
    wholeWord_->setChecked(state.flags & FindWholeWord);
    center();
    return true;
}

void TextSearchDialog::store() {
    FindState& state = findState();
    state.text = search_->text();
    // Without a replacement field the stored replacement stays as it is, so a plain search doesn't
    // wipe what an earlier replace left.
    if (replacement_)
        state.replacement = replacement_->text();
    // The flags are rebuilt from the two boxes, so any other bit is dropped; both ticked gives 4 |
    // 2 = 6.
    state.flags = (matchCase_->isChecked() ? FindMatchCase : 0) | (wholeWord_->isChecked() ? FindWholeWord : 0);
}

bool TextSearchDialog::OnCommand(int id) {
    switch (id) {
    case SearchFind:
    case SearchReplace:
    case SearchReplaceAll:
        // A replace command in a dialog without the replacement field counts as handled, but
        // stores nothing and doesn't call act_.
        if (id != SearchFind && !withReplace_)
            return true;
        // Stored first, because act_ gets just the button's id and has to take the text and flags
        // from the shared state.
        store();
        if (act_)
            act_(id);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

GotoLineDialog::GotoLineDialog(QWidget* parent, unsigned current)
    : DialogObject("GOTOLINE", parent, 0), current_(current) {
    setWindowTitle(QStringLiteral("Goto Line"));
    line_ = new QLineEdit(this);
    setControlId(line_, 100);
    auto* layout = new QGridLayout(this);
    layout->addWidget(labelFor(QStringLiteral("&Line number:"), line_), 0, 0);
    layout->addWidget(line_, 0, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    layout->addLayout(buttons, 1, 0, 1, 2);
}

bool GotoLineDialog::OnInitDialog() {
    line_->setText(QString::number(current_));
    line_->selectAll();
    line_->setFocus();
    center();
    return true;
}

bool GotoLineDialog::OnCommand(int id) {
    if (id == 1) {
        bool ok = false;
        // Surrounding blanks are dropped, so " 42 " gives 42. An empty text, a negative number or
        // one too large for unsigned fails the conversion and gives 0.
        unsigned value = line_->text().trimmed().toUInt(&ok);
        chosen_ = ok ? value : 0;
    }
    return DialogObject::OnCommand(id);
}

}  // namespace scrivan
