// The page metrics of a printing device, the page rectangle that a page setup's margins leave on
// it, and the page ranges of the Print dialog as printing reads them.
#pragma once

#include <cstdint>

#include "print/device_geometry.h"
#include "sheet/page_setup.h"

namespace scrivan {

// In device units; zero-filled until a device is read.
struct PrinterMetrics {
    int32_t logPixelsX = 0;
    int32_t logPixelsY = 0;
    int32_t printableWidth = 0;
    int32_t printableHeight = 0;
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    int32_t offsetX = 0;  // of the printable area on the paper
    int32_t offsetY = 0;
    friend bool operator==(const PrinterMetrics&, const PrinterMetrics&) = default;
};

// The whole sheet of paper less the margins, converted from twips with the device's resolution
// (left and right horizontally, top and bottom vertically).
DeviceRect marginPageRect(const PrinterMetrics& metrics, const PageSetup& setup);

// No page range limit.
constexpr int NoPageLimit = 65535;
// The pages printed when no range was chosen.
constexpr int AllPages = 32767;

struct PageRange {
    int from = 1;
    int to = AllPages;
    friend bool operator==(const PageRange&, const PageRange&) = default;
};

// A chosen range read as printing reads it: a from-page of 65535 takes the to-page, a to-page of
// 65535 the from-page, a from-page of 0 becomes 1; without a choice, 1 to `whole`.
PageRange correctPageRange(bool chosen, int from, int to, int whole = AllPages);

}  // namespace scrivan
