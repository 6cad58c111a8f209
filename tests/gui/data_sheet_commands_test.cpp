// File > Load Data Sheet and Utilities > Update Character Sheets in the running shell, over a copy
// of the sample: the window lists the data sheets with where they are loaded, loads, reloads and
// unloads one (asking while sheets of its game system are open, Select Item closing), and keeps
// the start-up list; the update dialog brings a sheet file and an open sheet up to date with a
// changed data sheet, keeps the choices, saves with backups and reports; and their pictures.
#include <QtTest>

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "base/message_style.h"
#include "base/text.h"
#include "files/files.h"
#include "format/block_container.h"
#include "gamesystem/data_sheet_list.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/qt_host.h"
#include "gui/shell/data_sheet_commands.h"
#include "list_test_support.h"
#include "rules/sheet_update.h"
#include "script/script_runs.h"
#include "screenshot_support.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Eel Lore, a skill of a data sheet of its own: first costing twice its level, then three times,
// with a third water to choose from.
std::string eelLore(const char* formula, const char* waters) {
    return std::string("\"Data Sheet file v. 1\"\ngamesystem Dravik\nlevel 1\nversion 244\n"
                       "title \"Eels of the delta\"\ncat \"Skills\"\n\titem \"Eel Lore\"\n\t\tvarname \"EEL\"\n"
                       "\t\tlevel \"1\"\n\t\tformula \"") +
           formula + "\"\n\t\tcat \"Lore\"\n\t\topt\n\t\t\ttext \"Water\" \"" + waters + "\"\n\t\tend\nend\nend\n";
}

void writePacked(const QString& path, const std::string& text) {
    std::vector<uint8_t> bytes = packBlocks(text);
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ListItem* skill(FileInfo* sheet, const char* name) {
    ListWindow* list = findList(sheet, "Skills");
    return list ? findItem(list->items, name) : nullptr;
}

// The cost of the item of that list, or -1 when the sheet has no such item.
float costOf(FileInfo* sheet, const char* list, const char* name) {
    ListWindow* found = findList(sheet, list);
    ListItem* item = found ? findItem(found->items, name) : nullptr;
    return item ? item->cost : -1.0f;
}

QTreeWidgetItem* rowNamed(LoadDataSheetDialog* window, const char* fileName) {
    QList<QTreeWidgetItem*> found = window->dataSheets()->findItems(QString::fromLatin1(fileName), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

QString startupNames() {
    QStringList names;
    for (const std::string& name : startupDataSheets())
        names << QString::fromStdString(name);
    return names.join(QLatin1Char(','));
}

// The Hearth game system's first version; hearth() changes it as its author does for the next.
constexpr const char* Hearth = R"("Data Sheet file v. 1"
gamesystem Hearth
level 1
version 244
cat "Talents"
	item "Guild Seal"
		cost 5
	item "Oathbound"
		cost 6
		opt
			text "Oath" ""
		end
	item "Forgeborn"
		cost 10
		autoitems "?list:Kit;?charge;Kit:Hammer;"
	item "Iron Lungs"
		varname "LUNG"
		level "1"
		formula "x*4"
end
cat "Kit"
	item "Hammer"
		cost 3
	item "Tongs"
		cost 2
end
end
)";

std::string hearth(std::vector<std::pair<std::string, std::string>> changes) {
    std::string text = Hearth;
    for (const auto& [from, to] : changes)
        text.replace(text.find(from), from.size(), to);
    return text;
}

// A character sheet, or the template (its own copy of Guild Seal among its items).
std::string hearthSheet(bool asTemplate) {
    return std::string("\"Character Sheet file v. 1\"\nversion 244\ngamesystem Hearth\nlevel 1\n") +
           (asTemplate ? "description \"Hearth character\"\n" : "") + "datafile \"hearth.cds\" end\n" +
           "dialog \"Hearth\" 100 50\n\ttext \"Hearth\" 4 4 40 10 left\nend\n" + "list \"Talents\"\n\tcatname \"Talents\"\n\tvar TalentCost 0\n" +
           (asTemplate ? "\titem \"Guild Seal\"\n\t\tcost 5\n" : "") +
           "end\nlist \"Kit\"\n\tcatname \"Kit\"\n\tvar KitCost 0\nend\nend\n";
}

// A character made on the loaded Hearth: the seal, an oath typed in, Forgeborn, Iron Lungs 2.
bool makeHearthCharacter(const QString& path) {
    writePacked(path, hearthSheet(false));
    auto sheet = loadSheetFile(path.toStdString());
    return sheet &&
           runSheetScript(sheet.get(), nullptr, "make.scp",
                          "add Talents.Guild Seal;\nadd Talents.Oathbound;\noption Oath = \"To guard the Ash "
                          "Gate\";\nadd Talents.Forgeborn;\nadd Talents.Iron Lungs = 2;\n") == 1 &&
           saveSheet(*sheet, path.toStdString());
}

// The sheet file takes Eel Lore at level 2 with Marsh water, as the loaded Eel Lore defines it.
bool takeEelLore(const QString& path) {
    auto sheet = loadSheetFile(path.toStdString());
    ListWindow* list = sheet ? findList(sheet.get(), "Skills") : nullptr;
    MasterList* masters = sheet ? findSheetMasterList(sheet.get(), "Skills") : nullptr;
    ListItem* master = masters ? findItem(masters->items, "Eel Lore") : nullptr;
    if (!list || !master)
        return false;
    ListItem* item = copyItem(master, master->name, "2");
    item->options->value = "?:2;River,1;Marsh,2";
    item->levelVariable = item->costVariable = nullptr;
    item->next = item->parent = nullptr;
    item->sheet = sheet.get();
    item->list = list;
    ListItem** tail = &list->items;
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
    return saveSheet(*sheet, path.toStdString());
}

// Acts on the next modal window but an update's progress window.
void whenReportShows(std::function<void(QDialog*)> action) {
    whenModalShows([action](QDialog* dialog) {
        if (dialog->objectName() == QLatin1String("FilesProgress"))
            whenReportShows(action);
        else
            action(dialog);
    });
}

QWidget* updateProgressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("FilesProgress") && widget->isVisible())
            return widget;
    return nullptr;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs Update Character Sheets with the open sheets ticked and the templates named ticked; the
// report's text, and the dialog seen.
QString runUpdate(ShellFixture& shell, const QStringList& files, const QStringList& templates,
                  const char* picture = nullptr) {
    QString report;
    for (const QString& file : files)
        shell.host.queueFileChoice(FileChoice{{file.toStdString()}});
    whenModalShows([&](QDialog* dialog) {
        auto* chooser = qobject_cast<UpdateSheetsDialog*>(dialog);
        QVERIFY(chooser);
        for (int row = 0; row < chooser->openSheetList()->count(); ++row)
            chooser->openSheetList()->item(row)->setCheckState(Qt::Checked);
        for (int row = 0; row < chooser->templateList()->count(); ++row)
            for (const QString& name : templates)
                if (chooser->templateList()->item(row)->text().startsWith(name))
                    chooser->templateList()->item(row)->setCheckState(Qt::Checked);
        for (int i = 0; i < files.size(); ++i)
            controlWithId<QPushButton>(chooser, UpdateSheetsDialog::SelectFilesId)->click();
        if (picture)
            saveScreenshot(chooser, picture);
        whenReportShows([&, picture](QDialog* shown) {
            QCOMPARE(shown->objectName(), QStringLiteral("UpdateReport"));
            report = shown->findChild<QPlainTextEdit*>()->toPlainText();
            if (picture)
                saveScreenshot(shown, (std::string(picture) + "_report").c_str());
            shown->accept();
        });
        controlWithId<QPushButton>(chooser, UpdateSheetsDialog::UpdateId)->click();
    });
    shell.frame->onCommand(CmdUpdateCharacterSheets);
    ShellFixture::settle();
    return report;
}

}  // namespace

class DataSheetCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), source_.filePath("sample")));
        writePacked(source_.filePath("sample/eels.cds"), eelLore("x*2", "?:1;River,1;Marsh,2"));
    }
    void cleanup() { QDir(source_.filePath("sample")).removeRecursively(); }

    // By keys, with no sheet open: in the start-up list Alt+U moves the entry up and unloads
    // nothing (Unload has a letter of its own), and as Move Up greys the focus stays in the list.
    // Each list shows whether the keys are in it: its selection is drawn otherwise, and its current
    // row framed, with the focus than without.
    void theStartUpListByKeys() {
        ShellFixture shell(sourceSetup());
        QVERIFY(shell.frame->onCommand(CmdLoadDataSheet));
        LoadDataSheetDialog* window = loadDataSheetWindow();
        QVERIFY(window);
        QApplication::setActiveWindow(window);
        QListWidget* startup = window->startupList();
        startup->setFocus();
        startup->setCurrentRow(1);
        QTRY_VERIFY_WITH_TIMEOUT(startup->hasFocus(), HangGuardMs);
        QTest::keyClick(startup, Qt::Key_U, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(startupNames(), QStringLiteral("dravik_gear.cds,dravik.mds"), HangGuardMs);
        QVERIFY(findOpenDataSheet("dravik.mds", nullptr));
        QVERIFY(!controlWithId<QPushButton>(window, LoadDataSheetDialog::MoveUpId)->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(startup));
        QTest::keyClick(startup, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(startupNames(), QStringLiteral("dravik.mds,dravik_gear.cds"), HangGuardMs);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(startup));

        QAbstractItemView* lists[] = {window->dataSheets(), startup};
        for (int i = 0; i < 2; ++i) {
            lists[i]->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(lists[i]->hasFocus(), HangGuardMs);
            QImage focused = lists[i]->viewport()->grab().toImage();
            lists[1 - i]->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(lists[1 - i]->hasFocus(), HangGuardMs);
            QImage unfocused = lists[i]->viewport()->grab().toImage();
            QVERIFY2(unfocused != focused, i ? "start-up list" : "data sheets");
            QRect row = lists[i]->visualRect(lists[i]->currentIndex());
            QVERIFY2(unfocused.pixelColor(row.left() + 1, row.center().y()) !=
                         lists[i]->palette().color(QPalette::Active, QPalette::Highlight),
                     i ? "start-up list" : "data sheets");
        }
        window->close();
    }

    void theWindowLoadsUnloadsAndKeepsTheStartUpList() {
        ShellFixture shell(sourceSetup());
        QVERIFY(shell.frame->onCommand(CmdLoadDataSheet));
        LoadDataSheetDialog* window = loadDataSheetWindow();
        QVERIFY(window && window->isVisible() && !window->isModal());
        QTreeWidgetItem* main = rowNamed(window, "dravik.mds");
        QTreeWidgetItem* eels = rowNamed(window, "eels.cds");
        QVERIFY(main && eels);
        QCOMPARE(main->text(1), QStringLiteral("Dravik"));
        QCOMPARE(main->text(2), QStringLiteral("Loaded"));
        QCOMPARE(main->text(3), QStringLiteral("1"));
        QCOMPARE(eels->text(2), QString());
        QCOMPARE(eels->text(4), QStringLiteral("Eels of the delta"));

        window->dataSheets()->setCurrentItem(eels);
        window->onCommand(LoadDataSheetDialog::LoadId);
        GameSystem* dravik = findGameSystem("Dravik");
        QVERIFY(findOpenDataSheet("eels.cds", nullptr));
        QVERIFY(findMasterList(dravik, "Skills") && findItem(findMasterList(dravik, "Skills")->items, "Eel Lore"));
        eels = rowNamed(window, "eels.cds");
        QCOMPARE(eels->text(2), QStringLiteral("Loaded"));
        QCOMPARE(controlWithId<QPushButton>(window, LoadDataSheetDialog::LoadId)->text(), QStringLiteral("Re&load"));

        // The start-up list: added at its end, moved up, taken out again.
        window->onCommand(LoadDataSheetDialog::AddStartupId);
        QCOMPARE(startupNames(), QStringLiteral("dravik.mds,dravik_gear.cds,eels.cds"));
        window->startupList()->setCurrentRow(2);
        window->onCommand(LoadDataSheetDialog::MoveUpId);
        QCOMPARE(startupNames(), QStringLiteral("dravik.mds,eels.cds,dravik_gear.cds"));
        QCOMPARE(window->startupList()->currentRow(), 1);
        QCOMPARE(rowNamed(window, "dravik_gear.cds")->text(3), QStringLiteral("3"));
        saveScreenshot(window, "load_data_sheet");
        window->onCommand(LoadDataSheetDialog::RemoveStartupId);
        QCOMPARE(startupNames(), QStringLiteral("dravik.mds,dravik_gear.cds"));

        // With a sheet of the game system open and Select Item showing its skills, unloading asks
        // first; No leaves everything, Yes unloads and Select Item lets go of the master list.
        SheetWindow* sheet = openPath(source_.filePath("sample/Examples/Dravik/osric_fenmoor.chr"));
        QVERIFY(sheet);
        ListWindowChild* skills = openList(sheet->sheet(), "Skills");
        QVERIFY(skills);
        skills->onCommand(CmdSelectItem);
        ShellFixture::settle();
        QVERIFY(selectItemWindow());
        window->dataSheets()->setCurrentItem(rowNamed(window, "eels.cds"));
        shell.host.messages.clear();
        shell.host.queueAnswer(ResultNo);
        window->onCommand(LoadDataSheetDialog::UnloadId);
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shell.host.messages[0].text),
                 QStringLiteral("1 open character sheet(s) use the game system Dravik. They keep the items they "
                                "have, but Select Item no longer offers the items of eels.cds.\r\n\r\nUnload "
                                "eels.cds?"));
        QVERIFY(findOpenDataSheet("eels.cds", nullptr));
        QVERIFY(selectItemWindow());
        shell.host.queueAnswer(ResultYes);
        window->onCommand(LoadDataSheetDialog::UnloadId);
        ShellFixture::settle();
        QVERIFY(!findOpenDataSheet("eels.cds", nullptr));
        QVERIFY(!findItem(findMasterList(dravik, "Skills")->items, "Eel Lore"));
        QVERIFY(!selectItemWindow());
        QCOMPARE(rowNamed(window, "eels.cds")->text(2), QString());
        QVERIFY(shell.children().contains(sheet));  // the sheet keeps its items and its windows
        window->close();
        ShellFixture::settle();
        QVERIFY(!loadDataSheetWindow());
    }

    // Files chosen together go in once each, in order, however their paths are spelt, the last one
    // current; an open sheet's file ticks that sheet instead.
    void selectFilesListsEachFileOnceAndTicksAnOpenSheet() {
        ShellFixture shell(sourceSetup());
        QString folder = source_.filePath("sample/Examples/Dravik/");
        SheetWindow* window = openPath(folder + "tamsin_reedwater.chr");
        QVERIFY(window);
        shell.host.queueFileChoice(FileChoice{{(folder + "osric_fenmoor.chr").toStdString()}});
        shell.host.queueFileChoice(FileChoice{{(folder + "wenna_ash.chr").toStdString(),
                                               (folder + "../Dravik/osric_fenmoor.chr").toStdString(),
                                               (folder + "tamsin_reedwater.chr").toStdString(),
                                               (folder + "./wenna_ash.chr").toStdString()}});
        bool chosen = false;
        whenModalShows([&](QDialog* dialog) {
            auto* chooser = qobject_cast<UpdateSheetsDialog*>(dialog);
            QVERIFY(chooser);
            auto* remove = controlWithId<QPushButton>(chooser, UpdateSheetsDialog::RemoveId);
            QVERIFY(!remove->isEnabled());
            for (int choice = 0; choice < 2; ++choice)
                controlWithId<QPushButton>(chooser, UpdateSheetsDialog::SelectFilesId)->click();
            QListWidget* files = chooser->fileList();
            QCOMPARE(files->count(), 2);
            QCOMPARE(files->item(0)->text(), folder + "osric_fenmoor.chr");
            QCOMPARE(files->item(1)->text(), folder + "wenna_ash.chr");
            QCOMPARE(files->currentRow(), 1);
            QVERIFY(remove->isEnabled());
            QCOMPARE(chooser->openSheetList()->item(0)->checkState(), Qt::Checked);
            QVERIFY(controlWithId<QPushButton>(chooser, UpdateSheetsDialog::UpdateId)->isEnabled());
            chosen = true;
            dialog->reject();
        });
        QVERIFY(shell.frame->onCommand(CmdUpdateCharacterSheets));
        ShellFixture::settle();
        QVERIFY(chosen);
    }

    void updateBringsAFileAndAnOpenSheetUpToDateAndReports() {
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(source_.filePath("sample/eels.cds").toStdString(), "eels.cds"));
        // Two characters that took Eel Lore at level 2 with Marsh water, saved against the first
        // Eel Lore.
        QString file = source_.filePath("sample/Examples/Dravik/osric_fenmoor.chr");
        QString opened = source_.filePath("sample/Examples/Dravik/tamsin_reedwater.chr");
        for (const QString& path : {file, opened})
            QVERIFY(takeEelLore(path));
        QFile::remove(QString::fromStdString(backupNameOf(file.toStdString())));
        writePacked(source_.filePath("sample/eels.cds"), eelLore("x*3", "?:1;River,1;Marsh,2;Sea,3"));
        QVERIFY(loadDataSheet(source_.filePath("sample/eels.cds").toStdString(), "eels.cds"));
        SheetWindow* window = openPath(opened);
        QVERIFY(window);
        QCOMPARE(QString::fromStdString(skill(window->sheet(), "Eel Lore")->formula), QStringLiteral("x*2"));

        shell.host.queueFileChoice(FileChoice{{file.toStdString()}});
        QString report;
        bool chosen = false;
        whenModalShows([&](QDialog* dialog) {
            auto* chooser = qobject_cast<UpdateSheetsDialog*>(dialog);
            QVERIFY(chooser);
            QCOMPARE(chooser->openSheetList()->count(), 1);
            QVERIFY(!controlWithId<QPushButton>(chooser, UpdateSheetsDialog::UpdateId)->isEnabled());
            chooser->openSheetList()->item(0)->setCheckState(Qt::Checked);
            controlWithId<QPushButton>(chooser, UpdateSheetsDialog::SelectFilesId)->click();
            QCOMPARE(chooser->fileList()->count(), 1);
            saveScreenshot(chooser, "update_character_sheets");
            chosen = true;
            whenReportShows([&](QDialog* shown) {
                QCOMPARE(shown->objectName(), QStringLiteral("UpdateReport"));
                report = shown->findChild<QPlainTextEdit*>()->toPlainText();
                saveScreenshot(shown, "update_character_sheets_report");
                shown->accept();
            });
            controlWithId<QPushButton>(chooser, UpdateSheetsDialog::UpdateId)->click();
        });
        QVERIFY(shell.frame->onCommand(CmdUpdateCharacterSheets));
        ShellFixture::settle();
        QVERIFY(chosen);
        QCOMPARE(report.count(QStringLiteral("    Skills: Eel Lore: formula, options\n")), 2);
        QVERIFY2(report.startsWith(QStringLiteral("tamsin_reedwater.chr:\n")) &&
                     report.contains(QStringLiteral("\nosric_fenmoor.chr:\n")),
                 qPrintable(report));

        // The file: saved with its backup, the new formula, the level and the water kept.
        QVERIFY(QFile::exists(QString::fromStdString(backupNameOf(file.toStdString()))));
        auto updated = loadSheetFile(file.toStdString());
        QVERIFY(updated);
        ListItem* eel = skill(updated.get(), "Eel Lore");
        QVERIFY(eel);
        QCOMPARE(QString::fromStdString(eel->formula), QStringLiteral("x*3"));
        QCOMPARE(QString::fromStdString(eel->levelText), QStringLiteral("2"));
        QCOMPARE(eel->cost, 6.0f);
        QCOMPARE(QString::fromStdString(eel->options->value), QStringLiteral("?:2;River,1;Marsh,2;Sea,3"));
        updated.reset();

        // The open sheet: saved and open again with the new definition.
        QVERIFY(!shell.children().contains(window));
        QCOMPARE(openSheets().size(), size_t(1));
        FileInfo* reopened = openSheets().front();
        QCOMPARE(QString::fromStdString(reopened->name.str()), QStringLiteral("tamsin_reedwater.chr"));
        QVERIFY(reopened && !isModified(reopened));
        QCOMPARE(QString::fromStdString(skill(reopened, "Eel Lore")->formula), QStringLiteral("x*3"));
        QCOMPARE(skill(reopened, "Eel Lore")->cost, 6.0f);
        QVERIFY(QFile::exists(QString::fromStdString(backupNameOf(opened.toStdString()))));
    }

    // The update's progress window names the file being done; Cancel (clicked), Esc or the window
    // manager's close after the first of three files stops the run there: the other two are as they
    // were, byte for byte, and the report says first where it stopped and what it left.
    void aStoppedUpdateLeavesTheRestAsTheyWere_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel clicked") << QStringLiteral("click");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("window closed") << QStringLiteral("close");
        QTest::newRow("Esc met by a formula's poll") << QStringLiteral("poll");
    }
    void aStoppedUpdateLeavesTheRestAsTheyWere() {
        QFETCH(QString, way);
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(source_.filePath("sample/eels.cds").toStdString(), "eels.cds"));
        QStringList files;
        QList<QByteArray> before;
        for (const char* name : {"c001.chr", "c002.chr", "c003.chr"}) {
            QString path = source_.filePath(QStringLiteral("sample/Examples/Dravik/") + QLatin1String(name));
            QVERIFY(QFile::copy(source_.filePath("sample/Examples/Dravik/osric_fenmoor.chr"), path));
            QVERIFY(takeEelLore(path));
            QFile::remove(QString::fromStdString(backupNameOf(path.toStdString())));
            files << path;
            before << fileBytes(path);
        }
        writePacked(source_.filePath("sample/eels.cds"), eelLore("x*3", "?:1;River,1;Marsh,2;Sea,3"));
        QVERIFY(loadDataSheet(source_.filePath("sample/eels.cds").toStdString(), "eels.cds"));

        // In the run's pump between the first file and the second, the user stops it.
        int pressed = 0;
        QString statusBefore;
        bool standsAfterPress = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* progress = updateProgressWindow();
            if (!progress || pressed > 0 || fileBytes(files[0]) == before[0])
                return;
            ++pressed;
            statusBefore = progress->findChild<QLabel*>()->text();
            if (way == QLatin1String("click"))
                saveScreenshot(progress, "update_character_sheets_progress");
            if (way == QLatin1String("click")) {
                QTest::mouseClick(controlWithId<QPushButton>(progress, 2), Qt::LeftButton);
            } else if (way == QLatin1String("esc")) {
                QTest::keyClick(progress, Qt::Key_Escape);
            } else {
                QCloseEvent close;
                QCoreApplication::sendEvent(progress->windowHandle(), &close);
            }
            standsAfterPress = progress->isVisible();
        });
        // Or, on the program's own host with a clock the test steps, the Esc comes in the first look
        // of the poll of a formula the first file's update evaluates, which takes it first.
        QtHost programHost;
        qint64 now = 0;
        programHost.setClock([&] {
            now += QtHost::CancelGraceMs;
            QWidget* progress = updateProgressWindow();
            if (way == QLatin1String("poll") && progress && pressed == 0) {
                ++pressed;
                statusBefore = progress->findChild<QLabel*>()->text();
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(progress->windowHandle(), new QKeyEvent(type, Qt::Key_Escape,
                                                                                        Qt::NoModifier));
                standsAfterPress = true;
            }
            return now;
        });
        struct PollsOfTheProgram final : HostRelay {
            PollsOfTheProgram(Host& to, QtHost& polls) : HostRelay(to), polls(polls) {}
            bool cancelRequested() override { return polls.cancelRequested(); }
            bool interruptRequested() override { return polls.interruptRequested(); }
            QtHost& polls;
        } relay(shell.host, programHost);
        Host* previous = way == QLatin1String("poll") ? setHost(&relay) : nullptr;
        auto restore = qScopeGuard([&] {
            if (previous)
                setHost(previous);
        });
        if (!previous)
            user.start(0);
        QString report = runUpdate(shell, files, {});
        user.stop();
        QCOMPARE(pressed, 1);
        QCOMPARE(statusBefore, QStringLiteral("Processing c001.chr..."));
        QVERIFY(standsAfterPress);
        QVERIFY(!updateProgressWindow());
        auto updated = loadSheetFile(files[0].toStdString());
        QVERIFY(updated && skill(updated.get(), "Eel Lore"));
        QCOMPARE(QString::fromStdString(skill(updated.get(), "Eel Lore")->formula), QStringLiteral("x*3"));
        for (int i = 1; i < files.size(); ++i) {
            QCOMPARE(fileBytes(files[i]), before[i]);
            QVERIFY(!QFile::exists(QString::fromStdString(backupNameOf(files[i].toStdString()))));
        }
        QVERIFY2(report.startsWith(QStringLiteral("Stopped by the user after 1 of 3 character sheets. Not updated, "
                                                  "left as they were:\n    c002.chr\n    c003.chr\n\nc001.chr:\n")),
                 qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("    Skills: Eel Lore: formula, options\n")), qPrintable(report));
    }

    // A damaged sheet and a read-only one among many: no message to answer per sheet over the
    // progress window; each one's part of the report says why it was not updated, and the others
    // are updated.
    void aDamagedOrReadOnlySheetIsALineOfTheReport() {
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(source_.filePath("sample/eels.cds").toStdString(), "eels.cds"));
        QString folder = source_.filePath(QStringLiteral("sample/Examples/Dravik/"));
        QStringList files;
        for (const char* name : {"damaged.chr", "locked.chr", "good.chr"}) {
            QString path = folder + QLatin1String(name);
            QVERIFY(QFile::copy(source_.filePath("sample/Examples/Dravik/osric_fenmoor.chr"), path));
            QVERIFY(takeEelLore(path));
            QFile::remove(QString::fromStdString(backupNameOf(path.toStdString())));
            files << path;
        }
        {
            QFile damaged(files[0]);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            QByteArray bytes = damaged.readAll();
            damaged.resize(bytes.size() / 2);
        }
        QByteArray damagedBefore = fileBytes(files[0]), lockedBefore = fileBytes(files[1]);
        QVERIFY(QFile::setPermissions(files[1], QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        auto unlock = qScopeGuard(
            [&] { QFile::setPermissions(files[1], QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        writePacked(source_.filePath("sample/eels.cds"), eelLore("x*3", "?:1;River,1;Marsh,2;Sea,3"));
        QVERIFY(loadDataSheet(source_.filePath("sample/eels.cds").toStdString(), "eels.cds"));
        shell.host.messages.clear();

        QString report = runUpdate(shell, files, {});
        QVERIFY(shell.host.messages.empty());
        QVERIFY2(report.contains(QStringLiteral("damaged.chr:\n    Not updated: it could not be read or saved.\n"
                                                "    Read Error: The file damaged.chr is damaged: ")),
                 qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("locked.chr:\n    Not updated: it could not be read or saved.\n"
                                                "    Read-Only File: The file ")) &&
                     report.contains(QStringLiteral("locked.chr is read-only and was not replaced. Use Save As to "
                                                    "save under another name.\n")),
                 qPrintable(report));
        QVERIFY2(report.contains(
                     QStringLiteral("good.chr:\nBrought up to date:\n    Skills: Eel Lore: formula, options\n")),
                 qPrintable(report));
        QCOMPARE(fileBytes(files[0]), damagedBefore);
        QCOMPARE(fileBytes(files[1]), lockedBefore);
        auto updated = loadSheetFile(files[2].toStdString());
        QVERIFY(updated && skill(updated.get(), "Eel Lore"));
        QCOMPARE(QString::fromStdString(skill(updated.get(), "Eel Lore")->formula), QStringLiteral("x*3"));
    }

    // The next version of a game system: the typed oath stays against a new default, the new
    // fixed cost is taken, the automatic Hammer goes and the Tongs come, a level the new check
    // refuses and a requirement now failed are listed with their messages, and the template is
    // offered and updated; a broken formula leaves every sheet as it was, naming the data sheet.
    void updateCarriesTheNextVersionAndStopsAtABrokenFormula() {
        QString cds = source_.filePath("sample/hearth.cds");
        QString brenna = source_.filePath("sample/Examples/brenna.chr");
        QString dunmar = source_.filePath("sample/Examples/dunmar.chr");
        QString tpl = source_.filePath("sample/hearth.cst");
        writePacked(cds, Hearth);
        writePacked(tpl, hearthSheet(true));
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(cds.toStdString(), "hearth.cds"));
        QVERIFY(makeHearthCharacter(brenna));
        QVERIFY(makeHearthCharacter(dunmar));

        // The author's version 2, read again from the Load Data Sheet window: the reload asks
        // about the open sheet, then names the template whose items now differ.
        writePacked(cds, hearth({{"cost 5", "cost 6"},
                                 {"text \"Oath\" \"\"", "text \"Oath\" \"none\""},
                                 {"Kit:Hammer;", "Kit:Tongs;"},
                                 {"formula \"x*4\"", "formula \"x*4\"\n\t\tcheckexp \"x<=1\"\n\t\tcheckmsg \"One "
                                                      "rank at most.\"\n\t\tprereq \"Kit:Hammer::Iron Lungs needs "
                                                      "a Hammer.\""}}));
        QVERIFY(openPath(brenna));
        QVERIFY(shell.frame->onCommand(CmdLoadDataSheet));
        LoadDataSheetDialog* loader = loadDataSheetWindow();
        loader->dataSheets()->setCurrentItem(rowNamed(loader, "hearth.cds"));
        shell.host.messages.clear();
        shell.host.queueAnswer(ResultYes);
        shell.host.queueAnswer(ResultNo);
        loader->onCommand(LoadDataSheetDialog::LoadId);
        ShellFixture::settle();
        QCOMPARE(shell.host.messages.size(), size_t(2));
        QVERIFY(QString::fromStdString(shell.host.messages[0].text)
                    .contains(QStringLiteral("The values and functions the data sheet defines for them follow it")));
        QCOMPARE(QString::fromStdString(shell.host.messages[1].text),
                 QStringLiteral("These character templates of Hearth hold items that differ from the new master "
                                "items: hearth.cst. Characters made from them get the old definitions.\r\n\r\n"
                                "Update the templates now?"));
        loader->close();
        ShellFixture::settle();

        shell.host.messages.clear();
        QString report = runUpdate(shell, {dunmar}, {"hearth.cst"}, "update_character_sheets_next_version");
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
        for (const char* name : {"brenna.chr:\n", "dunmar.chr:\n", "hearth.cst:\n"})
            QVERIFY2(report.contains(QLatin1String(name)), qPrintable(report));
        for (const char* line :
             {"    Talents: Guild Seal: cost\n", "    Talents: Forgeborn: gives Kit: Tongs (added)\n",
              "    Talents: Forgeborn: no longer gives Kit: Hammer (deleted)\n",
              "    Talents: Iron Lungs: level 2: One rank at most.\n",
              "    Talents: Iron Lungs: requirement: Iron Lungs needs a Hammer.\n",
              "    Oathbound: option Oath keeps \"To guard the Ash Gate\" (the new default is \"none\")\n"})
            QCOMPARE(report.count(QLatin1String(line)), 2 + (std::string_view(line).find("Seal") != std::string::npos));
        QCOMPARE(openSheets().size(), size_t(1));
        FileInfo* reopened = openSheets().front();
        QCOMPARE(costOf(reopened, "Talents", "Guild Seal"), 6.0f);
        ListWindow* talents = findList(reopened, "Talents");
        ListItem* oath = talents ? findItem(talents->items, "Oathbound") : nullptr;
        QVERIFY(oath && oath->options);
        QCOMPARE(QString::fromStdString(oath->options->value), QStringLiteral("To guard the Ash Gate"));
        QVERIFY(findItem(itemsOf(reopened, "Kit"), "Tongs"));
        QVERIFY(!findItem(itemsOf(reopened, "Kit"), "Hammer"));
        auto updatedTemplate = loadSheetFile(tpl.toStdString());
        QVERIFY(updatedTemplate);
        QCOMPARE(costOf(updatedTemplate.get(), "Talents", "Guild Seal"), 6.0f);
        updatedTemplate.reset();

        // Version 2b breaks a formula: no sheet is saved, and the report names the formula and the
        // data sheet's line instead of a box naming the character file.
        writePacked(cds, hearth({{"cost 5", "cost 7"}, {"formula \"x*4\"", "formula \"x*4+\""}}));
        QVERIFY(loadDataSheet(cds.toStdString(), "hearth.cds"));
        QByteArray before = fileBytes(dunmar);
        QByteArray openBefore = fileBytes(brenna);
        shell.host.messages.clear();
        report = runUpdate(shell, {dunmar}, {}, "update_character_sheets_not_updated");
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
        QCOMPARE(report.count(QStringLiteral("Not updated: a new definition does not compile")), 2);
        QCOMPARE(report.count(QStringLiteral("Talents: Iron Lungs: the cost formula \"x*4+\" does not compile: ")), 2);
        QCOMPARE(report.count(QStringLiteral("(hearth.cds, line 16)")), 2);
        QVERIFY(!report.contains(QStringLiteral("(dunmar.chr)")));
        QCOMPARE(fileBytes(dunmar), before);
        QCOMPARE(fileBytes(brenna), openBefore);
        QCOMPARE(costOf(openSheets().front(), "Talents", "Guild Seal"), 6.0f);
    }

    // A reload that raises only the level: the template question says so, and names no template
    // as holding items that differ.
    void theTemplateQuestionTellsALowerLevelFromItemsThatDiffer() {
        QString cds = source_.filePath("sample/hearth.cds");
        writePacked(cds, Hearth);
        writePacked(source_.filePath("sample/hearth.cst"), hearthSheet(true));
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(cds.toStdString(), "hearth.cds"));
        writePacked(cds, hearth({{"level 1", "level 2"}}));
        QVERIFY(shell.frame->onCommand(CmdLoadDataSheet));
        LoadDataSheetDialog* loader = loadDataSheetWindow();
        loader->dataSheets()->setCurrentItem(rowNamed(loader, "hearth.cds"));
        shell.host.messages.clear();
        shell.host.queueAnswer(ResultNo);
        loader->onCommand(LoadDataSheetDialog::LoadId);
        ShellFixture::settle();
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shell.host.messages[0].text),
                 QStringLiteral("These character templates of Hearth are of a lower level than the loaded data "
                                "sheets (their items are up to date): hearth.cst. Characters made from them start "
                                "at that level.\r\n\r\nUpdate the templates now?"));
        loader->close();
        ShellFixture::settle();
    }

    // The check of the templates after a reload reads them without loading what they name: a
    // template naming a data sheet that is not loaded is told of, and the data sheet stays out. An
    // update of sheets that name a file which is gone asks for it once, naming them, and gives them
    // the data sheets their masters come from.
    void aReloadLoadsNothingATemplateNamesAndAnUpdateAsksOnceForAGoneFile() {
        QString cds = source_.filePath("sample/hearth.cds");
        writePacked(cds, Hearth);
        std::string tpl = hearthSheet(true);
        tpl.replace(tpl.find("datafile \"hearth.cds\""), 21, "datafile \"hearth.cds\" \"hearth_lore.cds\"");
        writePacked(source_.filePath("sample/hearth.cst"), tpl);
        writePacked(source_.filePath("sample/hearth_lore.cds"),
                    "\"Data Sheet file v. 1\"\ngamesystem Hearth\nlevel 1\nversion 244\ncat \"Lore\"\n"
                    "\titem \"Runes\"\n\t\tcost 1\nend\nend\n");
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(cds.toStdString(), "hearth.cds"));
        QVERIFY(shell.frame->onCommand(CmdLoadDataSheet));
        LoadDataSheetDialog* loader = loadDataSheetWindow();
        loader->dataSheets()->setCurrentItem(rowNamed(loader, "hearth.cds"));
        shell.host.messages.clear();
        loader->onCommand(LoadDataSheetDialog::LoadId);
        ShellFixture::settle();
        QVERIFY(!findOpenDataSheet("hearth_lore.cds", nullptr));
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shell.host.messages[0].text),
                 QStringLiteral("hearth.cst names hearth_lore.cds, which is not loaded.\r\n"));
        loader->close();
        ShellFixture::settle();

        QStringList sheets;
        for (const char* name : {"brenna.chr", "dunmar.chr"}) {
            QString path = source_.filePath(QStringLiteral("sample/Examples/") + QLatin1String(name));
            std::string text = hearthSheet(false);
            writePacked(path, text.replace(text.find("\"hearth.cds\""), 12, "\"hearth.cds\" \"hearth_old.cds\""));
            auto sheet = loadSheetFile(path.toStdString());
            QVERIFY(sheet && runSheetScript(sheet.get(), nullptr, "make.scp", "add Talents.Guild Seal;\n") == 1);
            QVERIFY(saveSheet(*sheet, path.toStdString()));
            sheets << path;
        }
        shell.host.messages.clear();
        QString report = runUpdate(shell, sheets, {});
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(shell.host.messages[0].text),
                 QStringLiteral("The data sheet file hearth_old.cds, named by brenna.chr and dunmar.chr, cannot be "
                                "found. It should be located in the directory where the application was installed."));
        QCOMPARE(report.count(QStringLiteral("    data sheets: now hearth.cds (it named hearth.cds, hearth_old.cds)\n")), 2);
        shell.host.messages.clear();
        auto updated = loadSheetFile(sheets[0].toStdString());
        QVERIFY(updated && updated->dataFiles && !updated->dataFiles->next);
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
    }

    void aMessageOfTheReadIsNeverHiddenByTheSplash() {
        ShellFixture shell(sourceSetup());
        // The program's own host, which shows the splash and the message boxes.
        QtHost qtHost;
        qtHost.setFrameWindow(shell.frame.get());
        Host* previous = setHost(&qtHost);
        // A copyright for the splash, then a slip once the splash shows.
        writePacked(source_.filePath("sample/slip.cds"),
                    "\"Data Sheet file v. 1\"\ngamesystem Dravik\nlevel 1\nversion 244\ntitle \"Slips\"\n"
                    "copyright \"Made for a test.\"\ncat \"Skills\"\n\titem \"Slip\"\n\t\tformula \"x\"\nend\ngenric\nend\n");
        QVERIFY(shell.frame->onCommand(CmdLoadDataSheet));
        LoadDataSheetDialog* window = loadDataSheetWindow();
        QVERIFY(window);
        window->dataSheets()->setCurrentItem(rowNamed(window, "slip.cds"));

        // Every box of the read is answered; each notes whether the splash was showing meanwhile.
        struct Seen {
            QStringList texts;
            int underSplash = 0;
            bool active = true;
        };
        auto seen = std::make_shared<Seen>();
        std::function<void()> answer = [seen, &answer] {
            whenModalShows([seen, answer](QDialog* dialog) {
                if (!seen->active)
                    return;
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (widget->objectName() == QLatin1String("dataSheetSplash") && widget->isVisible())
                        ++seen->underSplash;
                QStringList labels;
                for (QLabel* label : dialog->findChildren<QLabel*>())
                    labels << label->text();
                seen->texts << labels.join(QLatin1Char(' '));
                if (seen->texts.size() == 1)
                    saveScreenshot(dialog, "data_sheet_read_message");
                answer();
                dialog->accept();
            });
        };
        answer();
        window->onCommand(LoadDataSheetDialog::LoadId);
        seen->active = false;
        setHost(previous);
        QVERIFY(!findOpenDataSheet("slip.cds", nullptr));
        QVERIFY2(!seen->texts.isEmpty() && seen->texts.front().contains(QStringLiteral("genric")),
                 qPrintable(seen->texts.join(QLatin1Char('|'))));
        QCOMPARE(seen->underSplash, 0);
        // The splash was there before the slip and is gone after the read.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(widget->objectName() != QLatin1String("dataSheetSplash") || !widget->isVisible());
    }

    // A data sheet that does not read is told of once in an update of three open sheets, and each
    // sheet's part says why its items have no master; none is saved. A data sheet the user unloaded
    // and a sheet names is loaded again by the update, and its part says so.
    void anUpdateTellsOfADataSheetThatDoesNotReadOnceAndOfOneItLoads() {
        QString cds = source_.filePath("sample/hearth.cds");
        QString lore = source_.filePath("sample/hearth_lore.cds");
        writePacked(cds, Hearth);
        writePacked(lore, "\"Data Sheet file v. 1\"\ngamesystem Hearth\nlevel 1\nversion 244\ncat \"Lore\"\n"
                          "\titem \"Runes\"\n\t\tcost 1\nend\nend\n");
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(cds.toStdString(), "hearth.cds"));
        QStringList sheets;
        for (const char* name : {"brenna.chr", "dunmar.chr", "carys.chr"}) {
            QString path = source_.filePath(QStringLiteral("sample/Examples/") + QLatin1String(name));
            QVERIFY(makeHearthCharacter(path));
            sheets << path;
        }
        // The last names the lore sheet too.
        {
            auto sheet = loadSheetFile(sheets[2].toStdString());
            QVERIFY(sheet);
            addDataFileRef(*sheet, "hearth_lore.cds");
            QVERIFY(saveSheet(*sheet, sheets[2].toStdString()));
        }
        for (const QString& path : sheets)
            QVERIFY(openPath(path));
        QVERIFY(findOpenDataSheet("hearth_lore.cds", nullptr));
        QVERIFY(unloadDataSheet("Hearth", "hearth_lore.cds"));

        writePacked(cds, hearth({{"\titem \"Oathbound\"", "\tcta \"Birth\"\n\titem \"Oathbound\""}}));
        shell.host.messages.clear();
        QVERIFY(!loadDataSheet(cds.toStdString(), "hearth.cds"));
        QCOMPARE(shell.host.messages.size(), size_t(1));
        const QString box = QString::fromStdString(shell.host.messages[0].text);
        QVERIFY2(box.contains(QStringLiteral("Unexpected token: cta")), qPrintable(box));
        QVERIFY(!findOpenDataSheet("hearth.cds", nullptr));
        std::vector<QByteArray> before;
        for (const QString& path : sheets)
            before.push_back(fileBytes(path));

        shell.host.messages.clear();
        QString report = runUpdate(shell, {}, {});
        int told = report.count(QStringLiteral("Unexpected token: cta"));
        for (const MessageRequest& message : shell.host.messages)
            told += QString::fromStdString(message.text).count(QStringLiteral("Unexpected token: cta"));
        QVERIFY2(told == 1, qPrintable(report));
        QCOMPARE(report.count(QStringLiteral(
                     "\nThe data sheet hearth.cds could not be read: the sheet's items from it have no master item.\n")),
                 3);
        QCOMPARE(report.count(QStringLiteral(
                     "\nLoaded hearth_lore.cds, which the sheet names: it stays loaded, since the sheet still names it.\n")),
                 1);
        QVERIFY2(report.indexOf(QStringLiteral("Loaded hearth_lore.cds")) > report.indexOf(QStringLiteral("carys.chr:")),
                 qPrintable(report));
        QVERIFY(findOpenDataSheet("hearth_lore.cds", nullptr));
        for (size_t i = 0; i < before.size(); ++i)
            QCOMPARE(fileBytes(sheets[static_cast<qsizetype>(i)]), before[i]);
    }

    // An open sheet names a data sheet the user unloaded, none of whose items and values it holds
    // (its items went into another data sheet, and its file was left in the folder): the update
    // loads it to tell, the sheet stops naming it, and it is unloaded again, as the report says.
    // Select Item offers none of its items, and the reopened sheet loads nothing.
    void anUpdateUnloadsAgainADataSheetTheUserUnloadedThatTheSheetTakesNothingFrom() {
        QString cds = source_.filePath("sample/hearth.cds");
        QString lore = source_.filePath("sample/hearth_lore.cds");
        writePacked(cds, Hearth);
        writePacked(lore, "\"Data Sheet file v. 1\"\ngamesystem Hearth\nlevel 1\nversion 244\ncat \"Lore\"\n"
                          "\titem \"Runes\"\n\t\tcost 1\nend\nend\n");
        ShellFixture shell(sourceSetup());
        QVERIFY(loadDataSheet(cds.toStdString(), "hearth.cds"));
        QString path = source_.filePath(QStringLiteral("sample/Examples/brenna.chr"));
        QVERIFY(makeHearthCharacter(path));
        {
            auto sheet = loadSheetFile(path.toStdString());
            QVERIFY(sheet);
            addDataFileRef(*sheet, "hearth_lore.cds");
            QVERIFY(saveSheet(*sheet, path.toStdString()));
        }
        QVERIFY(openPath(path));
        QVERIFY(findOpenDataSheet("hearth_lore.cds", nullptr));
        QVERIFY(unloadDataSheet("Hearth", "hearth_lore.cds"));

        shell.host.messages.clear();
        QString report = runUpdate(shell, {}, {});
        QVERIFY2(report.contains(QStringLiteral(
                     "\nUnloaded hearth_lore.cds again, which the sheet named: it was loaded to read the sheet, and "
                     "none of the sheet's items and values come from it.\n")),
                 qPrintable(report));
        QVERIFY2(!report.contains(QStringLiteral("Loaded hearth_lore.cds")), qPrintable(report));
        QVERIFY(!findOpenDataSheet("hearth_lore.cds", nullptr));
        QVERIFY(findOpenDataSheet("hearth.cds", nullptr));
        std::vector<FileInfo*> open = openSheets();
        QCOMPARE(open.size(), size_t(1));
        for (const DataFileRef* ref = open[0]->dataFiles; ref; ref = ref->next)
            QVERIFY2(!equalsNoCase(ref->name, "hearth_lore.cds"), ref->name.c_str());
        auto reread = loadSheetFile(path.toStdString());
        QVERIFY(reread);
        for (const DataFileRef* ref = reread->dataFiles; ref; ref = ref->next)
            QVERIFY2(!equalsNoCase(ref->name, "hearth_lore.cds"), ref->name.c_str());
        QVERIFY(!findOpenDataSheet("hearth_lore.cds", nullptr));
    }

    // An update opens the sheets it changed again, and the window the user was in stays in front
    // with its field: what is typed next goes there, not into the sheet updated. When that sheet
    // was the one in front, its new window is, the same field with the caret and what was typed
    // in it before kept.
    void theWindowInFrontStaysInFrontAfterAnUpdate() {
        ShellFixture shell(sourceSetup());
        struct Case {
            const char* updated;  // the sheet ticked
            const char* front;    // the sheet in front before, its Player field with the caret
            bool frontReplaced;
        };
        const Case cases[] = {
            {"wenna_ash.chr", "osric_fenmoor.chr", false},
            {"wenna_ash.chr", "wenna_ash.chr", true},
        };
        for (const Case& c : cases) {
            for (MdiChild* child : shell.children())
                child->destroyWindow();
            ShellFixture::settle();
            // Fresh files each round: the update saved the last round's.
            QDir examples(source_.filePath("sample/Examples/Dravik"));
            QDir sample(QStringLiteral(SCRIVAN_SAMPLE_DIR "/Examples/Dravik"));
            for (const char* name : {"osric_fenmoor.chr", "tamsin_reedwater.chr", "wenna_ash.chr"}) {
                QString file = QString::fromLatin1(name);
                examples.remove(file);
                QVERIFY(QFile::copy(sample.filePath(file), examples.filePath(file)));
            }
            QPointer<SheetWindow> front;
            for (const char* name : {"osric_fenmoor.chr", "tamsin_reedwater.chr", "wenna_ash.chr"}) {
                SheetWindow* opened = openPath(examples.filePath(QString::fromLatin1(name)));
                QVERIFY(opened);
                if (std::string(name) == c.front)
                    front = opened;
            }
            raiseChildWindow(front);
            ShellFixture::settle();
            auto* player = controlNamed<QLineEdit>(front, "PlayerName");
            QVERIFY(player);
            player->setFocus();
            QTest::keyClick(player, Qt::Key_End);
            QTest::keyClicks(player, "O");
            QString typed = player->text();

            QString report;
            std::string frontUnderReport;
            whenModalShows([&](QDialog* dialog) {
                auto* chooser = qobject_cast<UpdateSheetsDialog*>(dialog);
                QVERIFY(chooser);
                for (int row = 0; row < chooser->openSheetList()->count(); ++row)
                    if (chooser->openSheetList()->item(row)->text().startsWith(QLatin1String(c.updated)))
                        chooser->openSheetList()->item(row)->setCheckState(Qt::Checked);
                whenReportShows([&](QDialog* shown) {
                    if (MdiChild* under = shell.frame->activeChild())
                        frontUnderReport = under->sheet()->name.str();
                    report = shown->findChild<QPlainTextEdit*>()->toPlainText();
                    shown->accept();
                });
                controlWithId<QPushButton>(chooser, UpdateSheetsDialog::UpdateId)->click();
            });
            QVERIFY(shell.frame->onCommand(CmdUpdateCharacterSheets));
            ShellFixture::settle();
            shell.frame->activateWindow();
            ShellFixture::settle();
            QVERIFY2(report.startsWith(QLatin1String(c.updated)) &&
                         report.contains(QLatin1String("Brought up to date")),
                     qPrintable(report));
            // The report came over the window the user was in.
            QCOMPARE(frontUnderReport, std::string(c.front));
            MdiChild* active = shell.frame->activeChild();
            QVERIFY(active);
            QCOMPARE(active->sheet()->name.str(), std::string(c.front));
            QCOMPARE(front.isNull(), c.frontReplaced);
            // The same field has the caret, in the new window when the sheet was opened again.
            player = controlNamed<QLineEdit>(active, "PlayerName");
            QCOMPARE(QApplication::focusWidget(), player);
            QCOMPARE(player->text(), typed);
            QTest::keyClicks(QApplication::focusWidget(), "D");
            QVERIFY(player->text().endsWith(QLatin1String("D")));
            for (FileInfo* sheet : openSheets())
                if (sheet != active->sheet())
                    QVERIFY(!fieldNamed(sheet, 0, "PlayerName")->text.ends_with('D'));
        }
    }

    // The open template brought up to date (or the update stopped before it, or after a data sheet
    // went out), then both data sheets unloaded and the template saved: what opens again from the
    // file has the definitions the open sheet shows, each the sheet's own or a data sheet's as it
    // was, and none of a data sheet's is written as the sheet's own.
    void aTemplateUpdatedThenLeftByItsDataSheetsOpensAgainAsItWas_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("not updated") << QString();
        QTest::newRow("updated") << QStringLiteral("update");
        QTest::newRow("updated with the gear out") << QStringLiteral("gear out, update");
        QTest::newRow("updated twice, the gear out between") << QStringLiteral("update, gear out, update");
    }
    void aTemplateUpdatedThenLeftByItsDataSheetsOpensAgainAsItWas() {
        QFETCH(QString, before);
        ShellFixture shell(sourceSetup());
        QVERIFY(findOpenDataSheet("dravik.mds", nullptr) && findOpenDataSheet("dravik_gear.cds", nullptr));
        QString path = source_.filePath("sample/dravik_v2.cst");
        QVERIFY(openPath(path));
        for (const QString& step : before.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("update"))
                runUpdate(shell, {}, {});
            else
                QVERIFY(unloadDataSheet("Dravik", "dravik_gear.cds"));
        }
        for (const char* name : {"dravik_gear.cds", "dravik.mds"})
            if (findOpenDataSheet(name, nullptr))
                QVERIFY(unloadDataSheet("Dravik", name));
        QCOMPARE(openSheets().size(), size_t(1));
        FileInfo* sheet = openSheets().front();
        auto definitions = [](const FileInfo& of) {
            std::map<std::string, std::string> made;
            for (const Definition* d = of.definitions; d; d = d->next)
                made[d->name] = d->text + ((d->dataSheetTag == 0 || (d->flags & DefinitionScriptAdded))
                                               ? " (own)" : " (a data sheet's)");
            return made;
        };
        std::map<std::string, std::string> shown = definitions(*sheet);
        QVERIFY(shown.count("StartBudget") && shown.count("CarryBase"));
        QVERIFY(saveSheet(*sheet, path.toStdString()));
        auto payload = writeSheetPayload(*sheet, TokenForm::Text);
        QVERIFY(payload);
        for (const auto& [name, text] : shown)
            if (text.ends_with(" (a data sheet's)"))
                QVERIFY2(payload->find("\"" + name + "\"") == std::string::npos, name.c_str());
        auto again = loadSheetFile(path.toStdString());
        QVERIFY(again);
        std::map<std::string, std::string> read = definitions(*again);
        for (const auto& [name, text] : shown)
            QVERIFY2(read[name] == text, (name + ": shown " + text + ", read " + read[name]).c_str());
        QCOMPARE(read.size(), shown.size());
    }

private:
    ShellSetup sourceSetup() {
        ShellSetup setup;
        setup.sourceDirectory = source_.filePath("sample");
        return setup;
    }

    QTemporaryDir source_;
};

QTEST_MAIN(DataSheetCommandsTest)
#include "data_sheet_commands_test.moc"
