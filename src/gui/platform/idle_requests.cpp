// Requests held back while a nested event loop runs.
#include "gui/platform/idle_requests.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "base/modal_loops.h"
#include "script/run_state.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> action;
};

std::deque<Waiting>& waiting() {
    static std::deque<Waiting> queue;
    return queue;
}

bool draining = false;
// The loop level of the top-level loop, and how many event pumps run now.
int topLevel = 0;
int pumps = 0;

// The window whose close the loop run next answers (WaitOnWindow), and the loop depth it was marked at.
const QWidget* waitedWindow = nullptr;
int waitedDepth = -1;

const char* const CloseOnlyCancels = "scrivanCloseOnlyCancels";
const char* const CloseHoldsNothing = "scrivanCloseHoldsNothing";

// The window is the other or holds it.
bool holds(const QWidget* window, const QWidget* other) {
    for (; other; other = other->parentWidget())
        if (other == window)
            return true;
    return false;
}
int closeHolds = 0;

// Each loop above the top level and each event pump counts one.
int loopDepth() { return QThread::currentThread()->loopLevel() - topLevel + pumps; }

void drain();

void scheduleDrain(int ms) {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] { drain(); });
    }
    if (!timer->isActive())
        timer->start(ms);
}

void drain() {
    if (draining)
        return;
    draining = true;
    while (!waiting().empty() && !requestsMustWait()) {
        Waiting next = std::move(waiting().front());
        waiting().pop_front();
        if (next.context)
            next.action();
    }
    draining = false;
    if (!waiting().empty())
        scheduleDrain(IdleRetryMs);
}

struct KeptInput {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    // What the input was aimed at as it came: the widget under the pointer for a mouse button, the
    // focus widget for a key, the window for a close.
    QPointer<QWidget> aimedAt;
};

std::deque<KeptInput>& keptInput() {
    static std::deque<KeptInput> kept;
    return kept;
}

int cancelPolls = 0;
// The windows whose kept close is being delivered now (their close may ask in a loop of its own).
std::vector<const QWidget*> keptClosesUnderWay;

bool isMouseButtonEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

// The widget whose events come to the object: itself, or the top-level widget of a window-system
// window (where the window system's input arrives first).
QWidget* widgetOf(QObject* receiver) {
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver);
    if (receiver->isWindowType())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == receiver)
                return top;
    return nullptr;
}

// The widget that the input reaches when it is delivered now, found as the window system's
// delivery finds it: the widget under the pointer, the window's focus widget, the window.
QWidget* aimOf(QObject* receiver, const QEvent& event) {
    QWidget* widget = widgetOf(receiver);
    if (!widget)
        return nullptr;
    if (isMouseButtonEvent(event.type()) && receiver->isWindowType()) {
        QWidget* under = widget->childAt(static_cast<const QMouseEvent&>(event).position().toPoint());
        return under ? under : widget;
    }
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        QWidget* focus = widget->focusWidget();
        return focus ? focus : widget;
    }
    return widget->window();
}

// A kept close acts only where the window system's close of that window could act now: on a window
// that stands, that no modal window stands over (Qt refuses the window system's close of a window
// a modal one blocks), that is not closing already, and through the rule for closes during loops.
bool keptCloseMayAct(const QWidget* window) {
    if (!window || !window->isVisible())
        return false;
    if (std::find(keptClosesUnderWay.begin(), keptClosesUnderWay.end(), window) != keptClosesUnderWay.end())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    const QWindow* modalWindow = QGuiApplication::modalWindow();
    if ((modal && modal != window) || (modalWindow && modalWindow != window->windowHandle()))
        return false;
    return windowCloseMayRun(window);
}

// The input reaches what it was aimed at, or nothing: a click whose widget went, was hidden or is
// covered now by another (a window inside its window, or another window on the screen), a key whose
// widget no longer has the window's focus, are dropped.
bool landsWhereAimed(const KeptInput& kept) {
    QWidget* aimed = kept.aimedAt;
    if (!kept.receiver || !aimed)
        return false;
    if (kept.event->type() == QEvent::Close)
        return keptCloseMayAct(aimed);
    if (!aimed->isVisible() || aimOf(kept.receiver, *kept.event) != aimed)
        return false;
    if (isMouseButtonEvent(kept.event->type()) && kept.receiver->isWindowType()) {
        QPoint at = static_cast<const QMouseEvent&>(*kept.event).globalPosition().toPoint();
        QWidget* front = QApplication::topLevelAt(at);
        if (front && front != aimed->window())
            return false;
    }
    return true;
}

