// The ".prt" print-template file reader: a whole template, and the header that the file
// catalogue reads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "print/print_template.h"

namespace scrivan {

struct FileHeader;

// The largest ".prt" file read; a template's pictures and metafiles are stored inside it.
constexpr size_t MaxTemplateFileBytes = 64u << 20;

// A template from the bytes of a ".prt" file, or null after one message; the name is the file's,
// used only in the messages. Every count and size is bounded by the bytes that remain.
std::unique_ptr<PrintTemplate> readPrintTemplate(std::span<const uint8_t> bytes, std::string_view name);
// The same from a file: null after a message when it cannot be read.
std::unique_ptr<PrintTemplate> readPrintTemplateFile(const std::string& path);

// 1 when the bytes begin like a print template (magic, version, game system, level and description
// tags), with the game system (at most size - 1 bytes) and the header's description, game system
// and level when asked; else 0. Shows nothing.
int readTemplateHeader(std::span<const uint8_t> bytes, std::string* gameSystem, size_t size, FileHeader* header);
// The same for the start of a file.
int readTemplateHeaderFile(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header);

}  // namespace scrivan
