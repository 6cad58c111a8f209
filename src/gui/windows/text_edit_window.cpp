// The text-editing base window.
#include "gui/windows/text_edit_window.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "files/help_files.h"
#include "gui/dialogs/select_item_dialog.h"
#include "print/text_file_format.h"
#include "gui/dialogs/text_search_dialogs.h"
#include "gui/platform/edit_limits.h"
#include "gui/platform/font_choice.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/dialog_object.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/print/page_setup_dialogs.h"

namespace scrivan {
namespace {

constexpr const char* TextEditFontSection = "TextEditFont";
constexpr int TextHelpContext = 222;
// Counted in characters, not in the 16-bit units QString positions use; unitsOfCharacters()
// converts where a cut has to be placed in the document.
constexpr int MaxTextChars = 1000000;  // the messages below name it

QTextDocument::FindFlags findFlagsOf(int flags) {
    QTextDocument::FindFlags found;
    if (flags & FindMatchCase)
        found |= QTextDocument::FindCaseSensitively;
    if (flags & FindWholeWord)
        found |= QTextDocument::FindWholeWords;
    return found;
}

// The first match at or after `from` that ends at or before `limit` (-1: the end of the text).
QTextCursor findIn(QTextDocument* document, const QString& text, int from, int limit, int flags) {
    // The first match decides: when it ends past the limit, later ones do too, so there is no need
    // to search on.
    QTextCursor match = document->find(text, from, findFlagsOf(flags));
    if (match.isNull() || (limit >= 0 && match.selectionEnd() > limit))
        return QTextCursor();
    return match;
}

// A block's text as the clipboard gets it: line separators become line ends.
QString lineText(const QTextBlock& block) {
    QString text = block.text();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

QFont textEditorFont() {
    auto key = openProgramKey();
    QString face = QString::fromStdString(readRegistryString(key.get(), TextEditFontSection, "FaceName", "Courier New", 33));
    long style = readRegistryInt(key.get(), TextEditFontSection, "CharStyle", 0);
    // The size is stored in twentieths of a point: 200 is 10 points. Zero or a negative value
    // falls back to 10.
    long size = readRegistryInt(key.get(), TextEditFontSection, "PointSize", 200);
    long pitch = readRegistryInt(key.get(), TextEditFontSection, "PitchAndFamily", 49);
    QFont font(face);
    font.setPointSizeF(size > 0 ? size / 20.0 : 10.0);
    // CharStyle is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. A value of 5 is bold
    // and underlined. chooseFont() writes the same bits.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    // The low two bits hold the pitch. 49 gives 1, a fixed pitch, and asks for a typewriter face
    // if the named one is missing; 34 gives 2 and does not.
    if ((pitch & 3) == 1)
        font.setStyleHint(QFont::TypeWriter);
    return font;
}

TextEditWindow::TextEditWindow(const char* className, FileInfo* sheet, const QString& title)
    : MdiChild(className, sheet, 0), title_(title) {
    // The find state is shared, not kept per window: opening a text window clears it, so Search
    // Again then opens the search dialog instead of repeating an older search.
    findState().text.clear();
    findState().flags = 0;
    setMinimumSize(100, 100);
}

TextEditWindow::~TextEditWindow() = default;

// Uses the control handed in, or makes a plain one. The font is set before the tab stops, as their
// distance is measured from it: four spaces wide.
QTextEdit* TextEditWindow::createEditControl(bool wrapLines, QTextEdit* own) {
    QTextEdit* edit = own ? own : new QTextEdit;
    edit_ = edit;
    edit->setObjectName(QStringLiteral("edit"));
    edit->setProperty("ctlId", EditId);
    edit->setFont(textEditorFont());
    edit->document()->setDefaultFont(edit->font());
    edit->setLineWrapMode(wrapLines ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    edit->setTabStopDistance(QFontMetricsF(edit->font()).horizontalAdvance(QLatin1Char(' ')) * 4);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->installEventFilter(this);
    // The document emits contentsChange, with the place and extent of the change, before
    // contentsChanged. So text_ and lastChange_ are already up to date when contentsChanged()
    // below reads them. While loading, nothing is followed; finishLoading() takes the count
    // afresh.
    connect(edit->document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!loading_ && edit_) {
            lastChange_ = text_.follow(edit_->document(), position, removed, added);
            // A new edit never leaves fewer steps to undo than there were.
            undone_ = std::exchange(undoSteps_, edit_->document()->availableUndoSteps()) > undoSteps_;
        }
    });
    connect(edit->document(), &QTextDocument::contentsChanged, this, [this] { contentsChanged(); });
    return edit;
}

// Ends the loading: from here on, changes are followed, limited and marked as modifications. The
// text as loaded becomes the baseline, also when it is over the limit, so that it is not cut
// merely for being long.
void TextEditWindow::finishLoading() {
    loading_ = false;
    if (edit_)
        text_.reset(edit_->document());
    keptChars_ = text_.characters();
    undoSteps_ = edit_ ? edit_->document()->availableUndoSteps() : 0;
}

void TextEditWindow::contentsChanged() {
    // takingBack_ is up from the moment a cut is decided until it is done, so the cut's own
    // removal or undo is not judged as a new change.
    if (loading_ || !edit_ || takingBack_)
        return;
    qsizetype chars = text_.characters();
    // An Undo takes the text back to what it was, a text read in past the limit too: it stays.
    if (chars > MaxTextChars && chars > keptChars_ && !undone_) {
        // A change that grows the text past the limit keeps, once the document has finished changing,
        // only what fits of what it put in (nothing of it for a text read in over the limit), and the
        // user is told that the rest did not fit. The cut falls on what the change put in alone.
        bool readOver = keptChars_ > MaxTextChars;
        // An example: a text of 999,990 characters gets 30 more pasted in. chars is 1,000,020, the
        // text without the insertion 999,990, so room and kept are 10. keptEnd lies after the
        // tenth pasted character and end after the last; the 20 between them are removed.
        const TextChange& change = lastChange_;
        qsizetype room = readOver ? 0 : MaxTextChars - (chars - change.insertedChars);
        qsizetype kept = std::clamp<qsizetype>(room, 0, change.insertedChars);
        int keptEnd = change.position + static_cast<int>(unitsOfCharacters(change.inserted, kept));
        int end = change.position + static_cast<int>(change.inserted.size());
        // A change that keeps nothing and replaced text, or went into a text over the limit, is undone
        // whole: what it replaced comes back as it was, formats and all.
        bool undo = kept == 0 && (readOver || !change.removed.isEmpty());
        takingBack_ = true;
        // With this window as the context, the call is dropped if the window is destroyed before
        // it runs.
        QMetaObject::invokeMethod(
            this,
            [this, keptEnd, end, undo, kept, readOver] {
                if (edit_) {
                    QTextDocument* document = edit_->document();
                    if (undo) {
                        edit_->undo();
                    } else if (end < document->characterCount()) {
                        QTextCursor cursor(document);
                        // Part of the change's own undo step: one Undo takes the whole change back.
                        cursor.joinPreviousEditBlock();
                        cursor.setPosition(keptEnd);
                        cursor.setPosition(end, QTextCursor::KeepAnchor);
                        cursor.removeSelectedText();
                        cursor.endEditBlock();
                        if (kept > 0)
                            setModified(true);
                    }
                    // The baseline is measured again from what is really left, since the next
                    // change is judged against it.
                    keptChars_ = text_.characters();
                    undoSteps_ = document->availableUndoSteps();
                }
                // Lowered before the message below, which runs an event loop: edits made from then
                // on are judged again.
                takingBack_ = false;
                if (readOver && !overLimitSaid_) {
                    // A text that is over the limit takes nothing more until it is shortened: the
                    // user is told why once, not at every refused keystroke.
                    overLimitSaid_ = true;
                    std::string name = title_.toStdString();
                    showMessageBox("Warning", MsgIconWarning,
                                   "The text of %s is longer than the editor takes (1,000,000 characters): it "
                                   "can be shortened, but nothing can be added to it.",
                                   name.c_str());
                }
            },
            Qt::QueuedConnection);
        // A text read in over the limit has its own message, shown once from the queued call.
        if (!readOver)
            reportTextCutShort(this);
        return;
    }
    // An accepted change sets the new baseline, a shrinking one too. A text of 1,200,000
    // characters cut down to 1,100,000 may not grow back past that by new input, and at 1,000,000
    // or below the ordinary limit applies.
    keptChars_ = chars;
    setModified(true);
}

void TextEditWindow::setModified(bool modified) {
    // What happens while the text is loaded is not the user's change and does not mark it.
    if (modified && !loading_)
        modified_ = true;
}

void TextEditWindow::activated(bool active) {
    if (!active)
        return;
    closeSelectItemIfCovering(this);
    // Shortcuts follow the window in use. The table is set here and again when the edit control
    // gets the focus, which can come back without the window being activated anew.
    shellState().currentTable = acceleratorTable();
    if (edit_)
        edit_->setFocus(Qt::OtherFocusReason);
}

bool TextEditWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FocusIn)
        shellState().currentTable = acceleratorTable();
    // A text read in over the limit refuses keys as it refuses every growth, with its message.
    if (watched == edit_ && !loading_ && keptChars_ <= MaxTextChars &&
        refuseTypingPastLimit(event, edit_->textCursor().hasSelection(), text_.characters(), MaxTextChars))
        return true;
    return MdiChild::eventFilter(watched, event);
}

