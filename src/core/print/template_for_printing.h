// Print templates made ready for printing a sheet: chosen (by the chooser of the desktop, by name,
// or the sheet's own), read with the macro definitions of their include file, and checked against
// the sheet's game system, type and level.
#pragma once

#include <memory>
#include <string>

#include "print/print_template.h"

namespace scrivan {

struct FileInfo;

// The template chosen for the sheet and read: with "AskForFilters" on and no name, the template
// chooser (when the desktop installed one) with the sheet's template preselected; else the name; else the sheet's print template,
// after "Set Copy/Print Filters" when it has none. Null when cancelled or after a message.
std::unique_ptr<PrintTemplate> openPrintTemplate(FileInfo* sheet, const std::string* name);
// The template of that name in the source directory, read with its include file; null after
// "Can't open print template %s" or the reader's message. A name that came from a file (a
// sheet's own template) must stay inside the source directory.
std::unique_ptr<PrintTemplate> readTemplateByName(const std::string& name, bool nameFromFile = false);
// Reads the template's include file into its macro definitions; a missing one shows "Cannot open
// include file %s" and leaves the template without it.
void readTemplateInclude(PrintTemplate& tmpl);
// True when the sheet may be printed with the template: the same game system and (when the
// template names one) sheet type, and, for another level, the user's Yes.
bool checkTemplateForSheet(const FileInfo& sheet, const PrintTemplate& tmpl);

}  // namespace scrivan
