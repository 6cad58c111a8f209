// The text page setup in the settings.
#include "print/text_file_format.h"

#include <algorithm>

#include "base/registry_settings.h"

namespace scrivan {
namespace {

int16_t twipsSetting(const ProgramKey* key, const char* name, long fallback) {
    return static_cast<int16_t>(std::clamp(readRegistryInt(key, TextFileFormatSection, name, fallback), 0L, 32767L));
}

}  // namespace

void readTextFileFormat(PageSetup& setup) {
    auto key = openProgramKey();
    setup.marginLeft = twipsSetting(key.get(), "LeftMargin", 1080);
    setup.marginRight = twipsSetting(key.get(), "RightMargin", 1080);
    setup.marginTop = twipsSetting(key.get(), "TopMargin", 1080);
    setup.marginBottom = twipsSetting(key.get(), "BottomMargin", 1440);
    setup.showFooters = readRegistryInt(key.get(), TextFileFormatSection, "ShowFooters", 1) != 0;
}

void writeTextFileFormat(const PageSetup& setup) {
    auto key = openProgramKey();
    writeRegistryInt(key.get(), TextFileFormatSection, "LeftMargin", setup.marginLeft);
    writeRegistryInt(key.get(), TextFileFormatSection, "RightMargin", setup.marginRight);
    writeRegistryInt(key.get(), TextFileFormatSection, "TopMargin", setup.marginTop);
    writeRegistryInt(key.get(), TextFileFormatSection, "BottomMargin", setup.marginBottom);
    writeRegistryInt(key.get(), TextFileFormatSection, "ShowFooters", setup.showFooters);
}

}  // namespace scrivan
