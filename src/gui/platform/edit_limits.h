// Edits at their length limit: a paste that does not fit whole puts in what fits, and the user is
// told that the rest did not ("Insufficient memory.", string 33), once the edit has finished. A
// letter typed into a full edit is refused with a beep alone.
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QValidator>

class QPlainTextEdit;
class QTextDocument;

class QLineEdit;

namespace scrivan {

// The characters of a text: a surrogate pair is one.
qsizetype characterCount(QStringView text);
// The length in UTF-16 units of the text's first `characters` characters (all of it when it has
// fewer): a cut there never splits a surrogate pair.
qsizetype unitsOfCharacters(QStringView text, qsizetype characters);

// A key press that would type text past the limit into an edit of `characters` characters with
// nothing selected: refused before it goes in, with a beep, as a full edit refuses a keystroke
// (taking it out afterwards would leave an undo step that puts it back). True when refused.
bool refuseTypingPastLimit(const QEvent* event, bool hasSelection, qsizetype characters, qsizetype limit);

// What one change of a text document took out and put in, at one place.
struct TextChange {
    int position = 0;
    QString removed;
    QString inserted;
    qsizetype removedChars = 0;
    qsizetype insertedChars = 0;
};

// Follows a text document's changes. The document reports a change as a range that may be wider
// than what changed (a paste at the start of a line reports the whole line replaced), so the watch
// keeps the text and finds the change by comparing the text before with the text after within
// that range: a limit's cut then falls on what the change put in, never on what was there.
class DocumentTextWatch {
public:
    // Takes the document's text as it stands.
    void reset(const QTextDocument* document);
    // The change the document reported (its contentsChange) as it really is.
    TextChange follow(const QTextDocument* document, int position, int removed, int added);
    // The length of the text in characters.
    qsizetype characters() const { return characters_; }

private:
    QString text_;  // with the document's last paragraph separator
    qsizetype characters_ = 0;
};

// Keeps a multi-line edit's text within a number of characters (a surrogate pair is one, never
// split). A change that leaves the text longer than the limit and made it longer keeps of what it
// put in only what fits, never what was there, and one Undo takes the whole change back; the cut is
// reported as every full edit reports it (reportTextCutShort), and a key that would type past the
// limit is refused with a beep. A text already longer (read from a file, set by a script) stays
// whole, takes nothing more, and may always be shortened, and Undo may take it back to its
// length. It goes with the edit.
class PlainTextLimit final : public QObject {
    Q_OBJECT
public:
    // Takes the edit's text as it stands, whatever its length.
    PlainTextLimit(QPlainTextEdit* edit, qsizetype limit);
    // The limit an edit took, or null.
    static PlainTextLimit* of(const QPlainTextEdit* edit);

    // Puts the text into the edit whole, past the limit too, as a new start: no undo step before it.
    void setText(const QString& text);
    // The edit's text differs from the one it was given (at the start or by setText): a caller
    // that keeps a stored text then keeps it as it was, byte for byte, while this is false.
    bool edited() const;
    // The change the document is reporting was taken back whole: the text is as it was.
    bool refused() const { return refused_; }
    qsizetype characters() const { return text_.characters(); }
    qsizetype limit() const { return limit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(int position, int removed, int added);

    QPlainTextEdit* edit_;  // the parent
    qsizetype limit_;
    DocumentTextWatch text_;  // the edit's text after the last change kept
    int undoSteps_ = 0;       // the document's steps to undo then
    QString given_;
    bool settingText_ = false;
    bool refused_ = false;
};

// Shows string 33 after the present event, over nothing that can go away meanwhile: the notice is
// dropped with the context. Several notices before it shows give one message. While the watch sees a
// key typing into an edit, a beep instead.
void reportTextCutShort(QObject* context);

// The text as one line: each line end (CR LF, CR or LF) a blank.
QString oneLine(const QString& text);

// Keeps a one-line edit's text within a number of characters (a surrogate pair is one): what an
// edit puts in past the limit is cut where it went in, so a paste keeps its start and a key typed at
// the limit does nothing; the cut is reported as every full edit reports it (a paste's notice, a
// key's beep). A text longer already (a name made elsewhere) is left to the user to shorten.
class CharacterLimit final : public QValidator {
public:
    CharacterLimit(int limit, const QString& text, QObject* parent);
    State validate(QString& text, int& pos) const override;

private:
    qsizetype limit_;
    mutable qsizetype chars_;  // the length of the text last taken
};

// While it lives, every one-line edit of the program that is made ready to show reports the input it
// refused at its length limit (reportTextCutShort); the edit itself keeps what fits. A length
// limit counts characters, as the files do: an edit without a validator of its own takes it through
// a CharacterLimit, so that a surrogate pair is one character and is never split. And what the
// user puts into such an edit (a paste, a drop) is taken as one line (oneLine).
class EditLimitWatch final : public QObject {
public:
    EditLimitWatch();
    ~EditLimitWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Keeps the edit's text within `limit` characters (a surrogate pair is one; maxLength counts UTF-16
// units): what the user puts in past the limit is cut where it went in and reported as every full
// edit reports it. The text the edit holds now, longer already, is left for the user to shorten.
void limitCharacters(QLineEdit* edit, int limit);

}  // namespace scrivan
