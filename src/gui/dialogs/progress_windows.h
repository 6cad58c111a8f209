// The two modeless windows of script runs: "GenerationProgress" (Generate Character and Convert, with
// Cancel) and "UserProgress" (the script's own text, with Pause, Continue, Cancel and Help); the
// pause runs a loop of its own until Continue, Enter, Cancel, Esc or Ctrl+Break. And the window of
// a run over many files ("FilesProgress").
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string_view>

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

// The window of a run over many files: its status line names the file being done, and Cancel, Esc
// or the window system's close asks the run to stop after the current file. It stands
// application-modal for its length: while the run handles the waiting events between its files, no
// other window takes input, the requests wait and no window closes (idle_requests.h); the files
// are closed and opened only between those pumps. The run asks as multiple filtering's does: each
// file begins with stopRequested(), then showStatus().
class FilesProgressWindow : public QDialog {
    Q_OBJECT
public:
    FilesProgressWindow(QWidget* owner, const QString& title);

    // The status line ("Processing NAME..."), painted at once.
    void showStatus(std::string_view text);
    // Handles the waiting events; true once the user asked the run to stop.
    bool stopRequested();

protected:
    void reject() override;  // Cancel (2), Esc, the close: the stop request; the window stays

private:
    QLabel* status_;
    bool stop_ = false;
};

// A command's run of many steps in one go (Search and Change's Change All): once it has lasted
// ShowAfterMs, the files' progress window stands over the owner with the run's status line, and
// from then on the waiting events are handled between steps (at most every PollMs), so that its
// Cancel, Esc or the close stops the run after the step in hand. A shorter run shows nothing.
class LongRunProgress {
public:
    LongRunProgress(QWidget* owner, QString title);
    ~LongRunProgress();

    // After each step, with the status line to show: true once the user asked the run to stop.
    bool stopRequested(const std::function<std::string()>& status);
    // Whether the window stood during the run.
    bool shown() const { return shown_; }

    static constexpr qint64 ShowAfterMs = 1000;
    static constexpr qint64 PollMs = 50;
    // The monotonic milliseconds the runs measure their length with; tests step their own.
    using Clock = std::function<qint64()>;
    static Clock setClock(Clock clock);

    LongRunProgress(const LongRunProgress&) = delete;
    LongRunProgress& operator=(const LongRunProgress&) = delete;

private:
    QPointer<QWidget> owner_;
    QString title_;
    qint64 start_;
    qint64 lastLook_ = -1;
    bool shown_ = false;
    std::unique_ptr<FilesProgressWindow> window_;
};

}  // namespace scrivan
