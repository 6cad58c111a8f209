// The shell's kernel on Qt: SheetMessage events sent, posted and broadcast; runDialog keeping the
// SelectItem window out of the way and placing a dialog inside the work area; DialogObject's
// Help and commands, its resizer and length fields; the Qt list box; window subclasses dying with
// their widgets; the frame's place from the settings.
#include <QtTest>

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "base/measure_text.h"
#include "base/registry_settings.h"
#include "gui/platform/dialog_object.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/qt_list_box.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/sheet_message.h"
#include "gui/platform/shell_state.h"
#include "gui/platform/window_subclass.h"
#include "gui/shell/start_up.h"
#include "support/scripted_host.h"

using namespace scrivan;

namespace {

class MessageCounter final : public QWidget {
public:
    QList<int> seen;

protected:
    bool event(QEvent* event) override {
        if (event->type() == SheetMessageEvent::eventType()) {
            auto& message = static_cast<SheetMessageEvent&>(*event);
            seen << static_cast<int>(message.message());
            message.result = message.wParam() + message.lParam();
            return true;
        }
        return QWidget::event(event);
    }
};

class CountingDialog final : public DialogObject {
public:
    explicit CountingDialog(int helpContext) : DialogObject("CountingDlg", nullptr, helpContext) {
        wide = new QLineEdit(this);
        setControlId(wide, 101);
        wide->setGeometry(10, 10, 100, 20);
        right = addButton(102, QStringLiteral("Right"));
        right->setGeometry(120, 10, 60, 20);
        resize(200, 100);
    }
    QList<int> commands;
    QLineEdit* wide;
    QPushButton* right;

protected:
    bool OnCommand(int id) override {
        commands << id;
        return DialogObject::OnCommand(id);
    }
};

class DeleteKeySubclass final : public WindowSubclass {
public:
    static int alive;
    int deletes = 0;
    DeleteKeySubclass(QWidget* w, int) : WindowSubclass(w) { ++alive; }
    ~DeleteKeySubclass() override { --alive; }

protected:
    bool WindowProc(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            ++deletes;
            return true;
        }
        return false;
    }
};
int DeleteKeySubclass::alive = 0;

}  // namespace

class ShellKernelTest : public QObject {
    Q_OBJECT
private slots:
    void sheetMessagesAreSentPostedAndBroadcast() {
        MessageCounter a, b;
        QCOMPARE(sendSheetMessage(&a, SheetMessage::Retitle, 2, 3), intptr_t(5));
        postSheetMessage(&a, SheetMessage::Repaint);
        QCOMPARE(a.seen, (QList<int>{0x5400}));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(a.seen, (QList<int>{0x5400, 0x5404}));
        auto* gone = new MessageCounter;
        QList<QPointer<QWidget>> windows{&a, gone, &b};
        delete gone;
        broadcastSheetMessage(windows, SheetMessage::SaveAll);
        QCOMPARE(a.seen.last(), 0x5409);
        QCOMPARE(b.seen, (QList<int>{0x5409}));
        auto* doomed = new MessageCounter;
        postSheetMessage(doomed, SheetMessage::Repaint);
        delete doomed;
        QCoreApplication::sendPostedEvents();  // a post to a window gone is dropped
    }

    void runDialogKeepsTheSelectItemWindowAwayAndPlacesInside() {
        QWidget frame, selectItem;
        frame.setGeometry(100, 100, 600, 400);
        // A field first in each window's tab order and the field that has its focus: the window
        // kept away finds its own focus again after, not the first field.
        new QLineEdit(&frame);
        auto* frameField = new QLineEdit(&frame);
        new QLineEdit(&selectItem);
        auto* selectField = new QLineEdit(&selectItem);
        frame.show();
        selectItem.show();
        frameField->setFocus();
        selectField->setFocus();
        shellState().frame = &frame;
        shellState().selectItemWindow = &selectItem;
        QDialog dialog(&frame);
        dialog.resize(200, 100);
        bool disabledMeanwhile = false;
        QTimer::singleShot(0, [&] {
            disabledMeanwhile = !selectItem.isEnabled() && frame.isEnabled();
            dialog.done(7);
        });
        QCOMPARE(runDialog(&frame, dialog), 7);
        QVERIFY(disabledMeanwhile);
        QVERIFY(selectItem.isEnabled());
        QCOMPARE(selectItem.focusWidget(), selectField);

        // Asked from the SelectItem window, the frame is the one kept away.
        QDialog fromSelect(&selectItem);
        QTimer::singleShot(0, [&] {
            disabledMeanwhile = !frame.isEnabled();
            fromSelect.done(1);
        });
        runDialog(&selectItem, fromSelect);
        QVERIFY(disabledMeanwhile);
        QVERIFY(frame.isEnabled());
        QCOMPARE(frame.focusWidget(), frameField);
        shellState().selectItemWindow = nullptr;
        shellState().frame = nullptr;

        // A dialog whose offset would take it off the screen is moved back inside.
        QRect area = frame.screen()->availableGeometry();
        QDialog far(&frame);
        far.resize(300, 200);
        far.setProperty("templateOffset", QPoint(area.width() * 2, area.height() * 2));
        placeDialogOverOwner(&far, &frame);
        QSize size = far.frameGeometry().size().expandedTo(far.sizeHint());
        QRect placed(far.pos(), size);
        QVERIFY(area.adjusted(-1, -1, 1, 1).contains(placed));
        QVERIFY(placed.right() >= area.right() - 2 && placed.bottom() >= area.bottom() - 2);  // at the edge
    }

