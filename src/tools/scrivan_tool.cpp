// scrivan-tool: the command-line workbench over the core. Verbs register themselves (tool_verbs.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "items/builtins_items.h"
#include "tool_verbs.h"

namespace scrivan::tool {

std::vector<ToolVerb>& toolVerbs() {
    static std::vector<ToolVerb> verbs;
    return verbs;
}

namespace {

void printHelp(FILE* out) {
    std::fprintf(out, "usage: scrivan-tool VERB [ARGUMENTS]\n\nverbs:\n");
    std::vector<ToolVerb> verbs = toolVerbs();
    std::sort(verbs.begin(), verbs.end(),
              [](const ToolVerb& a, const ToolVerb& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const ToolVerb& verb : verbs)
        std::fprintf(out, "  %s\n", verb.usage);
    std::fprintf(out, "  --help             this text\n");
}

}  // namespace
}  // namespace scrivan::tool

int main(int argc, char** argv) {
    using namespace scrivan::tool;
    if (argc < 2) {
        printHelp(stderr);
        return ExitUsage;
    }
    std::string verbName = argv[1];
    if (verbName == "--help" || verbName == "-h" || verbName == "help") {
        printHelp(stdout);
        return 0;
    }
    // The item built-ins answer in every verb's formulas, "$$if" and "$$exp" included; the verbs
    // that compute a sheet's items install the rest of the core services themselves, so that save
    // re-encodes a sheet without recomputing it.
    scrivan::installItemBuiltins();
    for (const ToolVerb& verb : toolVerbs()) {
        if (verbName == verb.name)
            return verb.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "scrivan-tool: unknown verb '%s'\n", verbName.c_str());
    printHelp(stderr);
    return ExitUsage;
}
