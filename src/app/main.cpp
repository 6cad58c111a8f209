// The scrivan program: installs the Qt host and the settings store, and opens the main window.
#include <QApplication>

#include "foundation/host.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "platform/qsettings_store.h"
#include "platform/qt_host.h"
#include "shell/frame_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brindlecove Software"));
    QApplication::setApplicationName(QStringLiteral("Quillstone Reri"));

    scrivan::QtHost qtHost;
    scrivan::setHost(&qtHost);
    scrivan::QSettingsStore settings;
    scrivan::setSettingsStore(&settings);
    scrivan::setProgramDirectory(QApplication::applicationDirPath().toStdString());

    scrivan::FrameWindow frame;
    qtHost.setFrameWindow(&frame);
    frame.show();
    int status = app.exec();
    scrivan::setSettingsStore(nullptr);
    scrivan::setHost(nullptr);
    return status;
}
