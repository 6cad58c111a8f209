// The Name Finder dialog with its information and notes dialogs.
#include "gui/media/names_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/host.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "media/name_finder.h"

namespace scrivan {
namespace {

// Lets the user find names by their attributes in a names file, pick one at random, read about it,
// copy it or paste it. The loaded file is held in names_, and the rows of the lists carry indices
// into it, so the lists have to be refilled or emptied whenever names_ is replaced. Commands
// arrive in OnCommand; Find and Random go through listNames, which matches, sorts and shows the
// names. The flag selectionChanged_ tells Random whether the shown list still fits the chosen
// attributes. Paste hands the name over through the clipboard and closes the dialog with 1.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The selected rows' attribute indices.
AttributeSet selectedAttributes(const QListWidget* list) {
    AttributeSet selected;
    // The index comes from the row's data, since fillList sorts the rows and a row's position says
    // nothing about its attribute.
    for (const QListWidgetItem* item : list->selectedItems())
        selected.set(static_cast<size_t>(item->data(Qt::UserRole).toInt()));
    return selected;
}

// The attributes by name without case, each row holding its index.
void fillList(QListWidget* list, const NamesFile& names, std::vector<int> indices) {
    // Works on the function's own copy of the indices, so the attributes in names keep their
    // places. Names that differ only in case stay in the order in which they came.
    std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
        return compareNoCaseText(names.attributes[static_cast<size_t>(a)], names.attributes[static_cast<size_t>(b)]) < 0;
    });
    list->clear();
    for (int index : indices) {
        // Made with the list as its parent, the item appends itself and belongs to the list, which
        // frees it on clear().
        auto* item = new QListWidgetItem(qText(names.attributes[static_cast<size_t>(index)]), list);
        item->setData(Qt::UserRole, index);
    }
}

// "NamesInfo": the name and its attributes and information.
class NamesInfoDlg : public DialogObject {
public:
    NamesInfoDlg(QWidget* parent, const NamesFile& names, const NameRecord* record)
        : DialogObject("NamesInfo", parent, 0) {
        setWindowTitle(QStringLiteral("Name Information"));
        auto* name = new QLabel(this);
        setControlId(name, 100);
        auto* information = new QPlainTextEdit(this);
        information->setReadOnly(true);
        setControlId(information, 102);
        // Without a record the dialog still opens, with both fields empty. The record and the
        // names are read only in this constructor and not kept.
        if (record) {
            name->setText(qText(utf8Cut(record->name, MaxShownNameChars)));
            information->setPlainText(qText(nameInformation(names, *record)));
        }
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(name);
        layout->addWidget(information);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton* ok = addButton(1, QStringLiteral("OK"));
        ok->setDefault(true);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        resize(360, 220);
    }
};

// "NamesNotesDlg": the file's notes, the caret at the start.
class NamesNotesDlg : public DialogObject {
public:
    NamesNotesDlg(QWidget* parent, const std::string& notes) : DialogObject("NamesNotesDlg", parent, 0) {
        setWindowTitle(QStringLiteral("Name File Notes"));
        text_ = new QPlainTextEdit(this);
        text_->setReadOnly(true);
        text_->setPlainText(qText(notes));
        setControlId(text_, 101);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton* ok = addButton(1, QStringLiteral("OK"));
        ok->setDefault(true);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        resize(420, 300);
    }

protected:
    bool OnInitDialog() override {
        text_->moveCursor(QTextCursor::Start);
        text_->setFocus();
        return true;
    }

private:
    QPlainTextEdit* text_;
};

}  // namespace

