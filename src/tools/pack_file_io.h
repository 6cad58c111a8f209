// File helpers of the pack and unpack verbs: reading a whole file and replacing a file safely.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace scrivan::tool {

// The whole file, or none (with a message on stderr).
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path);
// Saves the bytes as the target with the core's save (a temporary file beside the target, flushed,
// then renamed over it), keeping no backup of the old target. A failure leaves the old file as it
// was and no temporary file behind; false, with the message on stderr through the host.
bool replaceFile(std::string_view path, std::span<const uint8_t> bytes);

}  // namespace scrivan::tool
