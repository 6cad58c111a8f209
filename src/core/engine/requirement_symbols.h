// The few symbol operations requirements need, kept apart so that the sheet records and the engine's
// own limits need not meet in one source file.
#pragma once

#include "engine/typed_value.h"

namespace scrivan {

struct Symbol;

namespace reqsymbols {

const TypedValue& valueOf(const Symbol* symbol);
void freeElements(Symbol* array);
bool allocElements(Symbol* array, int count);
// Stores the value (taking over its text) at a zero-based index.
bool putElement(Symbol* array, int index, const TypedValue& value);

}  // namespace reqsymbols
}  // namespace scrivan
