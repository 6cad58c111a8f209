// The execute-string service over a real local socket: a forwarded FileOpen opens the sheet in the
// running program; a converter's input is converted; a file of no kind of the program's is refused
// with its message and never reaches the desktop's opener; a sender that goes while the request
// waits on the user leaves nothing freed under it; a second start hands its files over and ends,
// waits for a program that holds the name but does not listen yet, and takes the name itself from
// one that goes before answering.
#include <QtTest>

#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <optional>

#include "files/command_line.h"
#include "files/execute_string.h"
#include "files/paths.h"
#include "gui/platform/local_server.h"
#include "gui/shell/execute_service.h"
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
        ExecuteServer server([frame](const std::string& text) { return runFrameExecuteString(frame, text); }, name);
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
        ExecuteServer server([frame](const std::string& text) { return runFrameExecuteString(frame, text); }, name);
        QVERIFY(server.listen());
        std::string missing = folder.filePath(QStringLiteral("gone.chr")).toStdString();
        QVERIFY(openSample("Examples/Dravik/wenna_ash.chr"));

        struct Case {
            const char* what;
            std::string request;
            bool dialog;  // the program's own dialog, else a message
        };
        for (const Case& c : {Case{"open message", fileOpenExecuteString(missing), false},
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
        ExecuteServer server([frame](const std::string& text) { return runFrameExecuteString(frame, text); }, name);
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
        starting.serve([frame](const std::string& text) { return runFrameExecuteString(frame, text); });
        while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        QVERIFY(handed.get());
        QCOMPARE(sheetTitles(), (QStringList{"wenna_ash.chr", "osric_fenmoor.chr"}));
        QCOMPARE(starting.heldRequests(), qsizetype(0));
    }

    // A program that holds the name but does not listen yet is not passed by: the start tries
    // again until it listens, then hands its file over.
    void aStartWaitsForAHolderThatListensLate() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("late"));
        FrameWindow* frame = shell.frame.get();
        ExecuteServer owner([frame](const std::string& text) { return runFrameExecuteString(frame, text); }, name);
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
