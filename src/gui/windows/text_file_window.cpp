// The text-file window.
#include "gui/windows/text_file_window.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QTextBlock>
#include <QTextDocument>

#include "base/limits.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/files.h"
#include "files/code_pages.h"
#include "files/path_parts.h"
#include "files/recent_files.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/run_dialog.h"
#include "gui/windows/sheet_windows.h"

namespace scrivan {

// Shows a plain-text file in an editor and writes it back from the bytes it was read from. Opening
// decodes the file and keeps its bytes, their decoded form and the editor's text side by side;
// loading ends only after that, so filling the editor does not count as an edit. A save picks a
// target, lets bytesToSave compare the text with the kept one and question the user where needed,
// writes, then decodes the written bytes to renew the kept state. A guessed encoding stays marked
// as a guess until the user agrees to a form.
TextFileWindow* TextFileWindow::open(const std::string& path, const std::string& title) {
    if (QFile probe(QString::fromStdString(path)); !probe.open(QIODevice::ReadOnly)) {
        showMessageBox("Can't Open File", MsgIconWarning, "The file %s cannot be opened.", path.c_str());
        return nullptr;
    }
    auto* window = new TextFileWindow(path, title);
    if (!window->read()) {
        showMessageBox("Read Error", MsgIconWarning, "An error occurred reading %s", title.c_str());
        window->destroyWindow();
        return nullptr;
    }
    return window;
}

TextFileWindow* TextFileWindow::openNew() {
    auto* window = new TextFileWindow(std::string(), makeUntitledName());
    window->untitled_ = true;
    // An untouched new window equals this text, so bytesToSave returns the empty readBytes_ and
    // saving it writes an empty file.
    window->readText_ = window->text();
    window->finishLoading();
    return window;
}

namespace {

TextFileWindow* placed(TextFileWindow* window) {
    // A failed open has already shown its message; the null passes through to the caller.
    if (!window)
        return nullptr;
    window->resize(560, 400);
    placeChildWindow(window, -1, -1);
    raiseChildWindow(window);
    return window;
}

}  // namespace

TextFileWindow* openTextFileWindow(const std::string& path, const std::string& title) {
    return placed(TextFileWindow::open(path, title));
}

TextFileWindow* newTextFileWindow() { return placed(TextFileWindow::openNew()); }

TextFileWindow::TextFileWindow(const std::string& path, const std::string& title)
    : TextEditWindow("QRTextFileClass", nullptr, QString::fromStdString(title)), path_(path) {
    QTextEdit* edit = createEditControl(false);
    // Formatted text from the clipboard goes in as plain characters, since the file can hold
    // nothing else.
    edit->setAcceptRichText(false);
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    formNote_ = new QLabel;
    formNote_->setObjectName(QStringLiteral("formNote"));
    formNote_->setWordWrap(true);
    formNote_->setContentsMargins(6, 3, 6, 3);
    formNote_->setAutoFillBackground(true);
    formNote_->setBackgroundRole(QPalette::ToolTipBase);
    formNote_->setForegroundRole(QPalette::ToolTipText);
    // Stays hidden until showFormNote finds that the form was a guess.
    formNote_->hide();
    layout->addWidget(formNote_);
    layout->addWidget(edit, 1);
    // Focus given to the container lands in the editor, so typing works at once.
    client->setFocusProxy(edit);
    setWidget(client);
    // The file's path names it in the footers of its printed pages.
    setWindowFilePath(QString::fromStdString(path_));
    sendSheetMessage(this, SheetMessage::Retitle);
}

bool TextFileWindow::read() {
    QFile file(QString::fromStdString(path_));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only error() tells a partial read from
    // a whole one. Without this test a cut-off text would be shown, and later saved, as the full
    // file.
    if (file.error() != QFileDevice::NoError)
        return false;
    readBytes_.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    read_ = decodeTextFileForm(readBytes_);
    form_ = read_.form;
    formGuessed_ = read_.guessed;
    showFormNote();
    edit()->setPlainText(QString::fromStdString(read_.text));
    // Taken back from the editor, not from read_.text, so that bytesToSave compares two results of
    // text(); anything the editor itself changes while loading then does not look like an edit.
    readText_ = text();
    finishLoading();
    return true;
}

void TextFileWindow::showFormNote() {
    formNote_->setVisible(formGuessed_);
    if (!formGuessed_)
        return;
    QString form = QString::fromLatin1(encodingName(read_.form.encoding));
    formNote_->setText(read_.mayBeUtf16
                           ? QStringLiteral("Read as %1: the file may as well be UTF-16 text without a byte-order "
                                            "mark. Saving an edit asks first.").arg(form)
                           : QStringLiteral("Read as %1: its bytes do not tell the file's encoding. Saving an edit "
                                            "asks first.").arg(form));
}

// Uses the raw text because toPlainText would turn non-breaking spaces into ordinary ones. The raw
// text parts its lines with U+2029 or U+2028, which become LF here: "a", U+2029, "b" gives "a\nb".
std::string TextFileWindow::text() const {
    QString raw = edit()->document()->toRawText();
    for (QChar& c : raw)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return raw.toStdString();
}

// Each refusal returns before form_ or formGuessed_ changes, so after a Cancel the next save asks
// the same question again.
std::optional<std::string> TextFileWindow::bytesToSave() {
    std::string current = text();
    // Comes before all the questions: unchanged text goes back as the very bytes read, so a wrong
    // guess about the encoding can do no harm and needs no consent.
    if (current == readText_)
        return readBytes_;
    std::string name = title().toStdString();
    const char* readIn = encodingName(read_.form.encoding);
    // Bytes that may as well be UTF-16 take no byte typed among them, which would shift every unit
    // after it: the user may have the whole text written in UTF-8, as the window shows it.
    if (formGuessed_ && read_.mayBeUtf16) {
        if (showMessageBox("Save", MsgOkCancel | MsgIconWarning,
                           "%s may be UTF-16 text without a byte-order mark, which cannot be told from the "
                           "%s the window shows. Save it in UTF-8, writing the whole text as the window shows it?",
                           name.c_str(), readIn) != ResultOk)
            return std::nullopt;
        formGuessed_ = false;
        form_ = agreedForm(read_);
        return encodeEditedTextFile(current, form_, read_, readBytes_).value_or(current);
    }
    // Encoding is tried before the guess is put to the user, so a text the form cannot hold meets
    // only the UTF-8 question below, not both in turn.
    if (std::optional<std::string> bytes = encodeEditedTextFile(current, form_, read_, readBytes_)) {
        // A file whose form was a guess is written in that form only when the user agrees.
        if (formGuessed_) {
            if (showMessageBox("Save", MsgOkCancel | MsgIconWarning,
                               "%s may be in another encoding than %s, the form it was read in. Save it in %s, "
                               "writing the characters you typed as that code page has them?",
                               name.c_str(), readIn, readIn) != ResultOk)
                return std::nullopt;
            formGuessed_ = false;
        }
        return *bytes;
    }
    // Characters the code page lacks: the file can go over to UTF-8, its other characters written as
    // they are shown; Cancel keeps the file as it is.
    if (showMessageBox("Save", MsgOkCancel | MsgIconWarning,
                       "The text holds characters that %s cannot store. Save %s in UTF-8, rewriting the "
                       "file's other characters as they are shown?",
                       encodingName(form_.encoding), name.c_str()) != ResultOk)
        return std::nullopt;
    // Agreeing to UTF-8 settles the guess too. Only the encoding is replaced; the rest of form_
    // stays as it was.
    formGuessed_ = false;
    form_.encoding = TextEncoding::Utf8;
    return encodeEditedTextFile(current, form_, read_, readBytes_).value_or(current);
}

bool TextFileWindow::save(bool askName) {
    std::string target = path_;
    // An untitled window has an empty path, so a plain Save asks for a name as well.
    if (askName || target.empty()) {
        FileDialogRequest request;
        request.kind = FileDialogKind::Save;
        request.title = "Save As";
        request.fileName = path_;
        request.filters = {{"Text File", "*.*"}};
        FileChoice choice;
        int error = 0;
        if (!runSaveDialog(request, choice, error) || choice.paths.empty()) {
            // An error of 0 means the dialog ended without a choice and without a failure, which
            // needs no message.
            if (error != 0)
                showMessage("Can't get file name (error %ld)", static_cast<long>(error));
            return false;
        }
        target = choice.paths.front();
        // The program opens no path longer than this: it writes none either.
        if (utf8Length(target) > MaxPathChars) {
            showMessage("Names too long");
            return false;
        }
    }
    // Asked once the target is settled and before anything is written, so a refusal leaves the
    // disk untouched.
    std::optional<std::string> chosen = bytesToSave();
    if (!chosen)
        return false;
    std::string bytes = std::move(*chosen);
    // On failure the path, the kept bytes and the modified mark stay as they were, so the edit
    // still counts as unsaved.
    if (!saveFileWithBackup(target, bytes))
        return false;
    // Saved unchanged in a form not agreed to yet, the file is still the guess it was.
    bool mayBeUtf16 = formGuessed_ && read_.mayBeUtf16;
    // Decodes in the known form instead of guessing anew from the bytes. It needs bytes intact, so
    // the move into readBytes_ comes after it.
    read_ = decodeTextFileAs(bytes, form_);
    read_.guessed = formGuessed_;
    read_.mayBeUtf16 = mayBeUtf16;
    readBytes_ = std::move(bytes);
    // Bytes kept beside new ones can read as other characters (two stray bytes that now make one
    // UTF-8 character): the window shows what the file holds.
    if (editorText(read_) != text())
        edit()->setPlainText(QString::fromStdString(read_.text));
    readText_ = text();
    showFormNote();
    // Also true for the first save of an untitled window, whose path_ is empty; that is where it
    // stops being untitled.
    if (target != path_) {
        path_ = target;
        untitled_ = false;
        setWindowFilePath(QString::fromStdString(path_));
        setTitle(QString::fromStdString(splitFileName(target, MaxPathChars + 1).value_or(target)));
        // setTitle only stores the text; the Retitle handler in sheetMessage puts it on the
        // window, so the new title must be set first.
        sendSheetMessage(this, SheetMessage::Retitle);
    }
    clearModified();
    return true;
}

void TextFileWindow::print() {
    // Printing registers the command for the text windows.
    if (!runRegisteredCommand({CmdPrintTextFile, nullptr, this, window()}))
        showCommandNotImplemented();
}

// Yes lets the window close only when save succeeds: a cancelled name dialog, a refused encoding
// question or a failed write keeps it open with the text. Any answer other than Yes or No keeps it
// open too.
bool TextFileWindow::queryClose() {
    if (!isModified())
        return true;
    // An untitled window has no path to show, so the question names its title.
    std::string shown = untitled_ ? title().toStdString() : path_;
    switch (showMessageId(MsgYesNoCancel | MsgIconQuestion, StrSaveChanges, shown.c_str())) {
    case ResultYes: return save(false);
    case ResultNo: return true;
    default: return false;
    }
}

void TextFileWindow::teardown() {
    // An untitled window was never a file: nothing goes to the recent files.
    if (!isLoading() && !untitled_ && !path_.empty())
        recentFiles().add(path_);
}

void TextFileWindow::sheetMessage(SheetMessageEvent& event) {
    switch (event.message()) {
    case SheetMessage::Retitle: setWindowTitle(title()); break;
    case SheetMessage::SaveAll:
        // An untitled window is saved even when unedited, which brings up the name dialog. The
        // result is dropped: a refused save is not reported to the sender.
        if (isModified() || untitled_)
            save(false);
        break;
    default: break;
    }
}

// The true for a save says that the command was handled here, not that the file was written.
// Editing commands fall through to the base class.
bool TextFileWindow::onCommand(int id) {
    switch (id) {
    case CmdSave: save(false); return true;
    case CmdSaveAs: save(true); return true;
    case CmdPrintThroughTemplate:
    case CmdPrintTextFile: print(); return true;
    default: return TextEditWindow::onCommand(id);
    }
}

CommandState TextFileWindow::commandState(int id) { return TextEditWindow::commandState(id); }

}  // namespace scrivan