    void dialogObjectHelpCommandsResizerAndLengths() {
        test::ScriptedHost host;
        CountingDialog plain(0);
        plain.dispatchCommand(99);
        QVERIFY(plain.commands.isEmpty());  // Help with no context does nothing, not even OnCommand
        QVERIFY(host.messages.empty());
        CountingDialog helped(134);
        helped.dispatchCommand(99);
        QVERIFY(helped.commands.isEmpty());
        QVERIFY(host.messages.empty());
        QVERIFY(helpViewer() && helpViewer()->shownTopic());
        QCOMPARE(helpViewer()->shownTopic()->context, 134);  // the program's help at the dialog's context
        closeHelpViewer();

        QTimer::singleShot(0, [&] { QTest::keyClick(&plain, Qt::Key_Escape); });
        QCOMPARE(plain.doModal(), 2);
        QCOMPARE(plain.commands, (QList<int>{2}));

        const unsigned table[] = {101 | ResizeGrowWidth, 0};
        plain.show();
        plain.setResizer(table);
        int wideWidth = plain.wide->width(), rightX = plain.right->x();
        plain.resize(plain.width() + 40, plain.height());  // widened by 40 pixels
        QCoreApplication::processEvents();
        QCOMPARE(plain.wide->width(), wideWidth + 40);
        QCOMPARE(plain.right->x(), rightX + 40);  // an unlisted control to its right moves along

        QLineEdit length;
        DialogObject::setMeasureText(&length, 12.25, UnitMillimetres);
        QCOMPARE(length.text(), QStringLiteral("12.25mm"));
        length.setText(QStringLiteral("1in"));
        QCOMPARE(DialogObject::getMeasureValue(&length, UnitCentimetres), 2.54);
        DialogObject::stepMeasure(&length, 3, 1, UnitInches, 0, 2);
        QCOMPARE(length.text(), QStringLiteral("2\""));
    }

    void theQtListBoxAndWindowSubclasses() {
        QListWidget widget;
        {
            QtListBox box(&widget);
            box.addItem("Heft", 1);
            box.addItem("Knack", 2);
            box.addItem("Wit", 3);
            QCOMPARE(widget.count(), 3);
            QCOMPARE(box.curSel(), 2);
            QCOMPARE(box.removeAt(2), intptr_t(3));
            QCOMPARE(box.curSel(), 1);
            QCOMPARE(widget.currentItem()->text(), QStringLiteral("Knack"));
            QCOMPARE(box.findString("he", -1), 0);
        }
        QCOMPARE(widget.count(), 0);  // the list-box object empties its list box when it goes

        auto* edit = new QLineEdit;
        auto* subclass = new DeleteKeySubclass(edit, 0);
        QCOMPARE(DeleteKeySubclass::alive, 1);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, "ab");
        QCOMPARE(subclass->deletes, 1);
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        delete edit;
        QCOMPARE(DeleteKeySubclass::alive, 0);  // the subclass dies with its window
    }

    void theFramePlaceFromTheSettingsStaysOnTheScreen() {
        MemorySettingsStore store;
        SettingsStore* previous = setSettingsStore(&store);
        FramePlacement none = readFramePlacement(QSize(1024, 768));
        QVERIFY(!none.stored);
        store.write("scrivan", "screenPos", "-300 10 500 400");
        FramePlacement placed = readFramePlacement(QSize(1024, 768));
        QVERIFY(placed.stored);
        QCOMPARE(placed.rect, QRect(0, 10, 500, 400));
        store.write("scrivan", "screenPos", "1000 740 500 400");
        QCOMPARE(readFramePlacement(QSize(1024, 768)).rect.topLeft(), QPoint(0, 0));
        setSettingsStore(previous);
    }
};

QTEST_MAIN(ShellKernelTest)
#include "shell_kernel_test.moc"
