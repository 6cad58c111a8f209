// scrivan-tool: the command-line workbench over the core. Verbs register themselves (tool_verbs.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/string_table.h"
#include "core_services.h"
#include "tool_host.h"
#include "tool_verbs.h"

namespace scrivan::tool {

std::vector<ToolVerb>& toolVerbs() {
    static std::vector<ToolVerb> verbs;
    return verbs;
}

namespace {

void printHelp(FILE* out) {
    std::fprintf(out, "usage: scrivan-tool [--time-limit SECONDS] VERB [ARGUMENTS]\n\nverbs:\n");
    std::vector<ToolVerb> verbs = toolVerbs();
    std::sort(verbs.begin(), verbs.end(),
              [](const ToolVerb& a, const ToolVerb& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const ToolVerb& verb : verbs)
        std::fprintf(out, "  %s\n", verb.usage);
    std::fprintf(out, "  --help             this text\n");
    std::fprintf(out, "  --version          the version\n\n");
    std::fprintf(out,
                 "--time-limit SECONDS  answers as a user who cancels every evaluation still running once the run has\n"
                 "                      taken SECONDS (default %g; 0: never); the run then exits with status %d\n",
                 DefaultTimeLimitSeconds, ExitCancelled);
}

// Takes "--time-limit SECONDS" out of the arguments (before a "--" that ends the options). False
// after a message when its value is no number of seconds.
bool takeTimeLimit(std::vector<std::string>& args, double* seconds) {
    for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] != "--time-limit")
            continue;
        if (i + 1 >= args.size() || !parseTimeLimit(args[i + 1], seconds)) {
            std::fprintf(stderr, "scrivan-tool: --time-limit needs a number of seconds (0: no limit)\n");
            return false;
        }
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    return true;
}

// The limit as the clock counts it; beyond a few decades it is no limit a run meets.
std::chrono::steady_clock::duration limitOf(double seconds) {
    constexpr double LongestLimit = 1e9;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, LongestLimit)));
}

}  // namespace
}  // namespace scrivan::tool

int main(int argc, char** argv) {
    using namespace scrivan::tool;
    std::vector<std::string> args(argv + 1, argv + argc);
    double seconds = DefaultTimeLimitSeconds;
    if (!takeTimeLimit(args, &seconds))
        return ExitUsage;
    if (args.empty()) {
        printHelp(stderr);
        return ExitUsage;
    }
    std::string verbName = args.front();
    if (verbName == "--help" || verbName == "-h" || verbName == "help") {
        printHelp(stdout);
        return 0;
    }
    if (verbName == "--version") {
        std::printf("scrivan-tool (Quillstone Reri) %s\n", scrivan::loadString(scrivan::StrVersion).c_str());
        return 0;
    }
    ToolHost host(limitOf(seconds));
    scrivan::setHost(&host);
    // Every built-in answers in every verb's formulas, "$$if" and "$$exp" included; the verbs that
    // compute a sheet's items install the item value engine themselves, so that save re-encodes a
    // sheet without recomputing it.
    scrivan::installFormulaServices();
    for (const ToolVerb& verb : toolVerbs()) {
        if (verbName != verb.name)
            continue;
        int status = verb.run(std::vector<std::string>(args.begin() + 1, args.end()));
        scrivan::setHost(nullptr);
        if (!host.cancelled())
            return status;
        std::fprintf(stderr, "scrivan-tool: evaluations were cancelled after the time limit of %g seconds\n", seconds);
        return ExitCancelled;
    }
    std::fprintf(stderr, "scrivan-tool: unknown verb '%s'\n", verbName.c_str());
    printHelp(stderr);
    return ExitUsage;
}
