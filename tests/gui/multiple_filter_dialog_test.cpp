// File > Filter Character Sheets: the dialog lists the game system's filters, enables its controls
// by mode, runs a filter over the listed sheets into one file, a file per sheet or the clipboard,
// lets processed files leave the list, refuses to overwrite a sheet, keeps its settings, and stops
// after the current file at a Close pressed while the filter evaluates.
#include <QtTest>

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QWindow>

#include "base/registry_settings.h"
#include "gui/dialogs/multiple_filter_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/qt_host.h"
#include "screenshot_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

using Dialog = MultipleFilterDialog;

// The order matters to addSheets: Osric comes before Tamsin, so she enters the list through him
// and is then added again by name.
const char* const SampleSheets[] = {"Examples/Dravik/wenna_ash.chr", "Examples/Dravik/osric_fenmoor.chr",
                                    "Examples/Dravik/tamsin_reedwater.chr"};

// A file that cannot be opened gives a marker instead of nothing, so a failed comparison tells a
// missing output from an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QString golden(const char* name) {
    return QDir(QStringLiteral(SCRIVAN_FIXTURES)).filePath(QStringLiteral("filters/golden/") + QLatin1String(name));
}

// The texts from top to bottom, so comparing them checks the order of the list as well as its
// contents.
QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// The dialog's pieces by control id.
struct Controls {
    // Not owned; a Controls is good only while the dialog exists, which is for the length of the
    // steps given to inDialog.
    Dialog* dialog;
    QWidget* item(int id) const { return dialog->getItem(id); }
    // The cast gives null if the id belongs to another kind of control.
    QListWidget* files() const { return qobject_cast<QListWidget*>(item(Dialog::FileListId)); }
    QListWidget* filters() const { return qobject_cast<QListWidget*>(item(Dialog::FilterListId)); }
    QLineEdit* edit(int id) const { return qobject_cast<QLineEdit*>(item(id)); }
    void selectFilter(const char* name) const {
        // A name that is not in the list gives -1, which leaves no current row.
        filters()->setCurrentRow(static_cast<int>(rowsOf(filters()).indexOf(QLatin1String(name))));
    }
    // Clicks instead of setting the checked state, so that handlers of the clicked signal run as
    // they do for a user.
    void mode(int id) const { qobject_cast<QRadioButton*>(item(id))->click(); }
    bool enabled(int id) const { return item(id)->isEnabled(); }
};

// Copies of the sample sheets in the folder, added to the dialog's list (Osric's associated file,
// Tamsin's sheet, comes in before him).
void addSheets(Controls c, const QTemporaryDir& folder, ScriptedHost& host) {
    // The copies are all made before the first is added, because adding Osric looks for Tamsin's
    // sheet in the same folder.
    QStringList copies;
    for (const char* sheet : SampleSheets)
        copies << copySample(sheet, folder);
    for (const QString& copy : copies) {
        int row = c.dialog->addSheetFile(copy.toStdString());
        // The host's last message is put into the failure text, as that is where the reason for a
        // refused sheet would appear.
        QVERIFY2(row != SheetFileList::Failed, qPrintable(copy + QString::fromStdString(" " + host.lastText())));
    }
}

// Opens the dialog from the frame's command and runs the steps inside it; they end by closing it.
void inDialog(FrameWindow& frame, std::function<void(Controls)> steps) {
    // Shows that the steps really ran; without it a dialog that never appeared would let a test
    // pass with nothing checked.
    bool ran = false;
    // Must be queued before the command, which blocks while the dialog is open.
    whenModalShows([&](QDialog* dialog) {
        ran = true;
        steps(Controls{qobject_cast<Dialog*>(dialog)});
        // A failed check inside the steps returns from the steps alone, so control still comes
        // here and the dialog is closed instead of holding up the run. Id 2 is its Close button.
        if (dialog->isVisible())
            qobject_cast<Dialog*>(dialog)->dispatchCommand(2);
    });
    // Returns once the dialog is closed, so code after inDialog can read the files and settings it
    // left behind.
    QVERIFY(frame.onCommand(CmdFilterCharacterSheets));
    QVERIFY(ran);
}

}  // namespace

