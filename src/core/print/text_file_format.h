// The page setup of printed text (text-file and details windows): four margins and the footer
// switch, kept in the settings section "TextFileFormat".
#pragma once

#include "sheet/page_setup.h"

namespace scrivan {

// Sets the margins (twips) and showFooters of the setup from the settings; other fields stay.
void readTextFileFormat(PageSetup& setup);
// Writes the same five values back.
void writeTextFileFormat(const PageSetup& setup);

}  // namespace scrivan
