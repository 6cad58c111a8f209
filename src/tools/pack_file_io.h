// File helpers of the pack and unpack verbs: reading a whole file and replacing a file safely.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace scrivan::tool {

// The whole file, or none (with a message on stderr).
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path);
// Writes a temporary file beside the target, then renames it over the target, so that a failure
// leaves the old file as it was. False (with a message on stderr) when a step fails.
bool replaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace scrivan::tool
