// The filter error report and its shared line number and error-reported flag.
#include "filters/filter_errors.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/message_style.h"
#include "base/text.h"

namespace scrivan {
namespace {

// These three values are shared by filter reading and running. The loader sets the line before it
// handles each line and restores the old one afterwards, so a report can name the line without
// being passed it.
int lineNumber = 0;
bool errorReported = false;
std::string errorPlace;

std::string formatArguments(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // Measuring consumes a va_list, so the copy is measured and the original is kept for the
    // second call.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative count is a formatting failure and zero is an empty text; both give an empty
    // string.
    if (needed <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

}  // namespace

// The outer place is kept here and put back by the destructor, so places must end in the reverse
// order of their making, as local variables do.
FilterErrorPlace::FilterErrorPlace(std::string place) : previous_(std::exchange(errorPlace, std::move(place))) {}
FilterErrorPlace::~FilterErrorPlace() { errorPlace = std::move(previous_); }

int filterLineNumber() { return lineNumber; }
void setFilterLineNumber(int line) { lineNumber = line; }

int reportFilterError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = utf8Cut(formatArguments(format, args), MaxFilterErrorChars);
    va_end(args);
    // The line note is cut apart from the message, so even a message cut at 511 characters keeps
    // its line number.
    text += utf8Cut(formatText("\r\n\r\nLine: %d", lineNumber), MaxFilterLineNoteChars);
    if (!errorPlace.empty())
        text += " (" + errorPlace + ")";
    errorReported = true;
    return runMessageDlg(text, "Filter Error", MsgOkCancel);
}

bool filterErrorReported() { return errorReported; }
void setFilterErrorReported(bool reported) { errorReported = reported; }

}  // namespace scrivan
