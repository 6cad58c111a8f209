// Requests from outside (the execute-string service), field-script posts and any deferred work
// that can close a window or free a record run only from the program's top-level event loop. While
// any nested loop runs (a modal dialog or message box, a popup menu, a drag, a print's page loop, a
// script's or a data-sheet read's event pump, a question of the core), while a script runs or the
// sheet is busy, they wait, first in first out, and run once the program is back at the top.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <functional>
#include <utility>

class QObject;
class QWidget;

namespace scrivan {

// How often a waiting request looks again, in milliseconds.
constexpr int IdleRetryMs = 20;

// Marks the program's top-level event loop for as long as it lives: main() holds one around the
// application's exec. Without a mark (tests) the level the program started in is the top.
class TopLevelLoop {
public:
    TopLevelLoop();
    ~TopLevelLoop();
    TopLevelLoop(const TopLevelLoop&) = delete;
    TopLevelLoop& operator=(const TopLevelLoop&) = delete;

private:
    int previous_;
};

// Lets the waiting events run from inside a command (a print's page loop, a script's or a read's
// event pump, a cancel poll). Every event pump of the program goes through here (the pump_check
// test holds to it): while it runs, nestedLoopRunning() is true.
void pumpEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// A click or a window's close that a cancel poll met and does not take: it is kept, in the order it
// came, for the next event pump (delivered there first, through that pump's own rule for input) or,
// when no pump comes, for the event loop once it waits for events again. The poll answers only for
// its cancel keys; what the user presses meanwhile in the windows that take input (a progress
// window's Cancel, a dialog's Close) reaches them, in a pump that lets input through.
// What is kept lands where it was aimed when it came, or nowhere: a click only in the widget then
// under the pointer while that widget still stands there (not gone, hidden or covered by another
// window), a key only in the widget that had the focus; a close only where the window system's
// close could act at delivery (its window shown, no modal window over it, not closing already, and
// windowCloseMayRun), and one close per window however often it was asked.
void keepInputForLater(QObject* receiver, const QEvent& event);
// For its length, a cancel poll runs: the kept input waits, and what the poll meets may be kept.
class CancelPollScope {
public:
    CancelPollScope();
    ~CancelPollScope();
    CancelPollScope(const CancelPollScope&) = delete;
    CancelPollScope& operator=(const CancelPollScope&) = delete;
};

// True while the program is not in its top-level event loop (any QEventLoop above it, or an event
// pump), a modal dialog or message box is open, the core waits for an answer or a script runs.
bool nestedLoopRunning();
// True while such a request must wait: a nested loop runs, a WindowCloseHold stands (a drag of
// rows) or the sheet is busy.
bool requestsMustWait();
// Runs the action now when nothing holds it, else once nothing does (looking again every few
// milliseconds); an action whose context is destroyed first never runs. Actions run in the order
// they came, a later one never before an earlier one still waiting.
void runWhenIdle(QObject* context, std::function<void()> action);
// How many actions wait.
int waitingRequests();

// The window system's close of a top-level window (its close box, the window manager, the end of
// the session) is held as a request is: while a nested loop runs it is refused, for the code that
// opened the loop goes on afterwards in what the close would free. The window that answers the
// innermost loop may close: the modal dialog that loop runs (no popup standing over it), the window
// a wait watches (`WaitOnWindow`), a window whose close only asks the work to stop
// (`setCloseOnlyCancels`), a window that holds nothing (`setCloseHoldsNothing`), and a popup. The
// input rule's filter applies this to every window.
bool windowCloseMayRun(const QWidget* window);
// The window's close only sets a flag that the running work reads (a progress window's Cancel; a
// dialog that runs work of its own, for the length of the work: on false after it).
void setCloseOnlyCancels(QWidget* window, bool on = true);
// The window is such a run's own window: it takes the user's input while the run works.
bool closeOnlyCancels(const QWidget* window);
// The window holds nothing that a run or the code under a loop may use (no record, no pointer
// anything keeps to it): it may close during a loop that does not run in it (the help viewer).
void setCloseHoldsNothing(QWidget* window);

// Holds the window system's closes and the requests for its length as a nested loop does, where
// work spans events of the top-level loop (a drag of list rows: the windows it drags between stay,
// and no other comes up under the pointer, until the drop).
class WindowCloseHold {
public:
    WindowCloseHold();
    ~WindowCloseHold();
    WindowCloseHold(const WindowCloseHold&) = delete;
    WindowCloseHold& operator=(const WindowCloseHold&) = delete;
};

// Marks, for its length, the window whose close ends the loop that the caller runs next (a
// statement that waits while Select Item stands): the window system's close of that window is the
// loop's answer, in that loop and in no loop above it.
class WaitOnWindow {
public:
    explicit WaitOnWindow(const QWidget* window);
    ~WaitOnWindow();
    WaitOnWindow(const WaitOnWindow&) = delete;
    WaitOnWindow& operator=(const WaitOnWindow&) = delete;

private:
    const QWidget* previousWindow_;
    int previousDepth_;
};

// Runs a command that a window's own handler passes on (a bar's button, a panel's row) and tells
// whether the window still stands: the command may enter a nested loop in which the user hides the
// bar or a script closes the window. The handler touches itself after the command only when this
// is true (the self_guard_check test holds every such handler to it).
template <class Command>
[[nodiscard]] bool standsAfter(const QObject* self, Command&& command) {
    QPointer<const QObject> guard(self);
    std::forward<Command>(command)();
    return !guard.isNull();
}

}  // namespace scrivan
