// Runs scrivan-tool through a pipe and collects what it prints.
#include "support/tool_run.h"

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
#include <cstdio>
#include <sys/wait.h>

namespace scrivan::test {

std::string toolPrefix() { return "\"" SCRIVAN_TOOL "\" --time-limit 0"; }

std::string runScrivanTool(const std::string& arguments, int* status) {
    std::string output;
    // A test of the time limit gives its own.
    std::string tool = arguments.find("--time-limit") == std::string::npos ? toolPrefix() : "\"" SCRIVAN_TOOL "\"";
    FILE* pipe = popen((tool + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

}  // namespace scrivan::test
#endif
