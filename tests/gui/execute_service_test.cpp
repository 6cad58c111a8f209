// The execute-string service over a real local socket: a forwarded FileOpen opens the sheet in the
// running program; a file of no kind of the program's is refused with its message and never
// reaches the desktop's opener; a second start hands its files over and ends.
#include <QtTest>

#include <QTemporaryDir>
#include <future>

#include "files/command_line.h"
#include "files/execute_string.h"
#include "gui/platform/local_server.h"
#include "gui/shell/execute_service.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Sends from another thread (the server answers on this one) and waits, handling events.
std::optional<bool> sendAndWait(const std::string& text, const QString& name) {
    std::future<std::optional<bool>> answer =
        std::async(std::launch::async, [text, name] { return sendExecuteString(text, 10000, name); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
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

    void aSecondStartHandsItsFilesOverOnlyWhenAProgramServes() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString name = folder.filePath(QStringLiteral("nobody"));
        QCOMPARE(sendExecuteString("[FileExit]", 500, name), std::nullopt);
        CommandLine none = parseCommandArguments({"/d", "x.chr"});
        QVERIFY2(!forwardToRunningProgram(none), "/d opens nothing, so nothing is forwarded");
    }
};

QTEST_MAIN(ExecuteServiceTest)
#include "execute_service_test.moc"