// One at a time from the front: what a kept click opens (a dialog's loop, a pump of its own) goes
// on with the rest in their order.
void deliverKeptInput() {
    while (cancelPolls == 0 && !keptInput().empty()) {
        KeptInput next = std::move(keptInput().front());
        keptInput().pop_front();
        if (!landsWhereAimed(next))
            continue;
        if (next.event->type() != QEvent::Close) {
            QCoreApplication::sendEvent(next.receiver, next.event.get());
            continue;
        }
        const QWidget* window = next.aimedAt;
        keptClosesUnderWay.push_back(window);
        QCoreApplication::sendEvent(next.receiver, next.event.get());
        keptClosesUnderWay.erase(std::find(keptClosesUnderWay.begin(), keptClosesUnderWay.end(), window));
    }
}

// When no pump comes before the event loop waits, the kept input comes then.
void deliverKeptInputWhenIdle() {
    static QPointer<QObject> watch;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (watch || !dispatcher)
        return;
    watch = new QObject(qApp);
    // What is still kept goes with the application, before the window system's devices do.
    QObject::connect(watch, &QObject::destroyed, [] { keptInput().clear(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, watch, [] {
        if (!keptInput().empty())
            QMetaObject::invokeMethod(watch, [] { deliverKeptInput(); }, Qt::QueuedConnection);
    });
}

}  // namespace

void keepInputForLater(QObject* receiver, const QEvent& event) {
    if (!receiver)
        return;
    QWidget* aimedAt = aimOf(receiver, event);
    // A window asked to close once closes once, however often the user asked meanwhile.
    if (event.type() == QEvent::Close)
        for (const KeptInput& kept : keptInput())
            if (kept.event->type() == QEvent::Close && kept.aimedAt == aimedAt)
                return;
    deliverKeptInputWhenIdle();
    keptInput().push_back({receiver, std::unique_ptr<QEvent>(event.clone()), aimedAt});
}

CancelPollScope::CancelPollScope() { ++cancelPolls; }

CancelPollScope::~CancelPollScope() { --cancelPolls; }

TopLevelLoop::TopLevelLoop() : previous_(topLevel) { topLevel = QThread::currentThread()->loopLevel() + 1; }

TopLevelLoop::~TopLevelLoop() { topLevel = previous_; }

void pumpEvents(QEventLoop::ProcessEventsFlags flags) {
    ++pumps;
    deliverKeptInput();
    QCoreApplication::processEvents(flags);
    --pumps;
}

bool nestedLoopRunning() {
    // A popup menu, a drag or any other QEventLoop runs above the top level; a modal loop of the
    // core's own counts whatever runs it.
    return pumps > 0 || QThread::currentThread()->loopLevel() > topLevel || modalLoopDepth() > 0 ||
           QApplication::activeModalWidget() || isScriptRunning();
}

// A hold of the closes (a drag of rows) holds the requests too: what the drag started between is
// what is there at the drop.
bool requestsMustWait() { return nestedLoopRunning() || closeHolds > 0 || isBusy(); }

void runWhenIdle(QObject* context, std::function<void()> action) {
    if (!context || !action)
        return;
    if (waiting().empty() && !draining && !requestsMustWait()) {
        action();
        return;
    }
    waiting().push_back({context, std::move(action)});
    scheduleDrain(waiting().size() == 1 ? 0 : IdleRetryMs);
}

int waitingRequests() { return static_cast<int>(waiting().size()); }

bool windowCloseMayRun(const QWidget* window) {
    if (!window || window->windowType() == Qt::Popup || (!nestedLoopRunning() && closeHolds == 0))
        return true;
    if (window->property(CloseOnlyCancels).toBool())
        return true;
    // A popup's loop runs above whatever asked for it: no window closes under it.
    if (QApplication::activePopupWidget())
        return false;
    if (window == QApplication::activeModalWidget())
        return true;
    // A window that holds nothing the runs use goes without a trace in what they go on in, unless a
    // loop runs in it.
    if (window->property(CloseHoldsNothing).toBool())
        return !holds(window, QApplication::activeModalWidget()) && !holds(window, waitedWindow);
    return window == waitedWindow && loopDepth() == waitedDepth + 1;
}

void setCloseOnlyCancels(QWidget* window, bool on) { window->setProperty(CloseOnlyCancels, on); }

bool closeOnlyCancels(const QWidget* window) { return window && window->property(CloseOnlyCancels).toBool(); }

void setCloseHoldsNothing(QWidget* window) { window->setProperty(CloseHoldsNothing, true); }

WindowCloseHold::WindowCloseHold() { ++closeHolds; }

WindowCloseHold::~WindowCloseHold() { --closeHolds; }

WaitOnWindow::WaitOnWindow(const QWidget* window) : previousWindow_(waitedWindow), previousDepth_(waitedDepth) {
    waitedWindow = window;
    waitedDepth = loopDepth();
}

WaitOnWindow::~WaitOnWindow() {
    waitedWindow = previousWindow_;
    waitedDepth = previousDepth_;
}

}  // namespace scrivan
