// Page rectangles and page ranges of printing.
#include "print/printer_metrics.h"

namespace scrivan {

DeviceRect marginPageRect(const PrinterMetrics& metrics, const PageSetup& setup) {
    return {twipsToDevice(setup.marginLeft, metrics.logPixelsX), twipsToDevice(setup.marginTop, metrics.logPixelsY),
            metrics.physicalWidth - twipsToDevice(setup.marginRight, metrics.logPixelsX),
            metrics.physicalHeight - twipsToDevice(setup.marginBottom, metrics.logPixelsY)};
}

// The steps run in order, so a from-page taken over from `to` passes the later checks too: 65535
// to 5 gives 5 to 5, and 3 to 65535 gives 3 to 3.
PageRange correctPageRange(bool chosen, int from, int to, int whole) {
    if (!chosen)
        return {1, whole};
    if (from == NoPageLimit)
        from = to;
    if (to == NoPageLimit)
        to = from;
    // Negative from-pages also become 1.
    if (from <= 0)
        from = 1;
    return {from, to};
}

}  // namespace scrivan
