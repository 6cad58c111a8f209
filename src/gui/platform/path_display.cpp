// Measuring path texts in a window's font for the core's path shortening.
#include "gui/platform/path_display.h"

#include <QFontMetrics>
#include <QWidget>

#include "files/paths.h"

namespace scrivan {

QString fitPathToWindow(const QWidget* window, int width, const std::string& path) {
    QFontMetrics metrics(window->font());
    TextWidth measure = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    return QString::fromStdString(fitPathToWidth(measure, width, path));
}

}  // namespace scrivan