// Each test has its own shell and temporary folder and works on copies of the sample sheets. It
// drives the dialog inside inDialog by control ids and commands, and compares the written files,
// the clipboard or the saved settings after the dialog has closed.
class MultipleFilterDialogTest : public QObject {
    Q_OBJECT
private slots:
    void controlsFollowTheMode() {
        ShellFixture shell;
        QTemporaryDir folder;
        inDialog(*shell.frame, [&](Controls c) {
            QCOMPARE(c.dialog->objectName(), QStringLiteral("MultipleFilter"));
            QStringList filters = rowsOf(c.filters());
            // Sorted because the order in which the filters are listed is not what is being
            // checked.
            filters.sort();
            QCOMPARE(filters, (QStringList{"dravik_export.flt", "dravik_forum.flt", "dravik_page.flt",
                                           "dravik_roster.flt", "dravik_summary.flt", "dravik_v2_sheet.flt"}));
            QVERIFY(!c.enabled(Dialog::RunId));
            QVERIFY(!c.enabled(Dialog::RemoveId));
            addSheets(c, folder, shell.host);
            // Three rows for three sheets: Tamsin came in with Osric, and adding her again made no
            // second row.
            QCOMPARE(rowsOf(c.files()), (QStringList{"wenna_ash.chr", "tamsin_reedwater.chr", "osric_fenmoor.chr"}));

            // What to expect after clicking a mode: some controls that must be enabled, some that
            // must be disabled, and whether Run is available. The lists need not name all
            // controls.
            struct Case {
                int mode;
                std::vector<int> on, off;
                bool runnable;
            };
            // With the output file and the extension both empty, the two modes that write files
            // cannot run, while printing and the clipboard need neither field.
            const std::vector<Case> cases = {
                {MultiSingleFile, {Dialog::OutputFileId, Dialog::AppendId, Dialog::BrowseId}, {Dialog::ExtensionId, Dialog::AskForTemplateId, Dialog::SamePageId}, false},
                {MultiPerFile, {Dialog::ExtensionId}, {Dialog::OutputFileId, Dialog::BrowseId}, false},
                {MultiPrintTemplate, {Dialog::AskForTemplateId}, {Dialog::FilterListId, Dialog::SamePageId}, true},
                {MultiPrintFilter, {Dialog::SamePageId, Dialog::FilterListId}, {Dialog::PreviewId, Dialog::ExtensionId}, true},
                {MultiClipboard, {Dialog::FilterListId}, {Dialog::OutputFileId, Dialog::SamePageId}, true},
            };
            // Emptied so that Run is off in MultiPerFile whatever extension the dialog started
            // with.
            c.edit(Dialog::ExtensionId)->clear();
            // The modes follow one another in the same dialog, so this also checks that a control
            // is turned off again: OutputFileId is on in the first case and off in the second.
            for (const Case& k : cases) {
                c.mode(k.mode);
                for (int id : k.on)
                    QVERIFY2(c.enabled(id), qPrintable(QStringLiteral("mode %1 control %2").arg(k.mode).arg(id)));
                for (int id : k.off)
                    QVERIFY2(!c.enabled(id), qPrintable(QStringLiteral("mode %1 control %2").arg(k.mode).arg(id)));
                QCOMPARE(c.enabled(Dialog::RunId), k.runnable);
            }
            c.mode(MultiPrintFilter);
            // Preview was off in this mode a moment ago; checking Same Page is what enables it.
            qobject_cast<QAbstractButton*>(c.item(Dialog::SamePageId))->click();
            QVERIFY(c.enabled(Dialog::PreviewId));
            c.mode(MultiSingleFile);
            c.edit(Dialog::OutputFileId)->setText(folder.filePath("party.txt"));
            // The output file's name alone makes Run available, with no further click.
            QVERIFY(c.enabled(Dialog::RunId));
            c.selectFilter("dravik_roster.flt");
            saveScreenshot(c.dialog, QStringLiteral("filter_multiple_filtering"));

            // Remove takes the selected file out.
            c.files()->setCurrentRow(0);
            c.dialog->dispatchCommand(Dialog::RemoveId);
            QCOMPARE(c.files()->count(), 2);
        });
        auto key = openProgramKey();
        // MultiSingleFile was the last mode clicked, and 200 is the number expected to be saved
        // for it.
        QCOMPARE(readSetting(key.get(), setting::MultiFilterType), 200L);
        // Same Page was checked under another mode, and its setting is kept although the mode has
        // changed since.
        QCOMPARE(readSetting(key.get(), setting::MultiFilterSamePage), 1L);
    }

