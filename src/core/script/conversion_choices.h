// The choices of the Convert Character Sheet dialog: the catalogued templates and conversion
// scripts, and the script proposed for a template and the sheet being converted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamesystem/catalogue.h"

namespace scrivan {

inline constexpr std::string_view NoScriptRow = "(None)";

// The catalogued templates ("*.cst") of the game system, of every one for an empty name.
std::vector<FileListRow> conversionTemplateRows(const std::string& gameSystem);
// "(None)" (without an entry), then the catalogued conversion scripts ("*.cnv").
std::vector<FileListRow> conversionScriptRows();
// The game systems the catalogued templates name, sorted without case, each once.
std::vector<std::string> conversionGameSystems(const std::vector<FileListRow>& templates);

// The script row to propose. With a template: among the scripts whose destination game system is
// the template's, the first whose levels run from the sheet's level to the template's; else the
// last one with a level of 0. Without a fitting script: "(None)" for an empty preset, else the
// first row that begins with the preset name ("(None)" when none does).
int selectMatchingScript(const FileListRow* templateRow, const std::vector<FileListRow>& scripts, int sheetLevel,
                         std::string_view presetScript);

}  // namespace scrivan
