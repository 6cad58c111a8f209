// The Qt side of the foundation services: the settings store over QSettings and the file dialogs.
#include <QtTest>

#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <functional>

#include "base/registry_settings.h"
#include "gui/platform/path_display.h"
#include "gui/platform/qsettings_store.h"
#include "gui/platform/qt_host.h"
#include "gui/print/printer_access.h"
#include "hang_guard.h"

using namespace scrivan;

namespace {

// Runs the action on the file dialog once it is the active modal window, looking again every
// 10 ms (each look schedules the next, so nothing keeps itself alive) until it shows.
void whenFileDialogShows(std::function<void(QFileDialog*)> action, QDeadlineTimer limit = test::hangGuard(),
                         int delayMs = 0) {
    // The first look is a zero timer, so it runs once an event loop turns, usually the one the
    // modal dialog starts itself. Callers therefore call this before the blocking call that opens
    // the dialog. Action and limit are captured by value because the timer fires after this
    // function has returned. Once the limit has expired no further look is scheduled and the
    // action is not run.
    QTimer::singleShot(delayMs, [action, limit] {
        // The cast gives null when no modal window is up or when another kind, such as a print
        // dialog, is in front; both count as not yet there.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            action(dialog);
        else if (!limit.hasExpired())
            whenFileDialogShows(action, limit, 10);
    });
}

// Creates an empty file, or empties one that exists; the destructor closes it. A failing QVERIFY
// records the failure and returns from this helper only, so the calling test goes on.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// QtTest runs each private slot as a test of its own. The tests that need files make their own
// temporary folder, and no test relies on what an earlier one left behind.
class PlatformServicesTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the store from two sides: what it writes is read back through plain QSettings to pin
    // the layout in the file, and then through a second store to pin its lookup rules.
    void settingsRoundTripThroughTheIniFile() {
        QTemporaryDir dir;
        QString ini = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The scope ends the writing store before the file is opened again, so the checks
            // below do not lean on the object that did the writing.
            QSettingsStore store(ini);
            QVERIFY(store.write("Rules\\Dravik", "Armour", "1"));
            QVERIFY(store.write("Preferences", "showTipWindow", "0"));
            // A backslash divides groups in the section as well as in the name: "AltFormat" with
            // "Dravik\Skills" lands at AltFormat/Dravik/Skills, just as "Rules\Dravik" with
            // "Armour" lands at Rules/Dravik/Armour.
            QVERIFY(store.write("AltFormat", "Dravik\\Skills", "Short"));
            QVERIFY(store.write("Recent Files", "File0", "/home/me/hero.chr"));
            // An empty value is a stored value. It is read back below as an empty string, while a
            // name that was not written gives no value at all.
            QVERIFY(store.write("scrivan", "curDir", ""));
        }
        QSettings raw(ini, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Rules/Dravik/Armour")).toString(), QStringLiteral("1"));
        QCOMPARE(raw.value(QStringLiteral("AltFormat/Dravik/Skills")).toString(), QStringLiteral("Short"));

        QSettingsStore store(ini);
        // Section and name are matched without regard to case. The fallback "missing" differs from
        // every expected value, so a failed lookup cannot pass as a match, not even for the empty
        // curDir.
        QCOMPARE(store.read("rules\\DRAVIK", "armour").value_or("missing"), std::string("1"));
        QCOMPARE(store.read("Preferences", "ShowTipWindow").value_or("missing"), std::string("0"));
        QCOMPARE(store.read("Recent Files", "File0").value_or("missing"), std::string("/home/me/hero.chr"));
        QCOMPARE(store.read("scrivan", "curDir").value_or("missing"), std::string());
        QVERIFY(!store.read("scrivan", "missing").has_value());

        // A write in another case replaces the stored setting instead of adding a second one.
        QVERIFY(store.write("preferences", "SHOWTIPWINDOW", "1"));
        QSettings again(ini, QSettings::IniFormat);
        again.beginGroup(QStringLiteral("Preferences"));
        // One key is left, in the spelling of the first write, holding the value of the second:
        // "showTipWindow" with "1", although the write said "SHOWTIPWINDOW".
        QCOMPARE(again.childKeys(), QStringList{QStringLiteral("showTipWindow")});
        QCOMPARE(again.value(QStringLiteral("showTipWindow")).toString(), QStringLiteral("1"));
        again.endGroup();
        // Removing ignores case too, and afterwards the setting reads as absent, not as empty.
        QVERIFY(store.remove("PREFERENCES", "showtipwindow"));
        QVERIFY(!store.read("Preferences", "showTipWindow").has_value());
    }

