// Converting sheets: the sample's external converter run on a plain character list (the sheet it
// makes, its failure and time-out boxes, the temporary files, the first save), and File > Convert
// through the Convert Character Sheet dialog.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <algorithm>
#include <functional>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "files/paths.h"
#include "files/recent_files.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/conversion_template_dialog.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/shell/external_converters.h"
#include "gui/platform/list_row_painter.h"
#include "gui/windows/list_views.h"
#include "gui/windows/sheet_commands.h"
#include "script/converters.h"
#include "sheet/sheet_lookup.h"
#include "rules/list_operations.h"
#include "sheet/sheet_reader.h"
#include "screenshot_support.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Finds a dialog's control by its id. The result is null when the dialog is no DialogObject or the
// item is not a T, and the callers use it unchecked, so a wrong id or type crashes the test
// instead of failing a check.
template <typename T>
T* control(QDialog* dialog, int id) {
    auto* object = qobject_cast<DialogObject*>(dialog);
    return object ? qobject_cast<T*>(object->getItem(id)) : nullptr;
}

// An entry's index is its widget row, so callers can pass indexOf() of the result to
// setCurrentRow(). A text that is not there gives -1, which leaves no row current.
QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// The text of a missing field differs from that of an empty one, so a failed QCOMPARE tells the
// two cases apart.
QString fieldText(FileInfo* sheet, int dialog, const char* name) {
    DialogField* field = fieldNamed(sheet, dialog, name);
    return field ? QString::fromStdString(field->text) : QStringLiteral("(no field)");
}

QString currentText(QListWidget* list) { return list->currentItem() ? list->currentItem()->text() : QString(); }

// The object name is tested before the title, so another kind of child window with the same title
// is passed over. The title must match in full, and null means that no such sheet is open.
SheetWindow* sheetTitled(const QString& title) {
    for (MdiChild* child : mdiChildren())
        if (child->objectName() == QLatin1String("MdiCharsheetChild") && child->windowTitle() == title)
            return qobject_cast<SheetWindow*>(child);
    return nullptr;
}

// The converter files left in the temporary folder.
QStringList temporaryLeftovers() {
    return QDir(QString::fromStdString(getTempFolder())).entryList({"qr*", "er*"}, QDir::Files);
}

// A failed QVERIFY here returns from this helper only: the failure is recorded, but the calling
// test runs on. The file is closed when the helper returns, so its whole text is on disk before a
// converter reads or runs it.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

// Each test builds its own ShellFixture, but they share one copy of the sample, made by the first
// call of privateSource(). A test that adds a file to that copy has to take it away again, or the
// later tests see it. The slots run in the order they are declared.
class ConvertersTest : public QObject {
    Q_OBJECT
    // The tests look for the converters' leftovers in the temporary folder, which is the data
    // folder's: a copy of the sample of this program's own, so no other test running beside it
    // leaves its files there.
    QTemporaryDir source_;
    // Copies the sample on the first call; later calls find the folder and reuse it as the earlier
    // tests left it. A failed copy ends the program through qFatal, since QVERIFY cannot be used
    // in a function that returns a value.
    ShellSetup privateSource() {
        QString sample = source_.filePath(QStringLiteral("sample"));
        if (!QFileInfo(sample).isDir()) {
            if (!copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample))
                qFatal("the sample could not be copied");
            // Not what earlier runs left in the sample's own temporary folder.
            QDir(QDir(sample).filePath(QString::fromUtf8(TempFolderName.data(), TempFolderName.size()))).removeRecursively();
        }
        ShellSetup setup;
        setup.sourceDirectory = sample;
        return setup;
    }

