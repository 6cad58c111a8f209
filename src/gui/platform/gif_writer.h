// Writing GIF pictures, which Qt reads but does not write: through giflib, the image reduced to a
// palette of at most 256 colours.
#pragma once

#include <QImage>
#include <vector>

namespace scrivan {

// The image as a GIF file's bytes: ImagingOk, or the imaging code of the failure
// (ImagingNoGifWriter when the program was built without giflib).
int writeGif(const QImage& image, std::vector<uint8_t>& bytes);

}  // namespace scrivan
