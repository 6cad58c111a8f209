// The About box ("ABOUT"): the program's icon, its title and the version text (string 512)
// filled into the text of control 101.
#pragma once

class QWidget;

namespace scrivan {

void showAbout(QWidget* frame);

}  // namespace scrivan
