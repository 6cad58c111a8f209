// The script entries of a sheet's Data menu: the sample's script files as commands and submenus,
// their key texts, running them from the menu and by their keys.
#include <QtTest>

#include <QMenu>

#include "screenshot_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

class ScriptMenusTest : public QObject {
    Q_OBJECT

    static QMenu* dataMenu(FrameWindow& frame) {
        for (QMenu* menu : frame.barMenus())
            if (menu->title() == QLatin1String("&Data"))
                return menu;
        return nullptr;
    }
    static QAction* actionNamed(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

private slots:
    void theSampleScriptsAreDataMenuCommands() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        QMenu* menu = dataMenu(*shell.frame);
        QVERIFY(menu);
        shell.frame->updateMenu(menu);

        QAction* stature = actionNamed(menu, QStringLiteral("Average Stature"));
        QAction* reset = actionNamed(menu, QStringLiteral("Reset the Budget\tCtrl+Shift+R"));
        QVERIFY(stature && reset);
        QCOMPARE(stature->data().toInt(), 1900);
        QCOMPARE(reset->data().toInt(), 1901);
        QAction* purse = actionNamed(menu, QStringLiteral("Purse"));
        QVERIFY(purse && purse->menu());
        QAction* fill = actionNamed(purse->menu(), QStringLiteral("Fill the Purse\tAlt+F5"));
        QVERIFY(fill);
        QCOMPARE(fill->data().toInt(), 1902);

        stature->trigger();
        QCOMPARE(valueOf(sheet, 0, "Stature"), QStringLiteral("56"));
        // The run greyed the sheet's entries as it started; they come back once the program is idle.
        QVERIFY(!fill->isEnabled());
        QTRY_VERIFY(fill->isEnabled());
        QString before = valueOf(sheet, 1, "Purse");
        fill->trigger();
        QCOMPARE(valueOf(sheet, 1, "Purse").toInt(), before.toInt() + 10);

        QVERIFY(fieldNamed(sheet, 0, "Budget"));
        window->activateWindow();
        // The key goes where a key press goes: to the field that has the focus (still the sheet's
        // after the scripts ran).
        QVERIFY(QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5, Qt::AltModifier);
        QCOMPARE(valueOf(sheet, 1, "Purse").toInt(), before.toInt() + 20);
        shell.frame->onCommand(1903);
        QCOMPARE(valueOf(sheet, 1, "Purse"), QStringLiteral("0"));
        QVERIFY(shell.host.messages.empty() || shell.host.lastText().empty());

        menu->popup(shell.frame->mapToGlobal(QPoint(200, 30)));
        purse->menu()->popup(menu->mapToGlobal(QPoint(menu->width(), menu->actionGeometry(purse).top())));
        QTest::qWait(20);
        saveScreenshot(menu, QStringLiteral("menu_sheet_data_scripts"));
        saveScreenshot(purse->menu(), QStringLiteral("menu_sheet_data_scripts_submenu"));
        purse->menu()->hide();
        menu->hide();
    }
};

QTEST_MAIN(ScriptMenusTest)
#include "script_menus_test.moc"