NamesDlg::NamesDlg(QWidget* owner, bool mayPaste) : DialogObject("NamesDlg", owner, HelpContext), mayPaste_(mayPaste) {
    setWindowTitle(QStringLiteral("Name Finder"));
    auto list = [this](int id, const char* name) {
        auto* made = new QListWidget(this);
        made->setObjectName(QString::fromLatin1(name));
        setControlId(made, id);
        return made;
    };
    primary_ = list(PrimaryId, "primaryAttributes");
    secondary_ = list(SecondaryId, "secondaryAttributes");
    nameList_ = list(NamesId, "names");
    for (QListWidget* attributes : {primary_, secondary_}) {
        // Each click switches one row on or off without touching the others, so several attributes
        // can be chosen without holding a key.
        attributes->setSelectionMode(QAbstractItemView::MultiSelection);
        connect(attributes, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged_ = true; });
    }
    // Sends the list's key presses through eventFilter first, which replaces the list's own search
    // by typing.
    nameList_->installEventFilter(this);
    connect(nameList_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(InfoId); });
    fileName_ = new QLabel(this);
    fileName_->setObjectName(QStringLiteral("namesFileName"));
    setControlId(fileName_, FileNameId);

    auto label = [this](const char* text, QWidget* buddy) {
        auto* made = new QLabel(QString::fromUtf8(text), this);
        made->setBuddy(buddy);
        return made;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(label("&Primary Attributes:", primary_), 0, 0);
    grid->addWidget(primary_, 1, 0);
    grid->addWidget(label("&Secondary Attributes:", secondary_), 2, 0);
    grid->addWidget(secondary_, 3, 0);
    grid->addWidget(label("Names:", nameList_), 0, 1);
    grid->addWidget(nameList_, 1, 1, 3, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* findButton = addButton(FindId, QStringLiteral("&Find"));
    findButton->setDefault(true);
    for (QPushButton* button : {findButton, addButton(RandomId, QStringLiteral("&Random")),
                                addButton(ClearId, QStringLiteral("C&lear")), addButton(CopyId, QStringLiteral("&Copy")),
                                addButton(PasteId, QStringLiteral("&Paste")), addButton(InfoId, QStringLiteral("&Info...")),
                                addButton(NotesId, QStringLiteral("No&tes...")), addButton(99, QStringLiteral("&Help")),
                                addButton(2, QStringLiteral("Close"))})
        buttons->addWidget(button);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 4, 1);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Name File:"), this));
    fileRow->addWidget(fileName_, 1);
    fileRow->addWidget(addButton(OpenId, QStringLiteral("Op&en...")));
    grid->addLayout(fileRow, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    resize(560, 400);
}

NamesDlg::~NamesDlg() = default;

bool NamesDlg::OnInitDialog() {
    center();
    std::string name = readSetting(openProgramKey().get(), setting::NameFile);
    // On success the path is the one the reader left in names_, not the stored setting; on failure
    // it is empty and the file label stays blank.
    path_ = readNamesFile(name, names_) ? names_.path : std::string();
    showFileName();
    fillAttributeLists();
    updateButtons();
    // No names have been listed yet, so the first Random must build the list even when no
    // attribute was touched.
    selectionChanged_ = true;
    return true;
}

void NamesDlg::fillAttributeLists() {
    fillList(primary_, names_, primaryAttributes(names_));
    fillList(secondary_, names_, secondaryAttributes(names_));
}

void NamesDlg::showFileName() { fileName_->setText(path_.empty() ? QString() : qText(namesFileTitle(path_))); }

// Has to run after each change to the name list or to names_. The buttons are used without a null
// check, so each id named here must have its button made in the constructor.
void NamesDlg::updateButtons() {
    bool rows = nameList_->count() > 0 && names_.loaded;
    getItem(FindId)->setEnabled(names_.loaded);
    getItem(RandomId)->setEnabled(names_.loaded);
    getItem(NotesId)->setEnabled(names_.notes.has_value());
    getItem(CopyId)->setEnabled(rows);
    getItem(InfoId)->setEnabled(rows);
    getItem(PasteId)->setEnabled(rows && mayPaste_);
}

// The names that carry the selected attributes, taken in the file's order up to the list's limit
// and shown in the list's order.
void NamesDlg::listNames() {
    nameList_->clear();
    AttributeSet primary = selectedAttributes(primary_);
    AttributeSet secondary = selectedAttributes(secondary_);
    // Set back at the end of the method; the loop therefore leaves with break and not with return
    // when there are too many matches.
    host().setWaitCursor(true);
    std::vector<size_t> matches;
    for (size_t i = 0; i < names_.names.size(); ++i) {
        if (!nameMatches(names_.names[i], primary, secondary))
            continue;
        // Tested before the match is added, so the message comes only when there is one match more
        // than the limit. Exactly MaxListedNames matches give no message, and with more the first
        // ones found are still shown.
        if (matches.size() == MaxListedNames) {
            showMessage("Too many names matched. Select more attributes to reduce the number of matches.");
            break;
        }
        matches.push_back(i);
    }
    // Sorts the indices, not the records, so names_ stays in file order; names that rank equal
    // keep that order among themselves.
    std::stable_sort(matches.begin(), matches.end(),
                     [&](size_t a, size_t b) { return nameOrderLess(names_.names[a].name, names_.names[b].name); });
    for (size_t index : matches) {
        auto* item = new QListWidgetItem(qText(utf8Cut(names_.names[index].name, MaxListedNameChars)), nameList_);
        // The row keeps the index of its record, because its text may be cut and its position
        // comes from the sorting.
        item->setData(Qt::UserRole, static_cast<qulonglong>(index));
    }
    host().setWaitCursor(false);
    selectionChanged_ = false;
}

void NamesDlg::find(bool random) {
    // Find always builds the list anew. Random does so only after a change of attributes, so
    // pressing it repeatedly draws from the same list without searching again.
    if (selectionChanged_ || !random)
        listNames();
    int count = nameList_->count();
    // With no names listed there is no row to select or to draw from, and only the buttons are
    // updated.
    if (count > 0)
        nameList_->setCurrentRow(random ? static_cast<int>(randomNameRow(static_cast<size_t>(count))) : 0);
    updateButtons();
}

void NamesDlg::clear() {
    primary_->clearSelection();
    secondary_->clearSelection();
    nameList_->clear();
    updateButtons();
}

// A chosen file that cannot be opened leaves the names loaded; one that fails to read leaves none.
void NamesDlg::openNamesFile() {
    FileDialogRequest request;
    request.title = "Select Name File";
    request.folder = sourceDirectory();
    request.filters = {{"Name Files", "*.nam"}};
    request.mustExist = true;
    request.helpContext = HelpContext;
    FileChoice choice = host().chooseFile(request);
    // A choice without a path and without an error ends quietly; in both cases the names, the
    // lists and the stored file name stay as they are.
    if (choice.paths.empty()) {
        if (choice.error != 0)
            showMessage("Can't get file name (error %ld)", static_cast<long>(choice.error));
        return;
    }
    const std::string& chosen = choice.paths.front();
    // Opened only as a test, before anything is freed; done after freeNames, a failure here would
    // cost the user the names already loaded.
    if (!openFile(chosen, FileAccess::Read)) {
        showMessage("Can't open name file '%s'", chosen.c_str());
    } else {
        // From here until clear() below, the rows of the name list hold indices into names that
        // are gone, so nothing in between may look up a selected name.
        freeNames(names_);
        if (readNamesFile(chosen, names_)) {
            path_ = chosen;
            // Stored only after a successful read, so a file that fails to read does not replace
            // the one loaded at the next start of the dialog.
            writeSetting(openProgramKey().get(), setting::NameFile, chosen);
        } else {
            path_.clear();
        }
        fillAttributeLists();
    }
    showFileName();
    // Also updates the buttons, which depend on the names and notes just loaded.
    clear();
    // Set here as well because clear() may signal no change when no attribute was selected; Random
    // would then draw from the emptied list instead of searching the new file.
    selectionChanged_ = true;
}

// The pointer leads into names_ and is good only until the names are freed or read again. It is
// null when no row is current or the row's index lies outside the names.
const NameRecord* NamesDlg::selectedName() const {
    const QListWidgetItem* item = nameList_->currentItem();
    if (!item)
        return nullptr;
    size_t index = item->data(Qt::UserRole).toULongLong();
    return index < names_.names.size() ? &names_.names[index] : nullptr;
}

void NamesDlg::copySelectedName() {
    // Copies the full name from the record, not the row's text, which may be cut. Without a
    // current name the clipboard keeps what it had.
    if (const NameRecord* record = selectedName())
        QGuiApplication::clipboard()->setText(qText(record->name));
}

void NamesDlg::showInformation() {
    NamesInfoDlg dialog(this, names_, nameList_->count() > 0 ? selectedName() : nullptr);
    dialog.doModal();
}

void NamesDlg::showNotes() {
    // The temporary string lasts only for this statement, which is enough because the constructor
    // copies the text into its edit box.
    NamesNotesDlg dialog(this, names_.notes.value_or(std::string()));
    dialog.doModal();
}

bool NamesDlg::OnCommand(int id) {
    switch (id) {
    case FindId: find(false); return true;
    case RandomId: find(true); return true;
    case ClearId: clear(); return true;
    case OpenId: openNamesFile(); return true;
    case CopyId: copySelectedName(); return true;
    case PasteId:
        // Without a selected name the dialog stays open, so a result of 1 means that a name was
        // put on the clipboard.
        if (!selectedName())
            return true;
        copySelectedName();
        done(1);
        return true;
    case InfoId: showInformation(); return true;
    case NotesId: showNotes(); return true;
    case 2: done(0); return true;
    default: return true;
    }
}

void NamesDlg::OnDestroy() {
    nameList_->clear();
    freeNames(names_);
}

// Typing a character selects the next name that begins with it, going round from the last.
bool NamesDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != nameList_ || event->type() != QEvent::KeyPress)
        return DialogObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QString typed = key->text();
    // Returning false leaves the key to the list, so arrows, Enter and combinations with Ctrl or
    // Alt keep their usual effect. Shift is let through for typing capitals.
    if (typed.size() != 1 || !typed.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    std::vector<std::string> texts;
    for (int row = 0; row < nameList_->count(); ++row)
        texts.push_back(nameList_->item(row)->text().toStdString());
    // The views point into texts, so that vector is filled completely first and must not change
    // while they are in use.
    std::vector<std::string_view> rows(texts.begin(), texts.end());
    int current = nameList_->currentRow();
    // With no current row npos is passed as the starting point, as a row of -1 has no size_t value
    // of its own.
    size_t next = nextRowStartingWith(rows, current < 0 ? std::string_view::npos : static_cast<size_t>(current),
                                      typed.at(0).unicode());
    if (next != std::string_view::npos)
        nameList_->setCurrentRow(static_cast<int>(next));
    // The key is used up even when no name begins with it; otherwise the list would run its own
    // search on the same key.
    return true;
}

// Returns 1 only after a Paste, when the caller can take the name from the clipboard; each other
// way of closing gives 0.
int runNamesFinder(QWidget* owner, bool mayPaste) {
    NamesDlg dialog(owner, mayPaste);
    return dialog.doModal() == 1 ? 1 : 0;
}

}  // namespace scrivan
