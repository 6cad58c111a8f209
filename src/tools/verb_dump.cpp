// scrivan-tool dump FILE: reads a character sheet or template and prints the canonical dump of
// every stored field (one per line), so that two sheets can be compared with diff.
#include <cstdio>

#include "foundation/sheet_dump.h"
#include "foundation/sheet_reader.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

int runDump(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: scrivan-tool dump FILE\n");
        return ExitUsage;
    }
    auto sheet = loadSheetFile(args[0]);
    if (!sheet) {
        std::fprintf(stderr, "scrivan-tool: '%s' could not be read\n", args[0].c_str());
        return 1;
    }
    std::string dump = dumpSheet(*sheet);
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const ToolVerbRegistrar registrar{"dump", "dump FILE          print every stored field of a character sheet", runDump};

}  // namespace
}  // namespace scrivan::tool
