// Short dates as the user's locale writes them: a pattern of d, m and y runs ("m/d/yy" until the
// program sets the locale's own).
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

inline constexpr std::string_view DefaultShortDatePattern = "m/d/yy";

// The pattern in use; the program sets it from the locale at start.
const std::string& shortDatePattern();
void setShortDatePattern(std::string pattern);

// The date in the pattern: each run of d or m (either case) is the day or month, "%d" for one letter
// and "%02d" for two or more; a run of y is the year (years below 1900 get 1900 added), "%04d" for
// three or more letters, else the year modulo 100 as "%02d". Other characters are copied. At most
// size - 1 characters: a part that would not fit is left out.
std::string formatShortDate(int month, int day, int year, size_t size = 64);
// Today's local date (1/1/1997 when the clock cannot be read).
std::string formatToday(size_t size = 64);

}  // namespace scrivan
