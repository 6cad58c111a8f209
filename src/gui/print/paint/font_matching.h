// The fonts that printed pages ask for, matched to fonts that are installed: the common faces of
// the data files to their metric-compatible fonts (the Liberation and DejaVu families), others by
// name, and by pitch and family when the name is not installed.
#pragma once

#include <QFont>
#include <QString>

#include "print/canvas.h"

namespace scrivan {

constexpr int ScreenResolution = 96;

// The installed family that stands for the face (with the pitch-and-family byte of a logical font).
QString matchedFamily(const std::string& face, uint8_t pitchAndFamily);
// The font of the request: its pixel size from the height (negative: the characters' height, as
// the font's em; positive: the cell's height), weight, style and the matched family. Hinting is off
// so that a page measures the same on every device. A height of 0 (a text with no size of its own)
// asks for 12 points on a device of the vertical resolution.
QFont fontOfRequest(const FontRequest& request, int resolutionY = ScreenResolution);

}  // namespace scrivan