// ---- searching

bool TextEditWindow::find(const QString& text, int flags) {
    // Searches on from the end of the selection, so that repeating a search moves to the next
    // match, and then from the top up to where the selection starts.
    if (!edit_ || text.isEmpty())
        return false;
    QTextCursor selection = edit_->textCursor();
    QTextDocument* document = edit_->document();
    QTextCursor match = findIn(document, text, selection.selectionEnd(), -1, flags);
    if (match.isNull())
        match = findIn(document, text, 0, selection.selectionStart(), flags);
    if (match.isNull())
        return false;
    edit_->setTextCursor(match);
    edit_->ensureCursorVisible();
    return true;
}

int TextEditWindow::replace(const QString& search, const QString& replacement, int flags, bool all) {
    if (!edit_ || search.isEmpty())
        return 0;
    QTextDocument* document = edit_->document();
    // Starts at the beginning of the selection, not its end: the match a search has just selected
    // is the first to be replaced.
    const int began = edit_->textCursor().selectionStart();
    int from = began;
    int limit = -1;  // the first range runs to the end of the text
    bool wrapped = false;
    int count = 0;
    qsizetype chars = text_.characters();
    const qsizetype replacementChars = characterCount(replacement);
    bool cutShort = false;
    QTextCursor edits(document);
    // Everything replaced forms one edit block, so a single Undo takes back a whole Replace All.
    // Each path out of the loop is a break, which leads to the endEditBlock() below.
    edits.beginEditBlock();
    for (;;) {
        QTextCursor match = findIn(document, search, from, limit, flags);
        if (match.isNull()) {
            if (wrapped)
                break;
            wrapped = true;  // once more, from the top to where the replacing began
            from = 0;
            limit = began;
            continue;
        }
        int length = match.selectionEnd() - match.selectionStart();
        // Every match replaced at once makes one change over many places, too many to be cut where
        // each went in: replacing stops before the one that would take the text past the limit.
        qsizetype growth = replacementChars - characterCount(match.selectedText());
        // Replacing "cat" by "horse" adds 2 characters a time: at 999,999 the next would give
        // 1,000,001, so the loop stops and the replacements made so far stay. A single replacement
        // is not stopped here; contentsChanged() cuts it if it goes over.
        if (all && growth > 0 && chars + growth > MaxTextChars) {
            cutShort = true;
            break;
        }
        chars += growth;
        match.insertText(replacement);
        setModified(true);
        ++count;
        // This also makes the loop end when the replacement contains the search text, such as "a"
        // replaced by "aa".
        from = match.position();  // text just inserted is never searched again
        // On the second pass the text before the starting point changes length, and the limit
        // moves with it. With a limit of 100, replacing 3 units by 5 makes it 102; unmoved, it
        // would cut off matches near the starting point. Lengths here are document positions,
        // unlike growth, which counts characters.
        if (limit >= 0)
            limit += static_cast<int>(replacement.size()) - length;
        if (!all) {
            // After a single replacement the next match is selected, ready for the next press of
            // the button; if there is none, the cursor stays behind the inserted text.
            QTextCursor next = findIn(document, search, from, limit, flags);
            edit_->setTextCursor(next.isNull() ? match : next);
            break;
        }
    }
    edits.endEditBlock();
    edit_->ensureCursorVisible();
    if (cutShort)
        reportTextCutShort(this);
    if (all) {
        if (count > 0)
            showMessageBox("Replacement Complete", MsgIconWarning, "%d replacement(s) were made.", count);
        else
            showMessageBox("Text Not Found", MsgIconWarning, "The text \"%s\" was not found.",
                           findState().text.toUtf8().constData());
    }
    return count;
}

