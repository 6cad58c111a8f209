// The scrivan program: installs the Qt host, the settings store and the core services, and opens the
// main window.
#include <QApplication>

#include "base/host.h"
#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "gui/platform/qsettings_store.h"
#include "gui/platform/qt_host.h"
#include "gui/shell/frame_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brindlecove Software"));
    QApplication::setApplicationName(QStringLiteral("Quillstone Reri"));

    scrivan::QtHost qtHost;
    scrivan::setHost(&qtHost);
    scrivan::QSettingsStore settings;
    scrivan::setSettingsStore(&settings);
    scrivan::setProgramDirectory(QApplication::applicationDirPath().toStdString());
    scrivan::installCoreServices();

    scrivan::FrameWindow frame;
    qtHost.setFrameWindow(&frame);
    frame.show();
    int status = app.exec();
    scrivan::setSettingsStore(nullptr);
    scrivan::setHost(nullptr);
    return status;
}
