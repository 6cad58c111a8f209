// The game-system preferences dialog in the running shell: the sample's Dravik preferences shown
// with their stored values, changed and stored with OK, untouched with Cancel; and its picture.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "base/registry_settings.h"
#include "gui/platform/command_ids.h"
#include "gui/shell/frame_window.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_window.h"
#include "screenshot_support.h"
#include "shell_test_support.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_records.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Searches the whole tree below the dialog, since findChildren recurses, and returns the first
// widget whose ctlId property equals the id. A widget without that property reads as 0, so an id
// of 0 would match it; the tests pass only non-zero ids.
QWidget* controlWithId(QWidget* dialog, int id) {
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property("ctlId").toInt() == id)
            return child;
    return nullptr;
}

QString stored(const char* name) {
    auto key = openProgramKey();
    return QString::fromStdString(readRegistryString(key.get(), "ConfigParams\\Dravik", name, "<none>", 256));
}

// Reads the value held in memory, by walking the game system's linked list of preferences. The
// sheet must have a game system, as it is dereferenced unchecked.
QString valueOf(SheetWindow* window, const char* name) {
    for (PreferenceParam* param = window->sheet()->gameSystem->preferences; param; param = param->next)
        if (param->name == name)
            return QString::fromStdString(param->value);
    return QStringLiteral("<undeclared>");
}

}  // namespace

// QtTest runs the slots in order, and the cancel test expects no stored ShowFlavorText although
// the slot before it stored "0". The tests thus rely on each new ShellFixture starting without the
// values of the last.
class GameSystemPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void theSamplePreferencesShowAndOkStoresTheChangedOnes() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        QVERIFY(window->sheet()->gameSystem && window->sheet()->gameSystem->preferences);
        QVERIFY(sheetCommandState(window->sheet(), CmdGameSystemPreferences).enabled);
        // A failed check inside the lambda leaves only the lambda, and a dialog that never shows
        // would skip them all; this flag makes that case fail.
        bool seen = false;
        // Set up before the command is sent, because the command returns only once the dialog has
        // closed.
        whenModalShows([&](QDialog* dialog) {
            seen = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("scriptDialog"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Dravik Preferences"));
            auto* flavour = qobject_cast<QCheckBox*>(controlWithId(dialog, 100));
            auto* player = qobject_cast<QLineEdit*>(controlWithId(dialog, 101));
            auto* limit = qobject_cast<QLineEdit*>(controlWithId(dialog, 103));
            auto* difficulty = qobject_cast<QComboBox*>(controlWithId(dialog, 104));
            auto* currency = qobject_cast<QListWidget*>(controlWithId(dialog, 105));
            auto* region = qobject_cast<QTreeWidget*>(controlWithId(dialog, 106));
            // qobject_cast gives null both for a missing control and for one of another class, so
            // this one check covers both before the pointers are used.
            QVERIFY(flavour && player && limit && difficulty && currency && region);
            QVERIFY(flavour->isChecked());
            QCOMPARE(limit->text(), QStringLiteral("12"));
            QCOMPARE(difficulty->currentText(), QStringLiteral("Standard"));
            QCOMPARE(currency->currentItem()->text(), QStringLiteral("Crowns"));
            QCOMPARE(region->currentItem()->text(0), QStringLiteral("Greywater"));
            QCOMPARE(region->topLevelItemCount(), 2);
            QCOMPARE(region->topLevelItem(0)->childCount(), 2);
            // Taken before the edits below, so the picture shows the stored values.
            saveScreenshot(dialog, "game_system_preferences");

            flavour->setChecked(false);
            player->setText("Mira");
            // An expression is kept as typed: the store must hold "10+4", not 14.
            limit->setText("10+4");
            difficulty->setCurrentIndex(2);
            // Without MatchRecursive only top-level regions would be searched. If nothing matches,
            // Greywater stays current and the HomeRegion check fails.
            for (QTreeWidgetItem* item : region->findItems("Ambershore", Qt::MatchRecursive))
                region->setCurrentItem(item);
            qobject_cast<QPushButton*>(controlWithId(dialog, 1))->click();
        });
        QVERIFY(sheetProcCommand(window->sheet(), window, CmdGameSystemPreferences));
        QVERIFY(seen);
        QCOMPARE(valueOf(window, "ShowFlavorText"), QStringLiteral("0"));
        QCOMPARE(stored("ShowFlavorText"), QStringLiteral("0"));
        QCOMPARE(stored("PlayerName"), QStringLiteral("Mira"));
        QCOMPARE(stored("CarryLimit"), QStringLiteral("10+4"));
        QCOMPARE(stored("Difficulty"), QStringLiteral("Harsh"));
        QCOMPARE(stored("Currency"), QStringLiteral("<none>"));  // left at its default: not written
        QCOMPARE(stored("HomeRegion"), QStringLiteral("Ambershore"));
    }

    void cancelLeavesValuesAndStoreAlone() {
        ShellFixture shell;
        SheetWindow* window = openSample("dravik.cst");
        QVERIFY(window);
        whenModalShows([&](QDialog* dialog) {
            qobject_cast<QCheckBox*>(controlWithId(dialog, 100))->setChecked(false);
            // Control 2 is Cancel, control 1 OK.
            qobject_cast<QPushButton*>(controlWithId(dialog, 2))->click();
        });
        QVERIFY(sheetProcCommand(window->sheet(), window, CmdGameSystemPreferences));
        // Still "1", the ticked state the dialog opened with, though the box was cleared before
        // Cancel.
        QCOMPARE(valueOf(window, "ShowFlavorText"), QStringLiteral("1"));
        QCOMPARE(stored("ShowFlavorText"), QStringLiteral("<none>"));
    }

    // No sheet is opened here, so the command goes to the frame. The title stays empty if no
    // dialog shows, which fails the comparison.
    void theFrameShowsThePreferencesOfTheOnlyGameSystemDeclaringThem() {
        ShellFixture shell;
        QString title;
        whenModalShows([&](QDialog* dialog) {
            title = dialog->windowTitle();
            qobject_cast<QPushButton*>(controlWithId(dialog, 2))->click();
        });
        QVERIFY(shell.frame->onCommand(CmdGameSystemPreferences));
        QCOMPARE(title, QStringLiteral("Dravik Preferences"));
    }
};

QTEST_MAIN(GameSystemPreferencesTest)
#include "game_system_preferences_test.moc"
