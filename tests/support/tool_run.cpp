// Runs scrivan-tool through a pipe and collects what it prints.
#include "support/tool_run.h"

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
#include <cstdio>
#include <sys/wait.h>

namespace scrivan::test {

std::string runScrivanTool(const std::string& arguments, int* status) {
    std::string output;
    // The tool's own time limit counts the clock: a slow or busy machine would end the run early.
    std::string limit = arguments.find("--time-limit") == std::string::npos ? " --time-limit 0" : "";
    FILE* pipe = popen((std::string(SCRIVAN_TOOL) + limit + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string toolPrefix() { return "\"" SCRIVAN_TOOL "\" --time-limit 0"; }

}  // namespace scrivan::test
#endif
