// The ".prt" print-template file writer, and saving a template in place of its file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "print/print_template.h"

namespace scrivan {

// The bytes of the template's file, or nothing after "Error writing print template %s" (with the
// title) when a value does not fit its stored field (twips outside -32768..32767 among them); the
// message names the first such value and where it stands.
std::optional<std::vector<uint8_t>> writePrintTemplate(const PrintTemplate& tmpl);

// Saves the template as its file, asking for a name first (the Save dialog "Save Print Template")
// when asked to or when it has none. The file is replaced with the backup the settings ask for; a
// failed step is reported and the result is false, the old file and the template unchanged. On
// success the path and title take the new values and the modified and untitled flags are cleared.
bool savePrintTemplate(PrintTemplate& tmpl, bool askForName);

}  // namespace scrivan
