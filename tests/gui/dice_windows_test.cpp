// The die roller and the Name Finder in the running shell: rolling with faces drawn, the history
// and presets kept in the settings, the options, a script's roll, filtering names and a name
// copied or pasted into a field; and their pictures for the screenshot tour.
#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include "base/message_style.h"
#include "base/random.h"
#include "base/registry_settings.h"
#include "files/paths.h"
#include "gui/media/dice_pane.h"
#include "gui/media/die_roller.h"
#include "gui/media/names_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/qt_host.h"
#include "gui/platform/sound_player.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/start_up.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/text_file_window.h"
#include "media/dice.h"
#include "media/name_finder.h"
#include "hang_guard.h"
#include "screenshot_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

std::string dieRollerSetting(const char* name) {
    return readRegistryString(openProgramKey().get(), setting::DieRollerSection, name, "");
}

// The roll the die roller makes of the expression after seedRandom(seed).
std::string expectedRoll(const char* expression, unsigned seed) {
    seedRandom(seed);
    std::string result;
    rollDice(expression, &result);
    seedRandom(seed);
    return result;
}

struct RollerControls {
    DieRollerDlg* window = nullptr;
    QLineEdit* expression = nullptr;
    QListWidget* history = nullptr;
    QComboBox* result = nullptr;
};

RollerControls openRoller(ShellFixture& shell) {
    shell.frame->onCommand(CmdDieRoller);
    RollerControls controls;
    controls.window = dieRollerWindow();
    if (controls.window) {
        controls.expression = controls.window->findChild<QLineEdit*>(QStringLiteral("expression"));
        controls.history = controls.window->findChild<QListWidget*>(QStringLiteral("expressionHistory"));
        controls.result = controls.window->findChild<QComboBox*>(QStringLiteral("dieRoll"));
    }
    return controls;
}

void rollTyped(const RollerControls& roller, const char* expression) {
    roller.expression->setText(QString::fromLatin1(expression));
    QTest::mouseClick(qobject_cast<QPushButton*>(roller.window->getItem(1)), Qt::LeftButton);
}

QPushButton* preset(const RollerControls& roller, int n) {
    return qobject_cast<QPushButton*>(roller.window->getItem(DieRollerDlg::FirstPresetId + n));
}

QImage paneImage(const RollerControls& roller) {
    DiceResultsPane* pane = roller.window->resultsPane();
    pane->repaint();
    return pane->grab().toImage();
}

QListWidgetItem* rowNamed(QListWidget* list, const char* text) {
    QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

}  // namespace

class DiceWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        sounds.clear();
        setSoundPlayer([this](const std::string& path) { sounds.push_back(path); });
    }
    void cleanup() {
        closeDieRoller();
        setSoundPlayer({});
    }

    // The program ends when its frame closes, with the die roller open (and the Load Data Sheet
    // window beside it): by the window system's close, by File > Exit. No window is left.
    void theProgramEndsWithItsFrameWhileTheDieRollerStands_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("loadWindow");
        QTest::newRow("window system's close") << "window system" << false;
        QTest::newRow("File > Exit") << "exit" << false;
        QTest::newRow("File > Exit, the Load Data Sheet window open too") << "exit" << true;
    }
    void theProgramEndsWithItsFrameWhileTheDieRollerStands() {
        QFETCH(QString, how);
        QFETCH(bool, loadWindow);
        ShellFixture shell;
        RollerControls roller = openRoller(shell);
        QPointer<DieRollerDlg> window = roller.window;
        QVERIFY(window && window->isVisible());
        if (loadWindow) {
            showLoadDataSheetWindow(shell.frame.get());
            QVERIFY(loadDataSheetWindow() && loadDataSheetWindow()->isVisible());
        }
        FrameWindow* frame = shell.frame.get();
        QTimer::singleShot(0, frame, [frame, how] {
            if (how == QLatin1String("exit"))
                frame->onCommand(CmdExit);
            else
                windowSystemClose(frame);
        });
        bool guardEnded = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&guardEnded] {
            guardEnded = true;
            QCoreApplication::exit(1);
        });
        guard.start(HangGuardMs);
        int status = runProgramLoop();
        QVERIFY2(!guardEnded, "the program went on after its frame closed");
        QCOMPARE(status, 0);
        QVERIFY(!window && !dieRollerWindow());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + QStringLiteral(" stayed")));
    }

    // The frame's close with the die roller, the help viewer and a changed text file open: the
    // text file's question is asked once; Cancel there keeps every window, the program running;
    // No at the next close ends the program, and nothing is left.
    void theFramesCloseAsksOnceWithTheHelpViewerAndAChangedTextFile() {
        ShellFixture shell;
        QPointer<DieRollerDlg> roller = openRoller(shell).window;
        QPointer<QWidget> help = openHelpViewer();
        QPointer<TextFileWindow> text = TextFileWindow::openNew();
        QVERIFY(roller && help && text);
        QTest::keyClicks(text->findChild<QTextEdit*>(), "changed");
        size_t before = shell.host.messages.size();
        shell.host.queueAnswer(ResultCancel);
        windowSystemClose(shell.frame.get());
        ShellFixture::settle();
        QCOMPARE(shell.host.messages.size(), before + 1);
        QVERIFY(shell.frame->isVisible());
        QVERIFY(roller && roller->isVisible() && help && help->isVisible() && text && !text->isDestroyed());
        shell.host.queueAnswer(ResultNo);
        FrameWindow* frame = shell.frame.get();
        QTimer::singleShot(0, frame, [frame] { frame->onCommand(CmdExit); });
        bool guardEnded = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&guardEnded] {
            guardEnded = true;
            QCoreApplication::exit(1);
        });
        guard.start(HangGuardMs);
        int status = runProgramLoop();
        QVERIFY2(!guardEnded, "the program went on after its frame closed");
        QCOMPARE(status, 0);
        QCOMPARE(shell.host.messages.size(), before + 2);
        QVERIFY(!roller);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + QStringLiteral(" stayed")));
    }

    void rollsKeepTheirHistoryAndTheSettings() {
        ShellFixture shell;
        RollerControls roller = openRoller(shell);
        QVERIFY(roller.window && roller.expression && roller.history && roller.result);
        QVERIFY(roller.window->isVisible());
        QCOMPARE(roller.window->windowTitle(), QStringLiteral("Die Roller"));
        QCOMPARE(preset(roller, 0)->text(), QStringLiteral("d100"));
        QCOMPARE(preset(roller, 9)->text(), QStringLiteral("d00"));
        QVERIFY2(!roller.window->getItem(DieRollerDlg::CopyId)->isEnabled(), "no result yet");

        std::string first = expectedRoll("3d6", 7);
        rollTyped(roller, "3d6");
        QCOMPARE(roller.result->currentText().toStdString(), first);
        QCOMPARE(roller.window->diceSet()->rolls.size(), size_t(3));
        QCOMPARE(roller.window->resultsPane()->line().toStdString(), first);
        QVERIFY(roller.window->getItem(DieRollerDlg::CopyId)->isEnabled());
        QCOMPARE(sounds.size(), size_t(1));
        QVERIFY(QString::fromStdString(sounds.back()).endsWith(QStringLiteral("dice/3dice.wav")));

        // The same expression again keeps one history entry; the first result moves into the list.
        std::string second = expectedRoll("3d6", 8);
        rollTyped(roller, "3d6");
        QCOMPARE(roller.history->count(), 1);
        QCOMPARE(roller.result->currentText().toStdString(), second);
        QCOMPARE(roller.result->itemText(0).toStdString(), first);

        // Twelve distinct expressions: the history keeps the newest eleven.
        for (int n = 1; n <= 12; ++n)
            rollTyped(roller, qPrintable(QStringLiteral("%1d4").arg(n)));
        QCOMPARE(roller.history->count(), DieRollerDlg::HistoryEntries);
        QCOMPARE(roller.history->item(0)->text(), QStringLiteral("12d4"));
        QCOMPARE(roller.history->item(10)->text(), QStringLiteral("2d4"));
        QCOMPARE(roller.result->count(), DieRollerDlg::HistoryEntries);

        // A preset rolls its caption without touching the history.
        QTest::mouseClick(preset(roller, 1), Qt::LeftButton);
        QCOMPARE(roller.window->diceSet()->rolls.size(), size_t(1));
        QCOMPARE(roller.window->diceSet()->rolls.front().sides, 20);
        QCOMPARE(roller.history->count(), DieRollerDlg::HistoryEntries);

        // Delete removes the selected entry and selects the one now in its place.
        roller.history->setCurrentRow(10);
        roller.window->dispatchCommand(DieRollerDlg::DeleteId);
        QCOMPARE(roller.history->count(), 10);
        QCOMPARE(roller.history->currentRow(), 9);

        // Copy puts the result on the clipboard.
        roller.window->dispatchCommand(DieRollerDlg::CopyId);
        QCOMPARE(QGuiApplication::clipboard()->text(), roller.result->currentText());

        roller.window->move(12, 16);
        QRect placed = roller.window->geometry();
        roller.window->dispatchCommand(2);
        ShellFixture::settle();
        QVERIFY2(!dieRollerWindow(), "Close destroys the window");
        QCOMPARE(dieRollerSetting("dierollbutton1"), std::string("d100"));
        QCOMPARE(dieRollerSetting("dierollbutton10"), std::string("d00"));
        QCOMPARE(dieRollerSetting("dieroll1"), std::string("12d4"));
        QCOMPARE(dieRollerSetting("dieroll10"), std::string("3d4"));
        QCOMPARE(dieRollerSetting("Screen Position"),
                 QStringLiteral("%1 %2 %3 %4").arg(placed.left()).arg(placed.top()).arg(placed.left() + placed.width())
                     .arg(placed.top() + placed.height()).toStdString());

        // Opened again, it shows the stored history where it was left.
        RollerControls again = openRoller(shell);
        QVERIFY(again.window);
        QCOMPARE(again.history->count(), 10);
        QCOMPARE(again.expression->text(), QStringLiteral("12d4"));
        QCOMPARE(again.history->currentRow(), 0);
        QCOMPARE(again.window->geometry(), placed);
        QVERIFY(shell.host.messages.empty());
    }

    // The die roller closed (its Close, its close box) with a click on Options still on its way to
    // it, both handled in one go as the window system hands them on when the program was busy or
    // a run kept them: the window goes at once, the later click opens nothing, and a die roller
    // opened again is a new one that stays.
    void aClosedDieRollerTakesNoCommandStillOnItsWay_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Close") << false;
        QTest::newRow("the window's close box") << true;
    }
    void aClosedDieRollerTakesNoCommandStillOnItsWay() {
        QFETCH(bool, closeBox);
        ShellFixture shell;
        RollerControls roller = openRoller(shell);
        QPointer<DieRollerDlg> window = roller.window;
        QVERIFY(window && window->isVisible());
        QWidget* close = window->getItem(2);
        QWidget* options = window->getItem(DieRollerDlg::OptionsId);
        QVERIFY(close && options);
        int optionsShown = 0;
        whenModalShows([&optionsShown](QDialog* dialog) {
            ++optionsShown;
            dialog->reject();
        }, QDeadlineTimer(2000));
        if (closeBox)
            postWindowSystemClose(window);
        else
            postWindowSystemClick(close, close->rect().center());
        postWindowSystemClick(options, options->rect().center());
        ShellFixture::settle();
        QVERIFY(!dieRollerWindow());
        QVERIFY2(!window, "the window is freed once the clicks are handled");
        QCOMPARE(optionsShown, 0);
        // Opened again right after a Close, the new window stays.
        RollerControls again = openRoller(shell);
        QVERIFY(again.window);
        QPointer<DieRollerDlg> second = again.window;
        again.window->dispatchCommand(2);
        showDieRoller();
        ShellFixture::settle();
        QVERIFY(dieRollerWindow() && dieRollerWindow()->isVisible());
        QVERIFY(!second || dieRollerWindow() == second);
    }

    // After Roll the expression is selected: what is typed next replaces it, and Enter rolls that.
    void theNextExpressionTypedReplacesTheLast() {
        ShellFixture shell;
        RollerControls roller = openRoller(shell);
        QVERIFY(roller.window);
        roller.expression->clear();
        QTest::keyClicks(roller.expression, QStringLiteral("2d6+3"));
        QTest::mouseClick(qobject_cast<QPushButton*>(roller.window->getItem(1)), Qt::LeftButton);
        QCOMPARE(roller.expression->selectedText(), QStringLiteral("2d6+3"));
        QWidget* focus = roller.window->focusWidget();
        QCOMPARE(focus, static_cast<QWidget*>(roller.expression));
        QTest::keyClicks(focus, QStringLiteral("4d6"));
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(roller.expression->text(), QStringLiteral("4d6"));
        QCOMPARE(roller.history->item(0)->text(), QStringLiteral("4d6"));
        QCOMPARE(roller.window->diceSet()->rolls.size(), size_t(4));
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
    }

    void shiftClickGivesAPresetTheExpression() {
        ShellFixture shell;
        RollerControls roller = openRoller(shell);
        QVERIFY(roller.window);
        roller.expression->clear();
        QTest::mouseClick(preset(roller, 0), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(preset(roller, 0)->text(), QStringLiteral("d100"));
        QVERIFY2(roller.window->diceSet()->rolls.empty(), "Shift+click does not roll");

        roller.expression->setText(QStringLiteral("2d10+3"));
        QTest::mouseClick(preset(roller, 0), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(preset(roller, 0)->text(), QStringLiteral("2d10+3"));
        QTest::mouseClick(preset(roller, 0), Qt::LeftButton);
        QCOMPARE(roller.window->diceSet()->rolls.size(), size_t(2));
        roller.window->dispatchCommand(2);
        ShellFixture::settle();
        QCOMPARE(dieRollerSetting("dierollbutton1"), std::string("2d10+3"));
        QCOMPARE(dieRollerSetting("dieroll1"), std::string());
    }

    void aBadExpressionShowsItsMessageAndChangesNothing() {
        ShellFixture shell;
        RollerControls roller = openRoller(shell);
        QVERIFY(roller.window);
        std::string good = expectedRoll("2d6", 3);
        rollTyped(roller, "2d6");
        rollTyped(roller, "3:2d6");
        QCOMPARE(shell.host.lastText(), std::string("Number of dice to total is greater than dice rolled."));
        QCOMPARE(roller.result->currentText().toStdString(), good);
        QCOMPARE(roller.history->count(), 1);
        QCOMPARE(sounds.size(), size_t(1));
    }

    void facesAreDrawnFromPicturesAndOutlines() {
        ShellFixture shell;
        RollerControls roller = openRoller(shell);
        QVERIFY(roller.window);
        rollTyped(roller, "2d6;d8;5P52");
        const std::vector<DieRoll>& rolls = roller.window->diceSet()->rolls;
        QCOMPARE(rolls.size(), size_t(10));  // two dice, a separator, a d8, a separator, five cards
        QImage shown = paneImage(roller);

        // A six-sided die shows its face picture at natural size.
        const DieRoll& die = rolls[0];
        std::optional<std::string> face = findDataFile("dice/" + dieImageName(die) + ".jpg");
        QVERIFY(face);
        QImage picture(QString::fromStdString(*face));
        QCOMPARE(QSize(die.width, die.height), picture.size());
        QCOMPARE(shown.pixel(die.x + die.width / 2, die.y + die.height / 2), picture.pixel(die.width / 2, die.height / 2));
        QCOMPARE(shown.pixel(die.x + 4, die.y + die.height / 2), picture.pixel(4, die.height / 2));

        // Each roll of the expression has a row of its own.
        QCOMPARE(rolls[1].y, rolls[0].y);
        QVERIFY(rolls[3].y > rolls[0].y + rolls[0].height);
        QVERIFY(rolls[5].y > rolls[3].y);

        // The d8 has no picture: a grey diamond whose top corner is at the middle of its box.
        const DieRoll& d8 = rolls[3];
        QCOMPARE(QColor(shown.pixel(QRect(d8.x, d8.y, d8.width, d8.height).center().x(), d8.y)), QColor(192, 192, 192));
        QCOMPARE(QColor(shown.pixel(d8.x + 1, d8.y + 1)), QColor(Qt::white));

        // Hearts and diamonds are red.
        int redCards = 0, redPixels = 0;
        for (size_t i = 5; i < rolls.size(); ++i) {
            std::string name = dieFaceText(rolls[i].sides, rolls[i].offset, rolls[i].value, true);
            bool red = name.back() == 'H' || name.back() == 'D';
            redCards += red;
            for (int y = rolls[i].y; y < rolls[i].y + rolls[i].height; ++y)
                for (int x = rolls[i].x; x < rolls[i].x + rolls[i].width; ++x)
                    redPixels += red && QColor(shown.pixel(x, y)) == QColor(192, 0, 0);
        }
        QVERIFY(redCards == 0 || redPixels > 0);
        rollTyped(roller, "3d6;4dF;d1;d4;d10;d12;d20;5P54");
        saveScreenshot(roller.window, QStringLiteral("die_roller_faces"));

        // More dice than fit: those that would reach the line are left out.
        rollTyped(roller, "200d6");
        paneImage(roller);
        QVERIFY(roller.window->resultsPane()->hiddenDice() > 0);
    }

    void drawnFacesFollowTheOptions() {
        ShellFixture shell;
        auto countColour = [](const QImage& image, const DieRoll& roll, QColor colour) {
            int count = 0;
            for (int y = roll.y; y < roll.y + roll.height; ++y)
                for (int x = roll.x; x < roll.x + roll.width; ++x)
                    count += QColor(image.pixel(x, y)) == colour;
            return count;
        };
        struct Case {
            int sides, value;
            bool drawDice, drawPips;
            bool outline;
            int blackCentre;  // 1 black, 0 not black, -1 either (a digit may cover it)
        };
        const Case cases[] = {
            {6, 1, true, true, true, 1},     // one pip in the middle
            {6, 2, true, true, true, 0},     // two pips in opposite corners
            {6, 1, true, false, true, -1},   // the number instead of pips
            {8, 5, false, true, false, -1},  // Draw Dice off: the bare number
        };
        for (const Case& c : cases) {
            DiceSet set;
            addDieRoll(set, c.sides, 0, c.value, false);
            DieDrawOptions options;
            options.useBitmaps = false;
            options.drawDice = c.drawDice;
            options.drawPips = c.drawPips;
            options.fontSize = 40;
            DiceResultsPane pane(&set, options, nullptr);
            pane.resize(240, 200);
            QImage image = pane.grab().toImage();
            const DieRoll& roll = set.rolls.front();
            QVERIFY(set.laidOut && roll.width > 0);
            QCOMPARE(countColour(image, roll, QColor(192, 192, 192)) > 0, c.outline);
            QVERIFY(countColour(image, roll, QColor(Qt::black)) > 0);
            QPoint centre = QRect(roll.x, roll.y, roll.width, roll.height).center();
            if (c.blackCentre >= 0)
                QCOMPARE(QColor(image.pixel(centre)) == QColor(Qt::black), c.blackCentre == 1);
        }
    }

    void theOptionsAreCheckedAndStored() {
        ShellFixture shell;
        // Values the dialog can only show: a ticked box stored as 2, a size out of range shown as
        // the default. An OK with nothing changed keeps them as stored.
        shell.store->write("Die Roller", "Show BODY", "2");
        shell.store->write("Die Roller", "Die Font Size", "500");
        RollerControls roller = openRoller(shell);
        QVERIFY(roller.window);
        int fullWidth = roller.window->width();
        whenModalShows([](QDialog* dialog) {
            auto* options = qobject_cast<DieRollerOptionsDlg*>(dialog);
            bool shown = options->isChecked(DieRollerOptionsDlg::ShowBodyId);
            options->dispatchCommand(1);
            QVERIFY(shown);
        });
        roller.window->dispatchCommand(DieRollerDlg::OptionsId);
        QCOMPARE(dieRollerSetting("Show BODY"), std::string("2"));
        QCOMPARE(dieRollerSetting("Die Font Size"), std::string("500"));
        QCOMPARE(dieRollerSetting("Show Rolls"), std::string());

        bool refusedSmallSize = false;
        whenModalShows([&](QDialog* dialog) {
            auto* options = qobject_cast<DieRollerOptionsDlg*>(dialog);
            auto* size = qobject_cast<QLineEdit*>(options->getItem(DieRollerOptionsDlg::FontSizeId));
            size->setText(QStringLiteral("7"));
            options->dispatchCommand(1);
            refusedSmallSize = options->isVisible() && !shell.host.messages.empty() && shell.host.messages.back().caption == "Incorrect Die Size";
            size->setText(QStringLiteral("24"));
            options->setCheck(DieRollerOptionsDlg::ShowRollsId, false);
            options->setCheck(DieRollerOptionsDlg::PlaySoundsId, false);
            options->dispatchCommand(1);
        });
        roller.window->dispatchCommand(DieRollerDlg::OptionsId);
        QVERIFY(refusedSmallSize);
        QCOMPARE(dieRollerSetting("Die Font Size"), std::string("24"));
        QCOMPARE(dieRollerSetting("Show Rolls"), std::string("0"));
        QVERIFY2(!roller.window->resultsPane(), "the pane goes with Show Rolls");
        QVERIFY(roller.window->width() < fullWidth);
        QCOMPARE(roller.window->minimumWidth(), roller.window->maximumWidth());
        rollTyped(roller, "d6");
        QVERIFY2(sounds.empty(), "sounds are off");

        // A script's roll shows the pane for this window's life without storing the option.
        std::string result = "unchanged";
        rollInDieRollerWindow("d20+1", &result);
        QVERIFY(roller.window->resultsPane());
        QCOMPARE(roller.window->width(), fullWidth);
        QCOMPARE(dieRollerSetting("Show Rolls"), std::string("0"));
        QCOMPARE(QString::fromStdString(result), roller.result->currentText());
        QCOMPARE(roller.expression->text(), QStringLiteral("d20+1"));
    }

    void scriptsRollThroughTheWindow() {
        ShellFixture shell;
        QVERIFY(!dieRollerWindow());
        // The program's host hands a script's roll to the window, which it makes when missing.
        QtHost programHost;
        std::string result = "before";
        std::string expected = expectedRoll("4:6d6", 11);
        QVERIFY(programHost.rollInDieRoller("4:6d6", &result));
        QCOMPARE(result, expected);
        DieRollerDlg* window = dieRollerWindow();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const std::vector<DieRoll>& rolls = window->diceSet()->rolls;
        QCOMPARE(rolls.size(), size_t(6));
        QVERIFY(std::is_sorted(rolls.begin(), rolls.end(),
                               [](const DieRoll& a, const DieRoll& b) { return a.value > b.value; }));

        // A failed roll leaves the caller's text as it was.
        rollInDieRollerWindow("1:1001d6", &result);
        QCOMPARE(result, expected);
        QCOMPARE(shell.host.lastText(), std::string("More than 1000 dice may not be rolled."));
        // A roll that gives no text (no cards drawn) leaves it too.
        rollInDieRollerWindow("0P52", &result);
        QCOMPARE(result, expected);
    }

    void theNameFinderFiltersByAttributes() {
        ShellFixture shell;
        NamesFile reference;
        QVERIFY(readNamesFile("first.nam", reference));
        bool checked = false;
        whenModalShows([&](QDialog* dialog) {
            auto* finder = qobject_cast<NamesDlg*>(dialog);
            QVERIFY(finder);
            auto* primary = finder->findChild<QListWidget*>(QStringLiteral("primaryAttributes"));
            auto* secondary = finder->findChild<QListWidget*>(QStringLiteral("secondaryAttributes"));
            auto* names = finder->findChild<QListWidget*>(QStringLiteral("names"));
            QCOMPARE(finder->findChild<QLabel*>(QStringLiteral("namesFileName"))->text(), QStringLiteral("first"));
            QCOMPARE(primary->count(), 4);
            QCOMPARE(secondary->count(), 4);
            QCOMPARE(primary->item(0)->text(), QStringLiteral("Ferry Clan"));  // sorted by name
            QVERIFY2(!finder->getItem(NamesDlg::PasteId)->isEnabled(), "no field to paste into");
            QVERIFY(!finder->getItem(NamesDlg::CopyId)->isEnabled());

            finder->dispatchCommand(NamesDlg::FindId);
            QCOMPARE(static_cast<size_t>(names->count()), reference.names.size());
            QCOMPARE(names->currentRow(), 0);
            for (int row = 1; row < names->count(); ++row)
                QVERIFY(!nameOrderLess(names->item(row)->text().toStdString(), names->item(row - 1)->text().toStdString()));

            rowNamed(primary, "Ferry Clan")->setSelected(true);
            rowNamed(secondary, "Female")->setSelected(true);
            AttributeSet wantedPrimary, wantedSecondary;
            wantedPrimary.set(3);
            wantedSecondary.set(5);
            size_t expected = matchNames(reference, wantedPrimary, wantedSecondary).size();
            QVERIFY(expected > 0 && expected < reference.names.size());
            // Random rebuilds the list after the selection changed, then picks from it.
            finder->dispatchCommand(NamesDlg::RandomId);
            QCOMPARE(static_cast<size_t>(names->count()), expected);
            QVERIFY(names->currentRow() >= 0);
            saveScreenshot(finder, QStringLiteral("name_finder"));

            // Typing a letter goes to the next name that begins with it, round from the last row.
            names->setCurrentRow(names->count() - 1);
            QString first = names->item(0)->text();
            QTest::keyClick(names, first.at(0).toLower().toLatin1());
            QCOMPARE(names->currentRow(), 0);

            finder->dispatchCommand(NamesDlg::CopyId);
            QCOMPARE(QGuiApplication::clipboard()->text(), first);
            finder->dispatchCommand(NamesDlg::ClearId);
            QCOMPARE(names->count(), 0);
            QVERIFY(primary->selectedItems().isEmpty());
            QVERIFY(finder->getItem(NamesDlg::NotesId)->isEnabled());
            checked = true;
            finder->dispatchCommand(2);
        });
        QVERIFY(shell.frame->onCommand(CmdNameFinder));
        QVERIFY(checked);
        QVERIFY(shell.host.messages.empty());
    }

    void aBadNamesFileLeavesTheFinderEmpty() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString bad = folder.filePath(QStringLiteral("broken.nam"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("NMKX").append(26, '\0'));
        file.close();
        FileChoice choice;
        choice.paths = {bad.toStdString()};
        shell.host.queueFileChoice(choice);
        bool checked = false;
        whenModalShows([&](QDialog* dialog) {
            auto* finder = qobject_cast<NamesDlg*>(dialog);
            finder->dispatchCommand(NamesDlg::OpenId);
            QCOMPARE(shell.host.fileDialogs.back().title, std::string("Select Name File"));
            QCOMPARE(shell.host.lastText(),
                     "The file " + bad.toStdString() + " is not a properly formatted names file");
            QCOMPARE(finder->findChild<QListWidget*>(QStringLiteral("primaryAttributes"))->count(), 0);
            QVERIFY(finder->findChild<QLabel*>(QStringLiteral("namesFileName"))->text().isEmpty());
            QVERIFY(!finder->getItem(NamesDlg::FindId)->isEnabled());
            QVERIFY(!finder->getItem(NamesDlg::RandomId)->isEnabled());
            checked = true;
            finder->dispatchCommand(2);
        });
        QCOMPARE(runNamesFinder(shell.frame.get(), false), 0);
        QVERIFY(checked);
        QCOMPARE(readRegistryString(openProgramKey().get(), setting::MainSection, "NameFile", "first.nam"),
                 std::string("first.nam"));
    }

    void pasteFillsTheFieldBeingEdited() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        auto* name = controlNamed<QLineEdit>(sheet, "CharName");
        QVERIFY(name);
        name->setFocus(Qt::MouseFocusReason);
        name->clear();
        QCoreApplication::processEvents();
        QString chosen;
        whenModalShows([&](QDialog* dialog) {
            auto* finder = qobject_cast<NamesDlg*>(dialog);
            auto* names = finder->findChild<QListWidget*>(QStringLiteral("names"));
            finder->dispatchCommand(NamesDlg::FindId);
            names->setCurrentRow(2);
            chosen = names->currentItem()->text();
            QVERIFY(finder->getItem(NamesDlg::PasteId)->isEnabled());
            finder->dispatchCommand(NamesDlg::PasteId);
        });
        QVERIFY(shell.frame->onCommand(CmdNameFinder));
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(name->text(), chosen);
    }

private:
    std::vector<std::string> sounds;
};

QTEST_MAIN(DiceWindowsTest)
#include "dice_windows_test.moc"