private slots:
    // First: the time-out is read once per run of the program.
    void aConverterThatTakesTooLongIsEndedWithAMessage() {
        ShellFixture shell(privateSource());
        QVERIFY(shell.store->write(std::string(setting::MainSection), "ConversionWait", "2"));
        QTemporaryDir data;
        // With exec, sleep takes over the shell's process, so ending the converter ends the
        // sleeper itself and leaves no child running for the rest of the 30 seconds.
        writeFile(data.filePath("slow.sh"), "#!/bin/sh\nexec sleep 30\n");
        // A file made through QFile has no execute permission; the owner's is added so that the
        // script can be started through its #! line.
        QFile::setPermissions(data.filePath("slow.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The source directory is set for the whole program, so the old one is kept here to be put
        // back after the run. The converter names its application as plain slow.sh, which lies in
        // the test's own folder.
        std::string previous = sourceDirectory();
        setSourceDirectory(data.path().toStdString());
        Converter slow{"*.slow", "", "slow.sh", "Slow lists", ""};
        // The converter sleeps half the default wait and then ends well: only a wait of two
        // seconds, read from the setting, gives the message below.
        QVERIFY(!runConverter(shell.frame.get(), data.filePath("x.slow").toStdString(), slow));
        // Listed while the source directory is still the one the converter ran under, since the
        // temporary folder goes with the data folder.
        QStringList left = temporaryLeftovers();
        // Put back ahead of the comparisons below: a failed QCOMPARE returns from the test at once
        // and would leave the later tests with this folder.
        setSourceDirectory(previous);
        QCOMPARE(shell.host.messages.back().caption, std::string("Conversion Error"));
        QCOMPARE(shell.host.lastText(), std::string("The conversion utility, slow.sh, is not responding in a timely fashion."));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        // A longer wait set afterwards holds for the next conversion: a converter that takes three
        // seconds ends on its own and its error line is shown.
        QVERIFY(shell.store->write(std::string(setting::MainSection), "ConversionWait", "20"));
        // The converter writes its error line to the file named by its third argument and ends
        // with 1. Its three seconds lie between the two settings: with a wait of 2 it would be cut
        // off with the time-out message, with 20 it ends by itself and its own line is shown.
        writeFile(data.filePath("late.sh"), "#!/bin/sh\nsleep 3\necho 'Took its time.' > \"$3\"\nexit 1\n");
        QFile::setPermissions(data.filePath("late.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setSourceDirectory(data.path().toStdString());
        Converter late{"*.late", "", "late.sh", "Late lists", ""};
        QVERIFY(!runConverter(shell.frame.get(), data.filePath("x.late").toStdString(), late));
        setSourceDirectory(previous);
        QCOMPARE(shell.host.lastText(), std::string("Took its time."));
    }

    void theSampleConverterOpensAPlainListAsASheet() {
        ShellFixture shell(privateSource());
        QTemporaryDir folder;
        // The list is copied to a folder of its own because the sheet's path is made from the
        // list's: tally_reed.ctxt gives tally_reed.chr beside it, which is also where the save
        // below writes.
        QString list = copySample("Examples/Lists/tally_reed.ctxt", folder);
        const Converter* converter = findConverter(list.toStdString());
        QVERIFY(converter);
        QCOMPARE(converter->application, std::string("plain_list.py"));
        openPath(list);
        // The text is asked for only when there is a message, since the description may be
        // evaluated even when the check passes.
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
        SheetWindow* window = sheetTitled(QStringLiteral("tally_reed.chr"));
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        QCOMPARE(QString::fromStdString(sheet->path.str()), QDir(folder.path()).filePath("tally_reed.chr"));
        QCOMPARE(fieldText(sheet, 0, "CharName"), QStringLiteral("Tally Reed"));
        QCOMPARE(fieldText(sheet, 1, "Purse"), QStringLiteral("35"));
        // The recent files name the list that was opened, not the sheet made from it.
        QCOMPARE(QString::fromStdString(recentFiles().at(0)), list);
        QVERIFY2(temporaryLeftovers().isEmpty(), qPrintable(temporaryLeftovers().join(' ')));

        // The first save asks before it replaces a file of the converted sheet's name; later ones do not.
        writeFile(QDir(folder.path()).filePath("tally_reed.chr"), "kept");
        // The answer is queued before the save because the question is put, and answered, inside
        // saveSheetAs().
        shell.host.queueAnswer(ResultYes);
        QVERIFY(saveSheetAs(sheet, window, false));
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(shell.host.lastText(), QDir(folder.path()).filePath("tally_reed.chr").toStdString() +
                                            " already exists.\r\nDo you want to replace it?");
        // The file exists this time too, written by the first save, yet the message count stays at
        // 1: the question belongs to the sheet's first save, not to every save over an existing
        // file.
        QVERIFY(saveSheetAs(sheet, window, false));
        QCOMPARE(shell.host.messages.size(), size_t(1));
        // The file is read back as a character sheet, which shows that the text "kept" really was
        // replaced.
        QCOMPARE(getFileKind(QDir(folder.path()).filePath("tally_reed.chr").toStdString(), nullptr, 0, nullptr),
                 int(FileCharacterSheet));
    }

    void aFailedConversionShowsTheConvertersLine() {
        ShellFixture shell(privateSource());
        QTemporaryDir folder;
        QString list = QDir(folder.path()).filePath("nameless.ctxt");
        // The list has a Player line but no Name line, so the converter itself refuses it; the
        // text in the box below is the converter's own.
        writeFile(list, "Player: Someone\n");
        openPath(list);
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(shell.host.messages.back().caption, std::string("Conversion Error"));
        QCOMPARE(shell.host.lastText(), std::string("The character list names no character (a \"Name:\" line)."));
        QVERIFY(!sheetTitled("nameless.chr"));
        QVERIFY2(temporaryLeftovers().isEmpty(), qPrintable(temporaryLeftovers().join(' ')));
    }

    void convertProposesTheFittingScriptAndConvertsIntoTheChosenTemplate() {
        ShellFixture shell(privateSource());
        SheetWindow* wenna = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(wenna);
        // Filled while the dialog is up and compared after the command returns, when its controls
        // can no longer be relied on.
        QStringList templates, scripts, systems;
        QString proposed, description;
        // Has to be set up before the command is sent: onCommand() does not return until the
        // dialog is ended, which this function does with command 1, the accepting one.
        whenModalShows([&](QDialog* dialog) {
            auto* templateList = control<QListWidget>(dialog, ConversionTemplateDialog::TemplateListId);
            auto* scriptList = control<QListWidget>(dialog, ConversionTemplateDialog::ScriptListId);
            auto* systemList = control<QComboBox>(dialog, ConversionTemplateDialog::GameSystemListId);
            templates = rowsOf(templateList);
            scripts = rowsOf(scriptList);
            for (int i = 0; i < systemList->count(); ++i)
                systems << systemList->itemText(i);
            QCOMPARE(currentText(templateList), QStringLiteral("dravik.cst"));
            // The change of template is what brings up the fitting script, so the proposal and its
            // description are read after this line. The row is looked up by name, so the order of
            // the templates does not matter.
            templateList->setCurrentRow(templates.indexOf("dravik_v2.cst"));
            proposed = currentText(scriptList);
            description = control<QPlainTextEdit>(dialog, ConversionTemplateDialog::ScriptDescriptionId)->toPlainText();
            saveScreenshot(dialog, QStringLiteral("conversion-chooser"));
            qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
        });
        QVERIFY(shell.frame->onCommand(CmdConvert));
        QVERIFY(templates.contains("dravik.cst") && templates.contains("dravik_v2.cst"));
        QCOMPARE(scripts.value(0), QStringLiteral("(None)"));
        QVERIFY(scripts.contains("plain_list.cnv"));
        QCOMPARE(systems, (QStringList{"", "Dravik"}));
        QCOMPARE(proposed, QStringLiteral("dravik_to_v2.cnv"));
        QCOMPARE(description, QStringLiteral("Dravik sheet to the second template"));
        FileInfo* converted = nullptr;
        // Wenna's sheet is the only one opened by the test, so a sheet window other than hers is
        // the converted one.
        for (MdiChild* child : mdiChildren())
            if (auto* window = qobject_cast<SheetWindow*>(child); window && window != wenna)
                converted = window->sheet();
        QVERIFY(converted);
        // The description comes with the chosen template and the name from Wenna's sheet: together
        // they show that the new sheet is built on dravik_v2.cst and filled with the old values.
        QCOMPARE(QString::fromStdString(converted->description), QStringLiteral("Dravik character, second sheet: a lamplighter, ferry-hand or reed-witch of the Lantern Marches."));
        QCOMPARE(fieldText(converted, 0, "CharName"), QStringLiteral("Wenna Ash"));
        QVERIFY(converted->flags & SheetNew);
    }

    // The windows of the converted sheet show its values, not the template's.
    void theConvertedSheetsWindowsShowItsValues() {
        ShellFixture shell(privateSource());
        SheetWindow* tamsin = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(tamsin);
        // Called directly with the template and script named, so no dialog comes up and the test
        // rests on the conversion alone.
        SheetWindow* window = convertSheet(shell.frame.get(), tamsin->sheet(), "dravik_v2.cst", "dravik_to_v2.cnv");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        auto* homeland = controlNamed<QComboBox>(window, "Homeland");
        auto* sworn = controlNamed<QCheckBox>(window, "Sworn");
        QVERIFY(homeland && sworn);
        QCOMPARE(homeland->currentText(), QStringLiteral("Stilt Town"));
        QCOMPARE(sworn->isChecked(), fieldNamed(sheet, 0, "Sworn")->checkState != 0);
        // The comparison above would also pass with both box and field unchecked; this makes sure
        // that a set value was carried over.
        QVERIFY(sworn->isChecked());
        ListWindow* attributes = findList(sheet, "Attributes");
        QStringList items;
        for (ListItem* item = attributes->items; item; item = item->next)
            items << QString::fromStdString(item->name);
        QStringList rows;
        // The names are gathered from the widget's rows, apart from the sheet's own chain of items
        // read above. ListView::of() gives null for a list widget that is no list view, and such a
        // widget is skipped.
        for (QListWidget* widget : window->findChildren<QListWidget*>())
            if (ListView* view = ListView::of(widget); view && view->list() == attributes)
                for (int row = 0; row < widget->count(); ++row)
                    rows << QString::fromStdString(widgetRowItem(widget, row)->name);
        // Without the count, two empty lists would compare equal and the test would pass with
        // nothing shown.
        QCOMPARE(items.size(), 5);
        QCOMPARE(rows, items);
    }

    // The progress window stands through the run: the report of the item left unconverted comes up
    // over it, and it says once what it does and once to wait.
    void theConvertProgressWindowAsksOnceToWait() {
        ShellFixture shell(privateSource());
        SheetWindow* osric = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(osric);
        QStringList lines;
        int progressWindows = 0;
        // The progress window stands only during the run, so it is looked at from inside the
        // report's message. Returning no value leaves the answer to the host.
        shell.host.onMessage = [&](const MessageRequest&) -> std::optional<int> {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("GenerationProgress") && widget->isVisible()) {
                    ++progressWindows;
                    // Splitting at line ends makes one label of two lines and two labels of one
                    // line count alike. A repeated "Please wait." would add a third entry and fail
                    // the comparison below.
                    for (QLabel* label : widget->findChildren<QLabel*>())
                        lines << label->text().split('\n');
                }
            return std::nullopt;
        };
        SheetWindow* converted = convertSheet(shell.frame.get(), osric->sheet(), "dravik_v2.cst", "dravik_to_v2.cnv");
        // The function holds references to lines and progressWindows, which are destroyed before
        // shell because they were declared after it. Clearing it keeps a late message from
        // reaching them.
        shell.host.onMessage = nullptr;
        QVERIFY(converted);
        QCOMPARE(QString::fromStdString(shell.host.lastText()),
                 QStringLiteral("1 item(s) not converted. Added to Advantages list."));
        // Counts each visible progress window at each message, so a second window or a second
        // message during the run would make it 2.
        QCOMPARE(progressWindows, 1);
        QCOMPARE(lines, (QStringList{"Converting character sheet...", "Please wait."}));
    }

    void cancelOrNoTemplateConvertsNothing() {
        ShellFixture shell(privateSource());
        SheetWindow* wenna = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(wenna);
        int before = mdiChildren().size();
        // Command 2 cancels the dialog. The second round accepts it with command 1, but with no
        // template current.
        whenModalShows([](QDialog* dialog) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(2); });
        QVERIFY(shell.frame->onCommand(CmdConvert));
        whenModalShows([](QDialog* dialog) {
            control<QListWidget>(dialog, ConversionTemplateDialog::TemplateListId)->setCurrentRow(-1);
            qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
        });
        QVERIFY(shell.frame->onCommand(CmdConvert));
        // One count covers both rounds: a sheet made by either would raise it.
        QCOMPARE(mdiChildren().size(), before);
    }

    // Unload All Data Sheets reads the converters again: one added to the data folder since the
    // start is offered after it, and one taken away is no longer.
    void unloadAllDataSheetsReadsTheConvertersAgain() {
        ShellSetup setup = privateSource();
        ShellFixture shell(setup);
        QString added = QDir(setup.sourceDirectory).filePath(QStringLiteral("plain_two.csx"));
        // The description and the extension together make the entry looked for below: "Plain two
        // lists" and "*.ptwo" give "Plain two lists (*.ptwo)".
        writeFile(added, "[Conversion]\nExtension=*.ptwo\nApplication=plain_list.py\nDescription=Plain two lists\n"
                         "Template=dravik.cst\nScript=plain_list.cnv\n");
        // The file is already on disk but the shell has started, so the converters in memory do
        // not know it yet. This shows that it is the command that brings it in.
        QVERIFY(!findConverter("x.ptwo"));
        QVERIFY(shell.frame->onCommand(CmdUnloadAllDataSheets));
        const Converter* found = findConverter("x.ptwo");
        QVERIFY(found);
        QCOMPARE(found->description, std::string("Plain two lists"));
        std::vector<std::string> offered = converterOpenFilters();
        QVERIFY(std::find(offered.begin(), offered.end(), "Plain two lists (*.ptwo)") != offered.end());
        // The sample's own converter has to come through the reading again, here and after the
        // removal below.
        QVERIFY(findConverter("x.ctxt"));
        QVERIFY(findGameSystem("Dravik"));  // the start-up data sheets are back

        // Serves the second half of the test and also clears the shared copy of the sample for the
        // tests that follow.
        QVERIFY(QFile::remove(added));
        QVERIFY(shell.frame->onCommand(CmdUnloadAllDataSheets));
        QVERIFY(!findConverter("x.ptwo"));
        QVERIFY(findConverter("x.ctxt"));
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
    }

    // Select Item belongs to the sheet in front: every command that makes a new sheet, which then
    // is in front, closes it, so that no item chosen there goes into the sheet behind.
    void everyCommandThatMakesASheetClosesSelectItem() {
        ShellFixture shell(privateSource());
        SheetWindow* osric = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(osric);
        // Generate Character works from the template and script noted in the sheet in front, so
        // both are set here for the second of the ways below.
        osric->sheet()->generationTemplate = "dravik.cst";
        osric->sheet()->generationScript = "Scripts/dravik_chargen.scp";
        QTemporaryDir folder;
        QString list = copySample("Examples/Lists/tally_reed.ctxt", folder);
        // One way to make a sheet; the name is shown when a check fails, so that the round of the
        // loop can be told.
        struct Way {
            const char* what;
            std::function<void()> make;
        };
        const Way ways[] = {
            {"Convert", [&] {
                 whenModalShows([](QDialog* dialog) {
                     auto* templates = control<QListWidget>(dialog, ConversionTemplateDialog::TemplateListId);
                     templates->setCurrentRow(rowsOf(templates).indexOf("dravik_v2.cst"));
                     qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
                 });
                 shell.frame->onCommand(CmdConvert);
             }},
            {"Generate Character", [&] { shell.frame->onCommand(CmdGenerateCharacter); }},
            {"an external converter", [&] { openPath(list); }},
        };
        for (const Way& way : ways) {
            // The round before left its new sheet in front, so Osric's is raised again: Convert
            // and Generate Character act on the sheet in front.
            raiseChildWindow(osric);
            ListWindowChild* skills = openList(osric->sheet(), "Skills");
            QVERIFY2(skills, way.what);
            skills->onCommand(CmdSelectItem);
            ShellFixture::settle();
            QVERIFY2(selectItemWindow() && selectItemWindow()->isVisible(), way.what);
            // Counted after the Skills window is open, so that window is not taken for the new
            // sheet in the check below.
            int before = mdiChildren().size();
            way.make();
            // The frame active again, as the window manager makes it once Select Item has gone.
            shell.frame->activateWindow();
            ShellFixture::settle();
            QVERIFY2(mdiChildren().size() > before, way.what);
            // A higher count alone does not show which window is in front: the active child has to
            // be a sheet window other than Osric's.
            auto* made = qobject_cast<SheetWindow*>(shell.frame->activeChild());
            QVERIFY2(made && made != osric, way.what);
            QVERIFY2(!selectItemWindow(), way.what);
            // Either is enough: the context has moved on to another sheet, or it still names
            // Osric's but is marked as having no window open.
            QVERIFY2(selectItemContext().sheet != osric->sheet() || !selectItemContext().windowOpen, way.what);
        }
    }
};

// Supplies main() with a QApplication, which the windows need. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(ConvertersTest)
#include "converters_test.moc"
