// The shell started as the program starts it, for the GUI tests: settings in a temporary INI
// file, the packed sample as the source directory, a scripted host answering every message, and a
// way to answer the program's own modal dialogs.
#pragma once

#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "base/settings.h"
#include "files/paths.h"
#include "gui/platform/qsettings_store.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/start_up.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/sheet_windows.h"
#include "hang_guard.h"
#include "formula/symbol_table.h"
#include "sheet/sheet_state.h"
#include "formula/value_conversion.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "support/scripted_host.h"

namespace scrivan::test {

// The dialog's control of that kind with that id (its "ctlId" property); null when there is none.
template <class T>
T* controlWithId(QWidget* dialog, int id) {
    for (T* c : dialog->findChildren<T*>())
        if (c->property("ctlId").toInt() == id)
            return c;
    return nullptr;
}

inline QString sampleFile(const char* relative) {
    return QDir(QStringLiteral(SCRIVAN_SAMPLE_DIR)).filePath(QString::fromLatin1(relative));
}

// Runs the action on the program's next modal dialog once it shows (a responder), looking again
// every 10 ms until it does; the limit only ends the looking when no dialog comes.
// The shell fixtures ended so far: a look for a dialog that a test started and no dialog took ends
// with that test's fixture, instead of acting on the next test's dialog through what is gone with it.
inline int& endedShellFixtures() {
    static int ended = 0;
    return ended;
}
inline void whenModalShows(std::function<void(QDialog*)> action, QDeadlineTimer limit = hangGuard(), int delayMs = 0,
                           int fixtures = -1) {
    if (fixtures < 0)
        fixtures = endedShellFixtures();
    QTimer::singleShot(delayMs, [action, limit, fixtures] {
        if (fixtures != endedShellFixtures())
            return;
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            action(dialog);
        else if (!limit.hasExpired())
            whenModalShows(action, limit, 10, fixtures);
    });
}

// Opens a file of the sample (or any path) as File > Open would; the sheet window or null.
inline SheetWindow* openPath(const QString& path) {
    MdiChild* made = nullptr;
    openDocument(nullptr, path.toStdString(), QFileInfo(path).fileName().toStdString(), &made, false);
    return qobject_cast<SheetWindow*>(made);
}
inline SheetWindow* openSample(const char* relative) { return openPath(sampleFile(relative)); }
// The sheet of an opened window. No window fails the test and gives no sheet, which the lookups
// that take it report in turn.
inline FileInfo* sheetOf(SheetWindow* window) {
    if (!window)
        QTest::qFail("no sheet window opened", __FILE__, __LINE__);
    return window ? window->sheet() : nullptr;
}

// Copies a folder and everything under it, each file writable by its owner. The program's scratch
// folder at its top ("temp") is left out: other tests' runs write and remove files there meanwhile.
inline bool copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QString scratch = QDir(from).filePath(QStringLiteral("temp"));
    while (it.hasNext()) {
        QString path = it.next();
        if (path == scratch || path.startsWith(scratch + QLatin1Char('/')))
            continue;
        QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
            continue;
        }
        if (!QFile::copy(path, target))
            return false;
        // Writable, and a program (a converter) still runs.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | (it.fileInfo().permissions() & QFile::ExeOwner));
    }
    return true;
}

// A copy of a sample file in the folder, so that a test may change and save it.
inline QString copySample(const char* relative, const QTemporaryDir& folder) {
    QString target = folder.filePath(QFileInfo(sampleFile(relative)).fileName());
    QFile::remove(target);
    QFile::copy(sampleFile(relative), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// A field of a dialog of the sheet by its name.
inline DialogField* fieldNamed(FileInfo* sheet, int dialog, const char* name) {
    for (DialogField* f = sheet->dialogs[static_cast<size_t>(dialog)].fields; f; f = f->next)
        if (f->name == name)
            return f;
    return nullptr;
}
// The items of a list of the sheet, found by the list's name. A list the sheet does not have fails
// the test and gives no items, so a lookup in them finds nothing (which the caller verifies).
inline ListItem* itemsOf(FileInfo* sheet, const char* list) {
    ListWindow* found = sheet ? findList(sheet, list) : nullptr;
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no list %1").arg(QString::fromUtf8(list))), __FILE__, __LINE__);
    return found ? found->items : nullptr;
}
inline QString valueOf(FileInfo* sheet, int dialog, const char* name) {
    DialogField* field = fieldNamed(sheet, dialog, name);
    return field && field->variable ? QString::fromStdString(valueToText(field->variable->value)) : QString();
}
// A field's control in a window, found by its field's name.
template <typename T>
T* controlNamed(QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

// How a test starts the shell beyond its command line: another source directory (a copy of the
// sample that the test may change), and the execute-string service.
struct ShellSetup {
    std::vector<std::string> arguments;
    QString sourceDirectory;
    QString currentFolder;  // "curDir": the folder the previous run ended in
    bool executeService = false;
};
inline ShellSetup withArguments(std::vector<std::string> arguments) {
    ShellSetup setup;
    setup.arguments = std::move(arguments);
    return setup;
}

class ShellFixture {
public:
    explicit ShellFixture(std::vector<std::string> arguments = {}) : ShellFixture(withArguments(std::move(arguments))) {}
    explicit ShellFixture(ShellSetup setup) {
        store = std::make_unique<QSettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
        previous = setSettingsStore(store.get());
        // The tips window stays closed at start; the tests that want it open it.
        store->write("Preferences", "showTipWindow", "0");
        if (!setup.sourceDirectory.isEmpty())
            store->write("scrivan", "Source Directory", setup.sourceDirectory.toStdString());
        if (!setup.currentFolder.isEmpty())
            store->write("scrivan", "curDir", setup.currentFolder.toStdString());
        StartOptions options;
        options.programDirectory = QCoreApplication::applicationDirPath().toStdString();
        options.arguments = std::move(setup.arguments);
        options.executeService = setup.executeService;
        frame = startShell(options);
        frame->resize(1100, 800);
        QApplication::setActiveWindow(frame.get());
    }
    ~ShellFixture() {
        if (frame) {
            // Whatever a test leaves open closes without questions.
            for (MdiChild* child : mdiChildren())
                child->destroyWindow();
            frame->close();
            frame.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setSettingsStore(previous);
        ++endedShellFixtures();
    }

    // The children of the frame, the sheet windows first in order of opening.
    QList<MdiChild*> children() const { return mdiChildren(); }
    MdiChild* child(const char* className, int n = 0) const {
        for (MdiChild* c : mdiChildren())
            if (c->objectName() == QLatin1String(className) && n-- == 0)
                return c;
        return nullptr;
    }
    // Lets posted events and deferred deletions run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    ScriptedHost host;
    QTemporaryDir settingsDir;
    std::unique_ptr<QSettingsStore> store;
    SettingsStore* previous = nullptr;
    std::unique_ptr<FrameWindow> frame;
};

}  // namespace scrivan::test