    void aRosterGoesIntoOneFileInSortOrder() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString target = folder.filePath("party.txt");
        inDialog(*shell.frame, [&](Controls c) {
            addSheets(c, folder, shell.host);
            c.mode(MultiSingleFile);
            c.edit(Dialog::OutputFileId)->setText(target);
            c.selectFilter("dravik_roster.flt");
            c.dialog->dispatchCommand(Dialog::RunId);
            QCOMPARE(c.files()->count(), 0);  // every sheet produced output
            // The test never checks Append itself; the run has to leave it checked.
            QVERIFY(c.dialog->isChecked(Dialog::AppendId));
            // A control has focus only in an active window, so the check is waived where the
            // test's window was not activated.
            QVERIFY(c.item(Dialog::SelectFilesId)->hasFocus() || !c.dialog->isActiveWindow());
        });
        // Compares the whole file byte for byte, so the order of the sheets and the line ends
        // count too.
        QCOMPARE(readAll(target), readAll(golden("roster.txt")));
        auto key = openProgramKey();
        QCOMPARE(readSetting(key.get(), setting::MultiFilterFilterName), std::string("dravik_roster.flt"));
        QVERIFY(shell.host.messages.empty());
    }

    void oneFilePerSheetBesideIt() {
        ShellFixture shell;
        QTemporaryDir folder;
        inDialog(*shell.frame, [&](Controls c) {
            addSheets(c, folder, shell.host);
            c.mode(MultiPerFile);
            c.selectFilter("dravik_summary.flt");
            // The sheets' own extension would overwrite them: the run stops, every file stays and
            // the note says that some were not processed.
            c.edit(Dialog::ExtensionId)->setText(QStringLiteral("chr"));
            c.dialog->dispatchCommand(Dialog::RunId);
            QCOMPARE(c.files()->count(), 3);
            // One refusal and one closing note for three sheets: the run ends at the first
            // conflict and does not repeat the message for each file.
            QCOMPARE(shell.host.messages.size(), size_t(2));
            // The path between the brackets lies in a temporary folder and differs from run to
            // run, so only the start and the end are compared.
            QVERIFY(shell.host.messages[0].text.starts_with("Filtered file ("));
            QVERIFY(shell.host.messages[0].text.ends_with(") would overwrite original. Use a different extension."));
            QCOMPARE(shell.host.lastText(), std::string("Some character sheets were not processed."));
            QCOMPARE(shell.host.messages[1].caption, std::string("Note"));
            shell.host.messages.clear();

            // The refused run left the sheets listed, so a new extension and a second Run are
            // enough to process them.
            c.edit(Dialog::ExtensionId)->setText(QStringLiteral("txt"));
            c.dialog->dispatchCommand(Dialog::RunId);
            QCOMPARE(c.files()->count(), 0);
        });
        // The outputs lie beside the sheets, with txt in place of chr: wenna_ash.chr gives
        // wenna_ash.txt, compared with summary_wenna_ash.txt.
        for (const char* name : {"osric_fenmoor", "tamsin_reedwater", "wenna_ash"})
            QCOMPARE(readAll(folder.filePath(QLatin1String(name) + QStringLiteral(".txt"))),
                     readAll(golden((std::string("summary_") + name + ".txt").c_str())));
        auto key = openProgramKey();
        QCOMPARE(readSetting(key.get(), setting::MultiFilterExtension), std::string("txt"));
    }

    // Close clicked, or the dialog closed by the window manager, while the filter of the first
    // file evaluates: the filter's poll meets it, the dialog takes it between the files, and the
    // run stops there; the other files stay in the list, with no output.
    void closeDuringTheFilterStopsAfterTheCurrentFile_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Close clicked") << QStringLiteral("click");
        QTest::newRow("dialog closed") << QStringLiteral("close");
        QTest::newRow("Space on the focused Close") << QStringLiteral("space");
    }
    void closeDuringTheFilterStopsAfterTheCurrentFile() {
        QFETCH(QString, way);
        bool byWindowManager = way == QLatin1String("close");
        QTemporaryDir source;
        // The samples are copied so that a filter can be added to the game system without touching
        // the originals.
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), source.path()));
        {
            QFile filter(source.filePath("counting.flt"));
            QVERIFY(filter.open(QIODevice::WriteOnly));
            // The 400 passes give the poll time to look while the filter is evaluating, and the
            // last line prints the count, so an evaluation cut short would show in the output.
            filter.write("@gamesystem Dravik\n@description Counting\n@extension .txt\n@assign i = 0\n"
                         "@while i < 400\n@assign i = i + 1\n@endwhile\ncounted %i%\n");
        }
        ShellSetup setup;
        setup.sourceDirectory = source.path();
        ShellFixture shell(setup);
        QTemporaryDir folder;
        inDialog(*shell.frame, [&](Controls c) {
            addSheets(c, folder, shell.host);
            c.mode(MultiPerFile);
            c.edit(Dialog::ExtensionId)->setText(QStringLiteral("txt"));
            c.selectFilter("counting.flt");
            // The program's own host for the run, on a clock the test steps: each look of the
            // filter's poll handles the events, and the press comes in its first look at a file.
            QtHost programHost;
            qint64 now = 0;
            bool pressed = false;
            auto* status = qobject_cast<QLabel*>(c.item(Dialog::StatusId));
            programHost.setClock([&] {
                // Each reading moves the clock on by CancelGraceMs, so the grace time has passed
                // at the next look without any real waiting.
                now += QtHost::CancelGraceMs;
                // Presses once, and not before the status names a file being processed; earlier
                // readings of the clock must not use up the press.
                if (!pressed && status->text().startsWith(QLatin1String("Processing "))) {
                    pressed = true;
                    QWidget* target = byWindowManager ? static_cast<QWidget*>(c.dialog) : c.item(2);
                    if (byWindowManager) {
                        postWindowSystemClose(c.dialog);
                    } else if (way != QLatin1String("click")) {
                        target->setFocus();
                        // The button is clicked when Space is released, so both events are needed.
                        // They are posted, not sent, so they arrive when the poll handles events
                        // and not inside this clock call; postEvent takes ownership of them.
                        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                            QCoreApplication::postEvent(c.dialog->windowHandle(),
                                                        new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier,
                                                                      QStringLiteral(" ")));
                    } else {
                        // The events go to the dialog's window, so the button's centre has to be
                        // given in the dialog's coordinates, and on the screen as well.
                        QPointF at = target->mapTo(c.dialog, target->rect().center());
                        QPointF global = target->mapToGlobal(target->rect().center());
                        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                            QCoreApplication::postEvent(
                                c.dialog->windowHandle(),
                                new QMouseEvent(type, at, global, Qt::LeftButton,
                                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                Qt::NoModifier));
                    }
                }
                return now;
            });
            // The other host is in place just for the run. It is a local of these steps, so the
            // previous one is put back before any check can return early and leave a dangling
            // pointer.
            Host* previous = setHost(&programHost);
            c.dialog->dispatchCommand(Dialog::RunId);
            setHost(previous);
            // Without this, a run in which the press never happened would be harder to tell from
            // one that ignored it.
            QVERIFY(pressed);
            // The press ends the run but not the dialog; inDialog closes it afterwards.
            QVERIFY(c.dialog->isVisible());
            // Three sheets less the one that was finished.
            QCOMPARE(c.files()->count(), 2);
        });
        QStringList outputs = QDir(folder.path()).entryList({QStringLiteral("*.txt")}, QDir::Files);
        QCOMPARE(outputs.size(), 1);
        // The file under way is completed, with all 400 passes, and the filter's line end is
        // written as a carriage return and a line feed.
        QCOMPARE(readAll(folder.filePath(outputs.front())), QByteArray("counted 400\r\n"));
    }

    void theClipboardModePlacesTheJoinedText() {
        ShellFixture shell;
        QTemporaryDir folder;
        // Put there first so that a run that places nothing is noticed.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        FileChoice chosen;
        for (const char* sheet : SampleSheets)
            chosen.paths.push_back(copySample(sheet, folder).toStdString());
        // Queued before the button is pressed, as the scripted host answers the file dialog from
        // its queue.
        shell.host.queueFileChoice(chosen);
        inDialog(*shell.frame, [&](Controls c) {
            c.dialog->dispatchCommand(Dialog::SelectFilesId);
            QCOMPARE(shell.host.fileDialogs.back().title, std::string("Select Files for Filtering"));
            // Osric's associated sheet is also among the chosen files and must not be listed
            // twice.
            QCOMPARE(c.files()->count(), 3);
            c.mode(MultiClipboard);
            c.selectFilter("dravik_roster.flt");
            c.dialog->dispatchCommand(Dialog::RunId);
        });
        // The same expected text as for the single file, so both modes must join the sheets in the
        // same order and with the same line ends.
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), readAll(golden("roster.txt")));
    }
};

QTEST_MAIN(MultipleFilterDialogTest)
#include "multiple_filter_dialog_test.moc"
