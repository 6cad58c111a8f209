// The main window, titled from the string table.
#include "gui/shell/frame_window.h"

#include "base/string_table.h"

namespace scrivan {

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QString::fromStdString(loadString(StrProductWord)));
    setWindowTitle(QString::fromStdString(loadString(StrWindowTitle)));
    resize(900, 640);
}

}  // namespace scrivan
