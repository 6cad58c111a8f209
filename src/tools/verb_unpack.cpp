// scrivan-tool unpack IN OUT: writes the payload of a stored container back out.
#include <cstdio>

#include "format/stored_file_reader.h"
#include "pack_file_io.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

int runUnpack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: scrivan-tool unpack IN OUT\n");
        return ExitUsage;
    }
    StoredFileReader reader;
    if (!openStoredFile(reader, args[0])) {
        std::fprintf(stderr, "scrivan-tool: cannot open '%s'\n", args[0].c_str());
        return 1;
    }
    std::string payload;
    while (readRawBytes(reader, payload, SourceChunkBytes) > 0) {
    }
    if (reader.damaged)
        return 1;  // the damaged-file message went to stderr through the host
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    return replaceFile(args[1], bytes) ? 0 : 1;
}

const ToolVerbRegistrar registrar{"unpack", "unpack IN OUT      write the payload of a stored container", runUnpack};

}  // namespace
}  // namespace scrivan::tool
