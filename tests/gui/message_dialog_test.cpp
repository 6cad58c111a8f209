// The message dialog as a user meets it: buttons by style in one centred row, the default button,
// Help that leaves it open (the help viewer above it, taking input), Escape and the close box
// giving Cancel, wrapped text and the caption.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>
#include <QPushButton>
#include <functional>

#include "base/message_style.h"
#include "base/messages.h"
#include "files/help_files.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/message_dialog.h"
#include "gui/platform/qt_host.h"
#include "hang_guard.h"

using namespace scrivan;

namespace {

// Runs the action on the message dialog once it is the active modal window, looking again every
// 10 ms (each look schedules the next, so nothing keeps itself alive) until it shows.
void whenDialogShows(std::function<void(MessageDialog*)> action, QDeadlineTimer limit = test::hangGuard(),
                     int delayMs = 0) {
    // The timer merely queues the look, so the caller can go on to open its modal dialog, whose
    // own event loop then fires it. The lambda copies action and limit because this function has
    // returned by then; whatever the action itself captures by reference must outlive the dialog.
    // Once the limit expires the looking ends without a message and the action never runs.
    QTimer::singleShot(delayMs, [action, limit] {
        auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            action(dialog);
        else if (!limit.hasExpired())
            whenDialogShows(action, limit, 10);
    });
}

// Sorts by x because findChildren gives the order of the object tree, not the order on screen.
// Hidden buttons are skipped, so call it while the dialog is showing.
QStringList shownButtons(MessageDialog* dialog) {
    QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (QPushButton* button : buttons)
        if (button->isVisible())
            texts << button->text();
    return texts;
}

}  // namespace

// The tests queue their steps with whenDialogShows first and then call the message function, which
// blocks until those steps close the box. Steps that leave the box open would keep the call from
// returning. What they see goes into captured locals that are compared after the call.
class MessageDialogTest : public QObject {
    Q_OBJECT
private slots:
    // host_ lives as long as the test object, so a viewer set by one test would still be there in
    // the next; it is cleared before each.
    void init() { setHost(&host_); host_.setHelpViewer(nullptr); }
    void cleanup() { setHost(nullptr); }

    void buttonsFollowTheStyle_data() {
        // The low digits choose the buttons and the digit above them moves the default: 0x24
        // expects 6 (&Yes), while 0x124 expects 7 (&No) with the same two buttons.
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("defaultId");
        QTest::newRow("OK") << 0x00 << QStringList{"OK"} << 1;
        QTest::newRow("OK Cancel") << 0x01 << QStringList{"OK", "Cancel"} << 1;
        QTest::newRow("OK Cancel, second default") << 0x101 << QStringList{"OK", "Cancel"} << 2;
        QTest::newRow("Yes No Cancel") << 0x23 << QStringList{"&Yes", "&No", "Cancel"} << 6;
        QTest::newRow("Yes No") << 0x24 << QStringList{"&Yes", "&No"} << 6;
        QTest::newRow("Yes No, No default") << 0x124 << QStringList{"&Yes", "&No"} << 7;
        QTest::newRow("Yes No Cancel, No default") << 0x223 << QStringList{"&Yes", "&No", "Cancel"} << 7;
        // A style that names no known set of buttons still has to give a box that can be answered:
        // a lone OK with id 1.
        QTest::newRow("unknown buttons") << 0x07 << QStringList{"OK"} << 1;
    }
    void buttonsFollowTheStyle() {
        QFETCH(int, style);
        QFETCH(QStringList, buttons);
        QFETCH(int, defaultId);
        QStringList seen;
        int defaultSeen = 0;
        bool centred = false;
        whenDialogShows([&](MessageDialog* dialog) {
            seen = shownButtons(dialog);
            QList<QPushButton*> all = dialog->findChildren<QPushButton*>();
            // The starting values give way to the first button: INT_MAX to its left edge, 0 to its
            // right edge, and a top of -1 means that no button has been looked at yet.
            int left = INT_MAX, right = 0, top = -1;
            bool oneRow = true;
            for (QPushButton* button : all) {
                if (button->isDefault())
                    defaultSeen = button->property("ctlId").toInt();
                left = std::min(left, button->x());
                right = std::max(right, button->x() + button->width());
                // Compares each button's y with the one before; once two differ, oneRow stays
                // false.
                oneRow = oneRow && (top < 0 || top == button->y());
                top = button->y();
            }
            // Left gap less right gap. In a dialog 300 wide with buttons from 100 to 201 the gaps
            // are 100 and 99, so margin is 1 and passes: an odd pixel cannot be shared out evenly.
            int margin = left - (dialog->width() - right);
            centred = oneRow && std::abs(margin) <= 1;
            QTest::keyClick(dialog, Qt::Key_Return);  // Enter presses the default button
        });
        // Returns after the Return key has closed the box. Had the steps never run, seen would be
        // empty and defaultSeen 0, and the comparisons below would fail.
        int result = showMessageBox("Caption", style, "Question?");
        QCOMPARE(seen, buttons);
        QCOMPARE(defaultSeen, defaultId);
        QVERIFY(centred);
        // Enter must give the id of the button marked as default, so the mark and the behaviour
        // cannot drift apart.
        QCOMPARE(result, defaultId);
    }

