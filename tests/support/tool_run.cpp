// Runs scrivan-tool through a pipe and collects what it prints.
#include "support/tool_run.h"

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
#include <cstdio>
#include <sys/wait.h>

namespace scrivan::test {

std::string runScrivanTool(const std::string& arguments, int* status) {
    std::string output;
    FILE* pipe = popen((std::string(SCRIVAN_TOOL) + " " + arguments + " 2>/dev/null").c_str(), "r");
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
