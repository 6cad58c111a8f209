// The script entries of a sheet's Data menu (the commands 1900 + n of its game system), their keys,
// and the command handler that runs them.
#pragma once

#include <QKeyCombination>
#include <functional>

class QMenu;

namespace scrivan {

struct FileInfo;

// Appends a separator and every script entry of the sheet's game system, submenus as popups; each
// command is handed to onCommand. Nothing when the game system has no numbered scripts.
void addScriptMenuEntries(QMenu* menu, const FileInfo& sheet, const std::function<void(int)>& onCommand);
// The command of the script key that the sheet's game system gives the key, or 0.
int scriptKeyCommand(const FileInfo* sheet, QKeyCombination key);
// Registers the commands 1900 + n.
void installScriptMenuCommands();

}  // namespace scrivan
