// The screenshot tour's picture taking, shared by every GUI test that shows a window kind: with
// SCRIVAN_SCREENSHOTS naming a folder, each view is saved there as a PNG named after what it shows;
// without it the view is still grabbed and checked to draw.
#pragma once

#include <QtTest>

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace scrivan::test {

inline QString screenshotFolder() { return qEnvironmentVariable("SCRIVAN_SCREENSHOTS"); }

// Grabs the widget, checks that it drew, and saves it as NAME.png in the tour's folder.
inline void saveScreenshot(QWidget* widget, const QString& name) {
    QPixmap picture = widget->grab();
    QVERIFY2(!picture.isNull() && picture.width() > 20 && picture.height() > 20, qPrintable(name));
    QString folder = screenshotFolder();
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QVERIFY(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
}

}  // namespace scrivan::test
