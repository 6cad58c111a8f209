// The execute-string service over a real local socket: a forwarded FileOpen opens the sheet in the
// running program; a converter's input is converted; a file of no kind of the program's is refused
// with its message and never reaches the desktop's opener; a sender that goes while the request
// waits on the user leaves nothing freed under it; a second start hands its files over and ends,
// waits for a program that holds the name but does not listen yet, and takes the name itself from
// one that goes before answering. A start's status tells the truth: a file the program refuses is
// refused, at once even while a message stands, and a file that must wait is answered once it has
// opened, or never when the program ends first, so that the start opens it itself. Any path is
// handed over, and a lock that cannot be written holds nothing.
#include <QtTest>

#include <QDir>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <future>
#include <optional>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "base/message_style.h"
#include "base/messages.h"
#include "files/command_line.h"
#include "files/execute_string.h"
#include "files/paths.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/local_server.h"
#include "gui/shell/execute_service.h"
#include "gui/windows/sheet_windows.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Runs the call on another thread (the server answers on this one) and waits, handling events.
template <class Call>
auto whileServing(Call call) {
    auto answer = std::async(std::launch::async, call);
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

// A start's claim on the name, as another program's: the name's lock, held once taken.
std::function<bool()> claimOf(const QString& name) {
    auto lock = std::make_shared<std::unique_ptr<QLockFile>>();
    return [lock, name] {
        if (*lock)
            return true;
        auto taken = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
        taken->setStaleLockTime(0);
        if (!taken->tryLock(0))
            return false;
        *lock = std::move(taken);
        return true;
    };
}

// A second start with the file, as the program makes it, waited for while this thread serves.
StartClaim handOver(const QString& file, const QString& name) {
    CommandLine line = parseCommandArguments({file.toStdString()});
    return whileServing([line, name] { return claimOrHandOver(line, claimOf(name), name); });
}

// Waits for a start made on another thread, serving meanwhile.
StartClaim served(std::future<StartClaim>& start) {
    while (start.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return start.get();
}

// Until a request handed over waits for the program to be free.
void untilARequestWaits() {
    QDeadlineTimer limit = hangGuard();
    while (waitingRequests() == 0 && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The runtime folder of the tests that run the program's own service, for their length.
class RuntimeFolder {
public:
    RuntimeFolder() : previous_(qgetenv("XDG_RUNTIME_DIR")) { qputenv("XDG_RUNTIME_DIR", folder_.path().toLocal8Bit()); }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", previous_); }

private:
    QTemporaryDir folder_;
    QByteArray previous_;
};

#if defined(__linux__)
// For its length no file of this process grows past nothing, as in a full folder: a lock file is
// made but cannot be written.
class NothingWritten {
public:
    NothingWritten() {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = previous_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NothingWritten() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};
#endif

std::optional<bool> sendAndWait(const std::string& text, const QString& name) {
    return whileServing([text, name] { return sendExecuteString(text, 10000, name); });
}

QStringList sheetTitles() {
    QStringList titles;
    for (MdiChild* child : mdiChildren())
        if (child->objectName() == QLatin1String("MdiCharsheetChild"))
            titles << child->windowTitle();
    return titles;
}

struct Leaving {
    bool seenEnded = false;  // the program saw the connection end while the user was asked
    int freed = 0;           // connections deleted meanwhile
};

// The sender gives up and goes while the program waits on the user: an event loop runs, as a
// message box's or dialog's does, until the program has seen the connection end and has done the
// deletions that were asked for meanwhile.
Leaving senderLeaves(QLocalSocket& sender, QObject& server) {
    Leaving seen;
    QObject watch;
    QList<QPointer<QLocalSocket>> connections;
    for (QLocalSocket* connection : server.findChildren<QLocalSocket*>()) {
        connections << connection;
        QObject::connect(connection, &QObject::destroyed, &watch, [&seen] { ++seen.freed; });
    }
    sender.abort();
    QEventLoop loop;
    QTimer look;
    QDeadlineTimer limit = hangGuard();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        bool ended = !connections.isEmpty();
        for (const QPointer<QLocalSocket>& connection : connections)
            ended = ended && (!connection || connection->state() == QLocalSocket::UnconnectedState);
        if (ended) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            seen.seenEnded = true;
        }
        if (ended || limit.hasExpired())
            loop.quit();
    });
    look.start(10);
    loop.exec();
    return seen;
}

}  // namespace

class ExecuteServiceTest : public QObject {
    Q_OBJECT
private slots:
    void aForwardedOpenRoundTripsThroughTheSocket() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("execute"));
        FrameWindow* frame = shell.frame.get();
        ExecuteServer server(frameRequestRunner(frame), name);
        QVERIFY(server.listen());

        std::string sheet = sampleFile("Examples/Dravik/wenna_ash.chr").toStdString();
        QCOMPARE(sendAndWait(fileOpenExecuteString(sheet), name), std::optional<bool>(true));
        QVERIFY(shell.child("MdiCharsheetChild"));
        QCOMPARE(shell.child("MdiCharsheetChild")->windowTitle(), QStringLiteral("wenna_ash.chr"));

        QFile picture(folder.filePath(QStringLiteral("portrait.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("\x89PNG\r\n\x1a\n");
        picture.close();
        size_t before = shell.host.messages.size();
        QCOMPARE(sendAndWait(fileOpenExecuteString(picture.fileName().toStdString()) + "[FileExit]", name),
                 std::optional<bool>(false));
        QCOMPARE(shell.host.messages.size(), before + 1);
        QCOMPARE(shell.host.lastText(), std::string("The file 'portrait.png' is not a recognized file type."));
        QVERIFY2(shell.host.opened.empty(), "never handed to the desktop's opener");
        QVERIFY2(shell.frame->isVisible(), "the group after the failure did not run");

        QCOMPARE(sendAndWait("[FileOpen(\"" + sheet + "\")] [FileExit]", name), std::optional<bool>(false));
        QCOMPARE(sendAndWait("[Unknown(1 2)][]", name), std::optional<bool>(true));
    }

    // The sender of a request gives up and goes while what the request opened waits on the user
    // (an open's message, a print's dialog): nothing of its connection is freed under that wait,
    // the request ends, its connection is let go, and the next request is served.
    void aSenderThatGoesWhileTheUserIsAskedFreesNothingUnderTheQuestion() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("execute"));
        FrameWindow* frame = shell.frame.get();
        ExecuteServer server(frameRequestRunner(frame), name);
        QVERIFY(server.listen());
        std::string missing = folder.filePath(QStringLiteral("gone.chr")).toStdString();
        QVERIFY(openSample("Examples/Dravik/wenna_ash.chr"));

        struct Case {
            const char* what;
            std::string request;
            bool dialog;  // the program's own dialog, else a message
        };
        // The second file's message: the first opens, so the request runs until the user answers.
        std::string opens = fileOpenExecuteString(sampleFile("Examples/Dravik/osric_fenmoor.chr").toStdString());
        for (const Case& c : {Case{"open message", opens + fileOpenExecuteString(missing), false},
                              Case{"print dialog", "[FilePrint]", true}}) {
            QLocalSocket sender;
            sender.connectToServer(name);
            QVERIFY2(sender.waitForConnected(HangGuardMs), c.what);
            std::optional<Leaving> seen;
            if (c.dialog)
                whenModalShows([&](QDialog* dialog) {
                    seen = senderLeaves(sender, server);
                    dialog->reject();
                });
            else
                shell.host.onMessage = [&](const MessageRequest&) -> std::optional<int> {
                    seen = senderLeaves(sender, server);
                    return std::nullopt;
                };
            sender.write(QByteArray::fromStdString(c.request).append('\0'));
            sender.flush();

            QTRY_VERIFY2_WITH_TIMEOUT(seen.has_value(), c.what, HangGuardMs);
            shell.host.onMessage = nullptr;
            QVERIFY2(seen->seenEnded, c.what);
            QVERIFY2(seen->freed == 0, c.what);
            QTRY_VERIFY2_WITH_TIMEOUT(server.findChildren<QLocalSocket*>().isEmpty(), c.what, HangGuardMs);
        }
        QCOMPARE(shell.host.messages.front().caption, std::string("File Not Found"));
        QCOMPARE(sendAndWait("[Unknown]", name), std::optional<bool>(true));
    }

    // A converter's input handed over is converted, though the request answers that it failed;
    // a second start hands each file over on its own, so a sheet after that input opens too.
    void aConvertersInputHandedOverIsConverted() {
        QTemporaryDir source;
        QString sample = source.filePath(QStringLiteral("sample"));
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample));
        QDir(QDir(sample).filePath(QString::fromUtf8(TempFolderName.data(), TempFolderName.size()))).removeRecursively();
        ShellSetup setup;
        setup.sourceDirectory = sample;
        ShellFixture shell(setup);
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("execute"));
        FrameWindow* frame = shell.frame.get();
        ExecuteServer server(frameRequestRunner(frame), name);
        QVERIFY(server.listen());
        QString list = copySample("Examples/Lists/tally_reed.ctxt", folder);

        QCOMPARE(sendAndWait(fileOpenExecuteString(list.toStdString()), name), std::optional<bool>(false));
        QVERIFY2(shell.host.messages.empty(), shell.host.lastText().c_str());
        QCOMPARE(sheetTitles(), QStringList{"tally_reed.chr"});

        shell.frame->closeAllChildren();
        ShellFixture::settle();
        CommandLine line = parseCommandArguments(
            {list.toStdString(), sampleFile("Examples/Dravik/wenna_ash.chr").toStdString()});
        StartClaim start = whileServing([line, name] { return claimOrHandOver(line, claimOf(name), name); });
        QVERIFY(start.handedOver && !start.serves);
        QVERIFY2(!start.acknowledged, "the converter's input answers that it failed");
        QCOMPARE(sheetTitles(), (QStringList{"tally_reed.chr", "wenna_ash.chr"}));
    }

    // A program claims the name before its start-up: a start made meanwhile finds it, is told to
    // wait, and its files open once the frame serves, in the order they came; no second program
    // can claim the name.
    void aStartDuringTheFirstStartUpWaitsAndHandsItsFilesOver() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("starting"));
        ExecuteServer starting(nullptr, name);
        starting.holdRequests();
        QVERIFY(starting.listen());
        ExecuteServer second(nullptr, name);
        QVERIFY2(!second.listen(), "the name is claimed while the first program is still starting");

        CommandLine line = parseCommandArguments({sampleFile("Examples/Dravik/wenna_ash.chr").toStdString(),
                                                  sampleFile("Examples/Dravik/osric_fenmoor.chr").toStdString()});
        auto handed = std::async(std::launch::async,
                                 [line, name] { return claimOrHandOver(line, claimOf(name), name).handedOver; });
        QDeadlineTimer limit = hangGuard();
        while (starting.heldRequests() < 1 && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCOMPARE(starting.heldRequests(), qsizetype(1));
        QVERIFY2(handed.wait_for(std::chrono::seconds(0)) != std::future_status::ready,
                 "the second start waits for the first");
        QVERIFY(sheetTitles().isEmpty());

        FrameWindow* frame = shell.frame.get();
        starting.serve(frameRequestRunner(frame));
        while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        QVERIFY(handed.get());
        QCOMPARE(sheetTitles(), (QStringList{"wenna_ash.chr", "osric_fenmoor.chr"}));
        QCOMPARE(starting.heldRequests(), qsizetype(0));
    }

    // A start that goes (killed) while its request is held for the program's start-up is not
    // served afterwards, as a start that goes while its request waits on the user is not: nothing
    // opens for a start nobody waits on.
    void aHeldRequestWhoseStartWentIsNotRun() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("starting"));
        ExecuteServer starting(nullptr, name);
        starting.holdRequests();
        QVERIFY(starting.listen());
        QLocalSocket sender;
        sender.connectToServer(name);
        QVERIFY(sender.waitForConnected(HangGuardMs));
        sender.write(QByteArray::fromStdString(
                         fileOpenExecuteString(sampleFile("Examples/Dravik/wenna_ash.chr").toStdString()))
                         .append('\0'));
        QVERIFY(sender.waitForBytesWritten(HangGuardMs));
        QDeadlineTimer limit = hangGuard();
        while (starting.heldRequests() < 1 && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCOMPARE(starting.heldRequests(), qsizetype(1));
        sender.abort();
        auto ended = [&starting] {
            for (QLocalSocket* connection : starting.findChildren<QLocalSocket*>())
                if (connection->state() == QLocalSocket::ConnectedState)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), HangGuardMs);
        starting.serve(frameRequestRunner(shell.frame.get()));
        ShellFixture::settle();
        QVERIFY(sheetTitles().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(starting.findChildren<QLocalSocket*>().isEmpty(), HangGuardMs);
    }

    // A program that holds the name but does not listen yet is not passed by: the start tries
    // again until it listens, then hands its file over.
    void aStartWaitsForAHolderThatListensLate() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("late"));
        FrameWindow* frame = shell.frame.get();
        ExecuteServer owner(frameRequestRunner(frame), name);
        QVERIFY(owner.claim());

        std::promise<void> listening;
        std::shared_future<void> listened = listening.get_future().share();
        std::atomic<int> pauses = 0;
        CommandLine line = parseCommandArguments({sampleFile("Examples/Dravik/wenna_ash.chr").toStdString()});
        auto handed = std::async(std::launch::async, [line, name, listened, &pauses] {
            return claimOrHandOver(line, claimOf(name), name, [listened, &pauses] {
                ++pauses;
                listened.wait();
            });
        });
        QDeadlineTimer limit = hangGuard();
        while (pauses == 0 && !limit.hasExpired())
            QThread::msleep(1);
        QCOMPARE(pauses.load(), 1);
        QVERIFY(owner.listen());
        listening.set_value();
        while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        StartClaim start = handed.get();
        QVERIFY(start.handedOver && start.acknowledged && !start.serves);
        QCOMPARE(pauses.load(), 1);
        QCOMPARE(sheetTitles(), QStringList{"wenna_ash.chr"});
    }

    // A program too busy to take a request within the start's wait (its event loop held longer
    // than that) is waited for while its connection holds: the file opens once, and the start is
    // told so, rather than told of a failure for a file that then opens.
    void aStartWaitsForAProgramTooBusyToTakeItsRequest() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("busy"));
        ExecuteServer server(frameRequestRunner(shell.frame.get()), name);
        QVERIFY(server.listen());
        constexpr int Wait = 50;
        std::string sheet = fileOpenExecuteString(sampleFile("Examples/Dravik/wenna_ash.chr").toStdString());
        std::atomic<bool> connected = false;
        auto sent = std::async(std::launch::async, [&connected, sheet, name] {
            QLocalSocket probe;
            probe.connectToServer(name);
            connected = probe.waitForConnected(HangGuardMs);
            probe.abort();
            return deliverExecuteString(sheet, Wait, name);
        });
        // Busy: no event is handled until the start has connected and waited many times its wait.
        QDeadlineTimer limit = hangGuard();
        while (!connected && !limit.hasExpired())
            QThread::msleep(1);
        QVERIFY(connected);
        QThread::msleep(20 * Wait);
        while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        QCOMPARE(sent.get(), Delivery::Acknowledged);
        QCOMPARE(sheetTitles(), QStringList{"wenna_ash.chr"});
    }

    // The program told the start to wait, then went before its answer: nothing was handed over,
    // and the start claims the name itself and opens all its files.
    void aStartWhoseHolderGoesBeforeItsAnswerServesItself() {
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("gone"));
        auto owner = std::make_unique<ExecuteServer>(nullptr, name);
        owner->holdRequests();
        QVERIFY(owner->listen());
        std::string first = folder.filePath(QStringLiteral("a.chr")).toStdString();
        std::string second = folder.filePath(QStringLiteral("b.chr")).toStdString();
        CommandLine line = parseCommandArguments({first, second});
        std::function<bool()> claim = claimOf(name);
        auto handed = std::async(std::launch::async, [line, name, claim] { return claimOrHandOver(line, claim, name); });
        QDeadlineTimer limit = hangGuard();
        while (owner->heldRequests() < 1 && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCOMPARE(owner->heldRequests(), qsizetype(1));
        owner.reset();
        StartClaim start = handed.get();
        QVERIFY2(!start.handedOver, "a start told to wait whose program went has handed nothing over");
        QVERIFY(start.serves);
        QCOMPARE(start.ownFiles, (std::vector<std::string>{first, second}));
        ExecuteServer third(nullptr, name);
        QVERIFY2(!third.claim(), "the start holds the name now");
    }

    // While a message of the program stands, a start hands over a file that the program refuses
    // (missing, a path too long, no kind of the program's): it is refused at once, and the user is
    // told once the message has gone. A file that opens waits for the message, and its start is told
    // once it has opened.
    void aFileHandedOverWhileAMessageStandsIsAnsweredAsItGoes() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("execute"));
        ExecuteServer server(frameRequestRunner(shell.frame.get()), name);
        QVERIFY(server.listen());
        QFile picture(folder.filePath(QStringLiteral("portrait.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("\x89PNG\r\n\x1a\n");
        picture.close();
        QString first = folder.filePath(QStringLiteral("missing one.chr"));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("a folder.chr")));

        struct Case {
            const char* what;
            QString file;
            std::string message;
        };
        for (const Case& c : {Case{"missing", folder.filePath(QStringLiteral("missing two.chr")),
                                   "The file 'missing two.chr' does not exist."},
                              Case{"too long", folder.filePath(QString(256, QLatin1Char('x')) + QStringLiteral(".chr")),
                                   "Names too long"},
                              Case{"no sheet", picture.fileName(), "The file 'portrait.png' is not a recognized file type."},
                              Case{"folder", folder.filePath(QStringLiteral("a folder.chr")),
                                   "The file 'a folder.chr' exists but cannot be read (Is a directory)."}}) {
            shell.host.messages.clear();
            std::optional<StartClaim> during;
            size_t toldDuring = 0;
            shell.host.whileMessageOpen = [&](const MessageRequest&) {
                if (during)
                    return;
                during = handOver(c.file, name);
                toldDuring = shell.host.messages.size();
            };
            StartClaim alone = handOver(first, name);
            shell.host.whileMessageOpen = nullptr;
            QVERIFY2(alone.handedOver && !alone.acknowledged, c.what);
            QVERIFY2(during && during->handedOver, c.what);
            QVERIFY2(!during->acknowledged, c.what);
            QCOMPARE(toldDuring, size_t(1));
            QTRY_COMPARE_WITH_TIMEOUT(shell.host.messages.size(), size_t(2), HangGuardMs);
            QCOMPARE(shell.host.lastText(), c.message);
            QVERIFY(sheetTitles().isEmpty());
        }

        std::future<StartClaim> opens;
        bool answeredDuring = true;
        shell.host.whileMessageOpen = [&](const MessageRequest&) {
            if (opens.valid())
                return;
            CommandLine line = parseCommandArguments({sampleFile("Examples/Dravik/osric_fenmoor.chr").toStdString()});
            opens = std::async(std::launch::async, [line, name] { return claimOrHandOver(line, claimOf(name), name); });
            untilARequestWaits();
            answeredDuring = opens.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        handOver(first, name);
        shell.host.whileMessageOpen = nullptr;
        QVERIFY(opens.valid());
        QVERIFY2(!answeredDuring, "the start is answered before its file opened");
        StartClaim later = served(opens);
        QVERIFY(later.handedOver && later.acknowledged);
        QCOMPARE(sheetTitles(), QStringList{"osric_fenmoor.chr"});
    }

    // A start made while the program asks whether to save a changed sheet before it ends: after
    // No the program ends, having dropped the request unrun, and the start becomes the program with
    // its file; after Cancel the program stays, opens the file and tells the start so.
    void aStartMadeWhileTheProgramAsksToEndIsTakenOnlyWhereTheProgramStays_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(ResultNo);
        QTest::newRow("Cancel") << int(ResultCancel);
    }
    void aStartMadeWhileTheProgramAsksToEndIsTakenOnlyWhereTheProgramStays() {
        QFETCH(int, answer);
        RuntimeFolder runtime;
        QTemporaryDir folder;
        ShellSetup setup;
        setup.executeService = true;
        ShellFixture shell(setup);
        QString name = executeServerName();
        QVERIFY(nameAnswers(name));
        SheetWindow* sheet = openPath(copySample("Examples/Dravik/osric_fenmoor.chr", folder));
        QVERIFY(sheet);
        auto* budget = controlNamed<QLineEdit>(sheet, "Budget");
        QVERIFY(budget);
        budget->setFocus(Qt::MouseFocusReason);
        budget->selectAll();
        QTest::keyClicks(budget, "95");
        QTest::keyClick(budget, Qt::Key_Tab);

        std::string other = sampleFile("Examples/Dravik/wenna_ash.chr").toStdString();
        std::future<StartClaim> start;
        std::string asked;
        shell.host.whileMessageOpen = [&](const MessageRequest& request) {
            if (start.valid())
                return;
            asked = request.text;
            CommandLine line = parseCommandArguments({other});
            start = std::async(std::launch::async, [line, name] { return claimOrHandOver(line, claimOf(name), name); });
            untilARequestWaits();
        };
        shell.host.queueAnswer(answer);
        bool ended = shell.frame->close();
        shell.host.whileMessageOpen = nullptr;
        QCOMPARE(asked, std::string("File 'osric_fenmoor.chr' has been changed.\n\nSave Changes?"));
        QVERIFY(start.valid());
        StartClaim claim = served(start);
        ShellFixture::settle();
        if (answer == ResultNo) {
            QVERIFY(ended);
            QVERIFY2(!claim.handedOver, "the start was told that an ending program took its file");
            QVERIFY(claim.serves);
            QCOMPARE(claim.ownFiles, std::vector<std::string>{other});
            QVERIFY(sheetTitles().isEmpty());
            QCOMPARE(waitingRequests(), 0);
        } else {
            QVERIFY(!ended);
            QVERIFY(claim.handedOver && claim.acknowledged && !claim.serves);
            QCOMPARE(sheetTitles(), (QStringList{"osric_fenmoor.chr", "wenna_ash.chr"}));
        }
    }

    // [FileClose] that comes while a message stands closes, once the message has gone, the window
    // that was active when it came, not the one the user made active meanwhile; a window that went
    // meanwhile takes nothing else with it. After a file the string opens, it closes that file's.
    void aWaitingCloseLandsOnTheWindowItWasAimedAt() {
        ShellFixture shell;
        QPointer<SheetWindow> aimed = openSample("Examples/Dravik/wenna_ash.chr");
        QPointer<SheetWindow> other = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(aimed && other);
        for (bool aimedGoes : {false, true}) {
            raiseChildWindow(aimed);
            QCOMPARE(shell.frame->activeChild(), aimed.data());
            shell.host.whileMessageOpen = [&](const MessageRequest&) {
                QVERIFY(runFrameExecuteString(shell.frame.get(), "[FileClose]"));
                raiseChildWindow(other);
                if (aimedGoes)
                    aimed->destroyWindow();
            };
            showMessage("A message stands.");
            shell.host.whileMessageOpen = nullptr;
            QTRY_COMPARE_WITH_TIMEOUT(waitingRequests(), 0, HangGuardMs);
            ShellFixture::settle();
            QVERIFY2(!aimed || aimed->isDestroyed(), aimedGoes ? "gone" : "stays");
            QVERIFY2(other && !other->isDestroyed(), aimedGoes ? "gone" : "stays");
            if (!aimedGoes)
                aimed = openSample("Examples/Dravik/wenna_ash.chr");
        }
        QCOMPARE(sheetTitles(), QStringList{"osric_fenmoor.chr"});
        // After a file the string opens, its close is the opened window's.
        shell.host.whileMessageOpen = [&](const MessageRequest&) {
            std::string opens = fileOpenExecuteString(sampleFile("Examples/Dravik/tamsin_reedwater.chr").toStdString());
            QVERIFY(runFrameExecuteString(shell.frame.get(), opens + "[FileClose]"));
        };
        showMessage("A message stands.");
        shell.host.whileMessageOpen = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(waitingRequests(), 0, HangGuardMs);
        ShellFixture::settle();
        QCOMPARE(sheetTitles(), QStringList{"osric_fenmoor.chr"});
    }

    // A name or a folder that holds a double quote is handed over whole, and so is one that holds
    // the execute string's other marks.
    void aPathWithADoubleQuoteIsHandedOver() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("execute"));
        ExecuteServer server(frameRequestRunner(shell.frame.get()), name);
        QVERIFY(server.listen());
        QString quotedFolder = folder.filePath(QStringLiteral("it's a \"test\" folder"));
        QVERIFY(QDir().mkpath(quotedFolder));
        QStringList titles;
        for (const QString& file : {folder.filePath(QStringLiteral("Tam \"Reed\" Water.chr")),
                                    QDir(quotedFolder).filePath(QStringLiteral("plain.chr")),
                                    folder.filePath(QStringLiteral("odd \")] [FileExit] [(\".chr"))}) {
            QVERIFY(QFile::copy(sampleFile("Examples/Dravik/wenna_ash.chr"), file));
            StartClaim start = handOver(file, name);
            QVERIFY2(start.handedOver && start.acknowledged && !start.serves, qPrintable(file));
            titles << QFileInfo(file).fileName();
            QCOMPARE(sheetTitles(), titles);
        }
        QVERIFY2(shell.host.messages.empty(), shell.host.lastText().c_str());
        QVERIFY(shell.frame->isVisible());
    }

    // A lock that cannot be written (a full runtime folder) holds nothing: the first start listens
    // without one, and the next hands its file to it, however its own lock goes. A start that can
    // neither lock nor listen is the program at once, and says why it cannot serve.
    void aLockThatCannotBeWrittenHoldsNothing() {
#if !defined(__linux__)
        QSKIP("a file size limit stands for a full folder on Linux only");
#else
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("execute"));
        QString lock = name + QStringLiteral(".lock");
        ExecuteServer first(frameRequestRunner(shell.frame.get()), name);
        std::string sheet = sampleFile("Examples/Dravik/wenna_ash.chr").toStdString();
        ExecuteServer next(nullptr, name);
        StartClaim start;
        {
            NothingWritten full;
            QVERIFY(first.listen());
            QVERIFY2(!QFile::exists(lock), "the lock was written after all");
            QVERIFY(first.isListening());
            CommandLine line = parseCommandArguments({sheet});
            start = whileServing([line, name, &next] {
                return claimOrHandOver(line, [&next] { return next.listen(); }, name, [] { QFAIL("nobody is waited for"); });
            });
        }
        QVERIFY(start.handedOver && start.acknowledged && !start.serves);
        QCOMPARE(sheetTitles(), QStringList{"wenna_ash.chr"});
        // A start that can write the lock once there is room does not take the name from the
        // program that listens there.
        ExecuteServer later(nullptr, name);
        QVERIFY(!later.listen());
        QVERIFY(!QFile::exists(lock));
        QVERIFY(first.isListening());

        QString nowhere = folder.filePath(QStringLiteral("gone/execute"));
        ExecuteServer alone(nullptr, nowhere);
        StartClaim self = claimOrHandOver(parseCommandArguments({sheet}), [&alone] { return alone.listen(); }, nowhere,
                                          [] { QFAIL("nobody is waited for"); });
        QVERIFY(self.serves && !self.handedOver);
        QVERIFY(!alone.isListening());
#endif
    }

    void aSecondStartHandsItsFilesOverOnlyWhenAProgramServes() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("nobody"));
        QCOMPARE(sendExecuteString("[FileExit]", 500, name), std::nullopt);
        CommandLine none = parseCommandArguments({"/d", "x.chr"});
        ExecuteServer owner(nullptr, name);
        QVERIFY(owner.claim());
        StartClaim start = claimOrHandOver(none, claimOf(name), name, [] { QFAIL("/d hands nothing over"); });
        QVERIFY2(!start.handedOver && !start.serves, "/d opens nothing, so nothing is forwarded");
        // With no program at all, a start with files is the program.
        QTemporaryDir other;
        QString free = other.filePath(QStringLiteral("free"));
        StartClaim alone = claimOrHandOver(parseCommandArguments({"x.chr"}), claimOf(free), free);
        QVERIFY(alone.serves && !alone.handedOver);
        QCOMPARE(alone.ownFiles, std::vector<std::string>{QFileInfo(QStringLiteral("x.chr")).absoluteFilePath().toStdString()});
    }
};

QTEST_MAIN(ExecuteServiceTest)
#include "execute_service_test.moc"
