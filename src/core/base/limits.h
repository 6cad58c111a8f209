// Limits shared by the path helpers and the records.
#pragma once

#include <cstddef>

namespace scrivan {

// The longest path the program stores or reads from a list, in characters.
constexpr size_t MaxPathChars = 259;

}  // namespace scrivan
