// Page rectangles and page ranges of printing.
#include "print/printer_metrics.h"

#include "base/registry_settings.h"

namespace scrivan {

DeviceRect marginPageRect(const PrinterMetrics& metrics, const PageSetup& setup) {
    return {twipsToDevice(setup.marginLeft, metrics.logPixelsX), twipsToDevice(setup.marginTop, metrics.logPixelsY),
            metrics.physicalWidth - twipsToDevice(setup.marginRight, metrics.logPixelsX),
            metrics.physicalHeight - twipsToDevice(setup.marginBottom, metrics.logPixelsY)};
}

PageSetup readTextFileFormat() {
    auto length = [](const IntSetting& setting) {
        long value = settingValue(setting);
        return static_cast<int16_t>(fitsTwips(value) ? value : setting.defaultValue);
    };
    PageSetup setup;
    setup.marginLeft = length(setting::TextFileLeftMargin);
    setup.marginRight = length(setting::TextFileRightMargin);
    setup.marginTop = length(setting::TextFileTopMargin);
    setup.marginBottom = length(setting::TextFileBottomMargin);
    setup.showFooters = settingValue(setting::TextFileShowFooters) != 0;
    return setup;
}

PageRange correctPageRange(bool chosen, int from, int to, int whole) {
    if (!chosen)
        return {1, whole};
    if (from == NoPageLimit)
        from = to;
    if (to == NoPageLimit)
        to = from;
    if (from <= 0)
        from = 1;
    return {from, to};
}

}  // namespace scrivan
