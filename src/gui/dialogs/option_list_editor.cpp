// The option-list editor and its folder-name dialog over the editing model.
#include "gui/dialogs/option_list_editor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "base/program_clipboard.h"
#include "gui/dialogs/edit_dialog_support.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/option_editor_dialog.h"
#include "gui/dialogs/select_option_dialog.h"
#include "gui/platform/command_registry.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Edits a tree of option-list nodes through an outline shown as a flat list. Commands pass the
// current line to the editing model, which changes the tree and returns the line to show next;
// showTree then rebuilds the list and refreshes the buttons. New and changed nodes go through an
// OptionEditBuffer, which reaches the tree only when its dialog was accepted. Opening and closing
// folders skips the rebuild in showTree and works on the outline directly. The registered command
// runs the editor modally on the game system of the active sheet.
constexpr int MaxFolderNameChars = 127;

const OptionListNode* clipboardNode() { return heldClipboardObject<OptionListNode>(ClipFormat::OptionList); }

// Hands the key presses of a widget to a function, which tells whether it took them.
class KeyHook final : public QObject {
public:
    KeyHook(QObject* parent, std::function<bool(const QKeyEvent&)> take) : QObject(parent), take_(std::move(take)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The type test comes first, since the cast is valid only for key events. Returning true
        // stops the event before it reaches the widget.
        return event->type() == QEvent::KeyPress && take_(*static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(const QKeyEvent&)> take_;
};

// Takes over the node whatever happens: on success the clipboard holds it, along with the function
// that frees it, and on failure it is freed here. The caller must not touch the node after false.
bool putNodeOnClipboard(OptionListNode* node) {
    if (putClipboardObject(ClipFormat::OptionList, node, &freeOptionListNode))
        return true;
    freeOptionListNode(node);
    return false;
}

}  // namespace

// ---- "Option List"

OptionListNameDialog::OptionListNameDialog(QWidget* parent, OptionEditBuffer& buffer)
    : DialogObject("EditOptionList", parent, 142), buffer_(buffer) {
    setWindowTitle(QStringLiteral("Option List"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&New Name:"), this);
    auto* name = new QLineEdit(this);
    setControlId(name, 101);
    name->setMaxLength(MaxFolderNameChars);
    label->setBuddy(name);
    layout->addWidget(label);
    layout->addWidget(name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(text)));
    layout->addLayout(buttons);
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) { getItem(1)->setEnabled(!text.isEmpty()); });
}

bool OptionListNameDialog::OnInitDialog() {
    auto* name = qobject_cast<QLineEdit*>(getItem(101));
    name->setText(qs(std::string(buffer_.name.view())));
    name->selectAll();
    // Set by hand because textChanged fires only on a real change: an empty name put into the
    // empty field sends no signal, and OK would stay enabled.
    getItem(1)->setEnabled(!name->text().isEmpty());
    return true;
}

bool OptionListNameDialog::OnCommand(int id) {
    if (id != 1)
        return DialogObject::OnCommand(id);
    QString name = getItemText(101);
    // An empty name counts as handled, but the dialog stays open and the buffer is left alone.
    if (name.isEmpty())
        return true;
    buffer_.name = ss(name.left(MaxFolderNameChars));
    endDialog(1);
    return true;
}

// ---- the editor