void TextEditWindow::findAgain() {
    const FindState& state = findState();
    if (state.text.isEmpty()) {
        searchDialog(false);
        return;
    }
    if (!find(state.text, state.flags))
        showMessageBox("Text Not Found", MsgIconInformation, "The text \"%s\" was not found.",
                       state.text.toUtf8().constData());
}

void TextEditWindow::searchDialog(bool withReplace) {
    // The callback runs while the dialog is open, when the window may already be gone; the guarded
    // pointer then reads null.
    QPointer<TextEditWindow> self = this;
    TextSearchDialog dialog(this, withReplace, [self](int button) {
        if (!self)
            return;
        const FindState& state = findState();
        bool found = true;
        if (button == SearchFind)
            found = self->find(state.text, state.flags);
        else if (button == SearchReplace)
            found = self->replace(state.text, state.replacement, state.flags, false) > 0;
        else if (button == SearchReplaceAll)
            self->replace(state.text, state.replacement, state.flags, true);
        // Replace All leaves found true, because replace() reports its own result and a second
        // message would follow it.
        if (!found)
            showMessageBox("Text Not Found", MsgIconInformation, "The text \"%s\" could not be found.",
                           state.text.toUtf8().constData());
    });
    runDialog(this, dialog);
}

// ---- lines

