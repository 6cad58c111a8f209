// Whole-file reading of the pack and unpack verbs, and their writing through the core's safe save.
#include "pack_file_io.h"

#include <cstdio>
#include <fstream>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "files/files.h"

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

bool replaceFile(std::string_view path, std::span<const uint8_t> bytes) {
    // The output is made again from its source on every run (the build packs the sample this way),
    // so the old one is not worth a backup beside it.
    MemorySettingsStore noBackups;
    noBackups.write(std::string(setting::MakeBackups.section), std::string(setting::MakeBackups.name), "0");
    SettingsStore* previous = setSettingsStore(&noBackups);
    bool saved = saveFileWithBackup(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    setSettingsStore(previous);
    return saved;
}

}  // namespace scrivan::tool