    void clickingAButtonGivesItsId() {
        whenDialogShows([](MessageDialog* dialog) { dialog->button(ResultNo)->click(); });
        // The text is a printf format, with 5 filling %d.
        QCOMPARE(showMessageBox("Unacceptable Value", 0x24, "Keep %d?", 5), int(ResultNo));
    }

    // A plain letter answers as its underlined button does; one that no button underlines does nothing.
    void aLetterPressesTheButtonItUnderlines_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("result");
        QTest::newRow("n in Yes No") << int(MsgYesNo) << QStringLiteral("n") << int(ResultNo);
        // No is the default here, so a Yes can only come from the letter; the capital shows that
        // case does not matter.
        QTest::newRow("Y in Yes No Cancel, No default") << 0x223 << QStringLiteral("Y") << int(ResultYes);
        // No button underlines x, so the box must stay open for the n that follows.
        QTest::newRow("x, then n") << int(MsgYesNoCancel) << QStringLiteral("xn") << int(ResultNo);
        // OK has no underlined letter, so o does nothing and the closing Escape supplies the
        // Cancel.
        QTest::newRow("o in OK Cancel: no underline") << int(MsgOkCancel) << QStringLiteral("o") << int(ResultCancel);
    }
    void aLetterPressesTheButtonItUnderlines() {
        QFETCH(int, style);
        QFETCH(QString, keys);
        QFETCH(int, result);
        whenDialogShows([keys](MessageDialog* dialog) {
            for (QChar key : keys) {
                // Typing goes to the focused control, as it would for a user, or to the dialog
                // itself when nothing in it has focus.
                QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
                QTest::keyClicks(focus, QString(key));
                // A letter that answered has hidden the box, so neither the remaining keys nor the
                // Escape may follow.
                if (!dialog->isVisible())
                    return;
            }
            // Reached when no letter answered; it ends the blocking call with a result that tells
            // the two cases apart.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(showMessageBox("Save Changes?", style, "Save?"), result);
    }

    void escapeAndTheCloseBoxGiveCancel() {
        whenDialogShows([](MessageDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        // The box offers just Yes and No, yet Escape returns ResultCancel, so callers of a Yes No
        // box must expect a third result.
        QCOMPARE(showMessageBox("C", MsgYesNo, "Escape?"), int(ResultCancel));
        whenDialogShows([](MessageDialog* dialog) { dialog->close(); });
        QCOMPARE(showMessage("Close box?"), int(ResultCancel));
    }

    void captionTextAndIcon() {
        QString title, text;
        bool hasIcon = false;
        whenDialogShows([&](MessageDialog* dialog) {
            // The labels are found by object name and read before the click, while the dialog
            // surely still exists.
            title = dialog->windowTitle();
            text = dialog->findChild<QLabel*>(QStringLiteral("text"))->text();
            hasIcon = !dialog->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull();
            dialog->button(ResultOk)->click();
        });
        showMessageId(MsgIconWarning, 22, "a.tmp", "<b>a.chr</b>");
        QCOMPARE(title, QStringLiteral("Warning"));
        // The second argument's angle brackets must reach the label's text unescaped.
        QCOMPARE(text, QStringLiteral("Unable to rename temporary file a.tmp to <b>a.chr</b>."));
        QVERIFY(hasIcon);
    }

    void longTextsWrapAndGrowTheDialog() {
        int shortHeight = 0, longHeight = 0, shortWidth = 0, longWidth = 0, rowTop = 0, textBottom = 0;
        whenDialogShows([&](MessageDialog* dialog) {
            shortHeight = dialog->height();
            shortWidth = dialog->width();
            dialog->button(ResultOk)->click();
        });
        showMessage("One short line.");
        whenDialogShows([&](MessageDialog* dialog) {
            longHeight = dialog->height();
            longWidth = dialog->width();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("text"));
            QVERIFY(label->wordWrap());
            textBottom = label->geometry().bottom();
            rowTop = dialog->button(ResultOk)->y();
            dialog->button(ResultOk)->click();
        });
        // Eight copies of a sentence of 51 characters, 408 in all, enough to need several lines.
        QString words = QStringLiteral("A rather long message that cannot fit on one line. ").repeated(8);
        // The temporary from toUtf8 lives until the end of the full statement, so the pointer
        // stays valid for as long as the box is open.
        showMessageBox("Long", 0, "%s\r\nLast line.", words.toUtf8().constData());
        // The extra text may make the box taller but not wider, and the button row has to move
        // down below it.
        QCOMPARE(longWidth, shortWidth);
        QVERIFY(longHeight > shortHeight + 40);
        QVERIFY(rowTop > textBottom);
    }

    void helpButtonAsksTheViewerAndLeavesTheDialogOpen() {
        std::vector<HelpRequest> asked;
        // Stands in for the viewer: it records the request and returns true, the value showHelp is
        // expected to pass on below.
        host_.setHelpViewer([&](const HelpRequest& request) {
            asked.push_back(request);
            return true;
        });
        QStringList seen;
        bool openAfterHelp = false;
        whenDialogShows([&](MessageDialog* dialog) {
            seen = shownButtons(dialog);
            // click() runs its handlers before it returns, so visibility on the next line is
            // already the state after Help.
            dialog->button(HelpButtonId)->click();
            openAfterHelp = dialog->isVisible();
            dialog->button(ResultCancel)->click();
        });
        QCOMPARE(showMessageBoxHelp("Help?", MsgOkCancel, 138, "With help"), int(ResultCancel));
        QCOMPARE(seen, (QStringList{"OK", "Cancel", "&Help"}));
        QVERIFY(openAfterHelp);
        QCOMPARE(asked.size(), size_t(1));
        // The box hands over its context number and no file name; the direct showHelp call below
        // adds a second request, this one with a keyword.
        QCOMPARE(asked[0].context, 138);
        QVERIFY(asked[0].file.empty());

        QCOMPARE(host_.showHelp("dravik.hlp", "Dialog: Combat"), true);
        QCOMPARE(asked.size(), size_t(2));
        QCOMPARE(QString::fromStdString(asked[1].keyword), QStringLiteral("Dialog: Combat"));
    }

    // The help viewer stands above a message box and takes input while the box stays open: opened
    // by the box's Help, or open already behind it; afterwards it stays, on its own.
    void theHelpViewerIsSeenAndUsableWhileAMessageBoxIsOpen() {
        host_.setHelpViewer(showHelpRequest);
        for (bool openBefore : {false, true}) {
            const char* which = openBefore ? "open before" : "opened by Help";
            // Each round must start without the viewer that the previous one left open.
            closeHelpViewer();
            if (openBefore)
                openProgramHelp(0);
            // A QPointer turns null when its object is destroyed, so checking it after the box has
            // closed also shows that the viewer outlived the box.
            QPointer<HelpViewerWindow> viewer;
            bool visible = false, aboveTheBox = false;
            QString typed;
            whenDialogShows([&](MessageDialog* dialog) {
                if (!openBefore)
                    dialog->button(HelpButtonId)->click();
                viewer = helpViewer();
                if (viewer) {
                    visible = viewer->isVisible();
                    // A window is kept above its transient parent, so the viewer has to hang from
                    // the box's window while the box is open.
                    aboveTheBox = viewer->windowHandle() && viewer->windowHandle()->transientParent() == dialog->windowHandle();
                    // Emptied first so that the text read back is exactly the four letters typed.
                    // Keys sent to the window handle are dropped if a modal dialog blocks that
                    // window, which is what the typing tests.
                    viewer->indexEdit()->clear();
                    viewer->indexEdit()->setFocus();
                    for (char letter : {'p', 'a', 'c', 'k'})  // as the window system delivers keys
                        QTest::keyClick(viewer->windowHandle(), letter);
                    typed = viewer->indexEdit()->text();
                }
                dialog->button(ResultOk)->click();
            });
            showMessageBoxHelp("Help?", 0, 138, "With help");
            QVERIFY2(viewer, which);
            QVERIFY2(visible, which);
            QCOMPARE(typed, QStringLiteral("pack"));
            QVERIFY2(aboveTheBox, which);
            // Lets the events queued by the closing box run before the viewer's final state is
            // read.
            QCoreApplication::processEvents();
            QVERIFY(viewer->isVisible());
            QCOMPARE(viewer->windowHandle()->transientParent(), static_cast<QWindow*>(nullptr));
        }
        closeHelpViewer();
    }

    // Help needs both a viewer and a context. The first box has context 138 but no viewer, since
    // init cleared it; the second has a viewer but goes through showMessageBox, which is given no
    // context.
    void noHelpButtonWithoutAViewerOrAContext() {
        QStringList withoutViewer, withoutContext;
        whenDialogShows([&](MessageDialog* dialog) {
            withoutViewer = shownButtons(dialog);
            dialog->button(ResultOk)->click();
        });
        showMessageBoxHelp("Help?", 0, 138, "No viewer");
        QCOMPARE(withoutViewer, QStringList{"OK"});
        QCOMPARE(host_.showHelp("dravik.hlp", "x"), false);

        host_.setHelpViewer([](const HelpRequest&) { return true; });
        whenDialogShows([&](MessageDialog* dialog) {
            withoutContext = shownButtons(dialog);
            dialog->button(ResultOk)->click();
        });
        showMessageBox("Help?", 0, "No context");
        QCOMPARE(withoutContext, QStringList{"OK"});
    }

    void theBusyCursorIsCounted() {
        showBusyCursor(true);
        showBusyCursor(true);
        // Two shows need two hides: after the first hide an override cursor must remain, and after
        // the second overrideCursor gives null.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        showBusyCursor(false);
        QVERIFY(QApplication::overrideCursor() != nullptr);
        showBusyCursor(false);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

private:
    QtHost host_;
};

QTEST_MAIN(MessageDialogTest)
#include "message_dialog_test.moc"
