// PageSetup: the page layout of a filter's output and of a data sheet's "pageinfo".
#pragma once

#include <cstdint>

#include "sheet/text_properties.h"

namespace scrivan {

struct PageSetup {
    int16_t marginLeft = 0;  // twips
    int16_t marginRight = 0;
    int16_t marginTop = 0;
    int16_t marginBottom = 0;
    int16_t tabWidth = 0;
    TextProperties textProperties;
    int32_t showFooters = 0;
};

}  // namespace scrivan
