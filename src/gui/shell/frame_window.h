// The program's main window.
#pragma once

#include <QMainWindow>

namespace scrivan {

class FrameWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit FrameWindow(QWidget* parent = nullptr);
};

}  // namespace scrivan
