// The progress windows of script runs.
#include "gui/dialogs/progress_windows.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/platform/dialog_object.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/qt_host.h"
#include "gui/platform/run_dialog.h"
#include "script/run_state.h"
#include "script/script_interaction.h"

namespace scrivan {
namespace {

// Shows how far a run has come and gathers the user's wish to stop it; Cancel only sets a flag and
// leaves the window standing. The two script windows report through flags in runState(), which
// their constructors reset, while the files' window keeps its own stop_ that the run has to ask
// for. The user window adds a pause: a nested event loop under the button press, left once paused_
// turns false. LongRunProgress wraps the files' window and creates it only when a run has lasted
// long enough.
constexpr int PauseId = 101;
constexpr int ContinueId = 102;
constexpr int ProgressHelpContext = 235;

}  // namespace

GenerationProgressWindow::GenerationProgressWindow(QWidget* parent, const QString& text) : QDialog(parent) {
    setObjectName("GenerationProgress");
    setWindowTitle(tr("Progress"));
    setModal(false);
    setCloseOnlyCancels(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text, this));
    layout->addWidget(new QLabel(tr("Please wait."), this));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setProperty("ctlId", 2);
    connect(cancel, &QPushButton::clicked, this, &GenerationProgressWindow::reject);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // A cancel left from an earlier window would otherwise still stand. Create the window before
    // the work begins, since a cancel set before this point is lost.
    runState().userCanceled = false;
    placeDialogOverOwner(this, parent);
}

// Esc arrives here as well, since QDialog turns that key into reject(). The base method is not
// called, so nothing hides the dialog and its owner has to take it down.
void GenerationProgressWindow::reject() { runState().userCanceled = true; }

UserProgressWindow::UserProgressWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("UserProgress");
    setWindowTitle(tr("Progress"));
    setModal(false);
    setCloseOnlyCancels(this);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setProperty("ctlId", 100);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setMinimumSize(320, 140);
    layout->addWidget(text_);
    auto* row = new QHBoxLayout;
    pauseButton_ = new QPushButton(tr("&Pause"), this);
    continueButton_ = new QPushButton(tr("&Continue"), this);
    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    auto* helpButton = new QPushButton(tr("&Help"), this);
    pauseButton_->setProperty("ctlId", PauseId);
    continueButton_->setProperty("ctlId", ContinueId);
    cancelButton->setProperty("ctlId", 2);
    helpButton->setProperty("ctlId", 99);
    for (QPushButton* button : {pauseButton_, continueButton_, cancelButton, helpButton}) {
        // An auto-default button becomes the default when it gets the focus, and Enter would then
        // no longer follow defaultId_.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    connect(pauseButton_, &QPushButton::clicked, this, [this] { togglePause(PauseId); });
    connect(continueButton_, &QPushButton::clicked, this, [this] { togglePause(ContinueId); });
    connect(cancelButton, &QPushButton::clicked, this, &UserProgressWindow::cancel);
    connect(helpButton, &QPushButton::clicked, this, [] { openContextHelp(ProgressHelpContext); });
    runState().progressCanceled = false;
    // These lines match the starting values paused_ = false and defaultId_ = 101, from which
    // togglePause() flips.
    continueButton_->setEnabled(false);
    pauseButton_->setDefault(true);
    pauseButton_->setFocus();
    placeDialogOverOwner(this, parent);
}

void UserProgressWindow::showProgress(const UserProgress& progress) {
    setWindowTitle(QString::fromStdString(progress.title));
    // toPlainText() gives line breaks as a bare \n, so text still holding \r\n would differ at
    // every call and be set again.
    QString text = QString::fromStdString(progress.text).replace("\r\n", "\n");
    // Unchanged text is left alone, which keeps the user's scroll position; new text jumps to its
    // end.
    if (text_->toPlainText() != text) {
        text_->setPlainText(text);
        text_->moveCursor(QTextCursor::End);
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    }
    show();
    repaint();
}

void UserProgressWindow::togglePause(int pressed) {
    // The state and the buttons are settled before the wait below, because Continue comes in
    // through the nested loop as a second call of this method. That call flips paused_ back, and
    // the outer one can return.
    paused_ = !paused_;
    continueButton_->setEnabled(paused_);
    pauseButton_->setEnabled(!paused_);
    (paused_ ? continueButton_ : pauseButton_)->setFocus();
    // The default follows the button passed in and not paused_: 101 makes it 102, anything else
    // makes it 101. Callers must pass the button that fits the present state.
    defaultId_ = pressed == PauseId ? ContinueId : PauseId;
    pauseButton_->setDefault(defaultId_ == PauseId);
    continueButton_->setDefault(defaultId_ == ContinueId);
    // Paused during a run, the run waits here, under the press, until Continue or Cancel.
    if (paused_ && isScriptRunning())
        waitWhilePaused();
}

