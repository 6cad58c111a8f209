// The scrivan program: installs the Qt host and opens the main window.
#include <QApplication>

#include "foundation/host.h"
#include "platform/qt_host.h"
#include "shell/frame_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brindlecove Software"));
    QApplication::setApplicationName(QStringLiteral("Quillstone Reri"));

    scrivan::QtHost qtHost;
    scrivan::setHost(&qtHost);

    scrivan::FrameWindow frame;
    qtHost.setFrameWindow(&frame);
    frame.show();
    int status = app.exec();
    scrivan::setHost(nullptr);
    return status;
}
