// Edits at their length limit: a paste that does not fit whole puts in what fits, and the user is
// told that the rest did not ("Insufficient memory.", string 33), once the edit has finished. A
// letter typed into a full edit is refused with a beep alone.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace scrivan {

// Shows string 33 after the present event, over nothing that can go away meanwhile: the notice is
// dropped with the context. Several notices before it shows give one message. While the watch sees a
// key typing into an edit, a beep instead.
void reportTextCutShort(QObject* context);

// The text as one line: each line end (CR LF, CR or LF) a blank.
QString oneLine(const QString& text);

// While it lives, every one-line edit of the program that is made ready to show reports the input it
// refused at its length limit (reportTextCutShort); the edit itself keeps what fits. And what the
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