void UserProgressWindow::waitWhilePaused() {
    // The rest of the program works meanwhile; what the run holds takes no input (input_rule.h).
    // Esc and Ctrl+Break end the pause cancelled wherever the focus is, also when the pause began
    // in the script's own pump (a click on Pause), whose keys they would otherwise be.
    QPointer<UserProgressWindow> self(this);
    CancelKeyTake keys([self] {
        if (self)
            self->cancel();
    });
    // The pointer is tested before the member, since an event handled in the loop may destroy the
    // window.
    while (self && self->paused_)
        pumpEvents(QEventLoop::WaitForMoreEvents);
}

void UserProgressWindow::cancel() {
    runState().progressCanceled = true;
    // A pause is ended as Continue would end it, which lets the wait return; the extra flag is how
    // pause() tells a cancel from a continue.
    if (paused_) {
        cancelledWhilePaused_ = true;
        togglePause(ContinueId);
    }
}

void UserProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || isBreakKey(*event)) {
        cancel();
        return;
    }
    // After Pause defaultId_ is 102, so Enter continues, whichever button has the focus.
    if (paused_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        togglePause(defaultId_);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool UserProgressWindow::pause() {
    // Cleared first, so that an earlier cancelled pause does not answer for this one. When already
    // paused, another toggle would end the pause, so the call joins the wait instead. A window
    // destroyed meanwhile counts as cancelled.
    cancelledWhilePaused_ = false;
    QPointer<UserProgressWindow> self(this);
    if (paused_)
        waitWhilePaused();
    else
        togglePause(PauseId);
    return !self || cancelledWhilePaused_;
}

FilesProgressWindow::FilesProgressWindow(QWidget* owner, const QString& title)
    : QDialog(owner ? owner->window() : nullptr) {
    setObjectName("FilesProgress");
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setCloseOnlyCancels(this);
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setProperty("ctlId", 116);
    status_->setMinimumWidth(360);
    layout->addWidget(status_);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setProperty("ctlId", 2);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &FilesProgressWindow::reject);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    placeDialogOverOwner(this, parentWidget());
    show();
}

void FilesProgressWindow::showStatus(std::string_view text) {
    status_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    status_->repaint();
}

bool FilesProgressWindow::stopRequested() {
    // Events come first, so a click still waiting in the queue counts in this answer. stop_ is not
    // reset afterwards.
    pumpEvents();
    // An Esc that a formula's poll met during the file just done was pressed in this window.
    if (takeKeptEscape())
        stop_ = true;
    return stop_;
}

void FilesProgressWindow::reject() { stop_ = true; }

namespace {

// Returns a reference to the one clock that the runs share, which is how setClock() replaces it.
// The default clock starts at its first reading.
LongRunProgress::Clock& longRunClock() {
    static LongRunProgress::Clock clock = [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return started.elapsed();
    };
    return clock;
}

}  // namespace

LongRunProgress::LongRunProgress(QWidget* owner, QString title)
    : owner_(owner), title_(std::move(title)), start_(longRunClock()()) {}

LongRunProgress::~LongRunProgress() = default;

LongRunProgress::Clock LongRunProgress::setClock(Clock clock) { return std::exchange(longRunClock(), std::move(clock)); }

// With start_ at 5000, a call at 5900 gives false, 6000 opens the window, 6030 is skipped and 6050
// looks again. The status text is built only for a look. A skipped call gives false even after an
// earlier true, so the run must act on the first true.
bool LongRunProgress::stopRequested(const std::function<std::string()>& status) {
    qint64 now = longRunClock()();
    if (!window_) {
        if (now - start_ < ShowAfterMs)
            return false;
        window_ = std::make_unique<FilesProgressWindow>(owner_, title_);
        shown_ = true;
    } else if (lastLook_ >= 0 && now - lastLook_ < PollMs) {
        return false;
    }
    lastLook_ = now;
    window_->showStatus(status());
    return window_->stopRequested();
}

}  // namespace scrivan
