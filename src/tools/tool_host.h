// The host of scrivan-tool: messages on stderr, every question answered with its default button,
// and a cancel poll that answers as a user who stops the run once it has taken its time limit.
#pragma once

#include <chrono>
#include <string>

#include "base/host.h"

namespace scrivan::tool {

// The time limit of a run unless --time-limit gives another.
constexpr double DefaultTimeLimitSeconds = 10.0;

class ToolHost final : public Host {
public:
    // The run starts now; a limit of zero never cancels.
    explicit ToolHost(std::chrono::steady_clock::duration limit);

    int runMessageDialog(const MessageRequest& request) override;
    void systemMessageBox(const std::string& caption, const std::string& text, int style) override;
    // False until the run has taken its time limit, true on every poll after it: each long
    // evaluation still running is asked to stop, and answering Yes stops it.
    bool cancelRequested() override;

    // Whether the time limit stopped an evaluation.
    bool cancelled() const { return cancelled_; }

private:
    std::chrono::steady_clock::time_point deadline_;
    bool limited_;
    bool cancelled_ = false;
};

// The seconds of a --time-limit value: a number of at least 0 (0: no limit), or none when the
// text is no such number.
bool parseTimeLimit(const std::string& text, double* seconds);

}  // namespace scrivan::tool
