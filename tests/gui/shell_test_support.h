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
#include "gui/shell/frame_window.h"
#include "gui/shell/start_up.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"
#include "support/scripted_host.h"

namespace scrivan::test {

inline QString sampleFile(const char* relative) {
    return QDir(QStringLiteral(SCRIVAN_SAMPLE_DIR)).filePath(QString::fromLatin1(relative));
}

// Runs the action on the program's next modal dialog once it shows (a responder).
inline void whenModalShows(std::function<void(QDialog*)> action) {
    auto tries = std::make_shared<int>(0);
    auto step = std::make_shared<std::function<void()>>();
    *step = [action, tries, step] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            action(dialog);
        else if (++*tries < 500)
            QTimer::singleShot(10, *step);
    };
    QTimer::singleShot(0, *step);
}

class ShellFixture {
public:
    explicit ShellFixture(std::vector<std::string> arguments = {}) {
        store = std::make_unique<QSettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
        previous = setSettingsStore(store.get());
        StartOptions options;
        options.programDirectory = QCoreApplication::applicationDirPath().toStdString();
        options.arguments = std::move(arguments);
        frame = startShell(options);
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
