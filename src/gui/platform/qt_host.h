// The Qt implementation of the core's host interface.
#pragma once

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/host.h"

namespace scrivan {

// What the help viewer is asked to open: a help file (empty: the program's own) at a context
// number, or at the first topic whose keyword begins with the keyword given.
struct HelpRequest {
    std::string file;
    int context = 0;
    std::string keyword;
};
// Returns false when it could not show the help.
using HelpViewer = std::function<bool(const HelpRequest&)>;

class SplashWidget;

// The choice dialogs of automatic items and satisfying, installed by the dialogs layer; until they
// are, those calls answer as cancelled.
struct ChoiceDialogs {
    std::function<std::optional<std::vector<int>>(const ChooseItemsRequest&)> chooseItems;
    std::function<int(const ItemRefRequest&)> getItemRef;
    std::function<int(const SetValueRequest&)> setValue;
    std::function<bool(SatisfyCategoryDialog&)> runSatisfyCategory;
};
void setChoiceDialogs(ChoiceDialogs dialogs);

class QtHost final : public Host {
public:
    int runMessageDialog(const MessageRequest& request) override;
    void systemMessageBox(const std::string& caption, const std::string& text, int style) override;
    bool openWithDesktop(const std::string& pathOrUrl) override;
    void setWaitCursor(bool on) override;
    FileChoice chooseFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override;
    bool showHelp(const std::string& helpFile, const std::string& keyword) override;
    void showSplash(const SplashRequest& request) override;
    bool closeSplash(int waitMs, bool takeInput) override;
    void processPendingEvents() override;
    // Esc or Ctrl+Break pressed during a run: the time since the event loop last waited for
    // events. A run shorter than CancelGraceMs leaves the pending events alone (keys typed ahead
    // stay for the program); after it, at most every CancelPollIntervalMs the pending events are
    // handled: the windows repaint, nothing the user does acts inside the evaluation, keys are
    // dropped, and the mouse's clicks, the window system's closes and the keys typed in a run's own
    // window (closeOnlyCancels: a progress window's Return or Space on its focused button) are kept
    // for the next event pump (keepInputForLater): a progress window's Cancel or a dialog's Close is
    // taken there.
    bool cancelRequested() override;
    // The formula engine's poll: the same look at the events, but only Ctrl+Break answers true. An
    // Esc it meets is kept for the next cancel poll (a script's or a filter's, which stop on it) or
    // the next run that asks takeKeptEscape(), until the event loop waits for events again.
    bool interruptRequested() override;
    // A script's roll goes to the die roller window through the roller the die roller installs.
    bool rollInDieRoller(const std::string& expression, std::string* result) override;
    std::optional<std::vector<int>> chooseItems(const ChooseItemsRequest& request) override;
    int getItemRef(const ItemRefRequest& request) override;
    int setValue(const SetValueRequest& request) override;
    bool runSatisfyCategory(SatisfyCategoryDialog& dialog) override;

    // The window that owns messages when no other window is active, and over which they are centred.
    void setFrameWindow(QWidget* frame) { frame_ = frame; }
    // The help viewer; until one is set, messages have no Help button and showHelp fails.
    void setHelpViewer(HelpViewer viewer) { helpViewer_ = std::move(viewer); }
    // The monotonic milliseconds the cancel poll measures its grace and interval with; tests step
    // their own so that the machine's speed does not matter.
    using MillisecondClock = std::function<qint64()>;
    void setClock(MillisecondClock clock) { clock_ = std::move(clock); }

    static constexpr int CancelGraceMs = 250;
    static constexpr int CancelPollIntervalMs = 50;

private:
    QWidget* ownerWindow() const;
    void watchForIdle();
    // Handles the pending events when the run is long and the interval has passed, noting Esc and
    // Ctrl+Break; false when it did not look.
    bool pollCancelKeys(bool& escape, bool& ctrlBreak);
    MillisecondClock clock_ = [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return started.elapsed();
    };
    qint64 runStart_ = -1;  // -1 while the event loop waits
    qint64 lastCancelPoll_ = -1;
    bool pollingCancel_ = false;
    std::unique_ptr<QObject> idleWatch_;
    QPointer<QWidget> frame_;
    HelpViewer helpViewer_;
    int waitCount_ = 0;
    QPointer<SplashWidget> splash_;
};

// A host that passes every call on to another one: a command that answers some calls itself for
// its length (an update that writes its files' notes into its report) overrides those.
class HostRelay : public Host {
public:
    explicit HostRelay(Host& to) : to_(to) {}