unsigned TextEditWindow::selectionLine() const {
    if (!edit_)
        return 1;
    QTextCursor cursor = edit_->textCursor();
    // Lines are counted from 1, and a line is a block of the document: one wrapped over three rows
    // on the screen is still one line.
    return static_cast<unsigned>(edit_->document()->findBlock(cursor.selectionStart()).blockNumber() + 1);
}

void TextEditWindow::gotoLine(unsigned line) {
    if (!edit_)
        return;
    QTextDocument* document = edit_->document();
    QTextCursor cursor = edit_->textCursor();
    QTextBlock block = line == 0 ? cursor.block() : document->findBlockByNumber(static_cast<int>(std::min(line - 1, 0x7FFFFFFFu)));
    if (block.isValid())
        cursor.setPosition(block.position());
    else
        cursor.movePosition(QTextCursor::End);
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
}

void TextEditWindow::gotoLineDialog() {
    GotoLineDialog dialog(this, selectionLine());
    if (runDialog(this, dialog) == 1)
        gotoLine(dialog.chosen());
}

void TextEditWindow::deleteLine() {
    if (!edit_)
        return;
    QTextCursor cursor = edit_->textCursor();
    // A selection is deleted as it stands. Without one, the range runs from the start of the line
    // to the start of the next, taking the line end along; the last line has no next, so only its
    // text goes and an empty line remains.
    if (!cursor.hasSelection()) {
        QTextBlock block = cursor.block();
        cursor.setPosition(block.position());
        if (block.next().isValid())
            cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    edit_->setTextCursor(cursor);
}

void TextEditWindow::clear() {
    if (!edit_)
        return;
    edit_->textCursor().removeSelectedText();
    setModified(true);
}

// ---- clipboard

void TextEditWindow::copy() {
    if (!edit_)
        return;
    if (edit_->textCursor().hasSelection()) {
        edit_->copy();
        return;
    }
    // The whole line, however long; a line copied this way pastes as a line.
    QByteArray line = (lineText(edit_->textCursor().block()) + QStringLiteral("\r\n")).toUtf8();
    // The line goes out twice: under the program's own type, by which paste() knows it for a whole
    // line, and as plain text for everything else. The clipboard takes ownership of the data, so
    // it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(LineModeMimeType), line);
    data->setText(QString::fromUtf8(line));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TextEditWindow::paste() {
    if (!edit_)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Looked for before ordinary text, since a copied line carries both; as plain text it would go
    // in at the cursor and split the line there.
    if (data && data->hasFormat(QString::fromLatin1(LineModeMimeType))) {
        pasteLines(QString::fromUtf8(data->data(QString::fromLatin1(LineModeMimeType))));
        setModified(true);
        return;
    }
    edit_->paste();
}

void TextEditWindow::pasteLines(const QString& lines) {
    QString text = lines;
    // Line ends become single ones, as insertText() starts a new block at each "\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor = edit_->textCursor();
    QTextBlock block = cursor.block();
    int column = cursor.position() - block.position();
    // A cursor of its own does the inserting, and the edit block makes the new line end and the
    // text one step to undo.
    QTextCursor insert(edit_->document());
    insert.beginEditBlock();
    if (block.next().isValid()) {
        // The text goes in at the start of the next line. Its closing line end pushes that line
        // down, so the line the cursor was in stays whole.
        insert.setPosition(block.next().position());
    } else {
        // Below the last line: that line ends first, so the pasted one never joins it.
        insert.movePosition(QTextCursor::End);
        if (!block.text().isEmpty())
            insert.insertBlock();
        // At the end of the document the closing line end would leave an empty line behind the
        // pasted one.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
    }
    int start = insert.position();
    insert.insertText(text);
    insert.endEditBlock();
    QTextBlock first = edit_->document()->findBlock(start);
    // The cursor moves to the first pasted line and keeps its column as far as that line reaches.
    // A block's length includes its end mark, hence the 1 taken off: from column 12, a pasted line
    // of 5 characters gives column 5.
    cursor.setPosition(start + std::min(column, std::max(0, first.length() - 1)));
    edit_->setTextCursor(cursor);
}

// ---- font and page setup

void TextEditWindow::chooseFont() {
    if (!edit_)
        return;
    QFont start = edit_->font();
    QFontDialog dialog(this);
    auto* watch = new FontDialogEdits(&dialog, start);
    if (runDialog(this, dialog) != QDialog::Accepted)
        return;
    // Only what was changed in the dialog is written; the rest of the setting stays as stored, also
    // a face this machine lacks, the strikeout and the character set.
    const FontEdits& edits = watch->edits();
    if (!edits.any())
        return;
    QFont chosen = dialog.selectedFont();
    QFont font = start;
    auto key = openProgramKey();
    if (edits.face) {
        font.setFamily(chosen.family());
        font.setStyleHint(chosen.styleHint());
        writeRegistryString(key.get(), TextEditFontSection, "FaceName", chosen.family().left(32).toStdString());
        // textEditorFont() reads the pitch back from the low two bits: 49 marks a fixed pitch, 34
        // a variable one.
        writeRegistryInt(key.get(), TextEditFontSection, "PitchAndFamily", QFontInfo(chosen).fixedPitch() ? 49 : 34);
        writeRegistryInt(key.get(), TextEditFontSection, "Charset", 0);  // an installed face's own
    }
    if (edits.size) {
        font.setPointSizeF(chosen.pointSizeF());
        // Stored in twentieths of a point, the reverse of the reading in textEditorFont(): 10.5
        // points become 210.
        writeRegistryInt(key.get(), TextEditFontSection, "PointSize", std::lround(chosen.pointSizeF() * 20));
    }
    if (edits.bold || edits.italic || edits.underline || edits.strikeOut) {
        // Starts from the stored bits and touches only those edited. With 9 stored (bold and
        // strikeout), switching italic on gives 11, and switching bold off instead gives 8.
        long style = readRegistryInt(key.get(), TextEditFontSection, "CharStyle", 0);
        for (auto [edited, on, bit] : {std::tuple{edits.bold, chosen.bold(), 1L}, {edits.italic, chosen.italic(), 2L},
                                       {edits.underline, chosen.underline(), 4L},
                                       {edits.strikeOut, chosen.strikeOut(), 8L}})
            if (edited)
                style = on ? (style | bit) : (style & ~bit);
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setUnderline(style & 4);
        font.setStrikeOut(style & 8);
        writeRegistryInt(key.get(), TextEditFontSection, "CharStyle", style);
    }
    edit_->setFont(font);
}

void TextEditWindow::pageSetup() {
    // The dialog works on a copy of the stored format, which is written back only when
    // textPageSetup() reports success.
    PageSetup setup;
    readTextFileFormat(setup);
    if (textPageSetup(this, setup))
        writeTextFileFormat(setup);
}

// ---- commands

bool TextEditWindow::onCommand(int id) {
    // Returning false, here and for an unknown id, tells the caller that the command was not
    // handled. With the control known to exist, the cases below use edit_ without testing it.
    if (!edit_)
        return false;
    switch (id) {
    case CmdPageSetup: pageSetup(); return true;
    case CmdUndo: edit_->undo(); return true;
    case CmdCut:
        edit_->cut();
        setModified(true);
        return true;
    case CmdCopy: copy(); return true;
    case CmdPaste: paste(); return true;
    case CmdClear: clear(); return true;
    case CmdSelectAll: edit_->selectAll(); return true;
    case CmdSearch: searchDialog(false); return true;
    case CmdSearchAgain: findAgain(); return true;
    case CmdGotoLine: gotoLineDialog(); return true;
    case CmdTextFont: chooseFont(); return true;
    case CmdHelp: openContextHelp(TextHelpContext); return true;
    case CmdOnlineSupport: showOnlineSupport(); return true;
    case CmdSearchReplace: searchDialog(true); return true;
    case CmdDeleteLine: deleteLine(); return true;
    // Scrolls the view by one step and leaves the cursor where it is.
    case CmdScrollLineUp: edit_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case CmdScrollLineDown: edit_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    default: return false;
    }
}

CommandState TextEditWindow::commandState(int id) {
    CommandState state;
    switch (id) {
    case CmdUndo: state.enabled = edit_ && edit_->document()->isUndoAvailable(); break;
    case CmdPaste: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Either form will do, as paste() takes both a copied line and ordinary text.
        state.enabled = data && (data->hasText() || data->hasFormat(QString::fromLatin1(LineModeMimeType)));
        break;
    }
    default: break;
    }
    return state;
}

}  // namespace scrivan
