// The two modeless windows of script runs: "GenerationProgress" (Generate Character and Convert, with
// Cancel) and "UserProgress" (the script's own text, with Pause, Continue, Cancel and Help); the
// pause runs a loop of its own until Continue, Enter, Cancel, Esc or Ctrl+Break.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace scrivan {

struct UserProgress;

class GenerationProgressWindow : public QDialog {
    Q_OBJECT
public:
    GenerationProgressWindow(QWidget* parent, const QString& text);

protected:
    void reject() override;  // Cancel (2) sets the user-canceled flag; the window stays
};

class UserProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit UserProgressWindow(QWidget* parent);

    void showProgress(const UserProgress& progress);
    // Presses Pause and waits until the user continues (false) or cancels (true).
    bool pause();
    bool paused() const { return paused_; }
    QPlainTextEdit* textEdit() const { return text_; }
    int defaultId() const { return defaultId_; }

    // Pause (101) or Continue (102): the paused flag toggles and the other button becomes the
    // default. Paused while a script runs, it returns once the pause ends (the window may be gone).
    void togglePause(int pressed);
    void cancel();

protected:
    void reject() override { cancel(); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    void waitWhilePaused();

    QPlainTextEdit* text_;
    QPushButton* pauseButton_;
    QPushButton* continueButton_;
    bool paused_ = false;
    bool cancelledWhilePaused_ = false;
    int defaultId_ = 101;
};

}  // namespace scrivan
