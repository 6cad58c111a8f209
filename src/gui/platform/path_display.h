// Paths shortened to the width of the window or menu that shows them (the recent-files menu).
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace scrivan {

// fitPathToWidth measured in the window's font.
QString fitPathToWindow(const QWidget* window, int width, const std::string& path);

}  // namespace scrivan
