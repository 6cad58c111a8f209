// Choosing, reading and checking print templates for a sheet.
#include "print/template_for_printing.h"

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/paths.h"
#include "filters/filter_sheet.h"
#include "macros/macro_processor.h"
#include "print/template_reader.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Finds the print template for a sheet, reads it with its include file, and checks that the two
// fit. openPrintTemplate settles on a name from the chooser, the caller or the sheet and passes it
// to readTemplateByName, which loads the file and then its macros. checkTemplateForSheet is a
// separate step that compares an already loaded template with the sheet and may ask the user.
constexpr int TemplateChooserKind = 3;

}  // namespace

// The flag selects how the name is turned into a path: dataFilePath for a name stored in a file,
// sourceFilePath otherwise. A failed include does not fail the template.
std::unique_ptr<PrintTemplate> readTemplateByName(const std::string& name, bool nameFromFile) {
    std::optional<std::string> named = nameFromFile ? dataFilePath(name) : sourceFilePath(name);
    if (!named)
        return nullptr;
    std::string path = fromFsPath(locateFile(*named));
    std::unique_ptr<PrintTemplate> tmpl = readPrintTemplateFile(path);
    if (tmpl)
        readTemplateInclude(*tmpl);
    return tmpl;
}

std::unique_ptr<PrintTemplate> openPrintTemplate(FileInfo* sheet, const std::string* name) {
    std::string chosen;
    bool fromSheet = false;
    const FilterChoosers& choosers = filterChoosers();
    // Without the desktop's chooser (the tool, a test) the sheet's own template is printed.
    if (settingOn(setting::AskForFilters) && !name && choosers.chooseFilterFile) {
        // The sheet's current template is the chooser's starting value; the chooser then replaces
        // it in place.
        chosen = sheet ? std::string(sheet->printTemplate.view()) : std::string();
        if (!choosers.chooseFilterFile(sheet, chosen, "*.prt", StrUsePrintTemplate, TemplateChooserKind))
            return nullptr;
    } else if (name) {
        chosen = *name;
    } else if (sheet) {
        // A sheet without a template gets the filter chooser first. The name is read from the
        // sheet afterwards, so a choice stored there is picked up; if it is still empty, the check
        // below returns null.
        if (sheet->printTemplate.empty() && (!choosers.chooseFilters || !choosers.chooseFilters(sheet)))
            return nullptr;
        chosen = sheet->printTemplate.str();
        fromSheet = true;
    }
    if (chosen.empty())
        return nullptr;
    return readTemplateByName(chosen, fromSheet);
}

void readTemplateInclude(PrintTemplate& tmpl) {
    if (!tmpl.includeFile || tmpl.includeFile->empty())
        return;
    std::optional<std::string> named = dataFilePath(*tmpl.includeFile);
    if (!named)
        return;
    std::string path = fromFsPath(locateFile(*named));
    std::string text;
    if (!readMacroTextFile(path, text)) {
        showMessageBox("Error", MsgIconWarning, "Cannot open include file %s", tmpl.includeFile->c_str());
        return;
    }
    // The stream is replaced only once the include text has been read, so a file that cannot be
    // opened leaves tmpl.macros as it was.
    tmpl.macros = std::make_shared<MacroStream>();
    MacroTextSource source{text, 0, tmpl.macros.get(), false};
    startMacroStream(*tmpl.macros, readMacroTextSource, &source, path);
    // Reads the include to its end for its effect on the stream; the characters themselves are
    // dropped.
    while (macroReadChar(*tmpl.macros) >= 0) {
    }
    // The source and its text are locals while the stream lives on in the template, so the stream
    // must let go of them before the return.
    restartMacroSource(*tmpl.macros, nullptr, nullptr);
}

// A different game system or sheet type refuses the template with a message; a different level
// leaves the decision to the user. Names are compared without regard to case.
bool checkTemplateForSheet(const FileInfo& sheet, const PrintTemplate& tmpl) {
    if (!equalsNoCase(sheet.gameSystemName.view(), tmpl.gameSystem.view())) {
        showMessage("The game system for the character sheet (%s) is different from the game system for the "
                    "selected print template (%s)",
                    sheet.gameSystemName.str().c_str(), tmpl.gameSystem.str().c_str());
        return false;
    }
    // A template without a sheet type accepts any sheet; one with a type also refuses a sheet that
    // has none, with its own wording.
    if (!tmpl.sheetType.empty() && !equalsNoCase(sheet.sheetType.view(), tmpl.sheetType.view())) {
        if (!sheet.sheetType.empty())
            showMessageBox("Character Sheet Type Mismatch", MsgIconWarning,
                           "The type of the character sheet (%s) is different from the type of the print template "
                           "(%s). To print you must select a compatible print template.",
                           sheet.sheetType.str().c_str(), tmpl.sheetType.str().c_str());
        else
            showMessageBox("Character Sheet Type Mismatch", MsgIconWarning,
                           "The type of the character sheet must be '%s' to be used with this print template.",
                           tmpl.sheetType.str().c_str());
        return false;
    }
    if (sheet.level != tmpl.level)
        return showMessageId(MsgYesNo | MsgIconQuestion, StrTemplateLevelDiffers, sheet.level, tmpl.level) ==
               ResultYes;
    return true;
}

}  // namespace scrivan
