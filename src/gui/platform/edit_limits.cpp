// Edits at their length limit, and one-line edits that take one line.
#include "gui/platform/edit_limits.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <memory>
#include <utility>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/string_table.h"

namespace scrivan {
namespace {

bool noticeWaiting = false;
// A key that types text into an edit is being handled: what it could not put in is refused as a
// full edit refuses a keystroke, without a message (which would take the next key, Esc among them).
bool typingKey = false;

bool isTextEdit(const QObject* object) {
    if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QPlainTextEdit*>(object) ||
        qobject_cast<const QTextEdit*>(object))
        return true;
    const QObject* parent = object ? object->parent() : nullptr;  // a text edit's viewport
    return parent && (qobject_cast<const QPlainTextEdit*>(parent) || qobject_cast<const QTextEdit*>(parent));
}

// A key press that types into an edit holds until the next input event (its release, a click, a
// drop, another key): what the edit refuses meanwhile was typed.
void noteTyping(QObject* watched, const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<const QKeyEvent*>(event);
        typingKey = isTextEdit(watched) && !key->text().isEmpty() && !key->matches(QKeySequence::Paste);
        break;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::InputMethod: typingKey = false; break;
    default: break;
    }
}

constexpr const char* WatchedProperty = "scrivanEditLimitWatched";

}  // namespace

qsizetype characterCount(QStringView text) {
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            --count;
    return count;
}

qsizetype unitsOfCharacters(QStringView text, qsizetype characters) {
    qsizetype units = 0;
    for (; characters > 0 && units < text.size(); --characters)
        units += units + 1 < text.size() && text[units].isHighSurrogate() && text[units + 1].isLowSurrogate() ? 2 : 1;
    return units;
}

bool refuseTypingPastLimit(const QEvent* event, bool hasSelection, qsizetype characters, qsizetype limit) {
    if (event->type() != QEvent::KeyPress || hasSelection)
        return false;
    auto* key = static_cast<const QKeyEvent*>(event);
    QString text = key->text();
    QChar first = text.isEmpty() ? QChar() : text.at(0);
    bool types = first.isPrint() || first.isSurrogate() || first == QLatin1Char('\t') || first == QLatin1Char('\r') ||
                 first == QLatin1Char('\n');  // a line end is a character too
    if (!types ||
        (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) || characters + characterCount(text) <= limit)
        return false;
    QApplication::beep();
    return true;
}

void DocumentTextWatch::reset(const QTextDocument* document) {
    text_ = document->toRawText() + QChar(QChar::ParagraphSeparator);
    characters_ = characterCount(text_) - 1;
}

TextChange DocumentTextWatch::follow(const QTextDocument* document, int position, int removed, int added) {
    const qsizetype before = text_.size(), after = document->characterCount();
    if (position < 0 || removed < 0 || added < 0 || position + qsizetype{removed} > before ||
        position + qsizetype{added} > after || before - removed != after - added) {
        position = 0;  // a report that does not add up: the whole text is compared
        removed = static_cast<int>(before);
        added = static_cast<int>(after);
    }
    // Outside the range the text is as it was: the range grows to whole characters.
    if (position > 0 && text_[position - 1].isHighSurrogate()) {
        --position;
        ++removed;
        ++added;
    }
    if (position + removed < before && text_[position + removed].isLowSurrogate()) {
        ++removed;
        ++added;
    }
    QString now(added, Qt::Uninitialized);
    for (int i = 0; i < added; ++i)
        now[i] = document->characterAt(position + i);
    QStringView old = QStringView(text_).mid(position, removed);
    // The same from the end first: the last paragraph separator, always there, stays out of the
    // change, which is then a range of the document a cursor can take.
    qsizetype same = std::min(old.size(), now.size());
    qsizetype suffix = 0;
    while (suffix < same && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && suffix < old.size() && old[old.size() - suffix].isLowSurrogate())
        --suffix;
    qsizetype prefix = 0;
    while (prefix < same - suffix && old[prefix] == now[prefix])
        ++prefix;
    if (prefix > 0 && old[prefix - 1].isHighSurrogate())
        --prefix;
    TextChange change;
    change.position = static_cast<int>(position + prefix);
    change.removed = old.mid(prefix, old.size() - prefix - suffix).toString();
    change.inserted = QStringView(now).mid(prefix, now.size() - prefix - suffix).toString();
    change.removedChars = characterCount(change.removed);
    change.insertedChars = characterCount(change.inserted);
    text_.replace(position, removed, now);
    characters_ += change.insertedChars - change.removedChars;
    return change;
}

PlainTextLimit::PlainTextLimit(QPlainTextEdit* edit, qsizetype limit) : QObject(edit), edit_(edit), limit_(limit) {
    text_.reset(edit->document());
    undoSteps_ = edit->document()->availableUndoSteps();
    given_ = edit->toPlainText();
    connect(edit->document(), &QTextDocument::contentsChange, this, &PlainTextLimit::follow);
    edit->installEventFilter(this);
}