    void settingsFunctionsWorkOverTheStore() {
        QTemporaryDir dir;
        QSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
        // The settings functions reach the store through a global pointer. The store here is a
        // local object, so the previous one is put back before the test ends; otherwise the
        // pointer would outlive what it points to.
        SettingsStore* previous = setSettingsStore(&store);
        {
            // The key is opened after the store is installed and closed before it is replaced, so
            // its whole life falls within that of the store it works on.
            std::unique_ptr<ProgramKey> key = openProgramKey();
            QVERIFY(writeSetting(key.get(), setting::MaxUndo, 75));
            QCOMPARE(readSetting(key.get(), setting::MaxUndo), 75L);
            // The ini file is new and ConversionWait was not written, so the 60 is the setting's
            // default, whereas the 75 above comes from the file. Both are long literals because
            // QCOMPARE wants the same type on both sides.
            QCOMPARE(readSetting(key.get(), setting::ConversionWait), 60L);
            closeProgramKey(key);
        }
        setSettingsStore(previous);
    }

    void numberSeparatorsComeFromTheLocaleUnlessStored() {
        QTemporaryDir dir;
        QSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
        QLocale system = QLocale::system();
        // Nothing is stored yet, so the answer comes from the system locale. Comparing whole
        // optionals makes a missing value fail as well as a wrong one.
        QCOMPARE(store.read("intl", "sDecimal"), std::optional<std::string>(system.decimalPoint().toStdString()));
        QCOMPARE(store.read("INTL", "sthousand"), std::optional<std::string>(system.groupSeparator().toStdString()));
        // The value depends on the machine the test runs on, so just its presence is checked.
        QVERIFY(store.read("intl", "iMeasure").has_value());
        // A stored value wins over the locale: after this write the decimal separator reads ";"
        // whatever the system uses.
        QVERIFY(store.write("intl", "sDecimal", ";"));
        QCOMPARE(store.read("intl", "sDecimal"), std::optional<std::string>(";"));
        // The fallback covers particular names, not the whole "intl" section: a name without one
        // reads as absent, like any other missing setting.
        QVERIFY(!store.read("intl", "sList").has_value());
    }

    void pathsAreShortenedToTheWindowsWidth() {
        QWidget window;
        std::string path = "/home/player/games/dravik/characters/hero.chr";
        // The widths are measured in the window's own font, so the expected results hold for
        // whatever font the machine gives it.
        QFontMetrics metrics(window.font());
        int full = metrics.horizontalAdvance(QString::fromStdString(path));
        // A width that equals the text's exactly still fits, so the path comes back whole.
        QCOMPARE(fitPathToWindow(&window, full, path), QString::fromStdString(path));
        // One pixel less and the folder next to the file name gives way to "...": "characters"
        // goes, while the leading folders and the file name stay.
        QString shorter = fitPathToWindow(&window, full - 1, path);
        QCOMPARE(shorter, QStringLiteral("/home/player/games/dravik/.../hero.chr"));
        // Ten pixels are too few for any form. The shortening stops at the first folder and the
        // file name, and returns that even though it is wider than asked.
        QString shortest = fitPathToWindow(&window, 10, path);
        QCOMPARE(shortest, QStringLiteral("/home/.../hero.chr"));
    }

