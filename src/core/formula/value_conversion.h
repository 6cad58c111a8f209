// Reading a TypedValue as an integer, a double or a text, without changing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formula/typed_value.h"

namespace scrivan {

// The integer; a float truncated toward zero and saturated to the 32-bit range (NaN gives 0); a text by its
// leading decimal integer (saturated) when it begins with a digit, "+" or "-", else 1 when non-empty and
// 0 when empty. Other types give 0.
int32_t valueToInt(const TypedValue& value);
// The integer or float; a text by its leading decimal number (0 for a non-number). Other types give 0.
double valueToDouble(const TypedValue& value);
// An integer as "%d", a float through formatNumber, a text as itself; at most size - 1 characters.
// Other types give the empty text.
std::string valueToText(const TypedValue& value, size_t size = std::string::npos);

}  // namespace scrivan
