// The picture services "@writepicture" uses: encoding a picture in a format and fetching a shared
// picture by name. The core encodes a picture only in its own format and reads named pictures
// from the source directory; the program installs its imaging services for the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/picture.h"

namespace scrivan {

struct FileInfo;

struct FilterPictureServices {
    // The picture as a file of the format (a PictureKind); false with the reason.
    bool (*encode)(const Picture& picture, int format, std::vector<uint8_t>& bytes, std::string& error) = nullptr;
    // The shared picture of that name (a skin); false when there is none.
    bool (*namedPicture)(FileInfo* sheet, std::string_view name, Picture& picture) = nullptr;
};
// Installs the services (copied); returns the previous ones.
FilterPictureServices setFilterPictureServices(const FilterPictureServices& services);
const FilterPictureServices& filterPictureServices();

// The core's own services.
bool encodePictureAsStored(const Picture& picture, int format, std::vector<uint8_t>& bytes, std::string& error);
bool readNamedPicture(FileInfo* sheet, std::string_view name, Picture& picture);
// The kind of a stored picture: its own when known, else what its bytes begin with.
int storedPictureKind(const Picture& picture);
// The kind of a picture file's bytes (PictureNone when none is known); a BMP file's header is dropped.
int pictureFromFileBytes(std::vector<uint8_t> bytes, Picture& picture);

// True for a name that names a file in the output folder: no folder, drive or parent part.
bool isPlainFileName(std::string_view name);

}  // namespace scrivan
