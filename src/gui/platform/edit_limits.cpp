// Edits at their length limit, and one-line edits that take one line.
#include "gui/platform/edit_limits.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QValidator>
#include <memory>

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

namespace {

class CharacterCount final : public QValidator {
public:
    CharacterCount(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit), chars_(edit->text().toUcs4().size()) {}

    State validate(QString& text, int& pos) const override {
        qsizetype chars = text.toUcs4().size();
        qsizetype cut = std::min(chars - limit_, chars - chars_);
        bool cutShort = cut > 0 && pos > 0;
        for (; cut > 0 && pos > 0; --cut, --chars) {
            int length = pos > 1 && text.at(pos - 1).isLowSurrogate() && text.at(pos - 2).isHighSurrogate() ? 2 : 1;
            text.remove(pos - length, length);
            pos -= length;
        }
        chars_ = chars;
        if (cutShort)
            reportTextCutShort(parent());
        return Acceptable;
    }

private:
    qsizetype limit_;
    mutable qsizetype chars_;  // the length of the text last taken
};

}  // namespace

void limitCharacters(QLineEdit* edit, int limit) {
    edit->setMaxLength(32767);
    edit->setValidator(new CharacterCount(limit, edit));
}

}  // namespace scrivan
