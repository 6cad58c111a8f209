// The text page setup in the settings.
#include "print/text_file_format.h"

#include <algorithm>

#include "base/registry_settings.h"

namespace scrivan {
namespace {

// A margin of the settings, held to the lengths a page setup keeps.
int16_t twipsSetting(const ProgramKey* key, const IntSetting& setting) {
    return static_cast<int16_t>(std::clamp(readSetting(key, setting), 0L, 32767L));
}

}  // namespace

void readTextFileFormat(PageSetup& setup) {
    auto key = openProgramKey();
    setup.marginLeft = twipsSetting(key.get(), setting::TextFileLeftMargin);
    setup.marginRight = twipsSetting(key.get(), setting::TextFileRightMargin);
    setup.marginTop = twipsSetting(key.get(), setting::TextFileTopMargin);
    setup.marginBottom = twipsSetting(key.get(), setting::TextFileBottomMargin);
    setup.showFooters = readSetting(key.get(), setting::TextFileShowFooters) != 0;
}

void writeTextFileFormat(const PageSetup& setup) {
    // Only what differs from the stored values is written: a setting never set stays unwritten.
    PageSetup stored;
    readTextFileFormat(stored);
    auto key = openProgramKey();
    auto put = [&key](const IntSetting& setting, long now, long was) {
        if (now != was)
            writeSetting(key.get(), setting, now);
    };
    put(setting::TextFileLeftMargin, setup.marginLeft, stored.marginLeft);
    put(setting::TextFileRightMargin, setup.marginRight, stored.marginRight);
    put(setting::TextFileTopMargin, setup.marginTop, stored.marginTop);
    put(setting::TextFileBottomMargin, setup.marginBottom, stored.marginBottom);
    put(setting::TextFileShowFooters, setup.showFooters, stored.showFooters);
}

}  // namespace scrivan
