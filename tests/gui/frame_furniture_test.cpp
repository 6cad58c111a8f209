// The frame's furniture: the layout strips, the button bar's greying, pressing and tooltips (with a
// fake clock), status help, the tips window, Pack Windows and new-window placement, the shortcuts
// panel over the sample's shortcut file (and an unreadable one), F1 from windows and dialogs,
// game-system help without descriptions, the tools popup (where a right click opens it, once, and a
// piece switched off from its own popup), and the tour's pictures.
#include <QtTest>

#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBrowser>

#include "base/registry_settings.h"
#include "base/string_table.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/media/die_roller.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/message_dialog.h"
#include "gui/shell/button_bar.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/new_file_dialog.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/windows/details_window.h"
#include "gui/windows/sheet_window_placement.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "screenshot_support.h"
#include "list_test_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Reads a sheet's variable as text. A missing sheet, symbol table or symbol all give "none", which
// keeps a variable that exists with an empty value (an empty string here) apart from one that was
// never made.
QString sheetVariable(FileInfo* sheet, const char* name) {
    Symbol* symbol = sheet && sheet->symbolTable ? findSymbol(sheet->symbolTable, name) : nullptr;
    return symbol ? QString::fromStdString(valueToText(symbol->value)) : QStringLiteral("none");
}


// Dereferences the frame's furniture without a check, so the fixture must have built its frame by
// then. The bars and panel it hands out can be null once switched off; the furniture itself stays.
FrameFurniture& furnitureOf(ShellFixture& shell) { return *shell.frame->furniture(); }

// Sends press and release straight to the widget given, with the point in that widget's own
// coordinates. Nothing looks for a child under the point, so a list has to be clicked on its
// viewport, as clickRow does.
void click(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Gives the first row with exactly this text, or -1. Opening and closing a menu shifts the rows,
// so the tests look a row up again before each click instead of keeping its number.
int rowNamed(QListWidget* list, const char* name) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QLatin1String(name))
            return i;
    return -1;
}

void clickRow(QListWidget* list, int row) { click(list->viewport(), list->visualItemRect(list->item(row)).center()); }

// Null in two cases: no viewer is open, or the viewer shows its contents and no topic. A test that
// expects the contents therefore checks helpViewer() as well.
const HelpTopic* shownTopic() { return helpViewer() ? helpViewer()->shownTopic() : nullptr; }
int shownContext() { return shownTopic() ? shownTopic()->context : 0; }

// Answers each popup menu as it shows, as the user would: the tools popup with the entry named
// (Return on it; none named: Esc), any other menu with Esc. Notes the menus in the order they opened.
class PopupAnswers final : public QObject {
public:
    // Filters the events of the whole application, since a popup is made by the code under test
    // and cannot be reached beforehand. The object must be alive when the right click is sent, and
    // two alive at once would both answer each menu.
    explicit PopupAnswers(QString choose = QString()) : choose_(std::move(choose)) { qApp->installEventFilter(this); }
    ~PopupAnswers() override { qApp->removeEventFilter(this); }
    QStringList opened;
    int count(const char* name) const { return static_cast<int>(opened.count(QLatin1String(name))); }

protected:
    // Only watches: it returns false in every case, so the menu still shows as usual. The answer
    // cannot be given here, because at the Show event the menu is not yet waiting for keys.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = event->type() == QEvent::Show ? qobject_cast<QMenu*>(watched) : nullptr;
        if (!menu)
            return false;
        opened << menu->objectName();
        QString choose = menu->objectName() == QLatin1String("ToolsContext") ? choose_ : QString();
        // Runs from the event loop after the menu has shown. The menu is the timer's context, so
        // the answer is dropped if the menu is destroyed first; the menu and the text are captured
        // by value because eventFilter has returned by then.
        QTimer::singleShot(0, menu, [menu, choose] {
            for (QAction* action : menu->actions())
                if (!choose.isEmpty() && action->text() == choose) {
                    // Return triggers the active action, so the entry has to be made active first.
                    // The return that follows keeps the Esc below from being sent as well.
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            // Also reached when the named entry is not in the menu. Closing it then lets the test
            // go on and fail at its checks instead of waiting in the menu for good.
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        return false;
    }

private:
    QString choose_;
};

// A right click as the window system gives it: through the top-level window, which finds the widget
// under the point, sends it the press and then the context-menu event of that press, then the
// release and a move of the pointer.
void rightClick(QWidget* widget, QPoint at) {
    QWidget* top = widget->window();
    // The events go to the top-level window's handle, so the point is mapped to that window. This
    // is done before the press, and the widget is not touched after it: the popup the press opens
    // may switch off the very piece that was clicked.
    QPoint inTop = widget->mapTo(top, at);
    QTest::mousePress(top->windowHandle(), Qt::RightButton, Qt::NoModifier, inTop);
    QTest::mouseRelease(top->windowHandle(), Qt::RightButton, Qt::NoModifier, inTop);
    QTest::mouseMove(top->windowHandle(), inTop + QPoint(3, 2));
    // Delivers what the click left in the queue before the caller looks at the result.
    QCoreApplication::processEvents();
}

}  // namespace

// Qt Test runs the private slots one by one. Each test builds its own ShellFixture, so no test
// sees the bars, windows or recorded messages of another.
class FrameFurnitureTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test, passed or failed. The viewer is reached through a global function, so
    // a page left open could otherwise satisfy the next test's help check.
    void cleanup() { closeHelpViewer(); }