    int runMessageDialog(const MessageRequest& request) override { return to_.runMessageDialog(request); }
    void systemMessageBox(const std::string& caption, const std::string& text, int style) override {
        to_.systemMessageBox(caption, text, style);
    }
    bool openWithDesktop(const std::string& pathOrUrl) override { return to_.openWithDesktop(pathOrUrl); }
    void setWaitCursor(bool on) override { to_.setWaitCursor(on); }
    void beep() override { to_.beep(); }
    FileChoice chooseFile(const FileDialogRequest& request) override { return to_.chooseFile(request); }
    bool showHelp(const std::string& helpFile, const std::string& keyword) override {
        return to_.showHelp(helpFile, keyword);
    }
    void showSplash(const SplashRequest& request) override { to_.showSplash(request); }
    bool closeSplash(int waitMs, bool takeInput) override { return to_.closeSplash(waitMs, takeInput); }
    void processPendingEvents() override { to_.processPendingEvents(); }
    bool cancelRequested() override { return to_.cancelRequested(); }
    bool interruptRequested() override { return to_.interruptRequested(); }
    std::optional<std::vector<int>> chooseItems(const ChooseItemsRequest& request) override {
        return to_.chooseItems(request);
    }
    int getItemRef(const ItemRefRequest& request) override { return to_.getItemRef(request); }
    int setValue(const SetValueRequest& request) override { return to_.setValue(request); }
    bool runSatisfyCategory(SatisfyCategoryDialog& dialog) override { return to_.runSatisfyCategory(dialog); }
    bool rollInDieRoller(const std::string& expression, std::string* result) override {
        return to_.rollInDieRoller(expression, result);
    }
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override {
        return to_.chooseFolder(title, start);
    }

protected:
    Host& to_;
};

// The event pump of a running script: handles the waiting events (at most every
// CancelPollIntervalMs) so that the windows repaint and the user reaches the program's commands,
// except Esc and Ctrl+Break, which it keeps from the program and answers with true. A dialog, a
// menu or a pause that a click in the pump opens takes its own Esc.
bool pumpScriptEvents();

// An Esc that the formula engine's poll met and kept: true once, then it is gone. A run that looks
// for Esc in its own window's events (a progress window's pump between files, a print's page loop)
// asks here too, for the poll of a formula inside the run takes the key before its window sees it.
bool takeKeptEscape();

// For its length, takes Esc and Ctrl+Break (the key press, and the shortcut test before it) from
// every window, calling onPress for each press, in the loop it was made in: a modal dialog, a
// message or a popup menu that opens above that loop gets its keys as usual.
class CancelKeyTake final : public QObject {
public:
    explicit CancelKeyTake(std::function<void()> onPress);
    ~CancelKeyTake() override;
    CancelKeyTake(const CancelKeyTake&) = delete;
    CancelKeyTake& operator=(const CancelKeyTake&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onPress_;
    int loopLevel_;
    QPointer<QWidget> modal_;
};

// The file dialog of a request, over the owner window (a dialog of Qt's own that browses for a
// file: its owner, not the program's window that was active before it), centred on `centreOn`
// (null: on the owner's window).
FileChoice chooseFileOver(QWidget* owner, const FileDialogRequest& request, const QWidget* centreOn = nullptr);

// Ctrl+Break, in each form the window system delivers it: Ctrl+Pause; the Break key, which Qt
// names its Cancel key (under X11 Ctrl+Pause arrives as Break, as the keyboard map has it); or
// the Break key symbol where Qt gives it no key of its own.
bool isBreakKey(const QKeyEvent& key);

// The die roller's answer to a script's roll (its roll message); the die roller installs it, and
// until then scripts roll without the window.
using ScriptDieRoller = std::function<void(const std::string& expression, std::string* result)>;
void setScriptDieRoller(ScriptDieRoller roller);

}  // namespace scrivan