    void saveDialogFollowsTheFileTypeWithTheExtension() {
        QTemporaryDir dir;
        QtHost host;
        FileDialogRequest request;
        request.kind = FileDialogKind::Save;
        request.title = "Save Character Sheet";
        request.folder = dir.path().toStdString();
        request.fileName = "notes";  // without an extension: the type gives it one
        request.filters = {{"Text Files", "*.txt"}, {"Character Templates", "*.cst;*.chr"}};
        QString title;
        // The answer is arranged first because chooseFile blocks until the dialog closes.
        // Capturing by reference works since the action runs inside that call, while the locals
        // are still alive.
        whenFileDialogShows([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // Setting the index from code does not emit the activated signals, which stand for a
            // choice by the user, so the test emits them itself.
            types->setCurrentIndex(1);
            emit types->activated(1);  // as when the user picks the entry
            emit types->textActivated(types->itemText(1));
            // accept is a protected slot of QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        FileChoice choice = host.chooseFile(request);
        QCOMPARE(title, QStringLiteral("Save Character Sheet"));
        QCOMPARE(choice.paths.size(), size_t(1));
        // The chosen type has two patterns, "*.cst;*.chr", and the first supplies the extension:
        // "notes" becomes "notes.cst".
        QCOMPARE(QFileInfo(QString::fromStdString(choice.paths[0])).fileName(), QStringLiteral("notes.cst"));
        // The index counts from 0, so 1 is the second type, the one picked in the dialog and not
        // the one it opened with.
        QCOMPARE(choice.filterIndex, 1);
    }

    // A type whose pattern has a wildcard extension ("*.*") never puts a wildcard on the proposed
    // name: the file's own name is proposed, stays when that type is picked again, and is saved.
    void saveDialogNeverGivesTheNameAWildcard() {
        QTemporaryDir dir;
        QtHost host;
        FileDialogRequest request;
        request.kind = FileDialogKind::Save;
        request.title = "Save As";
        // A whole path is given here and no folder; the dialog is expected to propose just the
        // last part, "dravik_roster.flt".
        request.fileName = dir.filePath(QStringLiteral("dravik_roster.flt")).toStdString();
        request.filters = {{"Text File", "*.*"}, {"Text Files", "*.txt"}, {"All Files (*.*)", "*.*"}};
        QString proposed, afterAll, afterText, backToFirst;
        QStringList types;
        whenFileDialogShows([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* typeBox = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            proposed = name->text();
            types = dialog->nameFilters();
            // The order matters. Type 2 has a wildcard and leaves ".flt", type 1 turns it into
            // ".txt", and type 0, again a wildcard, keeps ".txt" instead of going back to the
            // original extension.
            for (int index : {2, 1, 0}) {
                typeBox->setCurrentIndex(index);
                emit typeBox->activated(index);
                emit typeBox->textActivated(typeBox->itemText(index));
                (index == 2 ? afterAll : index == 1 ? afterText : backToFirst) = name->text();
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
        FileChoice choice = host.chooseFile(request);
        // "*.*" is shown as "*", and the third type, whose name already carries "(*.*)", shows its
        // pattern once and not twice.
        QCOMPARE(types, (QStringList{"Text File (*)", "Text Files (*.txt)", "All Files (*)"}));
        QCOMPARE(proposed, QStringLiteral("dravik_roster.flt"));
        QCOMPARE(afterAll, QStringLiteral("dravik_roster.flt"));
        QCOMPARE(afterText, QStringLiteral("dravik_roster.txt"));
        QCOMPARE(backToFirst, QStringLiteral("dravik_roster.txt"));
        QCOMPARE(choice.paths.size(), size_t(1));
        QCOMPARE(QFileInfo(QString::fromStdString(choice.paths[0])).fileName(), QStringLiteral("dravik_roster.txt"));
    }

    // The typed text is one name, double quotes and all (the dialog would read the quoted part as
    // the name of another file, and replace that file); a name that would replace a file, with the
    // extension the type gives it too, is asked about first: No keeps the dialog and the file.
    void saveDialogTakesTheTypedTextAsOneName() {
        QTemporaryDir dir;
        QFile other(dir.filePath(QStringLiteral("Αλέξανδρος.chr")));
        // Opening must come first, which && guarantees; 11 is the number of bytes in "other
        // sheet". The same text is compared at the end to show that the file was left alone.
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("other sheet") == 11);
        other.close();
        // This name contains the first file's name in double quotes, so a dialog that split at the
        // quotes would hit the wrong file. Typed with or without ".chr", it is the existing file
        // that must raise the question.
        touch(dir.filePath(QStringLiteral("Copy of \"Αλέξανδρος\" again.chr")));
        QtHost host;
        FileDialogRequest request;
        request.kind = FileDialogKind::Save;
        request.title = "Save Character Sheet";
        request.folder = dir.path().toStdString();
        request.filters = {{"Character Sheets", "*.chr"}};
        request.defaultExtension = "chr";
        // Types the name and accepts; a question that comes is answered with the button, and after
        // a No the dialog is cancelled.
        auto save = [&](const QString& typed, QMessageBox::StandardButton button, QString* asked) {
            whenFileDialogShows([=](QFileDialog* dialog) {
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                // Queued before accept, because a question runs its own event loop inside accept
                // and this timer has to fire there. Without a question no message box is found and
                // nothing is done. With the dialog as context the call is dropped if the dialog is
                // destroyed first.
                QTimer::singleShot(0, dialog, [=] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box)
                        return;
                    *asked = box->text();
                    box->button(button)->click();
                    // After a No the file dialog stays open, so it has to be rejected for
                    // chooseFile to return.
                    if (button == QMessageBox::No)
                        dialog->reject();
                });
                QMetaObject::invokeMethod(dialog, "accept");
            });
            FileChoice choice = host.chooseFile(request);
            return choice.paths.empty() ? QString() : QFileInfo(QString::fromStdString(choice.paths[0])).fileName();
        };
        // Where no question is expected the button is No on purpose: an unexpected question would
        // then give an empty result instead of the saved name. The second case ends in a blank,
        // which is kept, so ".chr" follows it. The last one shows the extension added before the
        // check for an existing file.
        struct Case { QString typed; QMessageBox::StandardButton button; QString saved, asked; } cases[] = {
            {QStringLiteral("Copy of \"Αλέξανδρος\" by me.chr"), QMessageBox::No,
             QStringLiteral("Copy of \"Αλέξανδρος\" by me.chr"), QString()},
            {QStringLiteral("Νέος \"ήρωας\" O'Brien 🐉 "), QMessageBox::No, QStringLiteral("Νέος \"ήρωας\" O'Brien 🐉 .chr"),
             QString()},
            {QStringLiteral("Copy of \"Αλέξανδρος\" again"), QMessageBox::No, QString(),
             QStringLiteral("Copy of \"Αλέξανδρος\" again.chr already exists.\nDo you want to replace it?")},
            {QStringLiteral("Copy of \"Αλέξανδρος\" again.chr"), QMessageBox::Yes,
             QStringLiteral("Copy of \"Αλέξανδρος\" again.chr"),
             QStringLiteral("Copy of \"Αλέξανδρος\" again.chr already exists.\nDo you want to replace it?")},
            {QStringLiteral("Αλέξανδρος"), QMessageBox::No, QString(),
             QStringLiteral("Αλέξανδρος.chr already exists.\nDo you want to replace it?")},
        };
        for (const Case& c : cases) {
            // Empty at the start of each round, so it stays empty when no question came. The save
            // has to be compared first, since that call fills it.
            QString asked;
            QCOMPARE(save(c.typed, c.button, &asked), c.saved);
            QCOMPARE(asked, c.asked);
        }
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("other sheet"));

        // Opening one file, such a name typed opens that file.
        QString quoted = dir.filePath(QStringLiteral("Tom \"Two-Blades\" O'Neil.chr"));
        touch(quoted);
        // The same request is used again with its folder and filters; the kind and the demand that
        // the file exists are what change.
        request.kind = FileDialogKind::Open;
        request.mustExist = true;
        whenFileDialogShows([](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Tom \"Two-Blades\" O'Neil.chr"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        FileChoice opened = host.chooseFile(request);
        QCOMPARE(opened.paths.size(), size_t(1));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which would make equal files differ as text.
        QCOMPARE(QFileInfo(QString::fromStdString(opened.paths[0])).canonicalFilePath(), QFileInfo(quoted).canonicalFilePath());
    }

    // The print dialog's file browser takes the typed text as one name as well, folder and all (a
    // dialog reading double quotes as a list would give the quoted part in its own folder), and it
    // stands over the print dialog, which takes no input while it is open.
    void printToFileBrowserTakesTheTypedTextAsOneName() {
        QTemporaryDir dir;
        const QString typed = dir.filePath(QStringLiteral("Copy of \"Αλέξανδρος\" by me.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // With PDF output and a file name set, the print dialog has a file name field and a browse
        // button, which the test looks up by object name.
        printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
        QString shown;
        QWidget* owner = nullptr;
        QPrintDialog* shownOver = nullptr;
        QDeadlineTimer limit = test::hangGuard();
        // A std::function and not a plain lambda variable, because it has to name itself to look
        // again. Its references to the locals stay valid while runPrintDialog blocks below.
        std::function<void()> browse = [&] {
            auto* print = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!print || !print->isVisible()) {
                if (!limit.hasExpired())
                    QTimer::singleShot(10, browse);
                return;
            }
            auto* button = print->findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
            auto* edit = print->findChild<QLineEdit*>(QStringLiteral("filename"));
            QVERIFY(button && edit);
            shownOver = print;
            whenFileDialogShows([&, print, edit](QFileDialog* dialog) {
                // The parent is read while the file dialog exists, and compared with the print
                // dialog after both have closed.
                owner = dialog->parentWidget();
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                QMetaObject::invokeMethod(dialog, "accept");
                // The name reaches the print dialog's field after the file dialog's own loop has
                // returned, so reading it waits for the next turn of the event loop. Rejecting
                // then ends the print dialog, which is why runPrintDialog gives false.
                QTimer::singleShot(0, print, [&, print, edit] {
                    shown = edit->text();
                    print->reject();
                });
            });
            // The click opens a second modal dialog and would block here; queued, it runs after
            // this function has returned.
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        };
        QTimer::singleShot(0, browse);
        PrintDialogChoice choice;
        QVERIFY(!runPrintDialog(nullptr, printer, 1, choice));
        QCOMPARE(shown, typed);
        // The first half is needed: if neither dialog had been seen, both pointers would be null
        // and equal.
        QVERIFY(owner && owner == shownOver);
    }

    void openDialogGivesTheChosenFilesOrNothing() {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("hero.chr")));
        touch(dir.filePath(QStringLiteral("elf.chr")));
        QtHost host;
        FileDialogRequest request;
        request.title = "Open Character Sheet";
        request.folder = dir.path().toStdString();
        // The program's own filter strings already name their patterns, with blanks or ";", or as
        // "*.*": each type shows its own patterns once.
        request.filters = {{"Character Sheets (*.chr)", "*.chr"},
                           {"Character Templates", "*.cst"},
                           {"Data Sheets (*.cds;*.mds)", "*.cds;*.mds"},
                           {"Text File", "*.txt;*.inc"},
                           {"All Files (*.*)", "*"}};
        request.mustExist = true;
        request.helpContext = 138;
        QStringList types;
        bool help = false;
        whenFileDialogShows([&](QFileDialog* dialog) {
            types = dialog->nameFilters();
            // The request carries a help context, and the dialog is expected to have a button
            // named "help" for it.
            help = dialog->findChild<QPushButton*>(QStringLiteral("help")) != nullptr;
            // A bare name is enough, since it is looked up in the request's folder.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("hero.chr"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        FileChoice choice = host.chooseFile(request);
        QCOMPARE(types, (QStringList{"Character Sheets (*.chr)", "Character Templates (*.cst)", "Data Sheets (*.cds *.mds)",
                                     "Text File (*.txt *.inc)", "All Files (*)"}));
        QVERIFY(help);
        QCOMPARE(choice.paths.size(), size_t(1));
        QCOMPARE(QFileInfo(QString::fromStdString(choice.paths[0])).canonicalFilePath(),
                 QFileInfo(dir.filePath(QStringLiteral("hero.chr"))).canonicalFilePath());

        // The same request once more, now cancelled: no paths and error 0, so a cancel can be told
        // from a failure.
        whenFileDialogShows([](QFileDialog* dialog) { dialog->reject(); });
        choice = host.chooseFile(request);
        QVERIFY(choice.paths.empty());
        QCOMPARE(choice.error, 0);
    }
};

// The generated main creates the QApplication that widgets and dialogs need. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(PlatformServicesTest)
#include "platform_services_test.moc"
