// The Qt host's cancel poll: Esc and Ctrl+Break (in each form it arrives in) pressed during a long
// run stop it, and only Ctrl+Break asks the formula engine's interrupt question; other keys are then dropped, while a
// short run leaves them alone, and a click waits for the run's next pump.
#include <QtTest>

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <thread>

#include "base/message_style.h"
#include "formula/expression.h"
#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/message_dialog.h"
#include "gui/platform/qt_host.h"
#include "hang_guard.h"

using namespace scrivan;

namespace {

// A window that counts the keys it gets.
class KeyCounter final : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// A key as the window system posts it; nativeKey is its key symbol where it has one.
void postKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 nativeKey = 0) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, 0, nativeKey, 0));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, 0, nativeKey, 0));
}

// A clock the test steps by hand, so that the grace and the interval pass only when it says.
struct StepClock {
    qint64 now = 0;
    void attach(QtHost& host) {
        host.setClock([this] { return now; });
    }
};

// The next poll of the host looks at the events: the interval since the last one has passed.
bool pollAfterInterval(QtHost& host, StepClock& clock) {
    clock.now += QtHost::CancelPollIntervalMs;
    return host.cancelRequested();
}

// A run begins with the first poll after the event loop waited; it is long once the grace passed.
void beginLongRun(QtHost& host, StepClock& clock) {
    QVERIFY(!host.cancelRequested());
    clock.now += QtHost::CancelGraceMs;
}

// Runs the event loop until it is about to wait for events.
void waitUntilIdle() {
    QEventLoop idle;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &idle,
                     &QEventLoop::quit);
    idle.exec();
}

// Presses a button of the message dialog once it is the active modal window, looking again every
// 10 ms until it shows.
void answerDialog(int button, QString* text, QDeadlineTimer limit = test::hangGuard()) {
    QTimer::singleShot(10, [button, text, limit] {
        auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                *text += label->text();
            dialog->button(button)->click();
        } else if (!limit.hasExpired()) {
            answerDialog(button, text, limit);
        }
    });
}

}  // namespace

class CancelPollTest : public QObject {
    Q_OBJECT
private slots:
    void aShortRunLeavesTheKeysTypedAhead() {
        QtHost host;
        StepClock clock;
        clock.attach(host);
        KeyCounter window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        postKey(&window, Qt::Key_A);
        postKey(&window, Qt::Key_Escape);
        QVERIFY(!host.cancelRequested());
        clock.now += QtHost::CancelGraceMs - 1;
        QVERIFY(!host.cancelRequested());
        QCoreApplication::processEvents();
        QCOMPARE(window.keys, 2);
    }

    void escAndCtrlBreakCancelALongRunOtherKeysAreDropped() {
        QtHost host;
        StepClock clock;
        clock.attach(host);
        KeyCounter window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        beginLongRun(host, clock);

        struct Press {
            int key;
            Qt::KeyboardModifiers modifiers;
            bool cancels;
            quint32 nativeKey = 0;
        };
        // Ctrl+Break as Ctrl+Pause, as the Break key (with Ctrl held, or as its own key), and as
        // the Break key symbol that Qt gave no key.
        const Press presses[] = {{Qt::Key_A, Qt::NoModifier, false},
                                 {Qt::Key_Escape, Qt::NoModifier, true},
                                 {Qt::Key_Pause, Qt::NoModifier, false, 0xff13},
                                 {Qt::Key_Pause, Qt::ControlModifier, true},
                                 {Qt::Key_Cancel, Qt::ControlModifier, true, 0xff6b},
                                 {Qt::Key_Cancel, Qt::NoModifier, true},
                                 {Qt::Key_unknown, Qt::ControlModifier, true, 0xff6b},
                                 {Qt::Key_Return, Qt::NoModifier, false}};
        for (const Press& press : presses) {
            postKey(&window, press.key, press.modifiers, press.nativeKey);
            QCOMPARE(pollAfterInterval(host, clock), press.cancels);
            // One press cancels once.
            QVERIFY(!pollAfterInterval(host, clock));
        }
        QCOMPARE(window.keys, 0);
        // Within the interval the poll does not look.
        postKey(&window, Qt::Key_Escape);
        clock.now += QtHost::CancelPollIntervalMs - 1;
        QVERIFY(!host.cancelRequested());
        clock.now += 1;
        QVERIFY(host.cancelRequested());
        // Once the event loop has waited for events, the next run starts short again.
        waitUntilIdle();
        postKey(&window, Qt::Key_Escape);
        QVERIFY(!pollAfterInterval(host, clock));
        QCoreApplication::processEvents();
        QCOMPARE(window.keys, 1);
    }

