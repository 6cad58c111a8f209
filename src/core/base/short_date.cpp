// Short dates in the locale's pattern.
#include "base/short_date.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace scrivan {
namespace {

// Formats dates by walking one shared pattern and replacing its runs of d, m and y with numbers.
// The pattern is a static built on first use, and setShortDatePattern changes it for later calls.
// formatToday reads the local clock and hands its fields to formatShortDate, which calls formatRun
// for each run.
std::string& pattern() {
    static std::string text(DefaultShortDatePattern);
    return text;
}

std::string formatRun(char letter, size_t run, int month, int day, int year) {
    char buffer[16];
    switch (letter) {
    case 'd':
        std::snprintf(buffer, sizeof buffer, run > 1 ? "%02d" : "%d", day);
        break;
    case 'm':
        std::snprintf(buffer, sizeof buffer, run > 1 ? "%02d" : "%d", month);
        break;
    default: {
        // A year counted from 1900 is made full first: 97 becomes 1997, printed "1997" for "yyyy"
        // and "97" for "yy".
        int full = year < 1900 ? year + 1900 : year;
        if (run >= 3)
            std::snprintf(buffer, sizeof buffer, "%04d", full);
        else
            std::snprintf(buffer, sizeof buffer, "%02d", full % 100);
    }
    }
    return buffer;
}

}  // namespace

const std::string& shortDatePattern() { return pattern(); }

void setShortDatePattern(std::string text) { pattern() = text.empty() ? std::string(DefaultShortDatePattern) : text; }

std::string formatShortDate(int month, int day, int year, size_t size) {
    const std::string& format = pattern();
    std::string out;
    size_t room = size > 0 ? size - 1 : 0;
    for (size_t i = 0; i < format.size();) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char above 127 may be.
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        std::string part;
        if (letter == 'd' || letter == 'm' || letter == 'y') {
            size_t run = 1;
            while (i + run < format.size() &&
                   std::tolower(static_cast<unsigned char>(format[i + run])) == static_cast<unsigned char>(letter))
                ++run;
            part = formatRun(letter, run, month, day, year);
            i += run;
        } else {
            part = format.substr(i, 1);
            ++i;
        }
        // A part goes in whole or not at all, and the walk goes on, so a shorter later part may
        // still fit. With "m/d/yy", 12/25 and size 5, room is 4: "25" is dropped but both slashes
        // stay, giving "12//".
        if (out.size() + part.size() <= room)
            out += part;
    }
    return out;
}

std::string formatToday(size_t size) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    bool known = now != static_cast<std::time_t>(-1) && localtime_s(&local, &now) == 0;
#else
    bool known = now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr;
#endif
    if (!known)
        return formatShortDate(1, 1, 1997, size);
    // tm_mon counts from 0 and tm_year from 1900, so both are shifted to calendar values.
    return formatShortDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, size);
}

}  // namespace scrivan
