// The one error report of filter reading and running, the line number it names, and the flag that
// tells later callers (the script runner among them) that an error has been shown already.
#pragma once

#include <string>

#include "base/messages.h"

namespace scrivan {

// The longest message text and the longest "Line:" addition of the report, in characters.
constexpr int MaxFilterErrorChars = 511;
constexpr int MaxFilterLineNoteChars = 127;

// The line of the filter being read or run, shown by reportFilterError.
int filterLineNumber();
void setFilterLineNumber(int line);

// Names the file (and the part of it) that the report's line is counted in, for as long as it
// lives: "Line: 7 (cinder_text.flt)". Places nest; the innermost is named.
class FilterErrorPlace {
public:
    explicit FilterErrorPlace(std::string place);
    ~FilterErrorPlace();
    FilterErrorPlace(const FilterErrorPlace&) = delete;
    FilterErrorPlace& operator=(const FilterErrorPlace&) = delete;

private:
    std::string previous_;
};

// Shows the formatted message with "\r\n\r\nLine: %d" (and the place) appended, caption "Filter Error", OK and
// Cancel; returns the button and sets the error-reported flag.
int reportFilterError(const char* format, ...) SCRIVAN_PRINTF(1, 2);

// Set by every filter error report (and by the script runner's own); cleared by whoever starts a
// run that wants to know whether one was shown.
bool filterErrorReported();
void setFilterErrorReported(bool reported);

}  // namespace scrivan