    void barsTakeStripsAroundTheMdiArea() {
        ShellFixture shell;
        FrameFurniture& furniture = furnitureOf(shell);
        QVERIFY(furniture.mainBar() && furniture.statusBar() && furniture.shortcutPanel());
        QWidget* mdi = shell.frame->mdiArea();
        QCOMPARE(mdi->geometry().top(), ButtonBar::Height);
        // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row
        // below it. An MDI area with top 0 and height 100 has bottom 99, and the status bar must
        // start at 100.
        QCOMPARE(mdi->geometry().bottom() + 1, furniture.statusBar()->geometry().top());
        QCOMPARE(mdi->geometry().left(), furniture.shortcutPanel()->panelWidth());
        QCOMPARE(furniture.statusBar()->height(), furniture.statusBar()->fontMetrics().height() + 5);

        // Switching the bars off gives their room to the MDI area; the status bar comes back with
        // the help it showed.
        furniture.showCommandHelp(CmdOpen);
        QVERIFY(shell.frame->onCommand(CmdButtonBar));
        QVERIFY(shell.frame->onCommand(CmdStatusBar));
        QVERIFY(!furniture.mainBar() && !furniture.statusBar());
        QCOMPARE(mdi->geometry().top(), 0);
        QCOMPARE(mdi->geometry().bottom() + 1, furniture.client()->height());
        QVERIFY(shell.frame->onCommand(CmdStatusBar));
        QCOMPARE(furniture.statusBar()->text(), QString::fromStdString(loadString(CmdOpen)));
        QVERIFY(shell.frame->onCommand(CmdShortcuts));
        QVERIFY(!furniture.shortcutPanel());
        // Hiding the panel must also reach the stored setting, not just the window on screen.
        QCOMPARE(settingValue(setting::ShortcutsShow), 0L);
        QCOMPARE(mdi->geometry().left(), 0);
    }

