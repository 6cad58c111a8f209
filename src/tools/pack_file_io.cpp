// Whole-file reading and the temporary-file-and-rename writing of the pack and unpack verbs.
#include "pack_file_io.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace scrivan::tool {

std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scrivan-tool: cannot open '%s'\n", path.string().c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (in.bad()) {
        std::fprintf(stderr, "scrivan-tool: cannot read '%s'\n", path.string().c_str());
        return std::nullopt;
    }
    return bytes;
}

bool replaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::fprintf(stderr, "scrivan-tool: cannot write '%s'\n", temporary.string().c_str());
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "scrivan-tool: cannot replace '%s': %s\n", path.string().c_str(),
                     error.message().c_str());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace scrivan::tool