PlainTextLimit* PlainTextLimit::of(const QPlainTextEdit* edit) {
    return edit ? edit->findChild<PlainTextLimit*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void PlainTextLimit::setText(const QString& text) {
    settingText_ = true;
    edit_->setPlainText(text);
    settingText_ = false;
    refused_ = false;
    text_.reset(edit_->document());
    undoSteps_ = edit_->document()->availableUndoSteps();
    given_ = edit_->toPlainText();
}

bool PlainTextLimit::edited() const { return edit_->toPlainText() != given_; }

bool PlainTextLimit::eventFilter(QObject* watched, QEvent* event) {
    return watched == edit_ && event->type() == QEvent::KeyPress &&
           refuseTypingPastLimit(event, edit_->textCursor().hasSelection(), text_.characters(), limit_);
}

void PlainTextLimit::follow(int position, int removed, int added) {
    QTextDocument* document = edit_->document();
    if (settingText_)
        return;
    refused_ = false;  // a new change: its own reports follow
    TextChange change = text_.follow(document, position, removed, added);
    qsizetype length = text_.characters();
    // An Undo takes the text back to what it was, a text read in past the limit too: it stays. (A
    // new edit never leaves fewer steps to undo; a Redo puts back what the limit kept.)
    const int undoSteps = std::exchange(undoSteps_, document->availableUndoSteps());
    if (undoSteps_ < undoSteps || change.insertedChars <= change.removedChars || length <= limit_)
        return;
    // What was there before the change, less what it replaced, leaves this much room.
    qsizetype room = limit_ - (length - change.insertedChars);
    qsizetype kept = std::clamp<qsizetype>(room, 0, change.insertedChars);
    int end = change.position + static_cast<int>(change.inserted.size());
    settingText_ = true;
    QTextCursor cursor(document);
    // Part of the change's own undo step: one Undo takes the whole change back.
    cursor.joinPreviousEditBlock();
    if (kept > 0) {
        cursor.setPosition(change.position + static_cast<int>(unitsOfCharacters(change.inserted, kept)));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        refused_ = true;  // nothing of it stays: the text is as it was
        cursor.setPosition(change.position);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(change.removed);
    }
    cursor.endEditBlock();
    edit_->setTextCursor(cursor);
    text_.reset(document);
    undoSteps_ = document->availableUndoSteps();
    settingText_ = false;
    reportTextCutShort(this);
}

QString oneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue;  // CR LF is one line end
        line += c == QLatin1Char('\r') || c == QLatin1Char('\n') ? QLatin1Char(' ') : c;
    }
    return line;
}

CharacterLimit::CharacterLimit(int limit, const QString& text, QObject* parent)
    : QValidator(parent), limit_(limit), chars_(characterCount(text)) {}

QValidator::State CharacterLimit::validate(QString& text, int& pos) const {
    qsizetype chars = characterCount(text);
    qsizetype cut = std::min(chars - limit_, chars - chars_);
    auto charBefore = [&](qsizetype at) {
        return at > 1 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate() ? 2 : 1;
    };
    bool cutShort = cut > 0 && pos > 0;
    for (; cut > 0 && pos > 0; --cut, --chars) {
        qsizetype length = charBefore(pos);
        text.remove(pos - length, length);
        pos -= static_cast<int>(length);
    }
    chars_ = chars;
    if (cutShort)
        reportTextCutShort(parent());
    return Acceptable;
}

void reportTextCutShort(QObject* context) {
    if (typingKey) {
        QApplication::beep();
        return;
    }
    if (noticeWaiting || !context)
        return;
    noticeWaiting = true;
    // A context that goes before the notice shows takes the notice with it.
    auto gone = std::make_shared<QMetaObject::Connection>();
    *gone = QObject::connect(context, &QObject::destroyed, [] { noticeWaiting = false; });
    QTimer::singleShot(0, context, [gone] {
        QObject::disconnect(*gone);
        noticeWaiting = false;
        showMessageId(MsgIconError, StrInsufficientMemory);
    });
}

EditLimitWatch::EditLimitWatch() { qApp->installEventFilter(this); }

EditLimitWatch::~EditLimitWatch() { qApp->removeEventFilter(this); }

bool EditLimitWatch::eventFilter(QObject* watched, QEvent* event) {
    noteTyping(watched, event);
    if (event->type() != QEvent::Polish)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->property(WatchedProperty).toBool())
        return false;
    edit->setProperty(WatchedProperty, true);
    // The edit's own limit counts UTF-16 units and cuts between the two of a pair: the limit goes to
    // a character count, the units' limit standing well clear of it.
    constexpr int NoLimit = 32767;
    if (int limit = edit->maxLength(); limit < NoLimit && !edit->validator() && edit->inputMask().isEmpty()) {
        edit->setMaxLength(std::min(NoLimit, 2 * limit));
        edit->setValidator(new CharacterLimit(limit, edit->text(), edit));
    }
    // Refused input of another kind (a validator's) leaves the text short of the limit.
    connect(edit, &QLineEdit::inputRejected, edit, [edit] {
        if (edit->text().size() >= edit->maxLength())
            reportTextCutShort(edit);
    });
    // A one-line edit holds one line: the line ends of text pasted or dropped into it become
    // blanks, as it shows them, so that what it holds is what it shows.
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
            return;
        int caret = static_cast<int>(oneLine(text.left(edit->cursorPosition())).size());
        edit->setText(oneLine(text));
        edit->setCursorPosition(caret);
    });
    return false;
}

void limitCharacters(QLineEdit* edit, int limit) {
    edit->setMaxLength(32767);
    edit->setValidator(new CharacterLimit(limit, edit->text(), edit));
}

}  // namespace scrivan