    void buttonsGreyAndPressAsTheMenusDo() {
        ShellFixture shell;
        ButtonBar* bar = furnitureOf(shell).mainBar();
        // The greying is brought up to date explicitly, here and again after the sheet opens, so
        // the checks do not depend on when the bar would do it by itself.
        bar->refreshStates();
        QVERIFY2(bar->isGreyed(CmdSave), "Save is in no menu while no sheet is open");
        QVERIFY(!bar->isGreyed(CmdOpen));
        QVERIFY(!bar->isGreyed(CmdRecentFiles));
        // The base for counting. Save is greyed and must open nothing, Open must open one dialog,
        // so the two clicks together give dialogs + 1; the drag released outside further down must
        // leave that number as it is.
        size_t dialogs = shell.host.fileDialogs.size();
        click(bar, bar->buttonRect(CmdSave).center());
        QVERIFY(!bar->isPressed(CmdSave));
        click(bar, bar->buttonRect(CmdOpen).center());
        QCOMPARE(shell.host.fileDialogs.size(), dialogs + 1);
        QVERIFY2(!bar->isPressed(CmdOpen), "a push button comes back up");
        QCOMPARE(furnitureOf(shell).statusBar()->text(), QStringLiteral("Press F1 for help."));

        // Pressed, dragged out and released outside: no command; back in it shows pressed again.
        QRect open = bar->buttonRect(CmdOpen);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, open.center());
        QVERIFY(bar->isPressed(CmdOpen));
        // A drag as Qt reports it: no button caused the move, but the left one is among those
        // held. The point lies 40 pixels past the right edge of Open. Both moves carry the same
        // empty global position, so only the local one can tell out from in.
        QMouseEvent out(QEvent::MouseMove, QPointF(open.right() + 40, 10), QPointF(), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &out);
        QVERIFY(!bar->isPressed(CmdOpen));
        QMouseEvent in(QEvent::MouseMove, QPointF(open.center()), QPointF(), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &in);
        QVERIFY(bar->isPressed(CmdOpen));
        // The event lives on the stack and sendEvent does not take it over, so the same object can
        // be sent a second time.
        QCoreApplication::sendEvent(bar, &out);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(open.right() + 40, 10));
        QCOMPARE(shell.host.fileDialogs.size(), dialogs + 1);

        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        bar->refreshStates();
        QVERIFY(!bar->isGreyed(CmdSave));
        // Whether Paste is enabled is not fixed by this test, so the button is compared with the
        // command state the menu uses, not with an expected value.
        QVERIFY2(bar->isGreyed(CmdPaste) == !shell.frame->commandState(CmdPaste).enabled, "as the menu says");
    }

    void everyBarKeepsItsOwnState() {
        ShellFixture shell;
        // Two tools and one toggle, enough to tell the kinds apart: pressing one tool releases the
        // other, while the toggle keeps a state of its own. The first number of each entry is the
        // id the bar sends and is asked about.
        std::vector<ButtonEntry> tools = {{1120, 0, ButtonKind::Tool, "Cursor Tool", 0, true},
                                          {1121, 1, ButtonKind::Tool, "Rectangle", 0, true},
                                          {1252, 2, ButtonKind::Toggle, "Bold", 0, true}};
        // Collects the ids in the order sent. The second click on the pressed tool 1121 changes
        // nothing on the bar but still sends its command, which is why 1121 stands twice in the
        // expected list.
        std::vector<int> sent;
        ButtonBar::Owner owner;
        owner.command = [&sent](int id) { sent.push_back(id); };
        // Both bars are built from the same entries and the same owner, so a state kept in the
        // table or shared by name would show up in the second bar.
        ButtonBar first(nullptr, nullptr, "btnbar", tools, owner);
        ButtonBar second(nullptr, nullptr, "btnbar", tools, owner);
        click(&first, first.buttonRect(1121).center());
        click(&first, first.buttonRect(1121).center());
        QVERIFY2(first.isPressed(1121), "the pressed tool stays pressed");
        click(&first, first.buttonRect(1120).center());
        QVERIFY(first.isPressed(1120) && !first.isPressed(1121));
        click(&first, first.buttonRect(1252).center());
        QVERIFY(first.isToggled(1252));
        QVERIFY2(!second.isPressed(1120) && !second.isToggled(1252), "the other bar of the same table is untouched");
        QCOMPARE(sent, (std::vector<int>{1121, 1121, 1120, 1252}));
        second.setPressed(1121, true);
        QVERIFY(second.isPressed(1121) && first.isPressed(1120));
    }

    void tooltipsFollowTheirClock() {
        ShellFixture shell;
        ButtonBar* bar = furnitureOf(shell).mainBar();
        // The bar reads this variable through the reference captured below, so adding to it moves
        // the bar's time. No real waiting takes place.
        qint64 now = 1000;
        bar->setClock([&now] { return now; });
        QPoint open = bar->buttonRect(CmdOpen).center();
        bar->hoverMove(open);
        // State 1 is the wait before the tooltip and 0 is no hover at all. The timer's handler is
        // called directly below, and the clock is not moved for it: the first firing ends the wait
        // whatever the time is.
        QCOMPARE(bar->hoverState(), 1);
        QVERIFY(!bar->toolTip());
        bar->timerFired();  // the 1000 ms wait is over
        QVERIFY(bar->toolTip());
        QCOMPARE(bar->toolTip()->text(), QStringLiteral("Open File"));
        QCOMPARE(furnitureOf(shell).statusBar()->text(), QString::fromStdString(loadString(CmdOpen)));
        // With a tooltip already up, moving to another button changes its text at once, without a
        // new wait.
        bar->hoverMove(bar->buttonRect(CmdSave).center());
        QCOMPARE(bar->toolTip()->text(), QStringLiteral("Save File"));
        // The tooltip was shown with the clock at 1000. With a life of 6000 ms, 6999 leaves it up
        // and 7001 takes it down. The two values stand on either side of the limit; the limit
        // itself is not checked.
        now += ButtonBar::ToolTipLifeMs - 1;
        bar->timerFired();
        QVERIFY(bar->toolTip());
        now += 2;
        bar->timerFired();
        QVERIFY2(!bar->toolTip(), "gone after 6000 ms");
        QCOMPARE(bar->hoverState(), 0);
        // After the tooltip has run out, a move to the same point must not start a new wait, or a
        // resting pointer would bring it back again and again. One pixel of real movement is
        // enough to start over.
        bar->hoverMove(bar->buttonRect(CmdSave).center());
        QCOMPARE(bar->hoverState(), 0);  // the pointer has not moved since
        bar->hoverMove(bar->buttonRect(CmdSave).center() + QPoint(1, 1));
        QCOMPARE(bar->hoverState(), 1);
        // A point outside the bar ends the hover. The timer has to stop too, or it would fire with
        // nothing left to show.
        bar->hoverMove(QPoint(-1, -1));
        QCOMPARE(bar->hoverState(), 0);
        QVERIFY(!bar->timerRunning());

        // Asked for 10 pixels from the right edge, the long text does not fit and must be moved
        // left. In a frame 800 wide it is asked for at 790 and has to end at 799, leaving one free
        // pixel.
        ToolTipWindow nearEdge(shell.frame.get(), QStringLiteral("Print Preview with Print Template"),
                               QPoint(shell.frame->width() - 10, 40));
        QCOMPARE(nearEdge.geometry().right() + 1, shell.frame->width() - 1);
    }

    void menusShowTheStatusHelpOfTheirEntries() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        StatusBar* status = furnitureOf(shell).statusBar();
        // 272 is what the bar shows at rest; hovering id 0 must bring it back.
        QCOMPARE(status->shownId(), 272);
        struct Case {
            int id;
            int shown;
        };
        // Entries whose ids belong to a numbered range share the help of the range's first id, so
        // 1703 shows 1700 and 5002 shows 5000. Save has help of its own and keeps its id.
        for (Case c : {Case{CmdSave, CmdSave}, Case{1703, 1700}, Case{1805, 1800}, Case{5002, 5000},
                       Case{2005, 2000}, Case{1905, 1900}}) {
            furnitureOf(shell).menuHovered(c.id);
            QCOMPARE(status->shownId(), c.shown);
        }
        furnitureOf(shell).menuHovered(0);
        QCOMPARE(status->shownId(), 272);
        QMenu* file = shell.frame->barMenus().front();
        QAction* save = nullptr;
        // The entries carry their command id as action data, so Save As is found by id and not by
        // its text, which may change.
        for (QAction* action : file->actions())
            if (action->data().toInt() == CmdSaveAs)
                save = action;
        QVERIFY(save);
        // Emits the menu's own signal without opening the menu, so what is checked is the
        // connection from the menu to the status bar, not only menuHovered() called by hand.
        emit file->hovered(save);
        QCOMPARE(status->text(), QString::fromStdString(loadString(CmdSaveAs)));
        saveScreenshot(shell.frame.get(), QStringLiteral("frame-status-help"));
    }

    void tipsFollowTheActiveWindow() {
        ShellFixture shell;
        FrameFurniture& furniture = furnitureOf(shell);
        QVERIFY(!furniture.tipsWindow());
        QVERIFY(shell.frame->onCommand(CmdShowTipsWindow));
        QVERIFY(furniture.tipsWindow()->tip().startsWith(QStringLiteral("To create a new character")));
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QString lists = furniture.tipsWindow()->tip();
        // The tip names lists of the sheet that is open, so only the fixed words around those
        // names are compared. The full text is printed if the check fails.
        QVERIFY2(lists.startsWith(QStringLiteral("To add items to the ")) && lists.contains(QStringLiteral(" and ")) &&
                     lists.contains(QStringLiteral(" lists, select the corresponding commands")),
                 qPrintable(lists));
        QCOMPARE(furniture.tipHelpContext(), 108);
        QVERIFY(shell.frame->onCommand(CmdNotes));
        QCOMPARE(furniture.tipsWindow()->tip(), QStringLiteral("Use the keyboard to enter notes about your character."));
        // Command 99 opens the help that belongs to the current tip. With the notes window active
        // that is context 111, where the sheet had 108.
        furniture.tipsWindow()->command(99);
        QCOMPARE(shownContext(), 111);
        saveScreenshot(furniture.tipsWindow(), QStringLiteral("tips-window"));

        // The place: "-20 -20" is 8 pixels in from the frame's bottom-right corner on the screen,
        // wherever the frame stands; anything else is kept.
        furniture.destroyTipWindow();
        // The window is gone by now, so a location that is not empty shows that its place was
        // stored.
        QCOMPARE(readRegistryString(openProgramKey().get(), "Tips", "Location", "", 64).empty(), false);
        // Two places for the frame show that the window follows the frame and not the screen. With
        // the frame's bottom-right corner at (1099, 839), the tips window's corner must be at
        // (1091, 831).
        for (QPoint frameAt : {QPoint(300, 140), QPoint(20, 30)}) {
            shell.frame->move(frameAt);
            // Written anew in each pass and just before opening, because the window closed in the
            // pass before may have left its own place in the setting.
            writeSetting(openProgramKey().get(), setting::TipsLocation, "-20 -20");
            furniture.openTipWindow();
            QRect frame = shell.frame->frameGeometry();
            QCOMPARE(furniture.tipsWindow()->frameGeometry().bottomRight(), frame.bottomRight() - QPoint(8, 8));
            furniture.destroyTipWindow();
        }
        // One step away from the special value on each count that matters: -19 is not -20, so the
        // pair must be taken as a plain position, even though it lies off the left edge.
        writeSetting(openProgramKey().get(), setting::TipsLocation, "-19 5");
        QVERIFY(shell.frame->onCommand(CmdShowTipsWindow));
        QCOMPARE(furniture.tipsWindow()->pos(), QPoint(-19, 5));
        // A tip number without a text must give a readable message and not an empty window.
        furniture.showTip(6, 0);
        QCOMPARE(furniture.tipsWindow()->tip(), QStringLiteral("Error: Tip text is missing."));
    }

    void newWindowsGoToAFreeSpotAndPackWindowsPushesThemTogether() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        FileInfo* info = sheet->sheet();
        // Leaves the sheet as the sample's one window, so the packing below depends on just the
        // two windows the test places itself.
        for (MdiChild* child : windowsOfSheet(info))
            if (child != sheet)
                child->destroyWindow();
        ShellFixture::settle();
        sheet->move(40, 30);
        // Clears the placement stored for this dialog, so the window has to be given a spot
        // instead of returning to a saved one.
        info->dialogs[1].placement = {};
        QVERIFY(openDialogWindow(info, 1));
        MdiChild* purse = dialogWindowOf(info, 1);
        // Leaves a gap of about 60 pixels beside the sheet for Pack Windows to close. The test
        // asks only that the window moved and that nothing overlaps, so the exact packed position
        // may change.
        purse->move(sheet->geometry().right() + 60, 200);
        QVERIFY(shell.frame->onCommand(CmdPackWindows));
        // packed left and up against it
        QVERIFY(purse->pos() != QPoint(sheet->geometry().right() + 60, 200));
        SheetPlacement placement = collectSheetWindows(info);
        // Starting j at i + 1 compares each pair once and no window with itself: three windows
        // give the pairs 0-1, 0-2 and 1-2.
        for (size_t i = 0; i < placement.records.size(); ++i)
            for (size_t j = i + 1; j < placement.records.size(); ++j)
                QVERIFY(!rectsOverlap(placement.records[i].rect, placement.records[j].rect));
    }

    void theShortcutsPanelShowsTheSamplesEntriesAndRunsThem() {
        ShellFixture shell;
        ShortcutPanel* panel = furnitureOf(shell).shortcutPanel();
        QVERIFY(panel);
        // The list is flat: a menu's entries are rows of their own right below it. Closing Help
        // takes away Contents and This Window, so 8 rows become 6 and opening it brings back 8.
        QCOMPARE(rowsOf(panel->list()), (QStringList{"Open a File", "Help", "Contents", "This Window", "New Character",
                                                     "Windows and Bars", "Show Tips", "Hide Shortcuts"}));
        saveScreenshot(shell.frame.get(), QStringLiteral("frame-bars-and-shortcuts"));

        // A menu closes and opens again; an entry runs its command.
        clickRow(panel->list(), rowNamed(panel->list(), "Help"));
        QCOMPARE(rowsOf(panel->list()).mid(0, 3), (QStringList{"Open a File", "Help", "New Character"}));
        clickRow(panel->list(), rowNamed(panel->list(), "Help"));
        QCOMPARE(rowsOf(panel->list()).size(), 8);
        clickRow(panel->list(), rowNamed(panel->list(), "Contents"));
        QVERIFY(helpViewer());
        QVERIFY(!shownTopic());

        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        // The section follows the active window, so opening the sheet changes what the panel
        // lists.
        QCOMPARE(QString::fromStdString(shortcutContext().section), QStringLiteral("Dialog:Lantern Sheet"));
        QStringList rows = rowsOf(panel->list());
        // The first four rows are skipped and ten follow. Closing Character removes Notes, Open
        // All Dialogs, Tidy Up, Pack Windows and Recalculate, so that Character and Save remain
        // from row 7 on.
        QCOMPARE(rows.mid(4), (QStringList{"Light a Lamp", "Review the Character", "Review, Best Skill Only",
                                           "Character", "Notes", "Open All Dialogs", "Tidy Up", "Pack Windows",
                                           "Recalculate", "Save"}));
        clickRow(panel->list(), rowNamed(panel->list(), "Character"));
        // nested rows go too
        QCOMPARE(rowsOf(panel->list()).mid(7), (QStringList{"Character", "Save"}));
        clickRow(panel->list(), rowNamed(panel->list(), "Character"));
        // nested menus come back open
        QCOMPARE(rowsOf(panel->list()).size(), rows.size());
        clickRow(panel->list(), rowNamed(panel->list(), "Notes"));
        QVERIFY(notesWindowOf(sheet->sheet()));
        // The notes window just opened is now the active one, and the panel's section goes by the
        // active window. The sheet has to come back to the front before its entries can be clicked
        // again.
        raiseChildWindow(sheet);
        QCoreApplication::processEvents();
        size_t shown = shell.host.messages.size();
        clickRow(panel->list(), rowNamed(panel->list(), "Light a Lamp"));
        QCOMPARE(shell.host.messages.size(), shown);  // the script text ran without a message
        // The file's body runs (on through its exec, calling the included subroutines), then the entry text.
        clickRow(panel->list(), rowNamed(panel->list(), "Review, Best Skill Only"));
        // Checked before the message count so that a failing script prints its message text; the
        // count alone would say only that something was reported.
        QCOMPARE(QString::fromStdString(shell.host.lastText()), QString());
        QCOMPARE(shell.host.messages.size(), shown);
        QCOMPARE(sheetVariable(sheet->sheet(), "Reviewed"), QStringLiteral("1"));
        // An empty text means the variable exists and holds nothing. A variable the script had
        // never made would read "none".
        QCOMPARE(sheetVariable(sheet->sheet(), "BestSkill"), QString());
        saveScreenshot(panel, QStringLiteral("shortcuts-panel"));

        // While a modal dialog runs, a click beeps and runs nothing.
        FileInfo* info = sheet->sheet();
        qsizetype before = windowsOfSheet(info).size();
        // Starts at -1, which no window count can equal, so the test also fails if the callback
        // never runs. The callback is set up before doModal(), which does not return until the
        // dialog has been rejected.
        qsizetype during = -1;
        whenModalShows([panel, info, &during](QDialog* dialog) {
            clickRow(panel->list(), rowNamed(panel->list(), "Open All Dialogs"));
            during = windowsOfSheet(info).size();
            dialog->reject();
        });
        NewFileDialog dialog(shell.frame.get());
        dialog.doModal();
        QCOMPARE(during, before);
    }

    void helpOpensAtTheContextOfEveryWindowAndDialog() {
        ShellFixture shell;
        QVERIFY(shell.frame->onCommand(CmdHelp));
        QVERIFY2(helpViewer() && !shownTopic(), "no window open: the contents");
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QVERIFY(shell.frame->onCommand(CmdHelp));
        QCOMPARE(shownContext(), 108);
        QVERIFY(shell.frame->onCommand(CmdNotes));
        // The viewer still shows 108 from the sheet, so this command has to change the page of an
        // open viewer, not just open a new one.
        QVERIFY(shell.frame->onCommand(CmdGameSystemInfo));
        QCOMPARE(shownContext(), 111);
        saveScreenshot(helpViewer(), QStringLiteral("help-viewer"));

        // A window that names its context gets that page on F1.
        QWidget named;
        nameHelpContext(&named, 138);
        auto* inner = new QPlainTextEdit(&named);
        named.show();
        inner->setFocus();
        QApplication::setActiveWindow(&named);
        // Closed first, here and before the later F1 presses, so that a page left from the step
        // before cannot pass for the answer.
        closeHelpViewer();
        QTest::keyClick(inner, Qt::Key_F1);
        QCOMPARE(shownContext(), 138);

        // F1 in a modal dialog is its Help button.
        closeHelpViewer();
        whenModalShows([](QDialog* dialog) {
            // A key goes to the widget with the focus, as it would for the user; the dialog itself
            // takes it when none has the focus.
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
            dialog->reject();
        });
        NewFileDialog dialog(shell.frame.get());
        dialog.doModal();
        // Read after the dialog has closed: the viewer opened from it stays.
        QCOMPARE(shownContext(), NewFileDialog::HelpContext);
        // The die roller and Select Item each open their own page.
        showDieRoller();
        QVERIFY(dieRollerWindow());
        closeHelpViewer();
        QTest::keyClick(dieRollerWindow(), Qt::Key_F1);
        QVERIFY(shownTopic());
        QCOMPARE(shownTopic()->page, QStringLiteral("die_roller.html"));
        closeDieRoller();
        ListWindowChild* skills = openList(sheet->sheet(), "Skills");
        QVERIFY(skills);
        skills->listWidget()->setFocus();
        QTest::keyClick(skills->listWidget(), Qt::Key_Insert);
        ShellFixture::settle();
        QVERIFY(selectItemWindow());
        closeHelpViewer();
        QWidget* focus = QApplication::focusWidget();
        // Without this check, F1 could go to the Skills list and the test would judge the wrong
        // window's page.
        QVERIFY(focus && focus->window() == selectItemWindow());
        QTest::keyClick(focus, Qt::Key_F1);
        QVERIFY(shownTopic());
        QCOMPARE(shownTopic()->page, QStringLiteral("select_item.html"));
        QVERIFY(helpTopicOfKeyword(QStringLiteral("pack")));
        QCOMPARE(helpTopicOfKeyword(QStringLiteral("pack"))->page, QStringLiteral("window_placement.html"));
    }

    // The help viewer opened from a modal dialog or message box closes by the window system (its
    // close box, the window manager) while the modal window stays open; the modal window stays.
    void theHelpViewerClosesWhileTheModalWindowUnderItStays() {
        ShellFixture shell;
        for (bool messageBox : {false, true}) {
            const char* which = messageBox ? "message box" : "dialog";
            // Turns null when the window is deleted, so the check in the callback treats a deleted
            // viewer and a hidden one alike as closed.
            QPointer<HelpViewerWindow> viewer;
            // Each starts at the value that fails its check. If the callback never runs or no
            // viewer opens, the test fails instead of passing unnoticed.
            bool taken = false, viewerStood = true, modalStood = false;
            whenModalShows([&](QDialog* dialog) {
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
                viewer = helpViewer();
                if (viewer) {
                    taken = test::windowSystemClose(viewer);
                    ShellFixture::settle();
                    viewerStood = viewer && viewer->isVisible();
                }
                // Has to be read before the reject() below, which closes the modal window itself.
                modalStood = dialog->isVisible();
                dialog->reject();
            });
            if (messageBox) {
                // A message box opens its help through the callback it is given, a dialog by
                // itself, so both ways to a viewer above a modal window are covered.
                MessageDialog box({0, "With help", "Help?", 138}, shell.frame.get(), [](int context) {
                    openProgramHelp(context);
                });
                box.exec();
            } else {
                NewFileDialog dialog(shell.frame.get());
                dialog.doModal();
            }
            // The checks stand here and not in the callback, because a failing QVERIFY returns
            // only from the function it stands in and would leave the test running.
            QVERIFY2(taken, which);
            QVERIFY2(!viewerStood, which);
            QVERIFY2(modalStood, which);
            ShellFixture::settle();
            QVERIFY2(!helpViewer(), which);
        }
    }

    // Without a game system's help description in the source directory, Game System Contents and
    // Tutorial offer the directory's help files and open the one chosen.
    void gameSystemHelpWithoutDescriptionsOpensTheChosenHelpFile() {
        // Declared before the shell, so it is destroyed after it and the directory exists as long
        // as the shell uses it.
        QTemporaryDir source;
        for (const char* name : {"gs.hlp", "other.hlp"}) {
            QFile file(source.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("help");
        }
        ShellSetup setup;
        setup.sourceDirectory = source.path();
        ShellFixture shell(setup);
        // Drops what starting up may have reported, so the zero expected below speaks for the two
        // commands alone.
        shell.host.messages.clear();
        for (int command : {int(CmdGameSystemContents), int(CmdGameSystemTutorial)}) {
            shell.host.helpCalls.clear();
            QStringList offered;
            whenModalShows([&](QDialog* dialog) {
                // Null when the dialog has no such list. The loop and the selection then do
                // nothing, and the empty list of offered files fails the comparison instead of
                // crashing the callback.
                auto* list = controlWithId<QListWidget>(dialog, 100);
                for (int row = 0; list && row < list->count(); ++row)
                    offered << list->item(row)->text();
                if (list)
                    list->setCurrentRow(1);
                dialog->accept();
            });
            QVERIFY(shell.frame->onCommand(command));
            QCOMPARE(offered, (QStringList{"gs.hlp", "other.hlp"}));
            QCOMPARE(shell.host.messages.size(), size_t(0));
            QCOMPARE(shell.host.helpCalls.size(), size_t(1));
            // Both paths are resolved first, because a temporary directory can be reached through
            // a link and the same file would then be spelled in two ways.
            QCOMPARE(QFileInfo(QString::fromStdString(shell.host.helpCalls[0].file)).canonicalFilePath(),
                     QFileInfo(source.filePath("other.hlp")).canonicalFilePath());
            QCOMPARE(shell.host.helpCalls[0].keyword, std::string(command == CmdGameSystemTutorial ? "Tutorial" : ""));
        }
    }

    // A bar or the panel switched off from the tools popup opened on that same piece goes, whichever
    // press opened the popup, and the events that follow the press find nothing freed; a popup on
    // the empty MDI area switches them off too. One right click opens the popup once.
    void aPieceSwitchedOffFromItsOwnPopupGoesSafely() {
        struct Case {
            const char* place;
            const char* entry;
        };
        // Four cases switch a piece off from its own popup, three from the empty MDI area, and the
        // last two from a popup opened on another piece.
        for (Case c : {Case{"status bar", "Status Bar"}, Case{"button bar", "Button Bar"},
                       Case{"panel rows", "Shortcuts"}, Case{"panel caption", "Shortcuts"},
                       Case{"mdi area", "Status Bar"}, Case{"mdi area", "Button Bar"}, Case{"mdi area", "Shortcuts"},
                       Case{"status bar", "Shortcuts"}, Case{"panel rows", "Status Bar"}}) {
            // A new shell for each case, since the case before has taken a piece away. It must be
            // exposed before rightClick() can send events through its window handle.
            ShellFixture shell;
            shell.frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
            FrameFurniture& furniture = furnitureOf(shell);
            QString place = QString::fromLatin1(c.place);
            QWidget* target = nullptr;
            QPoint at;
            if (place == QLatin1String("status bar")) {
                target = furniture.statusBar();
                at = QPoint(180, target->height() / 2);
            } else if (place == QLatin1String("button bar")) {
                target = furniture.mainBar();
                at = QPoint(target->width() - 20, ButtonBar::Height / 2);
            } else if (place == QLatin1String("panel rows")) {
                target = furniture.shortcutPanel()->list()->viewport();
                at = QPoint(20, target->height() - 10);
            } else if (place == QLatin1String("panel caption")) {
                target = furniture.shortcutPanel();
                at = QPoint(32, 8);
            } else {
                target = shell.frame->mdiArea()->viewport();
                at = QPoint(200, 200);
            }
            // Makes sure the point is not over a child widget, which would receive the click in
            // place of the piece under test.
            QVERIFY2(target->childAt(at) == nullptr || place == QLatin1String("panel rows"), c.place);
            // Remembers the widget that stands now, not whichever one the furniture holds later.
            // The casts bring the three types to one, as the conditional operator requires.
            QPointer<QWidget> piece = QString::fromLatin1(c.entry) == QLatin1String("Status Bar")
                                          ? static_cast<QWidget*>(furniture.statusBar())
                                      : QString::fromLatin1(c.entry) == QLatin1String("Button Bar")
                                          ? static_cast<QWidget*>(furniture.mainBar())
                                          : static_cast<QWidget*>(furniture.shortcutPanel());
            PopupAnswers answers(QString::fromLatin1(c.entry));
            rightClick(target, at);
            QCOMPARE(answers.opened, QStringList{QStringLiteral("ToolsContext")});
            // Right after the click the widget may still exist, hidden, because events of that
            // click can still refer to it. The furniture must already have let go of it, which the
            // next check asks for.
            QVERIFY2(!piece || !piece->isVisible(), c.entry);
            bool gone = QString::fromLatin1(c.entry) == QLatin1String("Status Bar")   ? !furniture.statusBar()
                        : QString::fromLatin1(c.entry) == QLatin1String("Button Bar") ? !furniture.mainBar()
                                                                                      : !furniture.shortcutPanel();
            QVERIFY2(gone, c.entry);
            // The next click of the user lands on what stands there now.
            rightClick(shell.frame->mdiArea()->viewport(), QPoint(220, 220));
            // The same object answers this second popup and picks the same entry again, which may
            // bring the piece back. That does not disturb the check below, since the pointer still
            // follows the first widget.
            QCOMPARE(answers.count("ToolsContext"), 2);
            ShellFixture::settle();
            QVERIFY2(!piece, "freed once the events of its popup are over");
        }
    }

    // The bars menu belongs to the bars, the panel and the empty MDI area: a window inside the MDI
    // area opens its own menu or none, and a right click opens one menu.
    void aRightClickOpensOnlyTheMenuOfWhatItLandsOn() {
        ShellFixture shell;
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        FileInfo* info = sheet->sheet();
        QVERIFY(shell.frame->onCommand(CmdDetails));
        auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(info));
        QVERIFY(details);
        ShellFixture::settle();
        {
            // The braces end this object's life before the next one is made, so each menu is
            // answered and noted by one filter alone.
            PopupAnswers answers;
            QWidget* text = details->edit()->viewport();
            rightClick(text, text->rect().center());
            QCOMPARE(answers.opened, QStringList{QStringLiteral("RichedTools")});
        }
        {
            raiseChildWindow(sheet);
            ShellFixture::settle();
            // A blank spot of the sheet window's own background, where nothing else stands over it.
            QWidget* background = sheet->widget();
            QWidget* viewport = shell.frame->mdiArea()->viewport();
            QPoint blank(-1, -1);
            // Searches from the bottom-right corner inward in steps of 7 pixels and takes the
            // first point where the viewport finds the background itself and no child or other
            // window. In a background 300 high the rows tried are 296, 289, 282 and so on. A
            // negative x means none was found.
            for (int y = background->height() - 4; y > 0 && blank.x() < 0; y -= 7)
                for (int x = background->width() - 4; x > 0; x -= 7)
                    if (viewport->childAt(background->mapTo(viewport, QPoint(x, y))) == background) {
                        blank = QPoint(x, y);
                        break;
                    }
            QVERIFY(blank.x() >= 0);
            PopupAnswers answers;
            rightClick(background, blank);
            QCOMPARE(answers.opened, QStringList());
        }
        FrameFurniture& furniture = furnitureOf(shell);
        QListWidget* rows = furniture.shortcutPanel()->list();
        struct Case {
            QWidget* widget;
            QPoint at;
        };
        // The widgets are collected once for all the passes. That holds because the answers name
        // no entry, so each popup is closed with Esc and no piece is switched off on the way.
        for (Case c : {Case{furniture.statusBar(), QPoint(180, 5)}, Case{furniture.mainBar(), QPoint(furniture.mainBar()->width() - 20, 10)},
                       Case{rows->viewport(), QPoint(20, rows->viewport()->height() - 10)},
                       Case{rows->viewport(), rows->visualItemRect(rows->item(0)).center()},
                       Case{furniture.shortcutPanel(), QPoint(32, 8)}}) {
            PopupAnswers answers;
            rightClick(c.widget, c.at);
            QCOMPARE(answers.opened, QStringList{QStringLiteral("ToolsContext")});
        }
        // The menu key on the panel's rows (the window system's context-menu event with no press) opens
        // it there, once.
        PopupAnswers answers;
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), rows->mapToGlobal(QPoint(0, 0)));
        // Sent to the list directly: the menu key has no press before it, so the popup must open
        // from this event alone, while after a mouse press the same event must not open a second
        // one.
        QCoreApplication::sendEvent(rows, &menuKey);
        QCOMPARE(answers.opened, QStringList{QStringLiteral("ToolsContext")});
    }

    // The panel's close box and the tips window's Close close their own window once the click has
    // been handled: not the one opened in its place meanwhile.
    void aCloseGivenByAWindowsOwnButtonClosesThatWindowOnly() {
        ShellFixture shell;
        FrameFurniture& furniture = furnitureOf(shell);
        QPointer<ShortcutPanel> first = furniture.shortcutPanel();
        QVERIFY(first);
        click(first, first->closeBox().center());
        // The click has asked the first panel to close, but that is still pending. These two
        // commands hide the panel and show a new one before the event loop runs, so the late close
        // meets a different panel.
        QVERIFY(shell.frame->onCommand(CmdShortcuts));
        QVERIFY(shell.frame->onCommand(CmdShortcuts));
        QPointer<ShortcutPanel> second = furniture.shortcutPanel();
        QVERIFY(second && second != first);
        // Lets the pending close run. It must be tied to the panel that asked for it; closing
        // whatever panel the furniture holds now would take the second one.
        ShellFixture::settle();
        QVERIFY2(second && furniture.shortcutPanel() == second && second->isVisible(), "the panel opened after the click stays");
        click(second, second->closeBox().center());
        ShellFixture::settle();
        QVERIFY(!furniture.shortcutPanel());

        QVERIFY(shell.frame->onCommand(CmdShowTipsWindow));
        QPointer<TipsWindow> tips = furniture.tipsWindow();
        QVERIFY(tips);
        // Command 2 is the window's Close. As with the panel, the window is destroyed and replaced
        // before the close is carried out.
        tips->command(2);
        furniture.destroyTipWindow();
        QVERIFY(shell.frame->onCommand(CmdShowTipsWindow));
        QPointer<TipsWindow> again = furniture.tipsWindow();
        QVERIFY(again && again != tips);
        ShellFixture::settle();
        QVERIFY2(again && furniture.tipsWindow() == again, "the tips window opened after Close stays");
        again->command(2);
        ShellFixture::settle();
        QVERIFY(!furniture.tipsWindow());
    }

    // A shortcut file that cannot be read at all is reported once, however often the panel looks for
    // it, and read again once it has changed.
    void anUnreadableShortcutFileIsReportedOnceUntilItChanges() {
        QTemporaryDir source;
        // Works on a copy of the sample, because the shortcut file in it is rewritten during the
        // test.
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), source.path()));
        auto writeCustom = [&](const char* text) {
            QFile file(source.filePath(QStringLiteral("custom.sct")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        // Written before the shell is built, so the panel never sees the sample's own file. A
        // menuitem stands ahead of the first section.
        writeCustom("menuitem A {FileNew}\r\n[common]\r\nmenuitem B {FileOpen}\r\n");
        ShellSetup setup;
        setup.sourceDirectory = source.path();
        ShellFixture shell(setup);
        // Counts afresh on each call and by text, so other messages do not disturb the number.
        auto reports = [&] {
            return std::count_if(shell.host.messages.begin(), shell.host.messages.end(),
                                 [](const MessageRequest& m) { return m.text == "Section not found"; });
        };
        SheetWindow* sheet = openPath(source.filePath(QStringLiteral("Examples/Dravik/osric_fenmoor.chr")));
        QVERIFY(sheet);
        // Going to the notes window and back to the sheet makes the panel look for its section
        // each time; the count must still be 1.
        QVERIFY(shell.frame->onCommand(CmdNotes));
        shell.frame->mdiArea()->setActiveSubWindow(sheet);
        ShellFixture::settle();
        QCOMPARE(reports(), 1);
        // Still a file with a menuitem and no section before it, but a changed one, so going
        // through the windows again must add one report: 1 + 1 = 2.
        writeCustom("menuitem Again {FileNew}\r\n");
        shell.frame->onCommand(CmdNotes);
        shell.frame->mdiArea()->setActiveSubWindow(sheet);
        ShellFixture::settle();
        QCOMPARE(reports(), 2);
    }
};

// Supplies main() with a QApplication. The moc file is included after it because the test class,
// with its Q_OBJECT, is declared in this source file and not in a header.
QTEST_MAIN(FrameFurnitureTest)
#include "frame_furniture_test.moc"
