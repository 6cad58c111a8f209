// The game-system preferences on screen: Utilities > Game System Preferences... shows the
// preferences of the sheet's game system (or of one chosen from the frame) in the script dialog.
#pragma once

#include <string>

class QWidget;

namespace scrivan {

struct GameSystem;

// Shows "<game system> Preferences" over the owner and stores the values on OK. True when they
// were taken; nothing happens (false) when the game system has no preferences.
bool showGameSystemPreferences(QWidget* owner, GameSystem& system, const std::string& helpFile);

// Registers Game System Preferences (1307) for the sheet windows and the frame.
void installGameSystemPreferencesCommands();

}  // namespace scrivan
