// The main window opens with the program's title and closes cleanly.
#include <QtTest>

#include "gui/shell/frame_window.h"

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
};

QTEST_MAIN(FrameWindowTest)
#include "frame_window_test.moc"