    // A click that the poll of a long run meets acts nowhere inside the evaluation: it reaches its
    // button in the run's next event pump, or, with none before the run ends, once the event loop
    // waits; in the order it came, press before release.
    void aClickDuringALongRunReachesItsButtonAfterThePoll() {
        QtHost host;
        StepClock clock;
        clock.attach(host);
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Stop"), &window);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointF at = button->mapTo(&window, button->rect().center());
        auto postClick = [&] {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(window.windowHandle(),
                                            new QMouseEvent(type, at, button->mapToGlobal(at.toPoint()), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
        };
        beginLongRun(host, clock);
        postClick();
        QVERIFY(!pollAfterInterval(host, clock));
        clock.now += QtHost::CancelPollIntervalMs;
        QVERIFY(!host.interruptRequested());
        QCOMPARE(clicks, 0);
        pumpEvents();
        QCOMPARE(clicks, 1);
        postClick();
        QVERIFY(!pollAfterInterval(host, clock));
        QCOMPARE(clicks, 1);
        waitUntilIdle();
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 2);
    }

    void theEnginesPollTakesOnlyCtrlPauseAndKeepsEscForTheRun() {
        QtHost host;
        StepClock clock;
        clock.attach(host);
        KeyCounter window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        beginLongRun(host, clock);
        postKey(&window, Qt::Key_Escape);
        clock.now += QtHost::CancelPollIntervalMs;
        QVERIFY(!host.interruptRequested());
        // The next cancel poll (a script's or a filter's) has it at once, within the interval, once.
        QVERIFY(host.cancelRequested());
        QVERIFY(!pollAfterInterval(host, clock));
        postKey(&window, Qt::Key_Pause, Qt::ControlModifier);
        clock.now += QtHost::CancelPollIntervalMs;
        QVERIFY(host.interruptRequested());
        QVERIFY(!pollAfterInterval(host, clock));
        // An Esc nobody took is gone once the event loop waits for events.
        postKey(&window, Qt::Key_Escape);
        clock.now += QtHost::CancelPollIntervalMs;
        QVERIFY(!host.interruptRequested());
        waitUntilIdle();
        QVERIFY(!host.cancelRequested());
        QCOMPARE(window.keys, 0);
    }

    void ctrlPauseDuringAnEndlessLoopAsksAndYesStopsIt() {
        QtHost host;
        // Each look at the clock is 10 ms on: the run grows long and polls however fast the machine.
        qint64 now = 0;
        host.setClock([&now] { return now += 10; });
        setHost(&host);
        KeyCounter window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SymbolTable* table = newSymbolTable();
        QVERIFY(defineProcedure(table, "spin(n)", "{ local i; while (1) i := i + 1; endwhile return i; }"));
        // The key comes while the loop runs (events may be posted from any thread); the loop
        // spins until it is seen, however late it comes.
        std::thread presser([&window] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            postKey(&window, Qt::Key_Pause, Qt::ControlModifier);
        });
        QString question;
        answerDialog(ResultYes, &question);
        TypedValue result = integerValue(0);
        bool failed = parseExp(table, "spin(1)", &result) != 0;
        presser.join();
        QVERIFY(failed);
        QCOMPARE(ExprError, static_cast<int>(ErrUserInterrupt));
        QCOMPARE(QString::fromStdString(getExpressionError()), QStringLiteral("User interrupt in spin"));
        QVERIFY2(question.contains(QStringLiteral("interrupted while evaluating \"spin.\"")), qPrintable(question));
        QCOMPARE(window.keys, 0);
        freeSymbolTable(table);
        setHost(nullptr);
    }
};

QTEST_MAIN(CancelPollTest)
#include "cancel_poll_test.moc"
