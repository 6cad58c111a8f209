// scrivan-tool pack IN OUT: stores a text file (the payload, as it stands) in the block container.
#include <cstdio>

#include "format/block_container.h"
#include "pack_file_io.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

int runPack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: scrivan-tool pack IN OUT\n");
        return ExitUsage;
    }
    std::optional<std::vector<uint8_t>> payload = readWholeFile(args[0]);
    if (!payload)
        return 1;
    if (payload->empty())
        std::fprintf(stderr, "scrivan-tool: warning: '%s' is empty; the stored file will not be readable\n",
                     args[0].c_str());
    std::vector<uint8_t> stored = packBlocks(*payload);
    return replaceFile(args[1], stored) ? 0 : 1;
}

const ToolVerbRegistrar registrar{"pack", "pack IN OUT        store a text file as a stored container", runPack};

}  // namespace
}  // namespace scrivan::tool
