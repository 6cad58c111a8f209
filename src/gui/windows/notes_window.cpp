// The notes window.
#include "gui/windows/notes_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "files/help_files.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/edit_limits.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/windows/sheet_commands.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The program's help page of the notes window.
constexpr int NotesHelpContext = 111;

// The notes font: dialog 0's face and size.
QFont notesFont(const FileInfo* sheet) {
    QFont font = QApplication::font();
    const DialogWindow& main = sheet->dialogs[0];
    if (!main.fontFace.empty())
        font.setFamily(QString::fromStdString(main.fontFace.str()));
    // The low byte of fontSize is taken as the point size, and zero there keeps the application's
    // size: 0x010A gives 10 points.
    if ((main.fontSize & 0xFF) > 0)
        font.setPointSize(main.fontSize & 0xFF);
    return font;
}

}  // namespace

NotesWindow::NotesWindow(FileInfo* sheet) : MdiChild("MdiNotesChild", sheet, 0) {
    auto* edit = new QPlainTextEdit;
    edit_ = edit;
    edit->setProperty("ctlId", EditId);
    edit->setObjectName(QStringLiteral("notes"));
    edit->setFont(notesFont(sheet));
    edit->document()->setDocumentMargin(4);
    // Typing and pasting stop at the limit, counted in characters as the sheet's notes are.
    limit_ = new PlainTextLimit(edit, MaxNotesChars);
    // Filled before textChanged is connected, so opening the window does not mark the sheet
    // modified.
    setNotesText(QString::fromStdString(sheet->notes));
    edit->installEventFilter(this);
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        // Text put in by setNotesText and changes the limit reports as refused are passed over;
        // the sheet is tested too, since teardown clears it while the edit lives on.
        if (!settingText_ && !limit_->refused() && this->sheet())
            markModified(this->sheet(), 1);
    });
    setWidget(edit);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    sheet->flags |= SheetNotesOpen;
    // The title is built in sheetMessage, so the first one is requested by sending this window the
    // same message.
    sendSheetMessage(this, SheetMessage::Retitle);
}

// After an earlier teardown this does nothing, because the sheet is already null. On direct
// deletion it saves the text while the edit still exists.
NotesWindow::~NotesWindow() { teardown(); }

void NotesWindow::setNotesText(const QString& text) {
    if (!edit_)
        return;
    // textChanged is emitted during the call below, so the flag has to stay raised until it
    // returns.
    settingText_ = true;
    limit_->setText(text);
    settingText_ = false;
}

void NotesWindow::saveNotesText() {
    if (sheet() && edit_)
        sheet()->notes = edit_->toPlainText().toStdString();
}

void NotesWindow::teardown() {
    if (!sheet())
        return;
    // The text and the open flag are both reached through the sheet pointer, so clearSheet has to
    // come last.
    saveNotesText();
    sheet()->flags &= ~SheetNotesOpen;
    if (shellState().activeModelessDialog == this)
        shellState().activeModelessDialog = nullptr;
    clearSheet();
}

void NotesWindow::storePlacement() {
    // A minimized or maximized window has no place worth keeping, so the last normal one stays in
    // the sheet. Positions and sizes are narrowed to 16 bits when stored.
    if (!sheet() || isMinimized() || isMaximized() || isDestroyed())
        return;
    Placement& place = sheet()->notesPlacement;
    place.x = static_cast<int16_t>(x());
    place.y = static_cast<int16_t>(y());
    place.width = static_cast<int16_t>(width());
    place.height = static_cast<int16_t>(height());
}

void NotesWindow::moveEvent(QMoveEvent* event) {
    MdiChild::moveEvent(event);
    storePlacement();
}

void NotesWindow::resizeEvent(QResizeEvent* event) {
    MdiChild::resizeEvent(event);
    storePlacement();
}

bool NotesWindow::eventFilter(QObject* watched, QEvent* event) {
    // The edit's focus events are watched and then passed on, so the edit still handles them
    // itself. Saving at focus loss keeps the sheet's copy current while the window stays open.
    if (watched == edit_ && event->type() == QEvent::FocusOut)
        saveNotesText();
    if (watched == edit_ && event->type() == QEvent::FocusIn)
        shellState().currentTable = AcceleratorTable::Edit;
    return MdiChild::eventFilter(watched, event);
}

void NotesWindow::sheetMessage(SheetMessageEvent& event) {
    if (event.message() == SheetMessage::Retitle && sheet())
        setWindowTitle(QString::fromStdString(sheet()->name.str() + ": Notes"));
}

void NotesWindow::activated(bool active) {
    if (active) {
        closeSelectItemIfCovering(this);
        shellState().currentTable = AcceleratorTable::Edit;
        if (edit_)
            edit_->setFocus(Qt::OtherFocusReason);
    }
}

bool NotesWindow::onCommand(int id) {
    // Once teardown has let go of the sheet, each command is reported as not handled.
    if (!sheet())
        return false;
    switch (id) {
    case CmdSelectAll:
        if (edit_)
            edit_->selectAll();
        return true;
    // The edit is the window's one field: its commands reach it also while the focus is away (a
    // dialog that sent Paste has just closed, and the frame is not active again yet).
    case CmdUndo: case CmdCut: case CmdCopy: case CmdPaste: case CmdClear:
        // For Clear, textCursor() hands out a copy, but removing through it changes the document
        // itself; without a selection nothing is removed.
        if (edit_) {
            if (id == CmdUndo) edit_->undo();
            else if (id == CmdCut) edit_->cut();
            else if (id == CmdCopy) edit_->copy();
            else if (id == CmdPaste) edit_->paste();
            else edit_->textCursor().removeSelectedText();
        }
        return true;
    case CmdHelp:
    case CmdGameSystemInfo:
        openProgramHelp(NotesHelpContext);
        return true;
    case CmdOnlineSupport:
        showOnlineSupport();
        return true;
    default:
        return sheetProcCommand(sheet(), this, id);
    }
}

CommandState NotesWindow::commandState(int id) {
    // The sheet's answer is the starting point, and the cases below override it for what the edit
    // decides: Cut, for example, is enabled exactly while text is selected.
    CommandState state = sheetCommandState(sheet(), id);
    bool selection = edit_ && edit_->textCursor().hasSelection();
    switch (id) {
    case CmdUndo: case CmdClear: case CmdSelectAll: case CmdHelp: case CmdGameSystemInfo: state.enabled = true; break;
    case CmdCut: case CmdCopy: state.enabled = selection; break;
    case CmdPaste: state.enabled = !QGuiApplication::clipboard()->text().isEmpty(); break;
    case CmdSearchAgain: case CmdSort: case CmdSelectItem: case CmdInsertSublist: case CmdModify:
    case CmdOpenCloseSublist: case CmdSelectFromMasterList: case CmdResetField: case CmdResetAllFields:
    case CmdListSummary: case CmdEditProperties: case CmdDeleteItem: case CmdAddOne: case CmdSubtractOne:
    // No list to move in: Shift+Up and Shift+Down, shown beside them, select text in the notes.
    case CmdMoveUp: case CmdMoveDown:
        state.enabled = false;
        break;
    default: break;
    }
    return state;
}

}  // namespace scrivan
