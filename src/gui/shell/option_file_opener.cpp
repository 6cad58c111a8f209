// The opener of option files: a ".chr" sheet or a ".cst" template becomes a sheet window; any
// other file is refused with a message instead of going to the desktop's opener.
#include "gui/shell/option_file_opener.h"

#include "base/messages.h"
#include "base/text.h"
#include "gui/dialogs/options_area.h"
#include "gui/shell/document_opening.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

bool openOptionFile(QWidget*, const std::string& path) {
    size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    int kind = equalsNoCase(extension, ".chr") ? FileCharacterSheet
               : equalsNoCase(extension, ".cst") ? FileCharacterTemplate
                                                 : 0;
    if (kind == 0) {
        showMessage("The file '%s' is not a character sheet or template.", path.c_str());
        return false;
    }
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    return openSheetWindow(path, name, false, kind) != nullptr;
}

}  // namespace

void installOptionFileOpener() { setOptionFileOpener(openOptionFile); }

}  // namespace scrivan
