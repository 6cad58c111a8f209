// The choices of File > New: the game systems to pick from ("(All)" first), the character
// templates of the chosen one from the data-file catalogue, the rows chosen at the start from the
// settings, and what OK stores.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamesystem/catalogue.h"

namespace scrivan {

inline constexpr std::string_view AllGameSystemsRow = "(All)";

// "(All)", then every game system's name in the order of the game-system list.
std::vector<std::string> newFileGameSystemRows();
// The first row that begins with the name (without case); "(All)" (row 0) begins with every empty name.
int chooseGameSystemRow(const std::vector<std::string>& rows, std::string_view name);
// The character templates ("*.cst", kind 2) of the game system named by the row, or of all for "(All)".
std::vector<FileListRow> newFileTemplateRows(std::string_view gameSystemRow);
// The first template that begins with the wanted name (without case), else the first; -1 for none.
int chooseTemplateRow(const std::vector<FileListRow>& rows, std::string_view wanted);

// What the dialog starts from: "defTemplate" and "NewFileGameSystem".
struct NewFileStart {
    std::string templateName;
    std::string gameSystem;
};
NewFileStart readNewFileStart();
// OK: "NewFileGameSystem" takes the chosen game system (empty for "(All)") even when the template
// then fails to open.
void storeNewFileGameSystem(std::string_view gameSystemRow);
// The template opened: "defTemplate" takes its name.
void storeDefaultTemplate(std::string_view templateName);
// The game system a row names: empty for "(All)".
std::string gameSystemOfRow(std::string_view row);

}  // namespace scrivan
