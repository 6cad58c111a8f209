// The tool's host: stderr messages and the time limit that cancels long evaluations.
#include "tool_host.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/message_style.h"

namespace scrivan::tool {
namespace {

// Line ends of messages written for a terminal.
std::string withPlainLineEnds(std::string text) {
    // Each search resumes where the "\r" was erased, now the place of its "\n", so "a\r\nb"
    // becomes "a\nb"; a "\r" with no "\n" behind it stays.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

}  // namespace

// The deadline is computed even for a zero limit; limited_ alone decides whether it counts.
ToolHost::ToolHost(std::chrono::steady_clock::duration limit)
    : deadline_(std::chrono::steady_clock::now() + limit), limited_(limit.count() > 0) {}

int ToolHost::runMessageDialog(const MessageRequest& request) {
    std::string text = withPlainLineEnds(request.text);
    if (request.caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), text.c_str());
    return defaultButtonOf(request.style);
}

void ToolHost::systemMessageBox(const std::string& caption, const std::string& text, int) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), withPlainLineEnds(text).c_str());
}

bool ToolHost::cancelRequested() {
    // limited_ is tested first, so a run without a limit never reads the clock.
    if (!limited_ || std::chrono::steady_clock::now() < deadline_)
        return false;
    // Set only by a poll past the deadline: a run that ends late without polling again does not
    // count as cancelled.
    cancelled_ = true;
    return true;
}

bool parseTimeLimit(const std::string& text, double* seconds) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    // The end check rejects "10s", and isfinite rejects "inf" and "nan", which from_chars accepts.
    // On failure *seconds keeps its old value.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value) || value < 0)
        return false;
    *seconds = value;
    return true;
}

}  // namespace scrivan::tool
