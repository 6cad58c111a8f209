// Fuzz target of the whole picture load path of the core: the bytes written as a file and loaded
// with loadPictureFile (a ".bmp" by its size field, other kinds whole), and taken as a pasted block
// with readPictureBody. A picture that loads is one of the four kinds, of a size within the limits,
// its bytes those of the input; a bitmap is a whole packed bitmap. A failed load leaves the record
// as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "media/packed_dib.h"
#include "media/picture_headers.h"
#include "media/pictures.h"

namespace {

namespace fs = std::filesystem;
using namespace scrivan;

constexpr size_t MaxInputBytes = 1 << 16;

struct Setup {
    fs::path dir;
    std::string path;
    Setup() {
        std::random_device random;
        std::error_code error;
        do
            dir = fs::temp_directory_path() / ("scrivan_fuzz_pictures_" + std::to_string(random()));
        while (!fs::create_directory(dir, error));
        path = (dir / "fuzz.pic").string();
    }
    ~Setup() {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

void checkLoaded(const Picture& picture, const uint8_t* data, size_t size) {
    if (!picture.holdsPicture() || picture.raw.size() > size || picture.kind < PictureBmp || picture.kind > PicturePng)
        std::abort();
    if (picture.width <= 0 || picture.height <= 0 || picture.width > MaxPictureSide || picture.height > MaxPictureSide)
        std::abort();
    if (picture.kind == PictureBmp && !isWholePackedDib(picture.raw))
        std::abort();
    if (std::memcmp(picture.raw.data(), data, picture.raw.size()) != 0)
        std::abort();
}

// Where a file's picture bytes begin: after the 14-byte header of a file that begins "BM" (its
// bytes then give the kind, whatever it is), else at its start.
size_t pictureOffset(const uint8_t* data, size_t size) {
    return size >= 14 && data[0] == 'B' && data[1] == 'M' ? 14 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size > MaxInputBytes)
        return 0;
    std::ofstream(setup.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Picture kept;
    kept.raw = {7};
    Picture loaded = kept;
    if (loadPictureFile(setup.path, loaded))
        checkLoaded(loaded, data + pictureOffset(data, size), size - pictureOffset(data, size));
    else if (loaded.raw != kept.raw)
        std::abort();
    Picture pasted;
    if (readPictureBody(std::vector<uint8_t>(data, data + size), pasted)) {
        if (pasted.raw.size() != size)
            std::abort();
        checkLoaded(pasted, data, size);
    } else if (pasted.holdsPicture()) {
        std::abort();
    }
    return 0;
}
