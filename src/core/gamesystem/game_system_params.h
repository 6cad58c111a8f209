// The game-system parameters that formulas, filters and option texts read and set by name: the
// preferences a game system declares and the values stored under "ConfigParams\<game system>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;

// The longest stored parameter value read (a longer one reads as none).
constexpr size_t MaxGameSystemParamChars = 255;

// "UseMetric" (any case): "1" while lengths are shown in metric units, else "0", with or without a
// sheet. Without a sheet or game system: none. A parameter the sheet's game system declares (name
// without case): its current value. "PrintInheritedOptions" and "UseAliases" give none unless
// declared. Any other name: its stored value when not empty, else none.
std::optional<std::string> getGameSystemParam(FileInfo* sheet, std::string_view name);

// "UseMetric": "1" (any non-zero number) shows lengths in metric units, anything else in English
// ones, and the unit is stored as "Measure". Otherwise, with a sheet and game system, a declared
// parameter of that name takes the value, and the value is stored under the name (declared or
// not). 1 when the store took it, else 0 (also without a sheet or game system).
int setGameSystemParam(FileInfo* sheet, std::string_view name, std::string_view value);

}  // namespace scrivan
