// Installs the print stage's hooks in the stages below it.
#include "print/print_services.h"

#include "print/template_reader.h"
#include "sheet/sheet_read_support.h"

namespace scrivan {

void installPrintServices() { sheetReadHooks().readTemplateHeader = readTemplateHeaderFile; }

}  // namespace scrivan
