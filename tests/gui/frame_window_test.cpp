// The main window opens with the program's title and closes cleanly, and goes cleanly with its
// windows still open.
#include <QtTest>

#include "gui/shell/frame_window.h"
#include "shell_test_support.h"

class FrameWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensTitled() {
        scrivan::FrameWindow frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.windowTitle(), QStringLiteral("Quillstone Reri"));
        QCOMPARE(frame.objectName(), QStringLiteral("scrivan"));
        QVERIFY(frame.close());
    }

    // The program's loop can end with windows still open (the session ending): the frame then goes
    // with them, and their closing reaches nothing of the frame that is already gone.
    void goesWithItsSheetWindowsOpen() {
        scrivan::test::ShellFixture shell;
        QVERIFY(scrivan::test::openSample("Examples/Dravik/osric_fenmoor.chr"));
        QVERIFY(scrivan::test::openSample("Examples/Dravik/wenna_ash.chr"));
        shell.frame.reset();
        QVERIFY(scrivan::mdiChildren().isEmpty());
    }
};

QTEST_MAIN(FrameWindowTest)
#include "frame_window_test.moc"
