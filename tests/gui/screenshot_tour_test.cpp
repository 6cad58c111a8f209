// The screenshot tour of the shell: the frame with its menus, File New, each sample character's
// sheet window with every dialog, list, notes and details window, About and a message box. The other
// window kinds take their pictures in their own GUI tests through screenshot_support.h.
#include <QtTest>

#include <QMenu>
#include <QMenuBar>

#include "base/message_style.h"
#include "gui/platform/message_dialog.h"
#include "gui/shell/about_dialog.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/new_file_dialog.h"
#include "gui/windows/notes_window.h"
#include "screenshot_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

// Takes the shell through one long pass and grabs a picture at each stop, so a window that does
// not draw fails the test even with no folder set. A single frame serves the whole pass: the
// sample files open in it in turn, and the windows of one are pictured and its sheet window
// destroyed before the next file opens. Showing, raising and settling come before the grabs,
// because a grab takes the widget as it stands at that moment. The About handler has to be armed
// before the dialog opens, since it is what closes it.
class ScreenshotTour : public QObject {
    Q_OBJECT

    void save(QWidget* widget, const QString& name) { saveScreenshot(widget, name); }

    // Uses popup, which returns at once, where exec would wait for a choice; the short wait lets
    // pending events run before the grab. Index 3 opens at x = 10 + 60 * 3 = 190 below the bar. An
    // index past the last menu gives null and fails the check.
    void saveMenu(FrameWindow& frame, int index, const QString& name) {
        QMenu* menu = frame.barMenus().value(index);
        QVERIFY(menu);
        menu->popup(frame.mapToGlobal(QPoint(10 + 60 * index, frame.menuBar()->height())));
        QTest::qWait(20);
        save(menu, name);
        menu->hide();
    }

private slots:
    void tour() {
        ShellFixture shell;
        FrameWindow& frame = *shell.frame;
        frame.resize(1280, 900);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        save(&frame, QStringLiteral("frame_empty"));
        saveMenu(frame, 0, QStringLiteral("menu_frame_file"));

        {
            // The block destroys the dialog before the frame is made active again.
            NewFileDialog dialog(&frame);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            save(&dialog, QStringLiteral("new_file"));
        }
        QApplication::setActiveWindow(&frame);

        const char* examples[] = {"Examples/Dravik/tamsin_reedwater.chr", "Examples/Dravik/osric_fenmoor.chr",
                                  "Examples/Dravik/wenna_ash.chr", "dravik.cst"};
        for (const char* example : examples) {
            QString path = sampleFile(example);
            QString stem = QFileInfo(path).completeBaseName();
            MdiChild* made = nullptr;
            QVERIFY2(openDocument(&frame, path.toStdString(), QFileInfo(path).fileName().toStdString(), &made, false),
                     qPrintable(QString::fromStdString(shell.host.lastText())));
            QVERIFY(made);
            raiseChildWindow(made);
            if (auto* budget = made->findChild<QWidget*>(QStringLiteral("Budget")))
                budget->setFocus();
            ShellFixture::settle();
            // These picture names carry no stem, so a later sheet that passes this test overwrites
            // the menu pictures of an earlier one.
            if (made == shell.child("MdiCharsheetChild")) {
                saveMenu(frame, 0, QStringLiteral("menu_sheet_file"));
                saveMenu(frame, 3, QStringLiteral("menu_sheet_data"));
                saveMenu(frame, 4, QStringLiteral("menu_sheet_tools"));
                saveMenu(frame, 5, QStringLiteral("menu_sheet_window"));
            }
            frame.onCommand(CmdOpenAll);
            ShellFixture::settle();
            save(made, QStringLiteral("sheet_") + stem);
            for (MdiChild* child : windowsOfSheet(made->sheet())) {
                if (child == made)
                    continue;
                // Any window whose object name matches none of the tests below keeps this word.
                // Dialogs and lists add their index to stay apart, as in tamsin_reedwater_list2.
                QString kind = QStringLiteral("details");
                if (child->objectName() == QLatin1String("SCRDlgClass"))
                    kind = QStringLiteral("dialog%1").arg(child->index());
                else if (child->objectName() == QLatin1String("SCRlistClass"))
                    kind = QStringLiteral("list%1").arg(child->index());
                else if (child->objectName() == QLatin1String("MdiNotesChild"))
                    kind = QStringLiteral("notes");
                save(child, stem + QLatin1Char('_') + kind);
            }
            // The sheet itself is left out, so the windows raised here are not covered by it in
            // the frame's picture.
            for (MdiChild* child : windowsOfSheet(made->sheet()))
                if (child != made)
                    raiseChildWindow(child);
            ShellFixture::settle();
            save(&frame, QStringLiteral("frame_") + stem);
            made->destroyWindow();
            ShellFixture::settle();
        }

        whenModalShows([this](QDialog* about) {
            save(about, QStringLiteral("about"));
            about->accept();
        });
        showAbout(&frame);

        MessageRequest request{MsgYesNoCancel | MsgIconQuestion, "File 'Tamsin.chr' has been changed.\n\nSave Changes?",
                               "Message", 0};
        // Shown without exec, so the test goes on to the picture and no button has to be pressed.
        MessageDialog message(request, &frame, {});
        message.show();
        QVERIFY(QTest::qWaitForWindowExposed(&message));
        save(&message, QStringLiteral("message_box"));
    }
};

QTEST_MAIN(ScreenshotTour)
#include "screenshot_tour_test.moc"
