// The services of the print stage that lower stages call through their hooks.
#pragma once

namespace scrivan {

// Lets the file-kind check know print templates by their header.
void installPrintServices();

}  // namespace scrivan