OptionListEditor::OptionListEditor(QWidget* parent, FileInfo* sheet, OptionListNode** tree, const QString& systemName)
    : DialogObject("OptionListEditor", parent, 118), sheet_(sheet), editing_(sheet, tree), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Edit Option List: ") + systemName);
    auto* layout = new QHBoxLayout(this);
    setControlId(list_, ListId);
    // Qt asks the filter installed last first. The key hook added further down therefore sees
    // Enter, plus, minus and the arrows before this dialog's letter search does, and the search
    // gets only what the hook turns down.
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    for (auto [id, text] : {std::pair{int(NewId), "&New..."}, {int(EditId), "&Edit..."}, {int(DeleteId), "&Delete"},
                            {int(CutId), "Cu&t"}, {int(CopyId), "&Copy"}, {int(PasteId), "&Paste"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(text)));
    buttons->addStretch();
    for (auto [id, text] : {std::pair{2, "Close"}, {99, "&Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(text)));
    layout->addLayout(buttons);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { doubleClicked(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    // The outline's keys, as a tree's: Enter does what a double click does (a folder opens or
    // closes, an option is edited); Right or + opens a closed folder, and on an open one Right goes
    // to its first line; Left or - closes an open folder, and inside a folder Left goes to it.
    list_->installEventFilter(new KeyHook(list_, [this](const QKeyEvent& key) {
        // Shift is let through because plus needs it on many keyboards, and the keypad flag
        // because the keypad has its own plus, minus and Enter. Combinations with Ctrl, Alt or
        // Meta are passed on.
        if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return false;
        int line = currentRow(list_);
        OptionOutline& outline = editing_.outline();
        const OptionListNode* node = outline.at(line);
        if (!node)
            return false;
        bool folder = node->isFolder();
        bool open = folder && (node->nodeFlags & OptionNodeOpen);
        switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: doubleClicked(); return true;
        case Qt::Key_Right:
        case Qt::Key_Plus:
            // doubleClicked switches a folder between open and closed, so the open state has to be
            // tested first; without that, plus on an open folder would close it. The key is used
            // up even when nothing happens, which keeps it from the list.
            if (folder && !open)
                doubleClicked();
            else if (open && key.key() == Qt::Key_Right && line + 1 < outline.count())
                list_->setCurrentRow(line + 1);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Minus:
            if (open) {
                doubleClicked();
            } else if (key.key() == Qt::Key_Left) {
                int up = line;
                while (up > 0 && outline.at(up)->depth() >= node->depth())
                    --up;
                if (up < line && outline.at(up)->depth() < node->depth())
                    list_->setCurrentRow(up);
            }
            return true;
        default: return false;
        }
    }));
    resize(420, 460);
    // The editor grows but never shrinks below the size it opens with.
    setMinimumSize(size().expandedTo(minimumSizeHint()));
}

bool OptionListEditor::OnInitDialog() {
    // An empty tree has no line to select, which -1 stands for.
    showTree(editing_.outline().count() > 0 ? 0 : -1);
    list_->setFocus();
    return true;
}

void OptionListEditor::showTree(int line) {
    showOutlineLines(list_, editing_.outline(), line);
    if (line >= 0)
        list_->scrollToItem(list_->item(line));
    // Refreshed even if the current line is the same as before: Paste depends on the clipboard,
    // which a Copy has just changed.
    updateButtons();
}

void OptionListEditor::updateButtons() {
    OptionListButtons b = optionListButtons(editing_.outline().count(), clipboardOffers(ClipFormat::OptionList));
    for (auto [id, on] : {std::pair{int(EditId), b.edit}, {int(CutId), b.cut}, {int(CopyId), b.copy},
                          {int(DeleteId), b.remove}, {int(PasteId), b.paste}})
        getItem(id)->setEnabled(on);
}

// The kind chooser fills in the buffer's kind first, because runOptionEditor picks its editor from
// the buffer. A folder skips that second step. Any result but 1, including 0 for an option without
// an editor, drops the buffer and leaves the tree as it was.
void OptionListEditor::newNode() {
    OptionEditBuffer buffer;
    KindChooserDialog kind(this, buffer, true);
    if (kind.doModal() != 1)
        return;
    if (buffer.kind != OptionFolderKind && runOptionEditor(this, sheet_, nullptr, buffer, false) != 1)
        return;
    int line = editing_.addFromBuffer(currentRow(list_), buffer);
    // A negative line from the model keeps the present one in view.
    showTree(line >= 0 ? line : currentRow(list_));
}

void OptionListEditor::editNode() {
    int line = currentRow(list_);
    const OptionListNode* node = editing_.outline().at(line);
    if (!node)
        return;
    // The dialogs change this local buffer, so a cancelled edit leaves the node untouched;
    // applyEdit carries the accepted values back.
    OptionEditBuffer buffer = editing_.editBuffer(line);
    if (node->isFolder()) {
        OptionListNameDialog name(this, buffer);
        if (name.doModal() != 1)
            return;
    } else if (runOptionEditor(this, sheet_, nullptr, buffer, false) != 1) {
        return;
    }
    // The node may be on another line after the edit, so the returned line is selected; the old
    // one serves only if the result is negative.
    int moved = editing_.applyEdit(line, buffer);
    showTree(moved >= 0 ? moved : line);
}

// Also the way the key hook opens and closes folders, so a change here affects Enter, Left, Right,
// plus and minus too.
void OptionListEditor::doubleClicked() {
    int line = currentRow(list_);
    const OptionListNode* node = editing_.outline().at(line);
    if (!node)
        return;
    if (!node->isFolder()) {
        editNode();
        return;
    }
    openOutlineFolderAt(list_, editing_.outline(), line);
    // This path doesn't go through showTree, so the buttons need their own refresh.
    updateButtons();
}

bool OptionListEditor::OnCommand(int id) {
    int line = currentRow(list_);
    switch (id) {
    case NewId: newNode(); return true;
    case EditId: editNode(); return true;
    case DeleteId: showTree(editing_.remove(line)); return true;
    case CutId:
    // Cut and Copy differ only in the flag. putNodeOnClipboard is handed over as a function, so
    // the model learns from its result whether the clipboard took the node.
    case CopyId: showTree(editing_.copyToClipboard(line, id == CutId, putNodeOnClipboard)); return true;
    case PasteId: showTree(editing_.paste(line, clipboardNode())); return true;
    default: return DialogObject::OnCommand(id);
    }
}

bool OptionListEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        // typedLetter gives 0 for keys that aren't letters to search by, and those go on to the
        // base class. A letter is used up here so that the list's own keyboard search doesn't move
        // the line as well.
        if (char32_t letter = typedLetter(static_cast<QKeyEvent*>(event))) {
            list_->setCurrentRow(editing_.outline().findByLetter(currentRow(list_), letter));
            return true;
        }
    }
    return DialogObject::eventFilter(watched, event);
}

// ---- the command

void installOptionListEditorCommands() {
    CommandHandler handler;
    handler.run = [](const CommandContext& context) {
        GameSystem* system = context.sheet ? context.sheet->gameSystem : nullptr;
        if (!system)
            return false;
        // The address of the tree's root pointer is passed, not its value, so that the editor can
        // fill an empty tree or replace the first node.
        OptionListEditor editor(context.window ? context.window : context.frame, context.sheet, &system->optionLists,
                                qs(std::string(system->name.view())));
        editor.doModal();
        return true;
    };
    handler.state = [](const CommandContext& context) {
        CommandState state;
        // The same condition that run tests, so the command is enabled just when there is a game
        // system to edit.
        state.enabled = context.sheet && context.sheet->gameSystem;
        return state;
    };
    registerCommand(CmdEditOptionList, std::move(handler));
}

}  // namespace scrivan
