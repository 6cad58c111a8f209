// The Data menu of a sheet's windows: its lists (1800 + n) and dialogs (1700 + n) in the sheet's
// window-menu order, each name with a mnemonic, separators where the order has them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_records.h"

namespace scrivan {

constexpr int FirstDialogCommand = 1700;
constexpr int FirstListCommand = 1800;

struct DataMenuEntry {
    int command = 0;  // 0 for a separator
    std::string text;
};

// The entries of the sheet's Data menu; the mnemonics are chosen afresh for each build.
std::vector<DataMenuEntry> buildDataMenu(const FileInfo& sheet);
// The name with "&" before its menu character (its first occurrence, without case), or before the
// first character not yet among the used letters; before the first character when neither exists.
// The letter taken joins the used letters.
std::string makeMnemonic(std::string_view name, std::string& usedLetters, std::string_view menuChar);

}  // namespace scrivan
